#pragma once
#include <QDate>

namespace Value {
// The date of a stored text that starts "YYYY-MM-DD" (a time may follow); invalid otherwise.
QDate isoDatePart(const unsigned char* text, int length);
}
