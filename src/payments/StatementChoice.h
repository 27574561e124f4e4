#pragma once
#include <QDate>

// Which statement the statement dialog asks for: open items as at a day (today's statement
// when the day is today), or the account's movements over a period with the balance brought
// forward from the day before it.
struct StatementChoice
{
    enum Kind { OpenItem, BalanceForward };
    Kind kind = OpenItem;
    QDate asAt;   // the day it is as at, the period's last day; invalid: today
    QDate from;   // the period's first day (balance forward)

    QDate day() const { return asAt.isValid() ? asAt : QDate::currentDate(); }
    // Today's open-item statement, worked out from the invoices' totals of payments as the
    // payment window shows them.
    bool isToday() const { return kind == OpenItem && day() == QDate::currentDate(); }
};
