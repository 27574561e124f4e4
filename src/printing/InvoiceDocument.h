#pragma once
#include "DocumentHeader.h"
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

// The text broken into lines no wider than `width` on the surface's current font: at
// blanks and line breaks where possible, inside a word that is wider than a line.
// An empty text gives one empty line; with no width at all each line of the text stays whole.
QStringList WrapText(const PrintSurface& out, const QString& text, double width);
