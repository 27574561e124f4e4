#pragma once
// A fresh company on the test server for each test that asks for one, and rows handed to
// the engine's bulk writer one by one, as a copy's source hands them.
#include "common/PgTestServer.h"
#include "database/PgEngine.h"
#include <QObject>
#include <QTest>
#include <memory>

class ServerCompanyTest : public QObject
{
protected:
    static inline const QString kCompanyPassword = QStringLiteral("company pw");

    // A new company in a fresh database, opened; the database goes at the test's end.
    std::unique_ptr<PgConnection> newCompany()
    {
        m_server = std::make_unique<PgTestServer>();
        PgConnection::createCompany(m_server->uri(), QString(), kCompanyPassword);
        return PgConnection::open(m_server->uri(), QString(), kCompanyPassword);
    }

    static Engine::Connection::RowSource rowsOf(const QList<QVariantList>& rows)
    {
        auto at = std::make_shared<qsizetype>(0);
        return [rows, at](QVariantList& row) {
            if (*at >= rows.size())
                return false;
            row = rows.at((*at)++);
            return true;
        };
    }

    std::unique_ptr<PgTestServer> m_server;
};
