#include "SessionPrinter.h"
#include "PdfOutput.h"
#include "shell/Errors.h"
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <memory>

namespace {
std::unique_ptr<QPrinter>& instance()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}
}

namespace SessionPrinter {
QPrinter& printer()
{
    auto& p = instance();
    if (!p) {
        p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setPageOrientation(QPageLayout::Portrait);
    }
    return *p;
}

bool setup(QWidget* parent)
{
    QPrintDialog dialog(&printer(), parent);
    dialog.setWindowTitle(QStringLiteral("Printer Setup"));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choose();
    return true;
}

void choose()
{
    QPrinter& p = printer();
    PrinterChoice::set(p.printerName(), p.outputFormat() == QPrinter::PdfFormat);
}

QSizeF pageArea()
{
    QPrinter& p = printer();
    const bool chosenFile = PrinterChoice::isSet() && PrinterChoice::toFile();
    const bool hasPrinter = PrinterChoice::isSet() ? !QPrinterInfo::printerInfo(PrinterChoice::printerName()).isNull()
                                                   : !QPrinterInfo::defaultPrinter().isNull();
    if (!chosenFile && hasPrinter) {
        const QRectF inches = p.pageRect(QPrinter::Inch);
        if (!inches.isEmpty())
            return inches.size() * 1440;
    }
    return PdfPageLayout().fullRectPoints().size() * 20;
}

void reset()
{
    instance().reset();
    PrinterChoice::clear();
}
}
