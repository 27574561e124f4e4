/*
 * Proposes a reference by trying ever longer capitalised prefixes of the blank-free name. Each
 * prefix is tested against one snapshot of the existing references, and the first that criteria
 * finds no clash for is kept.
 */
#include "ReferenceProposal.h"
#include "database/company/CompanyDatabase.h"
#include "shell/System.h"

QString ReferenceProposal(const QString& name, const QString& sql, const QString& criteria, long ownKey)
{
    constexpr int kShortest = 6;
    constexpr int kLongest = 12;
    const QString compact = System::StringRemove(name, QStringLiteral(" "));
    if (compact.isEmpty())
        return QString();
    auto refs = CompanyDatabase::openDb().OpenRecordset(sql, dbOpenSnapshot, dbReadOnly);
    QString proposal;
    for (int n = kShortest; n <= kLongest; ++n) {
        const QString candidate = compact.left(n).toUpper();
        refs->FindFirst(criteria, {candidate, qlonglong(ownKey)});
        if (refs->NoMatch()) {
            proposal = candidate;
            break;
        }
        // Example: "Ann Lee" compacts to "AnnLee", which has 6 characters. If "ANNLEE" is taken,
        // the loop stops here because every longer prefix would be the same text, and the result
        // is empty.
        if (n >= compact.size())
            break;   // a short name has only itself to offer
    }
    refs->Close();
    return proposal;
}
