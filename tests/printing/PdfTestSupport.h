#pragma once
// Shared by the printing tests that read a written PDF back.
#include <QProcess>
#include <QString>

namespace PrintTest {
// The text of the PDF as pdftotext lays it out, pages separated by form feeds.
inline QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("(pdftotext failed: %1)").arg(p.errorString());
    return QString::fromUtf8(p.readAllStandardOutput());
}
}
