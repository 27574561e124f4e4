#pragma once
#include <QString>
#include <QVariantList>

// Number of rows the SELECT returns on the open company database (values bound to its
// `?` marks). A failure is reported ("CUS014", titled "RecordCount") and gives -1, so that
// no caller takes a count it could not make for "none".
qint64 RecordCount(const QString& sql, const QVariantList& params = {});
