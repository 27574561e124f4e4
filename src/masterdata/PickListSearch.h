#pragma once
#include "PickListTable.h"
#include <QDeadlineTimer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

// Which rows of a list contain a text in one of their columns, ignoring case and accents;
// numbers also match as written plainly ("1234.5", "1234.50"). What is folded or written
// out for the search is made once per list and kept for the next keystrokes: a text once
// per shared text, a date once per day, numbers as one block of plain digits per column
// and, for a search with a currency sign or a group separator, one block of the amounts as
// shown. It can all be made ahead, a little at a time (prepareSome). A search goes on a
// little at a time too (begin, searchSome): it looks first at what is made, then makes the
// rest as it goes, so a keystroke never waits for all of it; rows found are only added.
class PickListSearch
{
public:
    // The text folded as the search compares it: lower case, accents taken off.
    static QString fold(QStringView text);

    // Forgets what was made for an earlier list, and the search under way.
    void reset();
    // Goes on making what the search of `table` needs until about `ms` milliseconds have
    // passed; true once everything is made.
    bool prepareSome(const PickListData::Table& table, int ms);
    // For each row of `table`: 1 when the folded text `needle` (not empty) is in one of its
    // columns, else 0. The whole search at once.
    std::vector<char> matches(const PickListData::Table& table, const QString& needle);

    // Starts a search of `table` for the folded text `needle` (not empty); nothing is
    // found yet.
    void begin(const PickListData::Table& table, const QString& needle);
    // Goes on with it until about `ms` milliseconds have passed (a little of each column at
    // the least, so a short list is searched whole at once); true once every row has been
    // looked at.
    bool searchSome(const PickListData::Table& table, int ms);
    // A search was begun and has not looked at every row yet.
    bool searching() const { return m_run.active && !m_run.done; }
    // The rows found so far, 1 for a row that contains the text; and how many there are.
    const std::vector<char>& found() const { return m_run.found; }
    qint64 foundCount() const { return m_run.count; }
    // Drops the search, keeping what was made for it.
    void end();

private:
    struct TextColumn
    {
        bool made = false;
        std::vector<QString> folded;   // per shared text
    };
    struct DayColumn
    {
        bool made = false;
        qint32 first = 0;             // the first day of `folded`
        std::vector<QString> folded;  // per day from `first` on; empty for days no row has
    };
    // Texts of every row one after the other (UTF-8, folded), each followed by a separator.
    struct Block
    {
        bool made = false;
        std::string text;
        std::vector<quint32> starts;  // where each row's texts start, one more at the end
        // Rows whose texts are all written.
        int rows() const { return made ? int(starts.size()) - 1 : int(starts.size()); }
        // Where row `r`'s texts end.
        quint32 end(int r) const { return size_t(r) + 1 < starts.size() ? starts[size_t(r) + 1] : quint32(text.size()); }
    };
    struct NumberColumn
    {
        Block plain;   // each row's plain forms
        Block shown;   // each row's amount as shown
    };
    // How far the search has come in one column.
    struct ColumnRun
    {
        bool done = false;
        std::vector<char> hit;        // text and date columns: per shared text or per day
        int looked = 0;               // texts or days looked at
        int row = 0;                  // rows looked at (text and date columns)
        std::vector<Block*> blocks;   // number columns: the blocks searched
        std::vector<int> blockRows;   // rows searched in each
    };
    struct Run
    {
        bool active = false;
        bool done = false;
        QString needle;
        std::string wanted;           // the needle as UTF-8
        std::vector<ColumnRun> columns;
        std::vector<char> found;
        qint64 count = 0;
    };

    // Each goes on from where it stopped, until done or `deadline` has passed.
    void makeText(const PickListData::Table& t, int column, const QDeadlineTimer& deadline);
    void makeDays(const PickListData::Table& t, int column);
    void makeNumbers(const PickListData::Table& t, int column, const QDeadlineTimer& deadline);
    void resize(const PickListData::Table& t);
    void makeShown(const PickListData::Table& t, int column, const QDeadlineTimer& deadline);
    // A number column's block, one row's texts after another as `write` gives them.
    static void makeBlock(const PickListData::Table& t, int column, Block& block, const QDeadlineTimer& deadline,
                          const std::function<void(double, std::string&)>& write);
    // The blocks of a number column that hold what `needle` can be found in.
    std::vector<Block*> numberBlocks(const PickListData::Table& t, int column, const QString& needle);

    // Goes on with one column of the search; `make`: also makes what it still lacks.
    void searchColumn(const PickListData::Table& t, int column, const QDeadlineTimer& deadline, bool make);
    void searchTexts(const PickListData::Table& t, int column, const QDeadlineTimer& deadline, bool make);
    void searchDays(const PickListData::Table& t, int column, const QDeadlineTimer& deadline);
    void searchNumbers(const PickListData::Table& t, int column, const QDeadlineTimer& deadline, bool make);
    // Rows [from, to) of a made part of `block`.
    void blockMatches(const Block& block, int from, int to);
    void markRow(int row);

    std::vector<TextColumn> m_texts;
    std::vector<DayColumn> m_days;
    std::vector<NumberColumn> m_numbers;
    Run m_run;
};
