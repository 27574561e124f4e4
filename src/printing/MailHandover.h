#pragma once
#include <QString>
#include <functional>

// Handing a PDF to the desktop's mail program (xdg-email) without waiting for it, and the
// folders the PDFs wait in until the mail program has read them.
namespace MailHandover {
// How long a folder of an earlier e-mail is kept: long enough for the message to be sent.
constexpr int kKeepSeconds = 3600;

// A new folder for one e-mail's attachment, under the temporary folder; "" with the reason
// in *error when it cannot be made.
QString folderCreate(QString* error = nullptr);
// Removes this user's own e-mail folders under `root` (the temporary folder when empty)
// that are older than `keepSeconds`; how many were removed.
int sweep(const QString& root = QString(), int keepSeconds = kKeepSeconds);

// Starts a new message in the mail program with the file attached, to `address` when it
// looks like one, and returns at once. False with the reason in *error when there is no
// mail program; when the program fails later, `failed` is called with the reason then.
bool start(const QString& attachment, const QString& subject, const QString& address,
           const std::function<void(const QString& reason)>& failed, QString* error = nullptr);
}
