#pragma once
#include <QList>
#include <QString>

// Search over the help pages: the pages holding every word asked for.
namespace HelpSearch {
struct Hit
{
    QString page;    // "qrc:/help/400.html"
    QString title;   // the page's title
    int score = 0;   // how often the words occur, a title counting more
};

// Pages of `folder` (":/help") holding every word of `words`, case and accents aside, the
// best first. Nothing for an empty search.
QList<Hit> find(const QString& words, const QString& folder = QStringLiteral(":/help"));
}
