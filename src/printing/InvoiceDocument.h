#pragma once
#include "DocumentHeader.h"
#include "TextWrap.h"
#include "invoicing/Invoice.h"
#include <QStringList>
#include <vector>

class PrintEngine;
class PrintSurface;

// Everything a printed invoice shows besides the company details.
struct InvoiceDocumentData
{
    InvoiceRecord invoice;
    std::vector<InvoiceLineRecord> lines;
    DocumentParties parties;
};

// Reads the invoice with its lines, its customer and the addresses. False (the loaders
// have said why) when the invoice or its customer is not there.
bool InvoiceDocumentLoad(long InvoiceId, InvoiceDocumentData& into);

// Lays the invoice out from a fresh page: header, lines (with page breaks), and the totals
// at the foot of the last page; ends the print job when printing.
void InvoiceDocumentLayout(PrintEngine& engine, const InvoiceDocumentData& data);

// Loads the invoice and lays it out; nothing is printed when it cannot be loaded.
void InvoiceDocumentPrint(PrintEngine& engine, long InvoiceId);
