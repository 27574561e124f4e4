/*
 * Shows the fixed-size about box with the logo, product name, version, notice, web address and a
 * disclaimer, plus OK and System Info buttons. Clicking the logo opens the web address through an
 * event filter on the logo label. StartSysInfo looks up a system-information program through
 * GetKeyValue, which reads registry-style keys from an INI settings file. It falls back to the
 * desktop's own tool and then to a message. GetKeyValue returns false and clears its output when a
 * key is absent.
 */
#include "frmAbout.h"
#include "shell/Errors.h"
#include "shell/Startup.h"
#include "shell/System.h"
#include "platform/AppInfo.h"
#include "platform/Processes.h"
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    try {
        setWindowTitle(AppInfo::description());
        setWindowIcon(QIcon(QStringLiteral(":/icons/tavrel.svg")));

        ImgLogo = new QLabel(this);
        ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
        ImgLogo->setPixmap(QIcon(QStringLiteral(":/icons/logo.svg")).pixmap(QSize(96, 96)));
        ImgLogo->setToolTip(AppInfo::webSiteName());
        ImgLogo->setAccessibleName(AppInfo::webSiteName());
        ImgLogo->setCursor(Qt::PointingHandCursor);
        // The dialog watches the logo's mouse events in eventFilter, which makes the picture act
        // as a link.
        ImgLogo->installEventFilter(this);

        // Each label wraps its text and gets an object name, so the labels not kept in variables
        // can be found again by name when the layout is built.
        auto label = [this](const char* name, const QString& text) {
            auto* l = new QLabel(text, this);
            l->setObjectName(QString::fromLatin1(name));
            l->setWordWrap(true);
            return l;
        };
        QLabel* title = label("lblTitle", AppInfo::productName() + QStringLiteral(" 32-Bit"));
        QFont big = title->font();
        big.setPointSizeF(big.pointSizeF() * 1.6);
        big.setBold(true);
        title->setFont(big);
        // The version label is not kept in a variable; findChild picks it up by its name
        // "lblVersion" further down.
        label("lblVersion", QStringLiteral("Version %1.%2.%3")
                                .arg(AppInfo::versionMajor())
                                .arg(AppInfo::versionMinor())
                                .arg(AppInfo::versionRevision()));
        label("LblCopyright", AppInfo::legalNotice());
        QLabel* web = label("Lblweb", AppInfo::webAddress());
        // The address can be selected and copied but is not a clickable link; the logo is what
        // opens it.
        web->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QLabel* disclaimer = label("lblDesclaimer",
                                   QStringLiteral("Warning! In no event will ") + AppInfo::companyName()
                                       + QStringLiteral(" be liable for direct, indirect, incidental or consequential "
                                                        "damages that occur through use or inability to use this product."));
        // The disclaimer is shown at 90% of the normal font size.
        QFont small = disclaimer->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        disclaimer->setFont(small);

        auto* ok = new QPushButton(QStringLiteral("OK"), this);
        ok->setObjectName(QStringLiteral("cmdOK"));
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        auto* sysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
        sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
        connect(sysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

        auto* text = new QVBoxLayout;
        text->addWidget(title);
        text->addWidget(findChild<QLabel*>(QStringLiteral("lblVersion")));
        text->addWidget(findChild<QLabel*>(QStringLiteral("LblCopyright")));
        text->addWidget(web);
        text->addStretch(1);
        auto* top = new QHBoxLayout;
        top->addWidget(ImgLogo, 0, Qt::AlignTop);
        top->addSpacing(12);
        top->addLayout(text, 1);

        auto* buttons = new QVBoxLayout;
        buttons->addWidget(ok);
        buttons->addWidget(sysInfo);
        buttons->addStretch(1);
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(disclaimer, 1);
        bottom->addSpacing(12);
        bottom->addLayout(buttons);

        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::HLine);
        frame->setFrameShadow(QFrame::Sunken);

        auto* all = new QVBoxLayout(this);
        all->addLayout(top);
        all->addWidget(frame);
        all->addLayout(bottom);
        // The width is fixed first so the wrapped labels settle their height. adjustSize then
        // computes that height, and setFixedSize locks the whole size.
        setFixedWidth(460);
        adjustSize();
        setFixedSize(size());
        setTabOrder(ok, sysInfo);
    } catch (...) {
        // Any exception while the box is being built is reported under the code "ABT001".
        ErrorReport(QString(), QString(), 0, QStringLiteral("ABT001"));
    }
}

bool frmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only a mouse release on the logo opens the web address, and the event is consumed. All other
    // events go on to QDialog.
    if (watched == ImgLogo && event->type() == QEvent::MouseButtonRelease) {
        System::ShellOpen(AppInfo::webAddress());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Reads a system-scope INI settings file named after the executable, with "registry" as its
// application name. The key is the root name, then KeyName with backslashes turned into slashes,
// then SubKeyRef, all joined by '/'. Returns true and fills KeyVal when the key exists. Otherwise
// it clears KeyVal and returns false.
bool frmAbout::GetKeyValue(long KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal)
{
    // Only HKEY_LOCAL_MACHINE is spelled out; any other root becomes "HKEY_" followed by its value
    // in hex.
    const QString root = KeyRoot == HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                                       : QStringLiteral("HKEY_%1").arg(KeyRoot, 0, 16);
    QSettings registry(QSettings::IniFormat, QSettings::SystemScope, AppInfo::exeName(), QStringLiteral("registry"));
    const QString key = root + QLatin1Char('/') + QString(KeyName).replace(QLatin1Char('\\'), QLatin1Char('/'))
        + QLatin1Char('/') + SubKeyRef;
    const QVariant v = registry.value(key);
    if (!v.isValid()) {
        KeyVal.clear();
        return false;
    }
    KeyVal = v.toString();
    // A single trailing NUL character is dropped from the value.
    if (KeyVal.endsWith(QChar(0)))
        KeyVal.chop(1);
    return true;
}

// Tries, in order, the program the PATH key names, else MSINFO32.EXE in the folder the second key
// names if that file exists, then the desktop's tool. A nonzero result from Processes::start ends
// the method. If the PATH key exists but its program does not start, the second key is skipped.
void frmAbout::StartSysInfo()
{
    try {
        QString path;
        if (GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                        QStringLiteral("PATH"), path)) {
            if (Processes::start(path) != 0)
                return;
        } else if (GetKeyValue(HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                               QStringLiteral("MSINFO"), path)
                   && System::FileExists(path + QStringLiteral("/MSINFO32.EXE"))) {
            if (Processes::start(path + QStringLiteral("/MSINFO32.EXE")) != 0)
                return;
        }
        // Without a configured program, the desktop's own system information tool.
        const QString program = Processes::systemInfoProgram();
        // An empty program name means no desktop tool is known.
        if (!program.isEmpty() && Processes::start(program) != 0)
            return;
    } catch (...) {
    }
    // Reached when nothing started or an exception was thrown, since the catch block swallows it.
    PlainMessage(QStringLiteral("System Information Is Unavailable At This Time"));
}
