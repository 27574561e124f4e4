/*
 * Builds the message shown when an invoice number is already in use, with a carriage return
 * between its two sentences.
 */
#include "RecordTexts.h"

namespace RecordTexts {

QString invoiceNumberTaken(const QString& number)
{
    return QStringLiteral("Invoice: ") + number + QStringLiteral(" already exists.\rYou must enter a unique invoice number");
}

}
