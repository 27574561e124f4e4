/*
 * Renders a layout into a PDF through a QSaveFile, so the target changes only on commit. The
 * writer, surface and engine live in an inner scope. Leaving that scope finishes the PDF into the
 * save file, and only then do the abandon check and the commit run.
 */
#include "PdfOutput.h"
#include "PainterSurface.h"
#include "PrintEngine.h"
#include "SessionPrinter.h"
#include "masterdata/CompanyDetails.h"
#include "platform/AppInfo.h"
#include <QPdfWriter>
#include <QSaveFile>

namespace {
bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}
}

bool PdfWrite(const QString& path, const QString& title, const std::function<void(PrintEngine&)>& layout, QString* error,
              const std::function<bool()>& abandoned)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(error, QStringLiteral("Can't write ") + path + QStringLiteral(" : ") + file.errorString());
    {
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(AppInfo::description());
        // The same session frame the printer and preview use, so the pages break in the same
        // places.
        writer.setPageLayout(SessionPrinter::pageFrame().layout());
        PainterSurface surface(writer);
        if (!surface.isActive()) {
            // Drops what has been written; a file already at the path is left as it was.
            file.cancelWriting();
            return fail(error, QStringLiteral("Can't write ") + path);
        }
        PrintEngine engine(surface, true);
        engine.MarginsSet(CompanyDetails);
        layout(engine);
        surface.EndDoc();
    }
    // Never committed, the file written beside the target is removed.
    if (abandoned && abandoned())
        return fail(error, QString());
    if (!file.commit())
        return fail(error, QStringLiteral("Can't write ") + path + QStringLiteral(" : ") + file.errorString());
    return true;
}
