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
// shown. It can all be made ahead, a little at a time (prepareSome); the first search
// makes whatever is still missing.
class PickListSearch
{
public:
    // The text folded as the search compares it: lower case, accents taken off.
    static QString fold(QStringView text);

    // Forgets what was made for an earlier list.
    void reset();
    // Goes on making what the search of `table` needs until about `ms` milliseconds have
    // passed; true once everything is made.
    bool prepareSome(const PickListData::Table& table, int ms);
    // For each row of `table`: 1 when the folded text `needle` (not empty) is in one of its
    // columns, else 0.
    std::vector<char> matches(const PickListData::Table& table, const QString& needle);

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
    };
    struct NumberColumn
    {
        Block plain;   // each row's plain forms
        Block shown;   // each row's amount as shown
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
    static void blockMatches(const Block& block, const QString& needle, std::vector<char>& out);
    void textMatches(const PickListData::Table& t, int column, const QString& needle, std::vector<char>& out);
    void dayMatches(const PickListData::Table& t, int column, const QString& needle, std::vector<char>& out);
    void numberMatches(const PickListData::Table& t, int column, const QString& needle, std::vector<char>& out);

    std::vector<TextColumn> m_texts;
    std::vector<DayColumn> m_days;
    std::vector<NumberColumn> m_numbers;
};
