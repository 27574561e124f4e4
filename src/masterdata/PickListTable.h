#pragma once
#include "platform/UnitBuffer.h"
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace PickListData {

// How a column's values compare when the list is sorted by it.
enum class SortKind { Text, Number, Date };

// How a column's value is shown.
enum class Display { Text, Number, ShortDate, Currency, Standard };

struct Column
{
    QString caption;
    bool rightAligned = false;
    SortKind sort = SortKind::Text;
    Display display = Display::Text;
};

// The rows of a list, held by column: numbers as numbers, dates as day numbers, texts as
// positions in a table of texts the rows share, so a customer's name is kept once however
// many invoices show it. A column's texts are kept one after another in one block rather
// than as a string each. Texts for the screen are made only for the rows shown.
class Table
{
public:
    Table() = default;
    explicit Table(QList<Column> columns);

    const QList<Column>& columns() const { return m_columns; }
    int columnCount() const { return int(m_columns.size()); }
    int size() const { return int(m_ids.size()); }
    // Room for `rows` rows, and in each text column for `texts` texts of their own.
    void reserve(int rows, int texts = 0);

    // Adds a row with every value empty and returns its index.
    int addRow(qint64 id, qint64 id2 = -99);
    void setNumber(int row, int column, double value);
    void setDay(int row, int column, qint64 julianDay);
    // Adds a text rows of the column can share and returns its position; an empty text
    // stands for no value.
    int addText(int column, QStringView text);
    // The same from UTF-8 as the database holds it, with white space taken off both ends
    // when `trimmed`.
    int addUtf8Text(int column, QByteArrayView utf8, bool trimmed = false);
    void setTextAt(int row, int column, int position);   // -1: no value
    void setText(int row, int column, QStringView text);
    void setUtf8Text(int row, int column, QByteArrayView utf8);

    qint64 id(int row) const { return m_ids[size_t(row)]; }
    qint64 id2(int row) const { return m_ids2[size_t(row)]; }
    bool isEmpty(int row, int column) const;
    double number(int row, int column) const;        // Number columns
    qint64 day(int row, int column) const;           // Date columns
    int textAt(int row, int column) const;           // Text columns: position, -1 for none
    // A text column's shared texts by position; a view stays good until a text is added.
    int textCount(int column) const { return int(m_data[size_t(column)].texts.size()); }
    QStringView text(int column, int position) const { return m_data[size_t(column)].texts.at(position); }
    std::vector<QStringView> textViews(int column) const;

    // The text a cell shows.
    QString cellText(int row, int column) const;
    QStringList rowTexts(int row) const;

    // Gives back room reserved beyond the rows added, when that is much.
    void squeeze();

    // The order the list shows before it is sorted: order[i] is the i-th row shown. Rows
    // stay where they were added, so a list of a million rows is not moved to order it.
    void setShownOrder(std::vector<int> order);
    // That order (the rows as added when none was set); the table keeps no copy after.
    std::vector<int> takeShownOrder();

    // Marks an empty day.
    static constexpr qint32 kNoDay = -2147483647 - 1;

private:
    // Texts one after another in one block of UTF-16 units.
    struct TextBlock
    {
        UnitBuffer units;   // the texts, then room for more
        std::vector<qsizetype> ends;   // where each text ends in units
        int size() const { return int(ends.size()); }
        QStringView at(int position) const;
        // Room for `count` more units, returned to be written; `end()` marks the text's end.
        char16_t* grow(qsizetype count);
        int end(const char16_t* last);
        // Gives back the room beyond the texts when that is much.
        void squeeze();
    };
    struct Data
    {
        std::vector<double> numbers;   // NaN for no value
        std::vector<qint32> days;      // kNoDay for no value
        std::vector<qint32> at;        // position in texts, -1 for no value
        TextBlock texts;
    };
    QList<Column> m_columns;
    std::vector<qint64> m_ids, m_ids2;
    std::vector<Data> m_data;
    std::vector<int> m_shownOrder;   // empty: as added
};

// The text a column shows for a number or a day.
QString numberText(Display display, double value);
QString dayText(qint64 julianDay);
}
