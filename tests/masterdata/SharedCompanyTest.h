#pragma once
// A fresh company on the test server made the open one, for the tests of several users
// working in it at once; on company files those tests are skipped.
#include "MasterdataTestSupport.h"
#include "common/PgTestServer.h"
#include "database/company/CompanyDatabase.h"
#include "masterdata/CompanyDetails.h"
#include "platform/MessageService.h"
#include <QObject>
#include <QTemporaryDir>
#include <memory>

class SharedCompanyTest : public QObject
{
protected:
    static bool shared() { return Fixtures::onServer() && PgTestServer::available(); }

    // Opens the company; with `firstNumber`, new invoices are numbered from it.
    bool openShared(double firstNumber = 0)
    {
        dir = std::make_unique<QTemporaryDir>();
        msgs = std::make_unique<ScopedScriptedMessages>();
        uri = MasterdataTest::openCompany(*dir);
        if (firstNumber <= 0)
            return true;
        if (!CompanyDetailsRead(*CompanyDb, CompanyDetails))
            return false;
        CompanyDetails.NextInvoiceNumber = firstNumber;
        return SaveCompanyDetails();
    }

    void closeShared()
    {
        CompanyDatabase::closeAll();
        MasterdataTest::clearSettings();
        msgs.reset();
        dir.reset();
    }

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ScopedScriptedMessages> msgs;
    QString uri;   // the company's address
};
