#pragma once
#include <QDate>
#include "payments/StatementChoice.h"
#include <QString>
#include <functional>
#include <vector>

class PrintEngine;

// A document asked for: an invoice, the statements of one or more customers (one job,
// each from a new page), or a document that lays itself out (a text report).
struct PrintRequest
{
    enum Kind { None = 0, Invoice = 1, Statement = 2, Other = 3 };
    int kind = None;
    std::vector<long> keys;   // the invoice id, or the customer ids in print order
    StatementChoice statement;   // kind Statement: which statement
    // Kind Other: its title and its layout on an engine whose margins are set.
    QString title;
    std::function<void(PrintEngine&)> layout;

    bool isEmpty() const { return kind == Other ? !layout : (kind == None || keys.empty()); }

    static PrintRequest of(int kind, std::vector<long> keys)
    {
        PrintRequest r;
        r.kind = kind;
        r.keys = std::move(keys);
        return r;
    }
};

// What the user sees of a laid out document outside its pages: the window's and PDF's
// title, the file name offered for it and what an e-mail of it says.
struct PrintedDocument
{
    QString title;          // "Invoice 1042", "Statement SMITH 2026-12-13", "Statements 2026-12-13"
    QString fileName;       // the title + ".pdf", safe as a file name
    QString mailSubject;    // "Invoice 1042 from Company"
    QString mailAddress;    // the customer's billing e-mail, "" when none (or many customers)
};

// Lays the request out on the engine (margins already set): the invoice, or the statements
// one after another with `progress` told after each (false from it stops the run; what was
// laid out stays). `about`, when given, is filled from the data read for it.
void PrintRequestLayout(PrintEngine& engine, const PrintRequest& request, PrintedDocument* about = nullptr,
                        const std::function<bool(int done, int total)>& progress = {});

// A text safe as a file name: no folder separators or control characters.
QString FileNameSafe(const QString& text);
