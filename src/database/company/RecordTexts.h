#pragma once
#include <QString>

// Texts about records that the windows and the history's undo both say.
namespace RecordTexts {
// "Invoice: 1042 already exists. You must enter a unique invoice number"
QString invoiceNumberTaken(const QString& number);
}
