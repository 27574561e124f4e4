#pragma once
#include <QString>

// One row of "Addresses", with the two display blocks the customer and company windows show.
struct AddressRecord
{
    long AddressId = 0;   // 0: none / new
    qint64 Version = 0;   // the row's version when read (Database::RowVersion)
    QString AddressLine1;
    QString AddressLine2;
    QString City;
    QString State;
    QString Country;
    QString Postcode;
    QString PhoneNumber;
    QString FaxNumber;
    QString ContactName;
    QString Email;
    QString AddressText;   // built by AddressGet
    QString ContactText;   // built by AddressGet
};

extern AddressRecord CurrentAddress;

// Loads the row into CurrentAddress (False when there is none: the fields then keep their
// values) and rebuilds AddressText and ContactText in either case. Reports "ADR004" on failure.
bool AddressGet(long addressId);
// The address and contact blocks a window shows for addressId (read with AddressGet): both
// empty when it is 0 or less or its row cannot be read, never those of an earlier address.
struct AddressBlocks
{
    QString address;
    QString contact;
};
AddressBlocks AddressBlocksGet(long addressId);
// AddressId 0 and the ten text fields empty; the two built texts stay.
void AddressInitialize();

// The display blocks: each non-empty part on a line of its own, every line ending in a
// carriage return. A field of blanks counts as filled.
QString AddressTextBuild(const AddressRecord& a);
QString ContactTextBuild(const AddressRecord& a);

// Writes the ten text fields of `a` to the open company database in a transaction on
// CompanyWorkspace: edits row `a.AddressId`, or adds a row when it is 0. Returns the key of
// the written row. Throws on failure (a missing row to edit included), after rolling back.
long AddressWrite(const AddressRecord& a);
