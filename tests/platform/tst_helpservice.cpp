/*
 * Tests HelpService: how a help file name and a context number map to a compiled-in page, that
 * showing a page goes through a replaceable viewer function, that without a viewer one visible
 * HelpBrowser window is reused, and that a widget's context comes from itself or its nearest
 * ancestor that has one. init installs recordPage as the viewer before every test, so shown pages
 * collect in g_pages instead of opening windows, and cleanup removes it again.
 */
#include "common/TestRegistry.h"
#include "platform/HelpBrowser.h"
#include "platform/HelpService.h"
#include <QApplication>
#include <QDir>
#include <QTextBrowser>
#include <QWidget>
#include <QtTest>

namespace {
QStringList g_pages;
void recordPage(const QString& page) { g_pages.append(page); }

// A context that has its own page in the compiled-in help, 0 when there is none yet.
long contextWithPage()
{
    // Takes the first page whose base name parses as a positive number; names like index.html fail
    // toLong and are passed over.
    const QStringList names = QDir(QStringLiteral(":/help")).entryList({QStringLiteral("*.html")});
    for (const QString& name : names) {
        bool ok = false;
        const long n = QFileInfo(name).completeBaseName().toLong(&ok);
        if (ok && n > 0)
            return n;
    }
    return 0;
}
}

class HelpServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Cleared per test so each comparison sees only its own pages.
        g_pages.clear();
        HelpService::setViewer(&recordPage);
    }
    void cleanup() { HelpService::setViewer(nullptr); }

    void contextWithoutPageShowsTheIndex()
    {
        QCOMPARE(HelpService::pageFor("Tavrel.hlp", 987654), QString("qrc:/help/index.html"));
        QCOMPARE(HelpService::pageFor("Tavrel.hlp", 0), QString("qrc:/help/index.html"));
        HelpService::showContext("Tavrel.hlp", 987654);
        HelpService::showIndex("Tavrel.hlp");
        HelpService::showIndex("Brimlet.hlp");   // each program starts at its own page
        // Pages are recorded in call order; the context 987654 without a page falls back to the
        // index.
        QCOMPARE(g_pages, QStringList({"qrc:/help/index.html", "qrc:/help/index.html", "qrc:/help/brimlet.html"}));
    }

    void contextWithPageShowsIt()
    {
        const long context = contextWithPage();
        // Skips rather than fails while no numbered page exists.
        if (context == 0)
            QSKIP("no numbered help page compiled in");
        const QString page = QStringLiteral("qrc:/help/%1.html").arg(context);
        QCOMPARE(HelpService::pageFor("Tavrel.hlp", context), page);
        HelpService::showContext("Tavrel.hlp", context);
        QCOMPARE(g_pages, QStringList(page));
    }

    void oneBrowserWindowIsReused()
    {
        // With no viewer, showing opens a real HelpBrowser window.
        HelpService::setViewer(nullptr);
        auto browsers = [] {
            QList<HelpBrowser*> list;
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* b = qobject_cast<HelpBrowser*>(w); b && b->isVisible())
                    list.append(b);
            }
            return list;
        };
        HelpService::showIndex("Tavrel.hlp");
        const QList<HelpBrowser*> first = browsers();
        QCOMPARE(first.size(), 1);
        QCOMPARE(first.first()->page(), QUrl("qrc:/help/index.html"));
        QCOMPARE(first.first()->home(), QUrl("qrc:/help/index.html"));
        QVERIFY(!first.first()->view()->toPlainText().trimmed().isEmpty());

        const long context = contextWithPage();
        HelpService::showContext("Tavrel.hlp", context);
        // The same window object is still the only visible browser.
        QCOMPARE(browsers(), first);
        QCOMPARE(first.first()->page(), QUrl(HelpService::pageFor("Tavrel.hlp", context)));
        // Closed so later tests do not find a visible browser left behind.
        first.first()->close();
    }

    void contextIsInheritedFromTheNearestParent()
    {
        QWidget window;
        auto* group = new QWidget(&window);
        auto* field = new QWidget(group);
        // With no context on the widget or any ancestor, the answer is 0.
        QCOMPARE(HelpService::contextOf(field), 0L);
        HelpService::setContext(&window, 100);
        QCOMPARE(HelpService::contextOf(field), 100L);
        HelpService::setContext(group, 250);
        QCOMPARE(HelpService::contextOf(field), 250L);
        // A context set on a child does not change its parent's.
        QCOMPARE(HelpService::contextOf(&window), 100L);
        HelpService::setContext(field, 300);
        QCOMPARE(HelpService::contextOf(field), 300L);
    }
};

TAVREL_TEST(HelpServiceTest)
#include "tst_helpservice.moc"
