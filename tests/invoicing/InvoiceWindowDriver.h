#pragma once
// Working the invoice window as a user does: its labels, menu items and line entry.
#include "common/ModalDriver.h"
#include "invoicing/FrmInvoices.h"
#include "invoicing/InvoiceLineGrid.h"
#include <QAction>
#include <QLabel>
#include <QtTest>
#include <functional>

namespace InvoiceWindowDriver {
inline QString label(FrmInvoices& w, const char* name)
{
    return w.findChild<QLabel*>(QString::fromLatin1(name))->text();
}

inline QAction* action(FrmInvoices& w, const char* name) { return w.findChild<QAction*>(QString::fromLatin1(name)); }

// Types one line into the current row of the grid through its edit bar.
inline void typeLine(FrmInvoices& w, const QString& text, const QString& quantity, const QString& price,
                     const QString& tax)
{
    InvoiceLineGrid* g = w.grid();
    ModalDriver::retype(g->editBox(InvoiceLineGrid::Text), text);
    ModalDriver::retype(g->editBox(InvoiceLineGrid::Quantity), quantity);
    ModalDriver::retype(g->editBox(InvoiceLineGrid::Price), price);
    QLineEdit* t = g->editBox(InvoiceLineGrid::Taxable);
    t->setFocus();
    t->selectAll();
    QTest::keyClicks(t, tax);
}

// Adds a line below the current one and types into it.
inline void addLine(FrmInvoices& w, const QString& text, const QString& quantity, const QString& price,
                    const QString& tax)
{
    action(w, "MnuInsertNewLineHere")->trigger();
    typeLine(w, text, quantity, price, tax);
}

// The window's look-ups pick this customer and no product.
inline void lookUpsPick(FrmInvoices& w, long customerId)
{
    w.pickCustomer = [customerId] { return customerId; };
    w.pickProduct = [] { return -99L; };
}

// A new invoice as a user makes one: pick the customer, make the entries, save.
inline void saveNew(long customerId, const std::function<void(FrmInvoices&)>& entries)
{
    FrmInvoices w;
    lookUpsPick(w, customerId);
    ModalDriver::whileShown(
        w,
        [&] {
            action(w, "MnuPickaCustomer")->trigger();
            entries(w);
            action(w, "MnuSave")->trigger();
        },
        [&] { w.InvoiceNew(); });
}
}
