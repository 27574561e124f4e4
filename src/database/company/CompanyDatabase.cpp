#include "CompanyDatabase.h"
#include "CompanyBackups.h"
#include "CompanyChanges.h"
#include "database/DbError.h"
#include "database/OpenCheck.h"
#include "database/PasswordVerifier.h"
#include "database/PgEngine.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

std::shared_ptr<Workspace> CompanyWorkspace;
std::shared_ptr<Database> CompanyDb;
std::unique_ptr<Recordset> CustomersView;
std::unique_ptr<Recordset> ProductsView;
std::unique_ptr<Recordset> InvoicesView;
QString RecentDatabases[4];

namespace {
// One spelling of a server's address for comparing two: no password, one scheme, the host in
// lower case and the usual port written out. An address the URL reader cannot take (several
// hosts) is compared as written.
QString serverKey(const QString& uri)
{
    const QString plain = PgConnection::withoutPassword(uri);
    QUrl url(plain, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return plain;
    url.setScheme(QStringLiteral("postgresql"));
    url.setHost(url.host().toLower());
    if (url.port() < 0) {
        const int usual = qEnvironmentVariableIntValue("PGPORT");
        url.setPort(usual > 0 ? usual : 5432);
    }
    return url.toString(QUrl::FullyEncoded);
}
}

namespace CompanyDatabase {

QString customersViewSql()
{
    // Every customer, with or without a billing address or payment term. Written with
    // LEFT JOINs: the engine plans the equivalent nested RIGHT JOINs as a scan of the
    // addresses for every customer. The credit limit comes as a number (Expr1); windows
    // format it as currency.
    return QStringLiteral(
        "SELECT Customers.*, Customers.CreditLimit AS Expr1, PaymentTerms.PaymentTerm, "
        "Addresses.ContactName, Addresses.PhoneNumber, Addresses.FaxNumber, Addresses.Email "
        "FROM Customers LEFT JOIN Addresses ON Addresses.AddressID = Customers.BillingAddressId "
        "LEFT JOIN PaymentTerms ON PaymentTerms.PtermId = Customers.Ptermid "
        "ORDER BY Customers.CustomerName, Customers.CustomerId;");
}

// Each order ends with the key, so that equal names and customers come in one order
// whichever engine sorts them.
QString productsViewSql() { return QStringLiteral("SELECT * FROM Products order by ProductName, ProductId"); }
QString invoicesViewSql() { return QStringLiteral("SELECT * FROM Invoices order by CustomerId, InvoiceId"); }

Opened open(const QString& path)
{
    Opened o;
    try {
        o.workspace = Workspace::CreateWorkspace(QString(), QStringLiteral("admin"), QString());
        o.db = o.workspace->OpenDatabase(path, true, false,
                                         QStringLiteral(";pwd=") + PasswordVerifier::databasePassword());
        if (!o.db->onServer()) {
            // Refused now, as a read-only file is, rather than at the first save after work
            // was typed in.
            OpenCheck::requireWritableFolder(path);
            // Found now, before anything is typed into a damaged file or one whose triggers
            // would run on the first save.
            OpenCheck::requireSound(*o.db);
        }
        o.hasCompanyDetails = CompanyDetailsRead(*o.db, o.details);
    } catch (const DbError& e) {
        throw OpenCheck::explain(e, path);
    }
    if (!o.hasCompanyDetails)
        return o;
    // The lists are checked now and read when first used: every window requeries them
    // before showing them, so reading years of invoices here would be work thrown away.
    o.customers = o.db->OpenRecordset(customersViewSql(), dbOpenDynaset, dbReadOnly | dbDeferred);
    o.products = o.db->OpenRecordset(productsViewSql(), dbOpenSnapshot, dbDeferred);
    o.invoices = o.db->OpenRecordset(invoicesViewSql(), dbOpenDynaset, dbDeferred);
    return o;
}

void install(Opened&& o)
{
    // The company it replaces is closed here.
    if (CompanyDb)
        CompanyBackups::takeAtClose(*CompanyDb);
    // Record sets first: they belong to the connection they are released with.
    CustomersView = std::move(o.customers);
    ProductsView = std::move(o.products);
    InvoicesView = std::move(o.invoices);
    CompanyDb = std::move(o.db);
    CompanyWorkspace = std::move(o.workspace);
    CompanyChanges::instance().follow(CompanyDb);
    if (CompanyDb)
        CompanyBackups::takeAtOpen(*CompanyDb);
}

void closeAll()
{
    CompanyChanges::instance().stop();
    if (CompanyDb)
        CompanyBackups::takeAtClose(*CompanyDb);
    CustomersView.reset();
    ProductsView.reset();
    InvoicesView.reset();
    CompanyDb.reset();
    CompanyWorkspace.reset();
}

bool isOpenDatabase(const QString& path)
{
    if (!CompanyDb || path.isEmpty())
        return false;
    const bool serverA = PgConnection::isServerName(path), serverB = PgConnection::isServerName(CompanyDb->path());
    if (serverA || serverB)
        return serverA && serverB && serverKey(path) == serverKey(CompanyDb->path());
    const QFileInfo a(path), b(CompanyDb->path());
    if (a.exists() && b.exists())
        return a.canonicalFilePath() == b.canonicalFilePath();
    return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
}

Database& openDb()
{
    if (!CompanyDb)
        throw DbError(DbErr::NotOpen, QStringLiteral("Object invalid or no longer set."));
    return *CompanyDb;
}

bool isCompanyDatabaseFile(const QString& path)
{
    // Only a regular file (or a link to one) is opened: a folder, a device or a named pipe
    // is not a company database, and opening a pipe would wait for a writer for ever. A
    // company on a server is no file.
    if (path.isEmpty() || PgConnection::isServerName(path) || !QFileInfo(path).isFile())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return path.right(3).toUpper() == QLatin1String("TVL");
}

namespace {
QString g_sampleOverride;
}

void setSampleDatabasePath(const QString& path) { g_sampleOverride = path; }

QString sampleDatabasePath()
{
    if (!g_sampleOverride.isEmpty())
        return g_sampleOverride;
    const QString name = QStringLiteral("testdata.tvl");
    const QString installed = ProgramFolder::installedFile(name);
    const QString working = ProgramFolder::writableFile(name);
    if (QFileInfo(installed).absoluteFilePath() == QFileInfo(working).absoluteFilePath())
        return installed;
    // The installed copy is read-only: the user works on a copy of their own.
    if (!QFileInfo::exists(working) && QFileInfo::exists(installed)) {
        try {
            copyTemplate(installed, working);
        } catch (...) {
            return installed;
        }
    }
    return working;
}

void copyTemplate(const QString& templatePath, const QString& target)
{
    if (isOpenDatabase(target))
        throw AppError(70, QStringLiteral("Permission denied: %1 is the open company database").arg(target));
    QFile source(templatePath);
    if (!source.open(QIODevice::ReadOnly))
        throw AppError(53, QStringLiteral("File not found: %1").arg(templatePath));
    // Written beside the target and renamed over it, so a failure never leaves half a file.
    QSaveFile out(target);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly))
        throw AppError(75, QStringLiteral("Path/File access error: %1 (%2)").arg(target, out.errorString()));
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFile::NoError)
            throw AppError(57, QStringLiteral("Device I/O error: %1").arg(source.errorString()));
        if (out.write(chunk) != chunk.size())
            throw AppError(61, QStringLiteral("Disk full or not writable: %1").arg(out.errorString()));
    }
    if (!out.commit())
        throw AppError(75, QStringLiteral("Path/File access error: %1 (%2)").arg(target, out.errorString()));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}
}

namespace RecentList {
namespace {
QString keyFor(int i) { return QStringLiteral("LAST_OPENED_DATABASE") + QString::number(i); }
}

QStringList load()
{
    QStringList list;
    for (int i = 0; i < 4; ++i)
        list << SettingsStore::GetSetting(QStringLiteral("DATABASE"), keyFor(i), kEmpty);
    return list;
}

QStringList promote(const QStringList& current, const QString& path)
{
    QStringList next{path};
    for (int i = 0; i < 3 && i < current.size(); ++i) {
        if (current.at(i) != path)
            next << current.at(i);
    }
    return next;
}

void store(const QStringList& list)
{
    for (int i = 0; i < 4 && i < list.size(); ++i) {
        if (!list.at(i).isEmpty() && list.at(i) != kEmpty)
            SettingsStore::SaveSetting(QStringLiteral("DATABASE"), keyFor(i), list.at(i));
    }
}
}
