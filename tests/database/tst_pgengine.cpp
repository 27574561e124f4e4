// A company on a PostgreSQL server, through the engine's connection: made, opened,
// written and read back, in transactions, and when things go wrong.

#include "ServerCompanyTest.h"
#include "common/PgTestServer.h"
#include "common/TestRegistry.h"
#include "database/DbError.h"
#include "database/PasswordVerifier.h"
#include "database/PgDialect.h"
#include "database/PgEngine.h"
#include "database/Schema.h"

#include <QtTest>
#include <bit>
#include <optional>

namespace {


template <typename F>
long errorOf(F&& f, QString* message = nullptr)
{
    try {
        f();
    } catch (const DbError& e) {
        if (message)
            *message = e.description();
        return e.number();
    }
    return 0;
}

// Sets an environment variable for the life of the object.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const QByteArray& value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

qlonglong count(PgConnection& db, const QString& sql, const QVariantList& params = {})
{
    auto rows = db.query(sql, params);
    return rows->next() ? rows->integer(0) : -1;
}

}

class TestPgEngine : public ServerCompanyTest
{
    Q_OBJECT


    // Ends the engine's session on the server, as a server restart or a network failure would.
    void dropSessions()
    {
        PgTestServer::runOn(QString(), QStringLiteral("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity "
                                                      "WHERE datname = '%1' AND application_name = 'Tavrel'")
                                           .arg(m_server->database()));
    }

private slots:
    void init()
    {
        const QByteArray function = QTest::currentTestFunction();
        if (function != "serverNames" && !PgTestServer::available())
            QSKIP(PgTestServer::skipReason());
    }

    void cleanup() { m_server.reset(); }

    void serverNames_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user, password, port, options")
            << "postgresql://alice:s3cret@db1:5433/acme?sslmode=require" << "acme on db1"
            << "postgresql://alice@db1:5433/acme?sslmode=require";
        QTest::newRow("password as an option") << "postgres://db1/acme?password=s3cret&sslmode=disable"
                                               << "acme on db1" << "postgres://db1/acme?sslmode=disable";
        QTest::newRow("password option alone") << "postgresql://bob@db1/acme?password=s3cret" << "acme on db1"
                                               << "postgresql://bob@db1/acme";
        QTest::newRow("no host") << "postgresql:///acme" << "acme on localhost" << "postgresql:///acme";
        QTest::newRow("a socket folder") << "postgresql://%2Fvar%2Frun%2Fpostgresql/acme" << "acme on localhost"
                                         << "postgresql://%2Fvar%2Frun%2Fpostgresql/acme";
    }

    void serverNames()
    {
        QFETCH(QString, uri);
        QFETCH(QString, display);
        QFETCH(QString, shown);
        QVERIFY(PgConnection::isServerName(uri));
        QCOMPARE(PgConnection::displayName(uri), display);
        QCOMPARE(PgConnection::withoutPassword(uri), shown);
        QVERIFY(!PgConnection::isServerName(QStringLiteral("/home/alice/postgresql.tvl")));
        QVERIFY(!PgConnection::isServerName(QStringLiteral("postgresql.tvl")));
    }

    // Every kind of value goes in as a parameter and comes back the same, with the kind
    // the file's schema declares for its column.
    void valuesRoundTrip_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        const int real = int(Value::Kind::Real), date = int(Value::Kind::Date), text = int(Value::Kind::Text);
        QTest::newRow("money 0.1 + 0.2") << "Invoices" << "GrandTotal" << QVariant(0.1 + 0.2) << real;
        QTest::newRow("money 1e15") << "Invoices" << "GrandTotal" << QVariant(1e15) << real;
        QTest::newRow("money 1e15 + 0.125") << "Invoices" << "GrandTotal" << QVariant(1e15 + 0.125) << real;
        QTest::newRow("money negative") << "Invoices" << "TotalPayments" << QVariant(-1234.56) << real;
        QTest::newRow("money a third") << "Invoices" << "TaxRate" << QVariant(1.0 / 3.0) << real;
        QTest::newRow("invoice number") << "Invoices" << "InvoiceNumber" << QVariant(1001.0) << real;
        QTest::newRow("whole number beyond a double") << "Invoices" << "CustomerId"
                                                      << QVariant(qlonglong(9007199254740993LL)) << int(Value::Kind::Integer);
        QTest::newRow("date") << "Invoices" << "InvoiceDate" << QVariant(QDate(2026, 1, 31)) << date;
        QTest::newRow("leap day") << "Invoices" << "InvoiceDate" << QVariant(QDate(2024, 2, 29)) << date;
        QTest::newRow("true") << "Products" << "taxable" << QVariant(true) << int(Value::Kind::Boolean);
        QTest::newRow("false") << "Products" << "taxable" << QVariant(false) << int(Value::Kind::Boolean);
        QTest::newRow("quotes and percent") << "Customers" << "CustomerName"
                                            << QVariant(QStringLiteral("O'Brien \"Bob\" 100% _x_ \\n")) << text;
        QTest::newRow("unicode") << "Customers" << "CustomerName" << QVariant(QStringLiteral("Zoë Ærø 東京 🚀")) << text;
        QTest::newRow("statement in a value") << "Customers" << "CustomerName"
                                              << QVariant(QStringLiteral("'); DROP TABLE Customers; --")) << text;
        QTest::newRow("empty text") << "Addresses" << "city" << QVariant(QString(QLatin1String(""))) << text;
        QTest::newRow("null text") << "Customers" << "CustomerName" << QVariant() << text;
        QTest::newRow("null date") << "Invoices" << "InvoiceDate" << QVariant() << date;
        QTest::newRow("null money") << "Invoices" << "GrandTotal" << QVariant() << real;
        QTest::newRow("company row") << "Company Details" << "SalesTaxRate" << QVariant(0.0725) << real;
    }

    void valuesRoundTrip()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        auto db = newCompany();
        const QString bracketed = QLatin1Char('[') + table + QLatin1Char(']');
        const QString key = db->rowKey(table);
        const qlonglong id = db->insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(bracketed, column), {value}, table);
        QVERIFY(id > 0);

        auto rows = db->query(QStringLiteral("SELECT %2 FROM %1 WHERE %3 = ?").arg(bracketed, column, key), {id});
        QCOMPARE(rows->columnCount(), 1);
        QCOMPARE(rows->column(0).table, table);
        QCOMPARE(rows->column(0).origin, column);
        QCOMPARE(int(rows->column(0).kind), kind);
        QVERIFY(rows->next());
        const QVariant back = rows->value(0);
        if (value.isNull()) {
            QVERIFY(back.isNull());
            QVERIFY(rows->isNull(0));
            QVERIFY(rows->utf8(0).isNull());
        } else if (value.typeId() == QMetaType::Double) {
            QCOMPARE(back.typeId(), int(QMetaType::Double));
            // Bit for bit: money must not move by a rounding.
            QCOMPARE(std::bit_cast<quint64>(back.toDouble()), std::bit_cast<quint64>(value.toDouble()));
            QCOMPARE(std::bit_cast<quint64>(rows->number(0)), std::bit_cast<quint64>(value.toDouble()));
        } else {
            QCOMPARE(back.typeId(), value.typeId());
            QCOMPARE(back, value);
        }
        if (value.typeId() == QMetaType::Bool)
            QCOMPARE(rows->integer(0), value.toBool() ? 1 : 0);
        if (value.typeId() == QMetaType::QDate) {
            qint64 day = 0;
            QVERIFY(rows->day(0, day));
            QCOMPARE(day, value.toDate().toJulianDay());
        }
        if (value.typeId() == QMetaType::QString)
            QCOMPARE(QString::fromUtf8(rows->utf8(0)), value.toString());
        QVERIFY(!rows->next());
        rows.reset();
        // The table a value tried to drop is still there, with the value as data.
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM Customers WHERE CustomerName = ?"),
                       {QStringLiteral("'); DROP TABLE Customers; --")}),
                 QTest::currentDataTag() == QByteArray("statement in a value") ? 1 : 0);
    }

    // Kinds of results that are not plain columns come from the server's own types.
    void expressionKinds()
    {
        auto db = newCompany();
        auto rows = db->query(QStringLiteral("SELECT count(*), total(GrandTotal), max(InvoiceDate), 'x' || ?, ? = ? "
                                             "FROM Invoices"),
                              {QStringLiteral("y"), 1, 1});
        QVERIFY(rows->next());
        QCOMPARE(rows->value(0), QVariant(qlonglong(0)));
        QCOMPARE(rows->value(1), QVariant(0.0));
        QVERIFY(rows->value(2).isNull());
        QCOMPARE(rows->value(3), QVariant(QStringLiteral("xy")));
        QCOMPARE(rows->value(4), QVariant(true));
        QCOMPARE(rows->column(0).table, QString());
        QCOMPARE(int(rows->column(2).kind), int(Value::Kind::Date));
    }

    void transactionsAndSavepoints()
    {
        auto db = newCompany();
        const auto add = [&](const QString& ref) {
            db->insert(QStringLiteral("INSERT INTO Customers (CustomerRef) VALUES (?)"), {ref}, QStringLiteral("Customers"));
        };
        const auto has = [&](const QString& ref) {
            return count(*db, QStringLiteral("SELECT count(*) FROM Customers WHERE CustomerRef = ?"), {ref}) == 1;
        };
        QVERIFY(!db->inTransaction());
        db->begin();
        QVERIFY(db->inTransaction());
        add(QStringLiteral("KEPT"));
        db->savepoint("tavrel_2");
        add(QStringLiteral("UNDONE"));
        db->rollbackTo("tavrel_2");
        db->release("tavrel_2");
        db->savepoint("tavrel_2");
        add(QStringLiteral("INNER"));
        db->release("tavrel_2");
        db->commit();
        QVERIFY(!db->inTransaction());
        QVERIFY(has(QStringLiteral("KEPT")));
        QVERIFY(has(QStringLiteral("INNER")));
        QVERIFY(!has(QStringLiteral("UNDONE")));

        db->begin();
        add(QStringLiteral("ROLLED"));
        db->rollback();
        QVERIFY(!has(QStringLiteral("ROLLED")));

        // A failed statement spoils the whole transaction on the server: the commit says
        // so rather than reporting a save that did not happen.
        db->begin();
        add(QStringLiteral("HALF"));
        QCOMPARE(errorOf([&] { db->execute(QStringLiteral("INSERT INTO Nowhere VALUES (1)"), {}); }), DbErr::ServerFault);
        QCOMPARE(errorOf([&] { db->commit(); }), DbErr::ServerFault);
        QVERIFY(!db->inTransaction());
        db->rollback();
        QVERIFY(!has(QStringLiteral("HALF")));
    }

    void statementFaults()
    {
        auto db = newCompany();
        QCOMPARE(errorOf([&] { db->execute(QStringLiteral("UPDATE Customers SET CustomerRef = ?"), {}); }), 25L);
        QCOMPARE(errorOf([&] { db->query(QStringLiteral("SELECT ?"), {1, 2}); }), 25L);
        QCOMPARE(errorOf([&] {
                     db->execute(QStringLiteral("INSERT INTO Customers (CustomerRef) VALUES (?)"),
                                 {QStringLiteral("THIRTEEN-LONG")});
                 }),
                 DbErr::FieldTooSmall);
        // A script: each statement in turn, the values to the one with parameters.
        QCOMPARE(db->execute(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) VALUES ('a'); "
                                            "INSERT INTO PaymentTerms (PaymentTerm) VALUES ('b'); "
                                            "UPDATE PaymentTerms SET PaymentTerm = ? WHERE PaymentTerm <> 'zz'"),
                             {QStringLiteral("30 days")}),
                 2L);
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM PaymentTerms WHERE PaymentTerm = '30 days'")), 2);
    }

    void keysAndTables()
    {
        auto db = newCompany();
        const QString company = QStringLiteral("Company Details");
        QCOMPARE(db->keyColumn(QStringLiteral("customers")), QStringLiteral("CustomerId"));
        QCOMPARE(db->rowKey(QStringLiteral("Customers")), QStringLiteral("CustomerId"));
        QCOMPARE(db->keyColumn(company), QString());
        QCOMPARE(db->rowKey(QStringLiteral("[Company Details]")), QLatin1String(PgDialect::kRowKey));
        QVERIFY(db->tableColumns(QStringLiteral("Nowhere")).isEmpty());

        const QList<Engine::Column> columns = db->tableColumns(company);
        QStringList names;
        for (const Engine::Column& c : columns)
            names << c.name;
        QCOMPARE(names, PgDialect::columns(company));
        QCOMPARE(int(columns.at(1).kind), int(Value::Kind::Text));
        QCOMPARE(columns.at(1).size, 50);
        QCOMPARE(int(columns.at(4).kind), int(Value::Kind::Real));

        const qlonglong first = db->insert(QStringLiteral("INSERT INTO [Company Details] (CompanyName) VALUES (?)"),
                                           {QStringLiteral("Acme")}, company);
        const qlonglong second = db->insert(QStringLiteral("INSERT INTO [Company Details] (CompanyName) VALUES (?)"),
                                            {QStringLiteral("Bolt")}, company);
        QVERIFY(second > first);
        auto rows = db->query(db->tableQuery(company), {});
        QCOMPARE(rows->columnCount(), columns.size() + 1);
        QCOMPARE(rows->column(int(columns.size())).name, QLatin1String(PgDialect::kRowKey));
        QVERIFY(rows->next());
        QCOMPARE(rows->value(1), QVariant(QStringLiteral("Acme")));
        QCOMPARE(rows->integer(int(columns.size())), first);
        QVERIFY(rows->next());
        QCOMPARE(rows->integer(int(columns.size())), second);
        QVERIFY(!rows->next());

        // A row given its key: the next key made follows it, as in the file, whether the
        // row came through insert() or a statement.
        QCOMPARE(db->insert(QStringLiteral("INSERT INTO Customers (CustomerId, CustomerRef) VALUES (?, ?)"),
                            {41, QStringLiteral("GIVEN")}, QStringLiteral("Customers")),
                 41);
        QCOMPARE(db->insert(QStringLiteral("INSERT INTO Customers (CustomerRef) VALUES (?)"), {QStringLiteral("NEXT")},
                            QStringLiteral("Customers")),
                 42);
        db->execute(QStringLiteral("INSERT INTO customers (customerid) VALUES (?)"), {50});
        QCOMPARE(db->insert(QStringLiteral("INSERT INTO Customers DEFAULT VALUES"), {}, QStringLiteral("Customers")), 51);

        // A table with a key repeats it last, as its row key.
        auto customers = db->query(db->tableQuery(QStringLiteral("Customers")), {});
        QCOMPARE(customers->columnCount(), PgDialect::columns(QStringLiteral("Customers")).size() + 1);
        QCOMPARE(customers->column(customers->columnCount() - 1).name, QStringLiteral("CustomerId"));
    }

    void properties()
    {
        auto db = newCompany();
        QCOMPARE(db->displayName(), PgConnection::displayName(m_server->uri()));
        QHash<QString, QString> props;
        for (const auto& [name, value] : db->properties())
            props.insert(name, value);
        QVERIFY2(props.value(QStringLiteral("Engine version")).startsWith(QLatin1String("PostgreSQL ")),
                 qPrintable(props.value(QStringLiteral("Engine version"))));
        QVERIFY(!props.value(QStringLiteral("Database size")).isEmpty());
        QCOMPARE(props.value(QLatin1String(Schema::kFormatName)), QLatin1String(Schema::kFormatValue));
        QVERIFY(!props.contains(QLatin1String(PasswordVerifier::kMetaName)));
    }

    // Rows come as the server sends them; another statement in between, or a list left
    // half read, does not disturb them.
    void longResultsInterleave()
    {
        auto db = newCompany();
        db->execute(QStringLiteral("INSERT INTO PaymentTerms (PaymentTerm) SELECT 'term ' || n FROM generate_series(1, 3000) n"), {});
        auto rows = db->query(QStringLiteral("SELECT PtermId, PaymentTerm FROM PaymentTerms ORDER BY PtermId"), {});
        qlonglong expected = 0;
        while (rows->next()) {
            ++expected;
            QCOMPARE(rows->integer(0), expected);
            if (expected % 1000 == 0) {
                db->execute(QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = ? WHERE PtermId = ?"),
                            {QStringLiteral("changed"), expected});
                QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM PaymentTerms WHERE PaymentTerm = 'changed'")),
                         expected / 1000);
            }
        }
        QCOMPARE(expected, 3000);
        auto half = db->query(QStringLiteral("SELECT PtermId FROM PaymentTerms"), {});
        QVERIFY(half->next());
        half.reset();
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM PaymentTerms")), 3000);
    }

    // Several programs in one company: each is listed while connected; work that needs the
    // company alone is refused while another is in, and keeps others out while it runs.
    void sessionsAndWorkAlone()
    {
        auto first = newCompany();
        auto second = PgConnection::open(m_server->uri(), QString(), kCompanyPassword);
        QList<Engine::Session> in = first->sessions();
        QCOMPARE(in.size(), 2);
        QCOMPARE(int(std::count_if(in.begin(), in.end(), [](const Engine::Session& s) { return s.self; })), 1);
        for (const Engine::Session& s : std::as_const(in)) {
            QVERIFY(!s.user.isEmpty());
            QCOMPARE(s.host, QSysInfo::machineHostName());
            QVERIFY(qAbs(s.since.secsTo(QDateTime::currentDateTime())) < 600);
        }
        QVERIFY(!first->takeAlone());
        // A program that ends without a word (a crash) is no longer listed.
        auto self = first->query(QStringLiteral("SELECT pg_backend_pid()"), {});
        QVERIFY(self->next());
        m_server->run(QStringLiteral("SELECT pg_terminate_backend(\"Pid\") FROM \"TavrelSessions\" WHERE \"Pid\" <> %1")
                          .arg(self->integer(0)));
        self.reset();
        QTRY_COMPARE(first->sessions().size(), 1);
        QVERIFY(first->takeAlone());
        QString message;
        QCOMPARE(errorOf([&] { PgConnection::open(m_server->uri(), QString(), kCompanyPassword); }, &message),
                 DbErr::CompanyHeld);
        QVERIFY2(message.contains(QLatin1String("Wait until")), qPrintable(message));
        first->leaveAlone();
        second = PgConnection::open(m_server->uri(), QString(), kCompanyPassword);
        QCOMPARE(second->sessions().size(), 2);
    }

    // Another program's change of a record is recorded with who made it; a change of the
    // next invoice number alone is no one's edit of the company details.
    void rowChangesAreRecorded()
    {
        auto mine = newCompany();
        auto theirs = PgConnection::open(m_server->uri(), QString(), kCompanyPassword);
        const qlonglong id = mine->insert(QStringLiteral("INSERT INTO Customers (CustomerRef) VALUES (?)"),
                                          {QStringLiteral("GREEN")}, QStringLiteral("Customers"));
        mine->execute(QStringLiteral("INSERT INTO [Company Details] (CompanyName, NextInvoiceNumber) VALUES (?, ?)"),
                      {QStringLiteral("Acme"), 1});
        QCOMPARE(mine->lastChange(QStringLiteral("Customers"), id, false).version, 0);
        theirs->execute(QStringLiteral("UPDATE Customers SET CustomerName = ? WHERE CustomerId = ?"),
                        {QStringLiteral("Greenleaf"), id});
        const Engine::RowChange changed = mine->lastChange(QStringLiteral("Customers"), id, false);
        QVERIFY(changed.version > 0);
        QVERIFY(!changed.deleted);
        QCOMPARE(changed.host, QSysInfo::machineHostName());
        QVERIFY(!changed.user.isEmpty());
        // Writing the same values again changes nothing.
        theirs->execute(QStringLiteral("UPDATE Customers SET CustomerName = ? WHERE CustomerId = ?"),
                        {QStringLiteral("Greenleaf"), id});
        QCOMPARE(mine->lastChange(QStringLiteral("Customers"), id, false).version, changed.version);
        theirs->execute(QStringLiteral("DELETE FROM Customers WHERE CustomerId = ?"), {id});
        const Engine::RowChange deleted = mine->lastChange(QStringLiteral("Customers"), id, false);
        QVERIFY(deleted.deleted);
        QVERIFY(deleted.version > changed.version);

        theirs->execute(QStringLiteral("UPDATE [Company Details] SET NextInvoiceNumber = ?"), {2});
        QCOMPARE(mine->lastChange(QStringLiteral("Company Details"), 0, false).version, 0);
        theirs->execute(QStringLiteral("UPDATE [Company Details] SET CompanyName = ?"), {QStringLiteral("Acme Ltd")});
        QVERIFY(mine->lastChange(QStringLiteral("Company Details"), 0, false).version > deleted.version);
    }

    // Another program's change of a listed table comes as a notice on the socket; this
    // program's own changes do not.
    void noticesOfOthersChanges()
    {
        auto mine = newCompany();
        auto theirs = PgConnection::open(m_server->uri(), QString(), kCompanyPassword);
        mine->execute(QStringLiteral("INSERT INTO Products (ProductRef) VALUES (?)"), {QStringLiteral("OWN")});
        QVERIFY(mine->takeNotices().isEmpty());
        theirs->begin();
        theirs->execute(QStringLiteral("INSERT INTO Customers (CustomerRef) VALUES (?)"), {QStringLiteral("A")});
        theirs->execute(QStringLiteral("INSERT INTO Customers (CustomerRef) VALUES (?)"), {QStringLiteral("B")});
        theirs->commit();
        QSocketNotifier readable(qintptr(mine->noticeSocket()), QSocketNotifier::Read);
        QSignalSpy woke(&readable, &QSocketNotifier::activated);
        QVERIFY(woke.wait(5000));
        QCOMPARE(mine->takeNotices(), QStringList{QStringLiteral("Customers")});
        QVERIFY(mine->takeNotices().isEmpty());
        // A notice that came in with the result of a statement is kept for the next take.
        theirs->execute(QStringLiteral("DELETE FROM Products"), {});
        QTest::qWait(200);
        mine->execute(QStringLiteral("UPDATE PaymentTerms SET PaymentTerm = PaymentTerm"), {});
        QCOMPARE(mine->takeNotices(), QStringList{QStringLiteral("Products")});
    }

    void openFaults()
    {
        m_server = std::make_unique<PgTestServer>();
        const QString uri = m_server->uri();
        QString message;
        // An empty database, then one with other tables, is no company.
        QCOMPARE(errorOf([&] { PgConnection::open(uri, QString(), kCompanyPassword); }), DbErr::NotCompanyDatabase);
        m_server->run(QStringLiteral(R"(CREATE TABLE "TavrelMeta" ("Name" text, "Value" text);
                                        INSERT INTO "TavrelMeta" VALUES ('Format', 'Something else'))"));
        QCOMPARE(errorOf([&] { PgConnection::open(uri, QString(), kCompanyPassword); }), DbErr::NotCompanyDatabase);
        QCOMPARE(errorOf([&] { PgConnection::createCompany(uri, QString(), kCompanyPassword); }, &message),
                 DbErr::DatabaseExists);
        QVERIFY2(message.contains(QLatin1String("already holds a company")), qPrintable(message));
        m_server->run(QStringLiteral(R"(DROP TABLE "TavrelMeta")"));
        PgConnection::createCompany(uri, QString(), kCompanyPassword);

        QCOMPARE(errorOf([&] { PgConnection::open(uri, QString(), QStringLiteral("other")); }), DbErr::BadPassword);
        QCOMPARE(errorOf([&] { PgConnection::open(PgTestServer::uriOf(QStringLiteral("tavrel_no_such_database")),
                                                  QString(), kCompanyPassword); },
                         &message),
                 DbErr::FileNotFound);
        QVERIFY2(message.contains(QLatin1String("tavrel_no_such_database")), qPrintable(message));
        // Nothing listens on port 1.
        QCOMPARE(errorOf([&] { PgConnection::open(QStringLiteral("postgresql://127.0.0.1:1/acme"), QString(), kCompanyPassword); },
                         &message),
                 DbErr::ServerUnavailable);
        QVERIFY2(message.contains(QLatin1String("127.0.0.1")) && message.contains(QLatin1String("acme")), qPrintable(message));
        QVERIFY(PgConnection::open(uri, QString(), kCompanyPassword));
    }

    // The server's own password: asked for when needed, refused when wrong, never shown.
    void serverPassword()
    {
        m_server = std::make_unique<PgTestServer>();
        PgConnection::createCompany(m_server->uri(), QString(), kCompanyPassword);
        const QByteArray given = qgetenv("PGPASSWORD");
        ScopedEnv noPassword("PGPASSWORD", QByteArray());
        ScopedEnv noPassFile("PGPASSFILE", "/nonexistent/pgpass");
        QString message;
        const long needed = errorOf([&] { PgConnection::open(m_server->uri(), QString(), kCompanyPassword); }, &message);
        if (needed == 0)
            QSKIP("The test server lets this user in without a password.");
        QCOMPARE(needed, DbErr::PasswordNeeded);
        const QString wrong = QStringLiteral("not-the-password-9f3");
        QCOMPARE(errorOf([&] { PgConnection::open(m_server->uri(), wrong, kCompanyPassword); }, &message),
                 DbErr::BadPassword);
        QVERIFY(!message.contains(wrong));
        QVERIFY2(message.contains(m_server->database()), qPrintable(message));
        QVERIFY(PgConnection::open(m_server->uri(), QString::fromUtf8(given), kCompanyPassword));
    }

    // The connection breaks in the middle of a save: nothing of it is kept, the failure is
    // reported, and once the server is back the next action reconnects.
    void connectionLostMidSave()
    {
        auto db = newCompany();
        const auto add = [&](const QString& ref) {
            db->insert(QStringLiteral("INSERT INTO Customers (CustomerRef) VALUES (?)"), {ref}, QStringLiteral("Customers"));
        };
        db->begin();
        add(QStringLiteral("BEFORE"));
        dropSessions();
        QCOMPARE(errorOf([&] { add(QStringLiteral("AFTER")); }), DbErr::ConnectionLost);
        // The save cannot be finished on a new connection, half of it gone.
        QVERIFY(db->inTransaction());
        QCOMPARE(errorOf([&] { add(QStringLiteral("AGAIN")); }), DbErr::ConnectionLost);
        QCOMPARE(errorOf([&] { db->commit(); }), DbErr::ConnectionLost);
        db->rollbackTo("tavrel_2");
        db->rollback();
        QVERIFY(!db->inTransaction());
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM Customers")), 0);
        // Reconnected: the session is listed again, and work goes on.
        QCOMPARE(db->sessions().size(), 1);
        add(QStringLiteral("NEXT"));
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM Customers")), 1);

        // A break while a long list is still coming, met when the rows are read ahead for
        // the next statement of the save: the save is lost whole, not continued without
        // its first part.
        db->begin();
        add(QStringLiteral("FIRST"));
        auto rows = db->query(QStringLiteral("SELECT n FROM generate_series(1, 5000000) n"), {});
        QVERIFY(rows->next());
        dropSessions();
        QCOMPARE(errorOf([&] { add(QStringLiteral("SECOND")); }), DbErr::ConnectionLost);
        rows.reset();
        db->rollback();
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM Customers")), 1);

        // Outside a transaction the action that meets the break fails, the next one works.
        dropSessions();
        QCOMPARE(errorOf([&] { count(*db, QStringLiteral("SELECT count(*) FROM Customers")); }), DbErr::ConnectionLost);
        QCOMPARE(count(*db, QStringLiteral("SELECT count(*) FROM Customers")), 1);
    }
};

TAVREL_TEST(TestPgEngine)
#include "tst_pgengine.moc"
