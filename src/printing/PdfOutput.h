#pragma once
#include <QPageLayout>
#include <QString>
#include <functional>

class PrintEngine;

// Lays a document out into a PDF file at `path`, one page per page of the layout, on
// A4 (Letter where the region measures in inches) with the company margins. The file is
// written beside the target under another name and renamed into place only when complete,
// so a failure never leaves a partial file or spoils an existing one. False with the
// reason in *error when the file cannot be written.
// The page of a PDF: A4, or Letter where the region measures in inches, portrait, with
// no margins of its own (the company margins are the only ones).
QPageLayout PdfPageLayout();

// `abandoned`, when given, is asked once the layout is done: true leaves nothing at `path`
// (a file that was there stays as it was), and the result is false with no reason.
bool PdfWrite(const QString& path, const QString& title, const std::function<void(PrintEngine&)>& layout,
              QString* error = nullptr, const std::function<bool()>& abandoned = {});
