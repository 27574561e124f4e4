#pragma once
#include <QString>

// The reference proposed from a name: the first 6 to 12 characters of the name without
// blanks, in capitals, the shortest one that no other row already uses. `sql` selects the
// existing references; `criteria` finds a clash, with `?` for the candidate and the row's
// own key (so a row never clashes with itself). Empty when every candidate is taken.
QString ReferenceProposal(const QString& name, const QString& sql, const QString& criteria, long ownKey);
