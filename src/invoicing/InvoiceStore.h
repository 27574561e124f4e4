#pragma once
#include "InvoiceCalculation.h"
#include <QDate>
#include <vector>

// Writing and removing invoices in the open company database.

// True when an invoice other than exceptInvoiceId (-1 for an invoice not yet stored) has
// this number. A failure to count is reported, gives false and sets *failed, so that the
// caller does not take an unchecked number for a free one.
bool InvoiceNumberExists(double number, long exceptInvoiceId, bool* failed = nullptr);
// The message for a number another invoice has: "Invoice: N already exists. ..."
QString InvoiceNumberTakenText(const QString& number);

// The number a new invoice is offered: the company's next number as stored now (another
// user may have moved it on), kept in CompanyDetails too; the one in memory when it cannot be read.
double InvoiceNextNumber();
// The header of the invoice being saved, as the window holds it.
struct InvoiceHeaderInput
{
    double InvoiceNumber = 0;
    long CustomerId = -99;
    QDate InvoiceDate;
    double Discount = 0;
    double TaxRate = 0;
    double SubTotal = 0;    // the figures shown on screen when saved
    double TaxTotal = 0;
    // A new invoice whose number the user left as proposed: it takes the company's next
    // number as it stands inside the save (another user may have taken the proposed one).
    bool TakeNextNumber = false;
    // The invoice's version as the window read it (Database::RowVersion), for a save of an
    // existing invoice: one that another user changed or deleted since is not saved.
    qint64 Version = 0;
};

// Writes an invoice and its lines in one transaction on CompanyWorkspace and returns its
// id. InvoiceId 0 adds a new invoice and advances the company's next invoice number by
// one, whatever number was typed; the company row stays locked until the save ends, so
// two users' saves take their numbers one after the other. An existing invoice gets its
// header rewritten (its payments total is left alone) and its lines replaced by the given
// ones, in their order. A number another invoice has is refused with
// DbError(DuplicateValue); an invoice changed by another user since `Version` with
// DbError(RowChanged); when the existing invoice's row is gone, DbError(RecordDeleted).
// On any of these nothing is written. On any failure everything is rolled back, the next
// invoice number in memory is put back, and the error is thrown again. A save the server
// undid for crossing another user's is done again (Retry).
long InvoiceWrite(long InvoiceId, const InvoiceHeaderInput& h, const std::vector<InvoiceLineInput>& lines);

// True when a payment row refers to the invoice, whatever the payments add up to (a
// refund or a reversed payment leaves a total of 0 or less). Throws on failure.
bool InvoicePaymentsExist(long InvoiceId);

// Removes the invoice with its lines, unless a payment row refers to it: a payment is never
// deleted with its invoice. False when nothing was removed. An invoice another user changed
// or deleted since `version` was read (InvoiceGet) is refused with DbError(RowChanged),
// naming it by InvoiceNumber. Throws on failure.
bool InvoiceRowDelete(long InvoiceId, double InvoiceNumber, qint64 version);
