// Record sets: reading by declared type, editing the base table, finding rows, and the
// rules that keep edits from going to the wrong row.

#include "EngineFixture.h"
#include "common/Fixtures.h"
#include "common/TestRegistry.h"
#include "database/Workspace.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using namespace EngineFixture;

class TestRecordset : public QObject
{
    Q_OBJECT

private:
    // Holds the database built once in initTestCase and every per-test copy, so all files live
    // under one temporary directory.
    QTemporaryDir m_dir;
    // Path of the database built once by initTestCase; tests never open it, only copies of it.
    QString m_made;
    // Rebuilt in init and released in cleanup, so each test function and each data row starts with
    // a fresh workspace and its own copy of the database.
    std::shared_ptr<Workspace> m_ws;
    std::shared_ptr<Database> m_db;
    // Numbers the copies: the first init makes copy1.tvl, the next copy2.tvl, and so on, so no
    // test reuses a file another test changed.
    int m_copies = 0;

    // Failures surface the way Execute reports them, which errorOf turns into an error number for
    // the misuse checks.
    void exec(const QString& sql, const QVariantList& params = {}) { m_db->Execute(sql, params); }

    // Returns the new row's key by reading max(CustomerId) after the insert. That is right only
    // because rows are added one at a time and nothing adds a higher id in between. A missing
    // creditLimit binds a null QVariant, which the "null value" find case relies on being stored
    // as NULL.
    qlonglong addCustomer(const QString& ref, const QString& name, const QVariant& creditLimit = QVariant())
    {
        exec(QStringLiteral("INSERT INTO Customers (CustomerRef, CustomerName, CreditLimit) VALUES (?, ?, ?)"),
             {ref, name, creditLimit});
        return scalar(*m_db, QStringLiteral("SELECT max(CustomerId) FROM Customers"));
    }

private slots:
    // The schema is created once; init then copies the file, so no test function builds its own
    // schema.
    void initTestCase()
    {
        // Without a valid temporary directory every path below would be unusable, so the whole
        // test case stops here.
        QVERIFY(m_dir.isValid());
        m_made = m_dir.filePath(QStringLiteral("made.tvl"));
        Schema::create(m_made, PasswordVerifier::defaultPassword());
    }

    void init()
    {
        m_ws = Workspace::CreateWorkspace(QStringLiteral("test"), QStringLiteral("admin"), QString());
        // ++m_copies runs before arg, so the first copy is copy1.tvl.
        const QString path = Fixtures::copyTo(m_made, m_dir, QStringLiteral("copy%1.tvl").arg(++m_copies));
        m_db = m_ws->OpenDatabase(path, true, false, connectString());
    }

    // Releases the database before the workspace that opened it.
    void cleanup()
    {
        m_db.reset();
        m_ws.reset();
    }

    // A null QVariant passed to SetField must be stored as SQL NULL, both in a new row and when an
    // existing value is cleared.
    void nullStaysNull()
    {
        // Invoice 1 is inserted first so the detail row's InvoiceId has an invoice to refer to.
        exec(QStringLiteral("INSERT INTO Invoices (InvoiceNumber) VALUES (1)"));
        auto lines = m_db->OpenRecordset(QStringLiteral("[Invoice Details]"), dbOpenTable);
        lines->AddNew();
        lines->SetField(QStringLiteral("InvoiceId"), 1);
        lines->SetField(QStringLiteral("InvoiceLine"), QStringLiteral("Consulting"));
        lines->SetField(QStringLiteral("Quantity"), QVariant());
        lines->SetField(QStringLiteral("UnitPrice"), 12.5);
        lines->Update();

        // A separate snapshot reads what was stored, rather than the table record set's own
        // buffer.
        auto read = m_db->OpenRecordset(QStringLiteral("SELECT * FROM [Invoice Details]"), dbOpenSnapshot);
        QVERIFY(read->Field(QStringLiteral("Quantity")).isNull());
        QCOMPARE(read->Field(QStringLiteral("UnitPrice")), QVariant(12.5));
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM [Invoice Details] WHERE Quantity IS NULL")), 1);

        // Setting a value back to Null stores NULL, not 0 or ''.
        lines->MoveFirst();
        lines->Edit();
        lines->SetField(QStringLiteral("UnitPrice"), QVariant());
        lines->SetField(QStringLiteral("InvoiceLine"), QVariant());
        lines->Update();
        // The table record set's buffer must also show the null right after Update, not only a
        // fresh query.
        QVERIFY(lines->Field(QStringLiteral("UnitPrice")).isNull());
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM [Invoice Details] "
                                              "WHERE UnitPrice IS NULL AND InvoiceLine IS NULL")),
                 1);
    }

    // Each row picks a column by letter for its declared type: written is passed to SetField, read
    // is what Field must return, and stored is the value cast to text in SQL. For example, the int
    // 3 written to REAL reads back as the double 3.0 and is stored as "3.0".
    void valuesConvertByDeclaredType_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QVariant>("read");
        QTest::addColumn<QString>("stored");
        const QDate leap(2024, 2, 29);
        QTest::newRow("date") << "d" << QVariant(leap) << QVariant(leap) << "2024-02-29";
        QTest::newRow("date and time") << "d" << QVariant(QDateTime(leap, QTime(13, 45, 10)))
                                       << QVariant(QDateTime(leap, QTime(13, 45, 10))) << "2024-02-29 13:45:10";
        // A date given as text in a DATE column comes back as a QDate, the same as one given as a
        // date.
        QTest::newRow("date text") << "d" << QVariant(QStringLiteral("2024-02-29")) << QVariant(leap) << "2024-02-29";
        // 2023 has no 30 February, so the text cannot become a date and is kept and read back as
        // the same string.
        QTest::newRow("impossible date stays text") << "d" << QVariant(QStringLiteral("2023-02-30"))
                                                    << QVariant(QStringLiteral("2023-02-30")) << "2023-02-30";
        QTest::newRow("true") << "b" << QVariant(true) << QVariant(true) << "1";
        QTest::newRow("false") << "b" << QVariant(false) << QVariant(false) << "0";
        QTest::newRow("whole real") << "r" << QVariant(3) << QVariant(3.0) << "3.0";
        // 1 << 40 is 1099511627776, too big for 32 bits, so any narrowing on the way in or out
        // would show.
        QTest::newRow("integer") << "i" << QVariant(qlonglong(1) << 40) << QVariant(qlonglong(1) << 40)
                                 << "1099511627776";
        // The number 12 written to a VARCHAR column is read back as the string "12", not as a
        // number.
        QTest::newRow("number into text") << "t" << QVariant(12) << QVariant(QStringLiteral("12")) << "12";
        QTest::newRow("unicode text") << "t" << QVariant(QStringLiteral("Café ĳ ✓")) << QVariant(QStringLiteral("Café ĳ ✓"))
                                      << "Café ĳ ✓";
    }

    void valuesConvertByDeclaredType()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, written);
        QFETCH(QVariant, read);
        QFETCH(QString, stored);
        // Creating Kinds in every row works because init gives each data row a new copy of the
        // database.
        exec(QStringLiteral("CREATE TABLE Kinds (Id INTEGER PRIMARY KEY, d DATE, b BOOLEAN, r REAL, i INTEGER, "
                            "t VARCHAR(20))"));
        auto kinds = m_db->OpenRecordset(QStringLiteral("Kinds"), dbOpenTable);
        kinds->AddNew();
        kinds->SetField(column, written);
        kinds->Update();
        // The test moves to the row explicitly instead of relying on where Update leaves the
        // cursor.
        kinds->MoveLast();
        // The record set shows the row as stored, not as it was handed in.
        QCOMPARE(kinds->Field(column), read);
        // QVariant(3) and QVariant(3.0) can compare equal, so the type is checked on its own.
        QCOMPARE(kinds->Field(column).typeId(), read.typeId());

        auto fresh = m_db->OpenRecordset(QStringLiteral("SELECT * FROM Kinds"), dbOpenSnapshot);
        QCOMPARE(fresh->Field(column), read);
        // CAST AS TEXT shows the form SQLite actually stored; the column name comes only from the
        // data table.
        auto text = m_db->OpenRecordset(QStringLiteral("SELECT CAST(%1 AS TEXT) FROM Kinds").arg(column), dbOpenSnapshot);
        QCOMPARE(text->Field(0).toString(), stored);
    }

    // FieldSize must return n for VARCHAR(n) and 0 for types with no length. Table and column
    // names match in any case and with or without brackets, and unknown names give ItemNotFound.
    void fieldSizeReadsDeclaredLength_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("size");
        QTest::addColumn<long>("error");
        QTest::newRow("VARCHAR(12)") << "Customers" << "CustomerRef" << 12 << 0L;
        QTest::newRow("bracketed table") << "[Invoice Details]" << "InvoiceLine" << 60 << 0L;
        QTest::newRow("names in other case") << "invoice details" << "INVOICELINE" << 60 << 0L;
        // A table name holding a double quote and a closing bracket checks that the name is quoted
        // properly inside FieldSize.
        QTest::newRow("quote in table name") << "Odd \"Name]" << "Code" << 7 << 0L;
        QTest::newRow("REAL has no size") << "Products" << "UnitPrice" << 0 << 0L;
        QTest::newRow("DATE has no size") << "Invoices" << "InvoiceDate" << 0 << 0L;
        QTest::newRow("unknown column") << "Customers" << "Nickname" << 0 << DbErr::ItemNotFound;
        QTest::newRow("unknown table") << "Suppliers" << "Name" << 0 << DbErr::ItemNotFound;
    }

    void fieldSizeReadsDeclaredLength()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, size);
        QFETCH(long, error);
        // In SQL the doubled quote inside the quoted name stands for one quote, so the table is
        // called Odd "Name].
        exec(QStringLiteral("CREATE TABLE \"Odd \"\"Name]\" (Code VARCHAR(7))"));
        // -1 shows clearly if the call did not run; the size is compared only when no error is
        // expected.
        int got = -1;
        QCOMPARE(errorOf([&] { got = m_db->FieldSize(table, column); }), error);
        if (!error)
            QCOMPARE(got, size);
    }

    // A snapshot keeps the rows it opened with; a dynaset shows its own new row at the
    // end with the key and defaults the table gave it.
    void snapshotKeepsItsRowsWhileDynasetShowsItsAddNew()
    {
        exec(QStringLiteral("INSERT INTO Products (ProductRef, UnitPrice) VALUES ('A', 1), ('B', 2)"));
        const QString sql = QStringLiteral("SELECT * FROM Products ORDER BY ProductId");
        auto snapshot = m_db->OpenRecordset(sql, dbOpenSnapshot);
        auto dynaset = m_db->OpenRecordset(sql, dbOpenDynaset);

        dynaset->AddNew();
        // The lower-case name shows that SetField finds fields regardless of case.
        dynaset->SetField(QStringLiteral("productref"), QStringLiteral("NEW"));
        // Update returns the key of the row it inserted, which the checks below compare against
        // the row and the table.
        const qlonglong key = dynaset->Update();
        // Two rows were there at open, so the dynaset must count its own new row as the third.
        QCOMPARE(dynaset->RecordCount(), 3L);
        dynaset->MoveLast();
        QCOMPARE(dynaset->Field(QStringLiteral("ProductRef")).toString(), QStringLiteral("NEW"));
        QCOMPARE(dynaset->Key(), key);
        QCOMPARE(dynaset->Field(QStringLiteral("ProductId")).toLongLong(), key);
        // Taxable was never set, so the value must be the one the table filled in, read back after
        // the insert.
        QCOMPARE(dynaset->Field(QStringLiteral("taxable")), QVariant(false));  // the column's default
        QVERIFY(dynaset->Field(QStringLiteral("UnitPrice")).isNull());
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT ProductRef = 'NEW' FROM Products WHERE ProductId = ?"), {key}), 1);

        // The snapshot still has its two rows until it is requeried, even though the table now has
        // three.
        QCOMPARE(snapshot->RecordCount(), 2L);
        snapshot->MoveLast();
        QCOMPARE(snapshot->Field(QStringLiteral("ProductRef")).toString(), QStringLiteral("B"));
        snapshot->Requery();
        QCOMPARE(snapshot->RecordCount(), 3L);
    }

    void requeryRunsTheSameQueryAgain()
    {
        addCustomer(QStringLiteral("ACME"), QStringLiteral("Acme"));
        addCustomer(QStringLiteral("BOLT"), QStringLiteral("Bolt"));
        // With the value A%, only ACME matches at first; BOLT does not.
        auto rs = m_db->OpenRecordset(QStringLiteral("SELECT * FROM Customers WHERE CustomerRef LIKE ?"), dbOpenDynaset,
                                      0, {QStringLiteral("A%")});
        QCOMPARE(rs->RecordCount(), 1L);
        addCustomer(QStringLiteral("AXLE"), QStringLiteral("Axle"));
        addCustomer(QStringLiteral("BEAM"), QStringLiteral("Beam"));
        // AXLE matches but was added after the rows were read, so the count stays 1 until Requery.
        QCOMPARE(rs->RecordCount(), 1L);
        // The cursor is moved first so the test can see that Requery puts it back on the first
        // row.
        rs->MoveNext();
        rs->Requery();
        QCOMPARE(rs->RecordCount(), 2L);
        QCOMPARE(rs->AbsolutePosition(), 0L);
        QCOMPARE(rs->Field(QStringLiteral("CustomerRef")).toString(), QStringLiteral("ACME"));
    }

    // A deferred list checks its query at once but reads its rows at the first use, and
    // again after each Requery.
    void deferredListReadsAtFirstUse()
    {
        // Even a deferred list checks its query at open, so a missing table fails with error
        // number 1 right away.
        QCOMPARE(errorOf([&] { m_db->OpenRecordset(QStringLiteral("SELECT * FROM NoSuchTable"), dbOpenDynaset, dbDeferred); }),
                 1L);
        addCustomer(QStringLiteral("ACME"), QStringLiteral("Acme"));
        auto rs = m_db->OpenRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustomerRef"), dbOpenDynaset,
                                      dbDeferred);
        // Field names are known before any row has been read.
        QCOMPARE(rs->FieldName(1), QStringLiteral("CustomerRef"));
        // AXLE is added after open but before the first use, so the first read sees both rows.
        addCustomer(QStringLiteral("AXLE"), QStringLiteral("Axle"));
        QCOMPARE(rs->RecordCount(), 2L);
        // The lower-case value still finds AXLE, which is the match the edit below must change.
        rs->FindFirst(QStringLiteral("CustomerRef = ?"), {QStringLiteral("axle")});
        QVERIFY(!rs->NoMatch());
        rs->Edit();
        rs->SetField(QStringLiteral("CustomerName"), QStringLiteral("Axle Ltd"));
        rs->Update();
        addCustomer(QStringLiteral("BEAM"), QStringLiteral("Beam"));
        // BEAM came after the rows were read, so it is not seen until Requery.
        QCOMPARE(rs->RecordCount(), 2L);   // read once, until requeried
        rs->Requery();
        QCOMPARE(rs->RecordCount(), 3L);
        rs->MoveLast();
        QCOMPARE(rs->Field(QStringLiteral("CustomerRef")).toString(), QStringLiteral("BEAM"));
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM Customers WHERE CustomerName = 'Axle Ltd'")), 1);
    }

    // Each source opens Customers with the first row current: a dynaset, the table itself, and a
    // left join whose base table is Customers.
    void updateOfRowDeletedMeanwhileWritesNothing_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("type");
        QTest::newRow("dynaset") << "SELECT * FROM Customers ORDER BY CustomerId" << int(dbOpenDynaset);
        QTest::newRow("table") << "Customers" << int(dbOpenTable);
        QTest::newRow("join") << "SELECT c.*, t.PaymentTerm FROM Customers c LEFT JOIN PaymentTerms t "
                                 "ON t.PtermId = c.Ptermid ORDER BY c.CustomerId"
                              << int(dbOpenDynaset);
    }

    void updateOfRowDeletedMeanwhileWritesNothing()
    {
        QFETCH(QString, source);
        QFETCH(int, type);
        const qlonglong first = addCustomer(QStringLiteral("GONE"), QStringLiteral("Going"));
        addCustomer(QStringLiteral("STAY"), QStringLiteral("Staying"));
        auto rs = m_db->OpenRecordset(source, type);
        // The record set opens on GONE, the row that is deleted below.
        QCOMPARE(rs->Key(), first);
        rs->Edit();
        rs->SetField(QStringLiteral("CustomerName"), QStringLiteral("Edited"));
        // The row is deleted behind the record set after Edit, while the edit is still pending.
        exec(QStringLiteral("DELETE FROM Customers WHERE CustomerId = ?"), {first});

        // Update must report RecordDeleted and leave edit mode instead of writing the buffer to
        // another row. The counts below confirm nothing was written and STAY still has its name.
        QCOMPARE(errorOf([&] { rs->Update(); }), DbErr::RecordDeleted);
        QVERIFY(!rs->editing());
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM Customers")), 1);
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM Customers WHERE CustomerName = 'Staying'")), 1);
    }

    // An empty found means FindFirst must report no match. Keys 2 and 3 rely on the four customers
    // getting ids 1 to 4 in the order they are added below: QUOTE is 2 and PLAIN is 3.
    void findFirstComparesValuesNotText_data()
    {
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("found");  // empty: no match
        QTest::newRow("apostrophes") << "CustomerName = ?" << QVariantList{QStringLiteral("o'brien's")} << "OBRIEN";
        QTest::newRow("double quotes") << "CustomerName = ?" << QVariantList{QStringLiteral("SAY \"HI\"")} << "QUOTE";
        QTest::newRow("two values, any case")
            << "CustomerRef = ? AND CustomerName = ?" << QVariantList{QStringLiteral("plain"), QStringLiteral("PLAIN NAME")}
            << "PLAIN";
        // The ? inside the quoted literal is not a parameter, so the single value binds to
        // CustomerRef.
        QTest::newRow("question mark in a literal") << "CustomerName = 'What? Ltd' AND CustomerRef = ?"
                                                    << QVariantList{QStringLiteral("q?")} << "Q?";
        QTest::newRow("bracketed name") << "[CustomerRef] = ?" << QVariantList{QStringLiteral("Quote")} << "QUOTE";
        // The text "2" must still find the row whose key is the number 2.
        QTest::newRow("text for a number") << "CustomerId = ?" << QVariantList{QStringLiteral("2")} << "QUOTE";
        QTest::newRow("whole number for the key") << "customerid = ?" << QVariantList{qlonglong(3)} << "PLAIN";
        QTest::newRow("whole number, no such key") << "CustomerId = ?" << QVariantList{9} << "";
        QTest::newRow("fraction for the key") << "CustomerId = ?" << QVariantList{2.0} << "QUOTE";
        // Only PLAIN, with 250, has a CreditLimit above 100; QUOTE has 50 and Q? has 10.
        QTest::newRow("number comparison") << "CreditLimit > ?" << QVariantList{100} << "PLAIN";
        QTest::newRow("null value") << "CreditLimit IS NULL AND CustomerRef <> ?" << QVariantList{QStringLiteral("x")}
                                    << "OBRIEN";
        // ?2 takes the second value, "q?", and ?1 the first, so the order in the criteria need not
        // match the list.
        QTest::newRow("numbered parameters") << "CustomerRef = ?2 AND CustomerName = ?1"
                                             << QVariantList{QStringLiteral("what? ltd"), QStringLiteral("q?")} << "Q?";
        QTest::newRow("no match") << "CustomerName = ?" << QVariantList{QStringLiteral("Nobody")} << "";
    }

    void findFirstComparesValuesNotText()
    {
        QFETCH(QString, criteria);
        QFETCH(QVariantList, params);
        QFETCH(QString, found);
        addCustomer(QStringLiteral("OBRIEN"), QStringLiteral("O'Brien's"));
        addCustomer(QStringLiteral("QUOTE"), QStringLiteral("Say \"Hi\""), 50.0);
        addCustomer(QStringLiteral("PLAIN"), QStringLiteral("Plain Name"), 250.0);
        addCustomer(QStringLiteral("Q?"), QStringLiteral("What? Ltd"), 10.0);
        auto rs = m_db->OpenRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustomerId"));
        // Starting at the last row shows that FindFirst searches from the start, and lets a failed
        // find be seen leaving the cursor at position 3.
        rs->MoveLast();

        rs->FindFirst(criteria, params);
        QCOMPARE(rs->NoMatch(), found.isEmpty());
        if (found.isEmpty())
            QCOMPARE(rs->AbsolutePosition(), 3L);  // unchanged
        else
            QCOMPARE(rs->Field(QStringLiteral("CustomerRef")).toString(), found);
        // A find must not change any rows.
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM Customers")), 4);
    }

    void findNextAndFilteredVisitEveryMatch()
    {
        // Each name is added with its upper-case form as the reference, for example ANN for Ann.
        for (const char* name : {"Ann", "Bob", "Anna", "Cy", "Annabel"})
            addCustomer(QString::fromLatin1(name).toUpper(), QString::fromLatin1(name));
        auto rs = m_db->OpenRecordset(QStringLiteral("SELECT * FROM Customers ORDER BY CustomerId"));
        const QString criteria = QStringLiteral("CustomerName LIKE ?");
        // ann% matches Ann, Anna and Annabel, but not Bob or Cy.
        const QVariantList params{QStringLiteral("ann%")};
        QStringList visited;
        // FindNext searches on from the current row; the loop ends when it sets NoMatch.
        for (rs->FindFirst(criteria, params); !rs->NoMatch(); rs->FindNext(criteria, params))
            visited << rs->Field(QStringLiteral("CustomerName")).toString();
        QCOMPARE(visited, QStringList({QStringLiteral("Ann"), QStringLiteral("Anna"), QStringLiteral("Annabel")}));
        // The last FindNext found nothing and left the cursor on Annabel.
        QCOMPARE(rs->Field(QStringLiteral("CustomerName")).toString(), QStringLiteral("Annabel"));

        // Filtered returns a separate record set holding only the matching rows, and it cannot be
        // written to.
        auto filtered = rs->Filtered(criteria, params);
        QCOMPARE(filtered->RecordCount(), 3L);
        QVERIFY(!filtered->updatable());
        // Annie matches ann% and Dan does not, so after Requery the count is 4.
        addCustomer(QStringLiteral("ANNIE"), QStringLiteral("Annie"));
        addCustomer(QStringLiteral("DAN"), QStringLiteral("Dan"));
        filtered->Requery();  // runs the query again and filters again
        QCOMPARE(filtered->RecordCount(), 4L);
    }

    void deletingInvoiceCascadesToLinesAndPayments()
    {
        exec(QStringLiteral("INSERT INTO Invoices (InvoiceId, InvoiceNumber) VALUES (1, 1), (2, 2)"));
        exec(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine) VALUES (1, 'a'), (1, 'b'), (2, 'c')"));
        exec(QStringLiteral("INSERT INTO Payments (InvoiceId, PaymentAmount) VALUES (1, 10), (2, 20)"));
        auto invoices = m_db->OpenRecordset(QStringLiteral("Invoices"), dbOpenTable);
        invoices->FindFirst(QStringLiteral("InvoiceNumber = ?"), {1});
        QVERIFY(!invoices->NoMatch());
        // Deleting invoice 1 must also remove its two detail lines and its payment, while invoice
        // 2's rows stay.
        invoices->Delete();

        // After Delete there is no current record until the cursor moves.
        QCOMPARE(errorOf([&] { invoices->Field(QStringLiteral("InvoiceId")); }), DbErr::NoCurrentRecord);
        // MoveNext from the deleted row lands on invoice 2.
        invoices->MoveNext();
        QCOMPARE(invoices->Field(QStringLiteral("InvoiceId")).toLongLong(), 2);
        QCOMPARE(invoices->RecordCount(), 1L);
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM [Invoice Details] WHERE InvoiceId = 1")), 0);
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM Payments WHERE InvoiceId = 1")), 0);
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM [Invoice Details]")), 1);
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM Payments")), 1);
    }

    void tableOpenedByNameWithSpaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Company Details";
        QTest::newRow("bracketed") << "[Company Details]";
    }

    // [Company Details] has no primary key: the hidden row id is what Edit writes by.
    void tableOpenedByNameWithSpaces()
    {
        QFETCH(QString, name);
        exec(QStringLiteral("INSERT INTO [Company Details] (CompanyId, CompanyName) VALUES (1, 'One'), (2, 'Two')"));
        auto company = m_db->OpenRecordset(name, dbOpenTable);
        QCOMPARE(company->FieldCount(), 13);
        // The hidden row id is used for writing but is not offered as a field.
        QCOMPARE(company->FieldIndex(QStringLiteral("rowid")), -1);
        // The last row is company 2; the checks below show only that row was renamed.
        company->MoveLast();
        company->Edit();
        company->SetField(QStringLiteral("CompanyName"), QStringLiteral("Second"));
        company->Update();
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT CompanyId FROM [Company Details] WHERE CompanyName = 'Second'")), 2);
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM [Company Details] WHERE CompanyName = 'One'")), 1);
    }

    // Invoices and Customers both have a Discount column.
    void joinedColumnsByTableName()
    {
        const qlonglong customer = addCustomer(QStringLiteral("C"), QStringLiteral("Cust"));
        exec(QStringLiteral("UPDATE Customers SET Discount = 5"));
        exec(QStringLiteral("INSERT INTO Invoices (CustomerId, Discount) VALUES (?, 1)"), {customer});
        auto rs = m_db->OpenRecordset(QStringLiteral("SELECT Invoices.*, Customers.CustomerName, Customers.Discount "
                                                     "FROM Invoices JOIN Customers USING (CustomerId)"));
        // Without a table name, Discount resolves to the Invoices column, the base table listed
        // first.
        QCOMPARE(rs->Field(QStringLiteral("Discount")).toDouble(), 1.0);
        QCOMPARE(rs->Field(QStringLiteral("invoices.discount")).toDouble(), 1.0);
        QCOMPARE(rs->Field(QStringLiteral("Customers.Discount")).toDouble(), 5.0);
        // A table qualifier not in the query gives -1 rather than an error.
        QCOMPARE(rs->FieldIndex(QStringLiteral("Suppliers.Discount")), -1);

        // Invoices is the base table: its columns can be written, the customer's cannot.
        rs->Edit();
        // Columns that come from the joined Customers table are refused with ReadOnly.
        QCOMPARE(errorOf([&] { rs->SetField(QStringLiteral("Customers.Discount"), 9); }), DbErr::ReadOnly);
        // The unqualified name writes the base table's Discount, so Customers keeps 5.
        rs->SetField(QStringLiteral("Discount"), 2);
        rs->Update();
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT Discount FROM Invoices")), 2);
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT Discount FROM Customers")), 5);
    }

    // Each row names a source, a type, options and an action, plus the error that action must
    // give. Open rows expect the failure at OpenRecordset itself.
    void misuseIsRefused_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("action");
        QTest::addColumn<long>("error");
        const QString all = QStringLiteral("SELECT * FROM Customers");
        QTest::newRow("Update without Edit") << all << int(dbOpenDynaset) << 0 << "Update" << DbErr::UpdateWithoutEdit;
        QTest::newRow("CancelUpdate without Edit") << all << int(dbOpenDynaset) << 0 << "CancelUpdate"
                                                   << DbErr::UpdateWithoutEdit;
        QTest::newRow("SetField without Edit") << all << int(dbOpenDynaset) << 0 << "SetField" << DbErr::UpdateWithoutEdit;
        QTest::newRow("snapshot AddNew") << all << int(dbOpenSnapshot) << 0 << "AddNew" << DbErr::ReadOnly;
        QTest::newRow("snapshot Edit") << all << int(dbOpenSnapshot) << 0 << "Edit" << DbErr::ReadOnly;
        QTest::newRow("snapshot Delete") << all << int(dbOpenSnapshot) << 0 << "Delete" << DbErr::ReadOnly;
        QTest::newRow("read-only dynaset") << all << int(dbOpenDynaset) << int(dbReadOnly) << "AddNew" << DbErr::ReadOnly;
        QTest::newRow("forward-only AddNew") << all << int(dbOpenForwardOnly) << 0 << "AddNew" << DbErr::ReadOnly;
        // A forward-only set cannot go back, and MoveFirst reports NoKey.
        QTest::newRow("forward-only MoveFirst") << all << int(dbOpenForwardOnly) << 0 << "MoveFirst" << DbErr::NoKey;
        // Without the key column there is no way to find the row to write, so Edit reports NoKey.
        QTest::newRow("no key among the columns") << "SELECT CustomerName FROM Customers" << int(dbOpenDynaset) << 0
                                                  << "Edit" << DbErr::NoKey;
        QTest::newRow("unknown field") << all << int(dbOpenDynaset) << 0 << "Field" << DbErr::ItemNotFound;
        QTest::newRow("read past the end") << all << int(dbOpenDynaset) << 0 << "ReadAtEof" << DbErr::NoCurrentRecord;
        QTest::newRow("read before the start") << all << int(dbOpenDynaset) << 0 << "ReadAtBof" << DbErr::NoCurrentRecord;
        QTest::newRow("move past the end") << all << int(dbOpenDynaset) << 0 << "MoveTwicePastEnd"
                                           << DbErr::NoCurrentRecord;
        // The query has a placeholder but no value is given, so opening it fails with SQLite's
        // range error.
        QTest::newRow("too few values") << "SELECT * FROM Customers WHERE CustomerId = ?" << int(dbOpenDynaset) << 0
                                        << "Open" << long(SQLITE_RANGE);
        QTest::newRow("syntax error") << "SELECT FROM WHERE" << int(dbOpenDynaset) << 0 << "Open" << long(SQLITE_ERROR);
        QTest::newRow("unknown table") << "Suppliers" << int(dbOpenTable) << 0 << "Open" << long(SQLITE_ERROR);
    }

    void misuseIsRefused()
    {
        QFETCH(QString, source);
        QFETCH(int, type);
        QFETCH(int, options);
        QFETCH(QString, action);
        QFETCH(long, error);
        addCustomer(QStringLiteral("ONLY"), QStringLiteral("Only"));
        std::unique_ptr<Recordset> rs;
        // Open rows check only the failure of OpenRecordset itself; there is no record set to act
        // on.
        if (action == QLatin1String("Open")) {
            QCOMPARE(errorOf([&] { rs = m_db->OpenRecordset(source, type, options); }), error);
            return;
        }
        rs = m_db->OpenRecordset(source, type, options);
        // Maps each action name to a call on rs, which is captured by reference so it runs on the
        // set opened above.
        const QHash<QString, std::function<void()>> actions{
            {QStringLiteral("Update"), [&] { rs->Update(); }},
            {QStringLiteral("CancelUpdate"), [&] { rs->CancelUpdate(); }},
            {QStringLiteral("SetField"), [&] { rs->SetField(QStringLiteral("CustomerName"), QStringLiteral("x")); }},
            {QStringLiteral("AddNew"), [&] { rs->AddNew(); }},
            {QStringLiteral("Edit"), [&] { rs->Edit(); }},
            {QStringLiteral("Delete"), [&] { rs->Delete(); }},
            {QStringLiteral("MoveFirst"), [&] { rs->MoveFirst(); }},
            {QStringLiteral("Field"), [&] { rs->Field(QStringLiteral("Nickname")); }},
            {QStringLiteral("ReadAtEof"), [&] { rs->MoveNext(); rs->Field(0); }},
            {QStringLiteral("ReadAtBof"), [&] { rs->MovePrevious(); rs->Field(0); }},
            {QStringLiteral("MoveTwicePastEnd"), [&] { rs->MoveNext(); rs->MoveNext(); }},
        };
        // Fails the row if the data table names an action that is not in the map.
        QVERIFY(actions.contains(action));
        QCOMPARE(errorOf(actions.value(action)), error);
        // After any refused action the only customer must be unchanged.
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM Customers WHERE CustomerName = 'Only'")), 1);
    }

    void forwardOnlyStreamsAndCloseLetsGo()
    {
        for (int i = 0; i < 3; ++i)
            addCustomer(QStringLiteral("R%1").arg(i), QStringLiteral("N%1").arg(i));
        auto rs = m_db->OpenRecordset(QStringLiteral("SELECT CustomerRef FROM Customers ORDER BY CustomerId"),
                                      dbOpenForwardOnly);
        QStringList refs;
        // Rows are read one at a time as the cursor moves.
        for (; !rs->Eof(); rs->MoveNext()) {
            refs << rs->Field(0).toString();
            // A forward-only set counts only the rows it has read so far, so the count equals the
            // rows seen.
            QCOMPARE(rs->RecordCount(), long(refs.size()));
        }
        QCOMPARE(refs, QStringList({QStringLiteral("R0"), QStringLiteral("R1"), QStringLiteral("R2")}));

        // Closing the database leaves its record sets unusable, not dangling.
        auto open = m_db->OpenRecordset(QStringLiteral("SELECT * FROM Customers"), dbOpenForwardOnly);
        auto table = m_db->OpenRecordset(QStringLiteral("Customers"), dbOpenTable);
        // Closing the database must leave both open record sets unusable, reporting NotOpen
        // instead of crashing.
        m_db->Close();
        QVERIFY(!open->isOpen());
        QVERIFY(!table->isOpen());
        QCOMPARE(errorOf([&] { open->MoveNext(); }), DbErr::NotOpen);
        QCOMPARE(errorOf([&] { table->AddNew(); }), DbErr::NotOpen);
        // The database itself also reports NotOpen once closed.
        QCOMPARE(errorOf([&] { m_db->Execute(QStringLiteral("DELETE FROM Customers")); }), DbErr::NotOpen);
    }

    void executeBindsEveryValue()
    {
        // The name has quotes, a parenthesis, a semicolon and a comment mark; bound as a value, it
        // must be stored and matched as plain text.
        const QString hostile = QStringLiteral("Robert'); DROP TABLE Customers;--");
        addCustomer(QStringLiteral("X"), hostile);
        addCustomer(QStringLiteral("Y"), QStringLiteral("y"));
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM Customers WHERE CustomerName = ?"), {hostile}), 1);

        exec(QStringLiteral("UPDATE Customers SET Discount = ?"), {3.5});
        // Both customers were updated, so RecordsAffected is 2.
        QCOMPARE(m_db->RecordsAffected(), 2L);
        exec(QStringLiteral("CREATE TABLE Scratch (a)"));
        // A statement that changes no rows sets the count back to 0.
        QCOMPARE(m_db->RecordsAffected(), 0L);
        // Two placeholders but one value gives SQLite's range error, and the check below shows
        // nothing was changed.
        QCOMPARE(errorOf([&] { exec(QStringLiteral("UPDATE Customers SET Discount = ? WHERE CustomerId = ?"), {1}); }),
                 long(SQLITE_RANGE));
        QCOMPARE(scalar(*m_db, QStringLiteral("SELECT count(*) FROM Customers WHERE Discount = 3.5")), 2);
    }

    // Damage in the middle of a file may pass the cheap checks at opening; reading the
    // damaged part must then fail with an error, not crash or return garbage silently.
    void damageInsideTheFileIsReported()
    {
        // One transaction around the 3000 inserts; the long detail text makes the file span many
        // pages.
        m_ws->BeginTrans();
        for (int i = 1; i <= 1500; ++i) {
            exec(QStringLiteral("INSERT INTO Invoices (InvoiceNumber, InvoiceDate) VALUES (?, ?)"),
                 {i, QDate(2020, 1, 1).addDays(i)});
            exec(QStringLiteral("INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, Quantity) VALUES (?, ?, ?)"),
                 {i, QStringLiteral("Line of invoice %1 with some text to fill pages").arg(i), i});
        }
        m_ws->CommitTrans();
        // The path is read before Close, while the database is still open.
        const QString path = m_db->path();
        m_db->Close();

        const qint64 size = QFileInfo(path).size();
        // The file must be big enough for the damaged middle third to lie well inside the data.
        QVERIFY(size > 40 * 4096);
        // writeBytes gets a block of size/3 bytes filled with one repeated byte, plus the value
        // size/3. The test stops unless the write succeeds.
        QVERIFY(writeBytes(path, QByteArray(int(size / 3), char(0xA5)), size / 3));

        long error = 0;
        try {
            // A new workspace opens the damaged file, since m_db is already closed.
            auto ws = Workspace::CreateWorkspace(QStringLiteral("damaged"), QString(), QString());
            auto db = ws->OpenDatabase(path, true, false, connectString());
            // Opening every table as a snapshot reads all of its rows, so the damaged part is
            // reached. The ordered query below reads the invoices again in a different order.
            for (const QString& table : Schema::tables())
                db->OpenRecordset(table, dbOpenSnapshot);
            db->OpenRecordset(QStringLiteral("SELECT InvoiceId FROM Invoices ORDER BY InvoiceDate"), dbOpenSnapshot);
        } catch (const DbError& e) {
            error = e.number();
        }
        // Either SQLite code for a damaged file is accepted; the number is printed if the check
        // fails.
        QVERIFY2(error == SQLITE_CORRUPT || error == SQLITE_NOTADB, qPrintable(QString::number(error)));
    }
};

TAVREL_TEST(TestRecordset)
#include "tst_recordset.moc"
