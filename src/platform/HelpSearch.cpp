/*
 * Finds the help pages that hold every search word. Each .html file of the folder, in name order,
 * is parsed as HTML, and its plain text and title are lower-cased with accents dropped. A page is
 * kept only when every word occurs in its text. Its score adds each word's count in the text and
 * ten times its count in the title, and the stable sort puts the best first while equal scores
 * keep name order.
 */
#include "HelpSearch.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

namespace {
// Lower case without accents, so "resume" finds "résumé".
QString folded(const QString& text)
{
    // Form D splits "é" into "e" plus a non-spacing mark, so dropping the marks leaves the base
    // letter.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c.toCaseFolded());
    }
    return out;
}

struct Page
{
    QString title;
    QString text;
};

// A file that cannot be opened gives an empty page, which holds no word and so never matches.
Page read(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(f.readAll()));
    return {doc.metaInformation(QTextDocument::DocumentTitle), doc.toPlainText()};
}
}

namespace HelpSearch {
QList<Hit> find(const QString& words, const QString& folder)
{
    const QStringList wanted = folded(words).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    QList<Hit> hits;
    if (wanted.isEmpty())
        return hits;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name)) {
        const Page page = read(dir.filePath(name));
        const QString text = folded(page.text);
        const QString title = folded(page.title);
        int score = 0;
        bool all = true;
        for (const QString& w : wanted) {
            // Counts substrings, so a word also counts inside longer words that contain it.
            const int inText = int(text.count(w));
            if (inText == 0) {
                all = false;
                break;
            }
            // A word found 3 times in the text and once in the title adds 3 + 10 = 13.
            score += inText + 10 * int(title.count(w));
        }
        if (all) {
            // A resource folder starts with ':', so the "qrc" prefix gives "qrc:/help/x.html";
            // other folders give file URLs.
            const QString url = folder.startsWith(QLatin1Char(':')) ? QLatin1String("qrc") + dir.filePath(name)
                                                                    : QUrl::fromLocalFile(dir.filePath(name)).toString();
            hits.append({url, page.title.isEmpty() ? name : page.title, score});
        }
    }
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
    return hits;
}
}
