// The manual is whole: every help context the windows use has its page, every page can be
// reached from the contents page, and no link leads nowhere.
#include "common/TestRegistry.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {
QString text(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The arguments of the call whose opening bracket is at `open`, split at the top level.
QStringList arguments(const QString& code, qsizetype open)
{
    // An opening '(' pairs with ')' and anything else with '}', so the same parser handles calls
    // and brace initialisers such as PaymentFault{.
    const QChar opening = code.at(open);
    const QChar closing = opening == QLatin1Char('(') ? QLatin1Char(')') : QLatin1Char('}');
    QStringList args;
    QString current;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = open + 1; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // Inside a string literal, brackets and commas do not count; after a backslash the next
        // character is stepped over, so \" does not end the string.
        if (inString) {
            if (c == QLatin1Char('\\'))
                current += code.at(i++);
            else if (c == QLatin1Char('"'))
                inString = false;
            current += c;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = true;
        } else if (c == QLatin1Char('(') || c == QLatin1Char('{') || c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char('}') || c == QLatin1Char(']')) {
            // Only a closer at depth 0 of the matching kind ends the call; for setContext(w, f(1,
            // 2)) opening at '(' this gives ["w", "f(1, 2)"].
            if (depth == 0 && c == closing) {
                args << current.trimmed();
                return args;
            }
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            args << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    // If the closing bracket is never found, only the pieces already ended by a comma are
    // returned.
    return args;
}

// Every help context number the source gives a window, a message or a dialog, with where.
QMap<long, QString> contextsInSource(const QString& root)
{
    // Calls taking a help context, and which argument it is.
    const QList<QPair<QString, int>> calls = {{QStringLiteral("setContext("), 1},  {QStringLiteral("showContext("), 1},
                                              {QStringLiteral("ErrorReport("), 2}, {QStringLiteral("UserInfo("), 2},
                                              {QStringLiteral("UserAsk("), 1},     {QStringLiteral("GetDateRange("), 3},
                                              {QStringLiteral("PaymentFault{"), 3}};
    // Matches any identifier containing "help" or "Help" assigned a decimal number, e.g.
    // kHelpInvoice = 120, which is both remembered as a constant and counted as context 120.
    const QRegularExpression assigned(QStringLiteral("\\b(\\w*[Hh]elp\\w*)\\s*=\\s*(\\d+)\\b"));
    QMap<long, QString> found;
    QDirIterator it(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString code = text(file);
        // Gives the file relative to the source root plus a 1-based line number, found by counting
        // the newlines before the offset.
        const auto where = [&](qsizetype at) {
            return QDir(root).relativeFilePath(file) + QLatin1Char(':') + QString::number(code.left(at).count(QLatin1Char('\n')) + 1);
        };
        // Constants are looked up per file, so a call naming a constant defined in another file
        // resolves to 0 and is not counted.
        QMap<QString, long> constants;
        for (auto m = assigned.globalMatch(code); m.hasNext();) {
            const auto match = m.next();
            constants.insert(match.captured(1), match.captured(2).toLong());
            if (match.captured(2).toLong() > 0)
                found.insert(match.captured(2).toLong(), where(match.capturedStart()));
        }
        for (const auto& [name, index] : calls) {
            // Each name ends in its opening bracket, so at + name.size() - 1 is the bracket's
            // position; every occurrence in the file is parsed.
            for (qsizetype at = code.indexOf(name); at >= 0; at = code.indexOf(name, at + 1)) {
                const QStringList args = arguments(code, at + name.size() - 1);
                // The argument index is zero-based; calls with too few arguments are skipped.
                if (args.size() <= index)
                    continue;
                const QString arg = args.at(index);
                bool isNumber = false;
                const long n = arg.toLong(&isNumber);
                // A plain number is taken as it is; anything else must be a constant seen in this
                // file, otherwise it becomes 0 and is dropped.
                const long value = isNumber ? n : constants.value(arg, 0);
                if (value > 0)
                    found.insert(value, where(at));
            }
        }
    }
    return found;
}

QStringList links(const QString& html)
{
    // The capture stops at '#', so "page.html#top" yields "page.html"; the match ignores case, so
    // HREF= is also found.
    static const QRegularExpression href(QStringLiteral("href=\"([^\"#]*)[^\"]*\""), QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (auto m = href.globalMatch(html); m.hasNext();) {
        const QString target = m.next().captured(1);
        // Pure fragments such as "#top" leave an empty target, and any target with ':' (a scheme
        // like http: or qrc:) is not a page in the manual, so both are skipped.
        if (!target.isEmpty() && !target.contains(QLatin1Char(':')))
            out << target;
    }
    return out;
}
}

class HelpPagesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyHelpContextHasItsPage()
    {
        // Contexts come from every .cpp and .h file under the source tree's src directory.
        const QMap<long, QString> contexts = contextsInSource(QStringLiteral(TAVREL_SOURCE_DIR "/src"));
        // The windows, messages and dialogs name more than a handful; fewer means the
        // search above no longer sees them.
        QVERIFY2(contexts.size() >= 8, qPrintable(QString::number(contexts.size())));
        QStringList missing;
        for (auto it = contexts.cbegin(); it != contexts.cend(); ++it) {
            // Each context number must have a compiled-in page named after it, e.g. 120 needs
            // ":/help/120.html"; the failure lists the number with the file and line where it was
            // found.
            if (!QFile::exists(QStringLiteral(":/help/%1.html").arg(it.key())))
                missing << QStringLiteral("%1 (%2)").arg(it.key()).arg(it.value());
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    void everyPageIsReachableFromTheContents()
    {
        // Breadth-first walk over links, starting from index.html.
        const QDir help(QStringLiteral(":/help"));
        QSet<QString> pages;
        for (const QString& name : help.entryList({QStringLiteral("*.html")}, QDir::Files))
            pages.insert(name);
        QVERIFY(pages.contains(QStringLiteral("index.html")));

        QSet<QString> reached{QStringLiteral("index.html")};
        QStringList queue{QStringLiteral("index.html")};
        QStringList broken;
        while (!queue.isEmpty()) {
            const QString page = queue.takeFirst();
            const QString html = text(help.filePath(page));
            // text returns an empty string for an unreadable page, so such a page fails here as
            // having no title.
            QVERIFY2(html.contains(QLatin1String("<title>")), qPrintable(page + " has no title"));
            for (const QString& target : links(html)) {
                // Any relative target must exist, images included, but only .html targets are
                // walked further; reached guards against following a cycle twice.
                if (!QFile::exists(help.filePath(target)))
                    broken << page + QStringLiteral(" -> ") + target;
                else if (target.endsWith(QLatin1String(".html")) && !reached.contains(target)) {
                    reached.insert(target);
                    queue << target;
                }
            }
        }
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral(", "))));
        // subtract changes pages in place; the rest is sorted so the failure message is stable.
        QStringList unreached = QStringList(pages.subtract(reached).values());
        unreached.sort();
        QVERIFY2(unreached.isEmpty(), qPrintable(QStringLiteral("not reachable: ") + unreached.join(QStringLiteral(", "))));
    }
};

TAVREL_TEST(HelpPagesTest)
#include "tst_helppages.moc"
