#include "DocumentHeader.h"
#include "PrintEngine.h"
#include "PrintSurface.h"
#include "masterdata/CompanyDetails.h"
#include "shell/Errors.h"

namespace {
std::optional<AddressRecord> addressOf(long addressId)
{
    if (addressId <= 0 || !AddressGet(addressId))
        return std::nullopt;
    return CurrentAddress;
}

void lineAt(PrintEngine& engine, double x, const QString& text)
{
    engine.out.CurrentX = x;
    engine.out.Print(text);
}
}

void DocumentAddressesLoad(DocumentParties& parties)
{
    parties.companyAddress = addressOf(CompanyDetails.AddressId);
    parties.billingAddress = addressOf(parties.customer.BillingAddressId);
    parties.shippingAddress = addressOf(parties.customer.ShippingAddressId);
}

void AddressBlockPrint(PrintEngine& engine, const AddressRecord& a, double y, double x)
{
    try {
        const QString statePostcode = a.State.isEmpty() ? a.Postcode : a.State + QLatin1Char(' ') + a.Postcode;
        engine.out.CurrentY = y;
        for (const QString& line : {a.AddressLine1, a.AddressLine2, a.City, statePostcode, a.Country}) {
            if (!line.trimmed().isEmpty())
                lineAt(engine, x, line);
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN006"));
    }
}

void ContactBlockPrint(PrintEngine& engine, const AddressRecord& a, double y, double x)
{
    try {
        PrintSurface& out = engine.out;
        const double valueX = x + out.TextWidth(QStringLiteral("Contact: "));
        const std::pair<QString, QString> rows[] = {{QStringLiteral("Contact: "), a.ContactName},
                                                    {QStringLiteral("Phone: "), a.PhoneNumber},
                                                    {QStringLiteral("Fax:  "), a.FaxNumber},
                                                    {QStringLiteral("Email: "), a.Email}};
        out.CurrentY = y;
        for (const auto& [label, value] : rows) {
            if (value.isEmpty())
                continue;
            out.CurrentX = x;
            out.Print(label, PrintSurface::LineEnd::Stay);
            lineAt(engine, valueX, value);
        }
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN007"));
    }
}

void PageHeaderPrint(PrintEngine& engine, const DocumentParties& parties, const std::function<void()>& kindBlock)
{
    try {
        PrintSurface& out = engine.out;
        engine.SetFonts(1);
        out.CurrentX = double(engine.PrinterLeftMargin);
        out.CurrentY = double(engine.PageTop);
        engine.PrintLogo();

        out.CurrentY = double(engine.HeaderTop);
        engine.ColumnSet(0);
        engine.PrintEnlarged(CompanyDetails.CompanyName);
        if (parties.companyAddress) {
            AddressBlockPrint(engine, *parties.companyAddress, out.CurrentY, double(engine.PrinterLeftMargin));
            out.Print();
            ContactBlockPrint(engine, *parties.companyAddress, double(engine.HeaderTop), engine.ColumnX(35));
        }

        out.CurrentY = double(engine.HeaderTop);
        engine.ColumnSet(75);
        out.Print(CompanyDetails.CompanyNumber);
        out.Print();

        out.CurrentY = double(engine.CustomerTop - 100);
        engine.BoxDraw(1700);

        out.CurrentY = double(engine.CustomerTop);
        engine.ColumnSet(0);
        engine.PrintEnlarged(parties.customer.CustomerName);
        if (parties.billingAddress)
            AddressBlockPrint(engine, *parties.billingAddress, out.CurrentY, engine.ColumnX(0));

        out.CurrentY = double(engine.CustomerTop);
        if (parties.shippingAddress) {
            engine.ColumnSet(35);
            out.Print(QStringLiteral("Deliver to: "));
            AddressBlockPrint(engine, *parties.shippingAddress, out.CurrentY, engine.ColumnX(35));
        }
        if (kindBlock)
            kindBlock();
    } catch (...) {
        ErrorReport(QString(), QString(), 0, QStringLiteral("PRN001"));
    }
}
