#pragma once
// Shared by the printing tests that read a written PDF back.
#include <QFile>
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

// With TAVREL_TEST_SHOTS set, a copy of the PDF is kept there under `name` to look at.
inline void keepForLooking(const QString& path, const QString& name)
{
    if (!qEnvironmentVariableIsSet("TAVREL_TEST_SHOTS"))
        return;
    const QString target = qEnvironmentVariable("TAVREL_TEST_SHOTS") + QLatin1Char('/') + name;
    QFile::remove(target);
    QFile::copy(path, target);
}
}
