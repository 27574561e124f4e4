// The company's SQL as the PostgreSQL server reads it, and the schema made for the server.

#include "common/PgTestServer.h"
#include "common/TestRegistry.h"
#include "database/PgDialect.h"
#include "database/Schema.h"

#include <QRegularExpression>
#include <QtTest>

// Checks PgDialect. Its translate function rewrites the company's SQL for the PostgreSQL server:
// it gives names the schema's spelling inside double quotes, numbers ? parameters as $n, and maps
// cast types, collations, SQLite functions and NULL placement in ORDER BY. The statements function
// splits a script at semicolons outside literals and comments, and the lookups answer from the
// file's schema. The DDL from schema() is compared as text and, when a test server is available,
// also run and queried there. The server tests skip when PgTestServer::available() is false.
class TestPgDialect : public QObject
{
    Q_OBJECT

private slots:
    void translate_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        // The count translate reports is the number of distinct parameters, which is the highest
        // $n used, not the number of ? marks.
        QTest::addColumn<int>("params");

        QTest::newRow("bare parameters are numbered in order")
            << "SELECT * FROM Customers WHERE CustomerId = ? AND CustomerRef = ?"
            << R"(SELECT * FROM "Customers" WHERE "CustomerId" = $1 AND "CustomerRef" = $2)" << 2;
        // Worked: ?3 becomes $3; the next bare ? takes the highest number so far plus one, $4; ?1
        // stays $1; the last ? becomes $5, so the count is 5.
        QTest::newRow("a bare parameter follows the highest number")
            << "SELECT ?3, ?, ?1, ?" << "SELECT $3, $4, $1, $5" << 5;
        QTest::newRow("a repeated number is one parameter") << "SELECT ?1 + ?1" << "SELECT $1 + $1" << 1;
        QTest::newRow("no parameters") << "SELECT 1" << "SELECT 1" << 0;
        // Unquoted names are matched against the schema without regard to case and rewritten with
        // its spelling in double quotes, while keywords such as select and from keep their case.
        QTest::newRow("names in any case take the schema's spelling")
            << "select customerref, CUSTOMERNAME from customers"
            << R"(select "CustomerRef", "CustomerName" from "Customers")" << 0;
        QTest::newRow("bracketed names")
            << "SELECT [Invoice Details].InvoiceLine FROM [invoice details], [company details]"
            << R"(SELECT "Invoice Details"."InvoiceLine" FROM "Invoice Details", "Company Details")" << 0;
        QTest::newRow("a bracketed name not in the schema is quoted as written")
            << "SELECT 1 AS [Some Thing]" << R"(SELECT 1 AS "Some Thing")" << 0;
        // "Other" is not in the schema, so it keeps its quotes and spelling, as a bracketed
        // unknown name does.
        QTest::newRow("quoted names match the schema in any case")
            << R"(SELECT "customers"."CUSTOMERREF", "Other" FROM "customers")"
            << R"(SELECT "Customers"."CustomerRef", "Other" FROM "Customers")" << 0;
        QTest::newRow("string literals stay as written")
            << "SELECT 'it''s [customers] ? -- /*' FROM Customers WHERE CustomerName = ?"
            << R"(SELECT 'it''s [customers] ? -- /*' FROM "Customers" WHERE "CustomerName" = $1)" << 1;
        // The ?2 inside the block comment is neither numbered nor counted, so the bare ? after it
        // becomes $1 and the count is 1.
        QTest::newRow("comments stay as written")
            << "SELECT 1 -- customers ? [x]\nFROM Customers /* ?2 [y] customers */ WHERE CustomerId = ?"
            << "SELECT 1 -- customers ? [x]\nFROM \"Customers\" /* ?2 [y] customers */ WHERE \"CustomerId\" = $1"
            << 1;
        // An alias declared with AS keeps the spelling of its declaration wherever it is used, and
        // the ORDER BY term also gets NULLS FIRST.
        QTest::newRow("an alias keeps its spelling, also where it is used")
            << "SELECT sum(PaymentAmount) AS PaymentsTotal FROM Payments ORDER BY paymentstotal"
            << R"(SELECT sum("PaymentAmount") AS "PaymentsTotal" FROM "Payments" ORDER BY "PaymentsTotal" NULLS FIRST)" << 0;
        // The alias keeps its lower-case spelling where it is declared, but the use in WHERE
        // resolves to the column and gets "CustomerName".
        QTest::newRow("an alias spelled like a column keeps its own spelling")
            << "SELECT CustomerName AS customername FROM Customers WHERE customername = ?"
            << R"(SELECT "CustomerName" AS "customername" FROM "Customers" WHERE "CustomerName" = $1)" << 1;
        QTest::newRow("a table alias given with AS")
            << "SELECT c.CustomerRef FROM Customers AS c"
            << R"(SELECT "c"."CustomerRef" FROM "Customers" AS "c")" << 0;
        // The alias i is left unquoted and unchanged, while the column after the dot is still
        // quoted with the schema's spelling.
        QTest::newRow("a table alias without AS is left to the server")
            << "SELECT i.InvoiceId FROM Invoices i" << R"(SELECT i."InvoiceId" FROM "Invoices" i)" << 0;
        // count followed by a parenthesis stays the function, while the bare count in ORDER BY
        // becomes the alias "Count".
        QTest::newRow("an alias named like a function leaves the function alone")
            << "SELECT count(*) AS Count FROM Invoices ORDER BY count"
            << R"(SELECT count(*) AS "Count" FROM "Invoices" ORDER BY "Count" NULLS FIRST)" << 0;
        // INTEGER maps to bigint, REAL to double precision and TEXT to text.
        QTest::newRow("cast types")
            << "SELECT CAST(?1 AS INTEGER), CAST(?2 AS REAL), CAST(?3 AS TEXT)"
            << "SELECT CAST($1 AS bigint), CAST($2 AS double precision), CAST($3 AS text)" << 3;
        // Both sides of the comparison are wrapped in lower(... COLLATE "C"), not only the side
        // that carries NOCASE, and the following comparison is left alone.
        QTest::newRow("NOCASE in a comparison folds both sides")
            << "Select CustomerRef from Customers where CustomerRef = ? COLLATE NOCASE and CustomerId <> ?"
            << R"(Select "CustomerRef" from "Customers" where lower("CustomerRef" COLLATE "C") = lower($1 COLLATE "C") and "CustomerId" <> $2)"
            << 2;
        // DESC gets NULLS LAST, and the wrapped term keeps its direction after the lower() call.
        QTest::newRow("NOCASE of a qualified column in ORDER BY")
            << "SELECT 1 FROM Customers c ORDER BY c.CustomerName COLLATE NOCASE DESC, CustomerId"
            << R"(SELECT 1 FROM "Customers" c ORDER BY lower(c."CustomerName" COLLATE "C") DESC NULLS LAST, "CustomerId")" << 0;
        // A parenthesised expression is wrapped whole, with its own parentheses kept inside
        // lower().
        QTest::newRow("NOCASE of an expression in parentheses")
            << "SELECT 1 FROM Customers ORDER BY (CustomerRef || CustomerName) COLLATE NOCASE"
            << R"(SELECT 1 FROM "Customers" ORDER BY lower(("CustomerRef" || "CustomerName") COLLATE "C") NULLS FIRST)" << 0;
        // Function results and a CAST are wrapped whole, with the CAST's type still mapped to
        // text.
        QTest::newRow("NOCASE comparison of function results")
            << "SELECT 1 WHERE trim(?) = CAST(? AS TEXT) COLLATE NOCASE"
            << R"(SELECT 1 WHERE lower(trim($1) COLLATE "C") = lower(CAST($2 AS text) COLLATE "C"))" << 2;
        // An unknown collation is kept as written, but NULLS FIRST is still added to the ORDER BY
        // term.
        QTest::newRow("an unknown collation is left to the server")
            << "SELECT 1 ORDER BY 1 COLLATE other" << "SELECT 1 ORDER BY 1 COLLATE other NULLS FIRST" << 0;
        // FOLDED lowers under the ICU collation and then orders the result by code units under
        // "C"; the second term, which has no collation, gets only NULLS FIRST.
        QTest::newRow("FOLDED orders by folded code units")
            << "SELECT 1 FROM Customers ORDER BY CustomerRef COLLATE FOLDED , InvoiceDate"
            << R"(SELECT 1 FROM "Customers" ORDER BY lower("CustomerRef" COLLATE "und-x-icu") COLLATE "C" NULLS FIRST , "InvoiceDate" NULLS FIRST)"
            << 0;
        QTest::newRow("BINARY compares by code points")
            << "SELECT 1 WHERE ?1 = ?2 COLLATE BINARY" << R"(SELECT 1 WHERE $1 = $2 COLLATE "C")" << 2;
        // total() becomes coalesce(sum(...), 0), so an empty set gives 0 rather than NULL;
        // ifnull() becomes coalesce().
        QTest::newRow("SQLite's total() and ifnull()")
            << "SELECT i.CustomerId, total(i.GrandTotal), ifnull(max(i.TaxRate), 0) FROM Invoices i"
            << R"(SELECT i."CustomerId", coalesce(sum(i."GrandTotal"), 0), coalesce(max(i."TaxRate"), 0) FROM "Invoices" i)"
            << 0;
        // The file sorts NULL first, the server last; a column that holds none is left
        // alone so that the server can still read it in its key's order.
        QTest::newRow("NULLs placed as the file places them")
            << "SELECT * FROM Invoices ORDER BY CustomerId DESC, Invoices.InvoiceDate, InvoiceId"
            << R"(SELECT * FROM "Invoices" ORDER BY "CustomerId" DESC NULLS LAST, "Invoices"."InvoiceDate" NULLS FIRST, "InvoiceId")"
            << 0;
        // The subquery's ASC term gets NULLS FIRST before its LIMIT, and a term that already names
        // NULLS LAST gets nothing more.
        QTest::newRow("NULLs placed before LIMIT, in a subquery, and not twice")
            << "SELECT (SELECT max(x) FROM t ORDER BY InvoiceNumber ASC LIMIT 1) FROM Invoices ORDER BY InvoiceNumber NULLS LAST"
            << R"(SELECT (SELECT max(x) FROM t ORDER BY "InvoiceNumber" ASC NULLS FIRST LIMIT 1) FROM "Invoices" ORDER BY "InvoiceNumber" NULLS LAST)"
            << 0;
        // == becomes the single = that the server reads.
        QTest::newRow("double equals") << "SELECT 1 WHERE ? == 2" << "SELECT 1 WHERE $1 = 2" << 1;
        QTest::newRow("insert with a column list")
            << "INSERT INTO [Invoice Details] (InvoiceId, InvoiceLine, taxable) VALUES (?, ?, ?)"
            << R"(INSERT INTO "Invoice Details" ("InvoiceId", "InvoiceLine", "taxable") VALUES ($1, $2, $3))" << 3;
        // Different spellings in the SQL, such as Ptermid and AddressId, all become the schema's
        // single spelling, PtermId and AddressID.
        QTest::newRow("a name the schema spells two ways has one spelling")
            << "SELECT c.Ptermid, p.PtermId, AddressId FROM Customers c, PaymentTerms p, [Company Details]"
            << R"(SELECT c."PtermId", p."PtermId", "AddressID" FROM "Customers" c, "PaymentTerms" p, "Company Details")" << 0;
        // Quoted names, $1 and the hidden row key pass unchanged, and the unknown x stays bare.
        // The count is 0 because only ? marks are counted.
        QTest::newRow("translated SQL reads the same again")
            << R"(SELECT "CustomerRef", tavrel_rowid FROM "Company Details" WHERE x = $1)"
            << R"(SELECT "CustomerRef", tavrel_rowid FROM "Company Details" WHERE x = $1)" << 0;
    }

    void translate()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QFETCH(int, params);
        // The count starts at -1, so a translate that never writes it fails the compare, even for
        // rows that expect 0.
        int count = -1;
        QCOMPARE(PgDialect::translate(sql, &count), expected);
        QCOMPARE(count, params);
    }

    void statementsSplitOutsideLiterals()
    {
        // Semicolons inside 'a;b' and inside the block comment do not split. The line comment runs
        // to its newline, so its semicolon does not split either. The piece that holds only that
        // comment is dropped, and each kept piece is trimmed.
        QCOMPARE(PgDialect::statements(QStringLiteral("DELETE FROM A WHERE x = 'a;b'; -- only a comment; d\n; UPDATE B SET y = 1 /* ; */;")),
                 (QStringList{QStringLiteral("DELETE FROM A WHERE x = 'a;b'"),
                              QStringLiteral("UPDATE B SET y = 1 /* ; */")}));
        // A script of empty statements gives an empty list.
        QVERIFY(PgDialect::statements(QStringLiteral(" ; ;\n")).isEmpty());
    }

    // Every table and column of the file's schema, with the names as spelled there.
    void schemaLookups()
    {
        // Lookups ignore case and give an empty string for a name not in the schema.
        QCOMPARE(PgDialect::tableName(QStringLiteral("company details")), QStringLiteral("Company Details"));
        QCOMPARE(PgDialect::tableName(QStringLiteral("nothing")), QString());
        // declaredType returns the type as the file's schema declares it, such as VARCHAR(12) or
        // BOOLEAN, not the server's type.
        QCOMPARE(PgDialect::declaredType(QStringLiteral("customers"), QStringLiteral("customerref")),
                 QStringLiteral("VARCHAR(12)"));
        QCOMPARE(PgDialect::declaredType(QStringLiteral("Products"), QStringLiteral("taxable")), QStringLiteral("BOOLEAN"));
        QCOMPARE(PgDialect::keyColumn(QStringLiteral("Invoices")), QStringLiteral("InvoiceId"));
        // Company Details and the meta table have no key column, so keyColumn returns an empty
        // string for them.
        QCOMPARE(PgDialect::keyColumn(QStringLiteral("Company Details")), QString());
        QCOMPARE(PgDialect::keyColumn(QLatin1String(Schema::kMetaTable)), QString());
        // Columns come in the schema's order.
        QCOMPARE(PgDialect::columns(QStringLiteral("PaymentTerms")),
                 (QStringList{QStringLiteral("PtermId"), QStringLiteral("PaymentTerm")}));
        for (const QString& table : Schema::tables())
            QVERIFY2(!PgDialect::columns(table).isEmpty(), qPrintable(table));
    }

    void schemaText()
    {
        const QString ddl = PgDialect::schema();
        // Each line is looked for as a substring of the DDL. Together they show integer keys made
        // identities, text columns collated "C", REAL as double precision, a cascading foreign
        // key, and indexes with NULLS FIRST, one of them on the folded reference.
        const QStringList expected = {
            R"("CustomerId" bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,)",
            R"("CustomerRef" varchar(12) COLLATE "C",)",
            R"("CreditLimit" double precision,)",
            R"("taxable" boolean NOT NULL DEFAULT false)",
            R"("InvoiceDate" date,)",
            R"("Value" text COLLATE "C",)",
            R"("InvoiceId" bigint NOT NULL REFERENCES "Invoices" ("InvoiceId") ON DELETE CASCADE,)",
            R"(CREATE INDEX "CustomersByRef" ON "Customers" ((lower("CustomerRef" COLLATE "C")) NULLS FIRST);)",
            R"(CREATE INDEX "InvoicesByDate" ON "Invoices" ("InvoiceDate" NULLS FIRST);)",
            R"(CREATE TABLE "Company Details" ()",
            R"("CompanyId" bigint,)",
        };
        for (const QString& line : expected)
            QVERIFY2(ddl.contains(line), qPrintable(line + QStringLiteral("\n---\n") + ddl));
        // Tables without a whole-number key get the hidden row key, and only they.
        QCOMPARE(ddl.count(QStringLiteral("tavrel_rowid bigint GENERATED ALWAYS AS IDENTITY UNIQUE")), 2);
        // There is one more CREATE TABLE than Schema::tables() lists; the extra table is
        // Schema::kMetaTable, which schemaRunsOnServer also queries.
        QCOMPARE(ddl.count(QStringLiteral("CREATE TABLE")), Schema::tables().size() + 1);
        // Every index in the file's schema appears in the server's schema as well.
        QCOMPARE(ddl.count(QStringLiteral("CREATE INDEX")), Schema::sql().count(QStringLiteral("CREATE INDEX")));
    }

    // The schema as the server makes it: every table and column with the schema's spelling,
    // keys filled by the server, the folded-reference indexes used by the look-up the
    // editors make.
    void schemaRunsOnServer()
    {
        if (!PgTestServer::available())
            QSKIP(PgTestServer::skipReason());
        PgTestServer server;
        // The whole DDL runs as one script on a fresh server.
        server.run(PgDialect::schema());
        const QStringList tables = Schema::tables() << QLatin1String(Schema::kMetaTable);
        for (const QString& table : tables) {
            // attnum > 0 skips system columns and the hidden row key is excluded, so the list must
            // equal columns() in declaration order. quote() is needed because the regclass cast
            // reads mixed-case names only when they are quoted.
            const QStringList columns = server.run(
                QStringLiteral("SELECT attname FROM pg_attribute WHERE attrelid = '%1'::regclass AND attnum > 0 "
                               "AND attname <> 'tavrel_rowid' ORDER BY attnum")
                    .arg(PgDialect::quote(table)));
            QCOMPARE(columns, PgDialect::columns(table));
        }
        // one returns the first line of the result, or an empty string when there is none.
        const auto one = [&](const QString& sql) { return server.run(sql).value(0); };
        QCOMPARE(one(R"(SELECT format_type(atttypid, atttypmod) FROM pg_attribute
                        WHERE attrelid = '"Payments"'::regclass AND attname = 'PaymentText')"),
                 QStringLiteral("character varying(25)"));
        // The identity key starts at 1 when no key is given, the boolean default prints as f, and
        // the hidden row key is filled in a table without a key.
        QCOMPARE(one(R"(INSERT INTO "Customers" ("CustomerRef") VALUES ('A1') RETURNING "CustomerId")"), QStringLiteral("1"));
        QCOMPARE(one(R"(INSERT INTO "Products" ("ProductRef") VALUES ('P') RETURNING "taxable")"), QStringLiteral("f"));
        QCOMPARE(one(R"(INSERT INTO "Company Details" ("CompanyName") VALUES ('Acme') RETURNING tavrel_rowid)"),
                 QStringLiteral("1"));
        // Deleting an invoice deletes its lines.
        server.run(R"(INSERT INTO "Invoices" ("InvoiceId") VALUES (7);
                      INSERT INTO "Invoice Details" ("InvoiceId", "InvoiceLine") VALUES (7, 'x');
                      DELETE FROM "Invoices";)");
        // The invoice line is gone, so the foreign key cascades on delete.
        QCOMPARE(one(R"(SELECT count(*) FROM "Invoice Details")"), QStringLiteral("0"));
        // The look-up of a reference, as translated, can use the folded index.
        const QString lookup = PgDialect::translate(
            QStringLiteral("SELECT CustomerRef FROM Customers WHERE CustomerRef = 'a1' COLLATE NOCASE"));
        QCOMPARE(one(lookup), QStringLiteral("A1"));
        // With sequential scans turned off, the plan must name CustomersByRef, so the translated
        // lower(... COLLATE "C") matches the index expression.
        const QStringList plan = server.run(QStringLiteral("SET enable_seqscan = off; EXPLAIN ") + lookup);
        QVERIFY2(plan.join(QLatin1Char('\n')).contains(QLatin1String("CustomersByRef")), qPrintable(plan.join(QLatin1Char('\n'))));
    }

    // NOCASE folds A to Z only, on the server as in the file; FOLDED folds beyond that and
    // orders by code units.
    void collationsOnServer_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("NOCASE equal") << "SELECT 'ABC' = 'abc' COLLATE NOCASE" << "t";
        // Ä and ä are not A to Z, so NOCASE does not fold them and the comparison is false.
        QTest::newRow("NOCASE leaves other letters") << "SELECT 'ÄB' = 'äb' COLLATE NOCASE" << "f";
        // Worked: the folded keys are _, a, b, b, and _ sorts before a in code units. The tie
        // between B and b is broken by the second key, x, where B comes before b.
        QTest::newRow("NOCASE order") << "SELECT string_agg(x, ',' ORDER BY x COLLATE NOCASE, x) FROM "
                                         "(VALUES ('b'), ('B'), ('a'), ('_')) v(x)"
                                      << "_,a,B,b";
        // Worked: the folded keys are zulu, aardvark, ärger and b. In code units ä comes after z,
        // so Ärger sorts last.
        QTest::newRow("FOLDED order") << "SELECT string_agg(x, ',' ORDER BY x COLLATE FOLDED, x) FROM "
                                         "(VALUES ('Zulu'), ('aardvark'), ('Ärger'), ('b')) v(x)"
                                      << "aardvark,b,Zulu,Ärger";
    }

    void collationsOnServer()
    {
        if (!PgTestServer::available())
            QSKIP(PgTestServer::skipReason());
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        // Only the first line of the server's output is compared with the expected text.
        QCOMPARE(PgTestServer::runOn(QString(), PgDialect::translate(sql)).value(0), expected);
    }
};

TAVREL_TEST(TestPgDialect)
#include "tst_pgdialect.moc"
