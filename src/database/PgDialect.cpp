/*
 * Translates the company schema and its SQLite-dialect statements for a server database. tokenize
 * splits text into tokens that keep their positions. parseSchema reads Schema::sql() once into a
 * Model of tables, columns, keys, indexes and a case-folded name map, which model() keeps for the
 * whole run. translate rewrites a statement token by token: names get the schema's spelling and
 * quotes, ? parameters become $N, SQLite-only functions and collations are replaced, and ORDER BY
 * terms get a NULLS placing when a column may hold NULL. schema() writes server CREATE TABLE and
 * CREATE INDEX statements from the model, and statements() splits a script at semicolons.
 */
#include "PgDialect.h"
#include "Schema.h"
#include "Value.h"
#include <QHash>
#include <QSet>
#include <QList>
#include <QRegularExpression>
#include <algorithm>

namespace PgDialect {

namespace {

// Punct is also the fallback: a character no other branch claims becomes a one-character Punct, or
// two characters for the pairs listed in tokenize.
enum class Kind { Space, Comment, String, Quoted, Bracket, Word, Number, Param, Punct };

struct Token
{
    Kind kind = Kind::Punct;
    QString text;      // as written
    QString name;      // a quoted or bracketed name without its quotes
    // Example: "?12" gives 12.
    int param = 0;     // the number of `?N`, 0 for a bare `?`
    // textOf in parseSchema uses this to cut the original text between tokens.
    qsizetype pos = 0; // where it starts in the text
};

bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// "$" may follow the first character, so "a$b" stays one word.
bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Every character lands in exactly one token, and the token texts joined give back the input;
// statements and translate rely on this to copy text through. Unterminated comments, strings and
// brackets run to the end.
QList<Token> tokenize(const QString& s)
{
    // Two-character operators are one token each, so "<=" is not "<" followed by "=".
    static const QStringList pairs = {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"),
                                      QStringLiteral("!="), QStringLiteral("=="), QStringLiteral("||")};
    QList<Token> out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        const QChar next = i + 1 < n ? s.at(i + 1) : QChar();
        qsizetype j = i + 1;
        Token t;
        t.pos = i;
        if (c.isSpace()) {
            while (j < n && s.at(j).isSpace())
                ++j;
            t.kind = Kind::Space;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            // A line comment stops before its newline, which then starts a Space token.
            while (j < n && s.at(j) != QLatin1Char('\n'))
                ++j;
            t.kind = Kind::Comment;
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            j = end < 0 ? n : end + 2;
            t.kind = Kind::Comment;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quote inside is written twice.
            while (j < n) {
                if (s.at(j) == c) {
                    // A doubled quote is content, not the end. Example: 'it''s' is one String
                    // token.
                    if (j + 1 < n && s.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
            t.kind = c == QLatin1Char('\'') ? Kind::String : Kind::Quoted;
            if (t.kind == Kind::Quoted) {
                // The length without quotes; with no closing quote only the opening one is
                // dropped. Example: "a""b" spans 6 characters, inner is 4, and the name becomes
                // a"b.
                const qsizetype inner = (j > i + 1 && s.at(j - 1) == c) ? j - i - 2 : j - i - 1;
                t.name = s.mid(i + 1, inner).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            }
        } else if (c == QLatin1Char('[')) {
            const qsizetype end = s.indexOf(QLatin1Char(']'), i + 1);
            j = end < 0 ? n : end + 1;
            t.kind = Kind::Bracket;
            // Brackets have no escape; an unterminated one takes the rest as its name.
            t.name = s.mid(i + 1, (end < 0 ? n : end) - i - 1);
        } else if (c == QLatin1Char('?')) {
            while (j < n && s.at(j).isDigit())
                ++j;
            t.kind = Kind::Param;
            // A bare ? gives 0.
            t.param = j > i + 1 ? s.mid(i + 1, j - i - 1).toInt() : 0;
        } else if (c.isDigit() || (c == QLatin1Char('.') && next.isDigit())) {
            while (j < n && (s.at(j).isDigit() || s.at(j) == QLatin1Char('.')))
                ++j;
            // An exponent is taken only when a digit follows. Example: "2e-3" is one Number, while
            // "2east" is Number "2" then Word "east".
            if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                qsizetype k = j + 1;
                if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && s.at(k).isDigit()) {
                    j = k;
                    while (j < n && s.at(j).isDigit())
                        ++j;
                }
            }
            t.kind = Kind::Number;
        } else if (isWordStart(c)) {
            while (j < n && isWordChar(s.at(j)))
                ++j;
            t.kind = Kind::Word;
        } else if (pairs.contains(s.mid(i, 2))) {
            j = i + 2;
        }
        t.text = s.mid(i, j - i);
        out << t;
        i = j;
    }
    return out;
}

bool insignificant(const Token& t) { return t.kind == Kind::Space || t.kind == Kind::Comment; }
bool isWord(const Token& t, const char* word)
{
    // Keywords match in any letter case.
    return t.kind == Kind::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
bool isPunct(const Token& t, const char* p) { return t.kind == Kind::Punct && t.text == QLatin1String(p); }
// A Word gives its text as written; a quoted or bracketed name gives its unquoted name; any other
// kind gives an empty string.
QString identifier(const Token& t) { return t.kind == Kind::Word ? t.text : t.name; }
// The key for every case-insensitive name lookup in this file.
QString fold(const QString& name) { return name.toLower(); }

// The company schema as read from the file's schema text.
struct ColumnDef
{
    QString name;
    QString type;   // as the file declares it
    QString rest;   // the constraints, as written
};
struct TableDef
{
    QString name;
    QList<ColumnDef> columns;
    QString key;    // the whole-number primary key, if any
};
struct IndexDef
{
    QString name;
    QString table;
    QStringList parts;   // as written
    bool unique = false;
};
struct Model
{
    QList<TableDef> tables;
    QList<IndexDef> indexes;
    QHash<QString, QString> names;   // folded name of every table and column -> its spelling
    // A linear scan by folded name. The pointer is into tables and stays valid as long as the
    // Model, which for model() is the whole run.
    const TableDef* table(const QString& name) const
    {
        for (const TableDef& t : tables)
            if (fold(t.name) == fold(name))
                return &t;
        return nullptr;
    }
};

// The significant tokens of one statement, split at the top-level commas inside its
// first parentheses; returns the index after the closing one.
QList<QPair<qsizetype, qsizetype>> parenthesisedParts(const QList<Token>& toks, qsizetype open, qsizetype* end)
{
    QList<QPair<qsizetype, qsizetype>> parts;   // token index ranges [first, last)
    int depth = 0;
    qsizetype start = open + 1;
    // The scan starts at `open` itself, expected to be "(". Parentheses nested deeper, such as
    // VARCHAR(40), do not split. Example: "(a INTEGER, b TEXT)" gives two ranges, one on each side
    // of the comma.
    for (qsizetype i = open; i < toks.size(); ++i) {
        if (isPunct(toks.at(i), "(")) {
            ++depth;
        } else if (isPunct(toks.at(i), ")")) {
            if (--depth == 0) {
                parts << qMakePair(start, i);
                *end = i + 1;
                return parts;
            }
        } else if (depth == 1 && isPunct(toks.at(i), ",")) {
            parts << qMakePair(start, i);
            start = i + 1;
        }
    }
    *end = toks.size();
    // With no matching ")", the part after the last comma is not returned, and *end is the token
    // count.
    return parts;
}

Model parseSchema(const QString& sql)
{
    Model m;
    // Only significant tokens are kept, so indexes here differ from tokenize's.
    QList<Token> toks;
    for (const Token& t : tokenize(sql))
        if (!insignificant(t))
            toks << t;
    // Cuts the original text from the first token's start to the last token's end, so spacing and
    // comments between them stay as written. An empty range gives an empty string.
    const auto textOf = [&](qsizetype first, qsizetype last) {
        if (first >= last)
            return QString();
        const Token& end = toks.at(last - 1);
        return sql.mid(toks.at(first).pos, end.pos + end.text.size() - toks.at(first).pos);
    };
    qsizetype i = 0;
    while (i < toks.size()) {
        if (!isWord(toks.at(i), "CREATE")) {
            ++i;
            continue;
        }
        qsizetype k = i + 1;
        const bool unique = k < toks.size() && isWord(toks.at(k), "UNIQUE");
        if (unique)
            ++k;
        // CREATE [UNIQUE] TABLE name: the name is at k + 1 and the column list opens at k + 2.
        if (k + 1 < toks.size() && isWord(toks.at(k), "TABLE")) {
            TableDef table;
            table.name = identifier(toks.at(k + 1));
            qsizetype end = 0;
            for (const auto& [first, last] : parenthesisedParts(toks, k + 2, &end)) {
                // An empty part, for example after a trailing comma, is skipped.
                if (first >= last)
                    continue;
                ColumnDef col;
                col.name = identifier(toks.at(first));
                qsizetype r = first + 1;
                // The second token is the type only when it is a word other than PRIMARY, NOT or
                // REFERENCES; otherwise the column has no declared type and everything after its
                // name is rest.
                if (r < last && toks.at(r).kind == Kind::Word && !isWord(toks.at(r), "PRIMARY")
                    && !isWord(toks.at(r), "NOT") && !isWord(toks.at(r), "REFERENCES")) {
                    col.type = toks.at(r++).text;
                    // Type arguments are appended. Example: VARCHAR then (40) gives type
                    // "VARCHAR(40)", since textOf includes the ")".
                    if (r < last && isPunct(toks.at(r), "(")) {
                        const qsizetype open = r;
                        while (r < last && !isPunct(toks.at(r), ")"))
                            ++r;
                        col.type += textOf(open, r + 1);
                        ++r;
                    }
                }
                col.rest = textOf(r, last);
                // The server tells names apart by case, the file does not: a name spelled
                // two ways in the schema (AddressID, AddressId) keeps its first spelling
                // everywhere, so SQL written with either reaches every table.
                const auto known = m.names.constFind(fold(col.name));
                if (known != m.names.constEnd())
                    col.name = known.value();
                else
                    m.names.insert(fold(col.name), col.name);
                // An integer-kind column whose constraints mention PRIMARY KEY becomes the key; if
                // several do, the last one wins.
                if (Value::kindOfDeclType(col.type.toLatin1().constData()) == Value::Kind::Integer
                    && col.rest.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
                    table.key = col.name;
                table.columns << col;
            }
            // Inserted after the columns, so a column sharing the table's folded name gets the
            // table's spelling in the map.
            m.names.insert(fold(table.name), table.name);
            m.tables << table;
            // The scan resumes after the closing parenthesis of the column list.
            i = end;
        } else if (k + 3 < toks.size() && isWord(toks.at(k), "INDEX") && isWord(toks.at(k + 2), "ON")) {
            IndexDef index;
            index.unique = unique;
            index.name = identifier(toks.at(k + 1));
            index.table = identifier(toks.at(k + 3));
            qsizetype end = 0;
            for (const auto& [first, last] : parenthesisedParts(toks, k + 4, &end))
                index.parts << textOf(first, last);
            m.indexes << index;
            i = end;
        } else {
            // Any other CREATE (a view, a trigger) is stepped over, and the scan goes on at the
            // next token looking for another CREATE.
            i = k;
        }
    }
    return m;
}

const Model& model()
{
    // A function-local static, so the schema is parsed once, on first use, and C++ makes that
    // first initialisation thread-safe.
    static const Model m = parseSchema(Schema::sql());
    return m;
}

// The type a CAST of the file's SQL names, as the server calls it.
QString castType(const QString& type)
{
    // The choice follows the kind Value gives the declared type: an Integer kind becomes bigint; a
    // Real kind becomes numeric when its name contains NUM, otherwise double precision; a Text
    // kind becomes text; any other kind keeps the type as written.
    switch (Value::kindOfDeclType(type.toLatin1().constData())) {
    case Value::Kind::Integer:
        return QStringLiteral("bigint");
    case Value::Kind::Real:
        return type.contains(QLatin1String("NUM"), Qt::CaseInsensitive) ? QStringLiteral("numeric")
                                                                         : QStringLiteral("double precision");
    case Value::Kind::Text:
        return QStringLiteral("text");
    default:
        return type;
    }
}

bool isComparison(const QString& op)
{
    // "==" never reaches here, because translate has already written it as "=".
    static const QStringList ops = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("!="),
                                    QStringLiteral("<"), QStringLiteral(">"), QStringLiteral("<="),
                                    QStringLiteral(">=")};
    return ops.contains(op);
}

// A piece of the translated text; an operand is one value (a name, a parameter, a literal).
struct Piece
{
    QString text;
    // A complete value. COLLATE wraps it, and a following ".name" joins onto it.
    bool operand = false;
    // Whitespace or a comment; lastSignificant skips it.
    bool space = false;
    int paren = 0;   // 1 opens a parenthesis, -1 closes one
};

// SQLite's NOCASE folds A to Z only, and so does lower() under the "C" collation.
QString foldedAscii(const QString& operand) { return QStringLiteral("lower(%1 COLLATE \"C\")").arg(operand); }

// 1 when the table's column can hold no NULL, 0 when it can, -1 when the table has no such column.
int neverNull(const TableDef& table, const QString& column)
{
    for (const ColumnDef& col : table.columns) {
        if (fold(col.name) != fold(column))
            continue;
        // The key column counts even without NOT NULL, and so does any column whose constraints
        // say PRIMARY KEY. The test is a substring search of the constraint text.
        return col.name == table.key || col.rest.contains(QLatin1String("NOT NULL"), Qt::CaseInsensitive)
                       || col.rest.contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive)
                   ? 1
                   : 0;
    }
    return -1;
}

// SQLite sorts NULL before every value, the server after. What an ORDER BY term (its
// significant tokens) gets added so that its NULLs go where the file puts them; nothing
// for a column that never holds one, so that the server may still read it in index order.
QString nullsPlacing(const QList<Token>& toks, QList<qsizetype> term, const Model& m, const QSet<QString>& tablesNamed)
{
    const auto wordAt = [&](qsizetype k, const char* word) { return k >= 0 && k < term.size() && isWord(toks.at(term.at(k)), word); };
    // A term that already says NULLS FIRST or NULLS LAST has NULLS second to last, and it is left
    // alone.
    if (wordAt(term.size() - 2, "NULLS"))
        return QString();
    const bool descending = wordAt(term.size() - 1, "DESC");
    // The direction word is dropped so that what is left is the sort expression alone.
    if (descending || wordAt(term.size() - 1, "ASC"))
        term.removeLast();
    const auto isName = [&](qsizetype k) {
        const Kind kind = toks.at(term.at(k)).kind;
        return kind == Kind::Word || kind == Kind::Quoted || kind == Kind::Bracket;
    };
    bool known = false;
    // In table.column form, a schema table is checked directly. Any other prefix is taken as an
    // alias and dropped.
    if (term.size() == 3 && isName(0) && isPunct(toks.at(term.at(1)), ".") && isName(2)) {
        if (const TableDef* table = m.table(identifier(toks.at(term.at(0)))))
            known = neverNull(*table, identifier(toks.at(term.at(2)))) == 1;
        else
            term.remove(0, 2);   // an alias of a table: the column is looked up as if bare
    }
    // A bare column is looked up in every schema table named anywhere in the statement. It is
    // known only when at least one of them has it never-null and none has it nullable. Example:
    // A.Name NOT NULL with B.Name nullable gives 0, so the term gets a placing.
    if (term.size() == 1 && isName(0)) {
        const QString column = identifier(toks.at(term.at(0)));
        for (const TableDef& table : m.tables) {
            if (!tablesNamed.contains(fold(table.name)))
                continue;
            const int never = neverNull(table, column);
            if (never == 0) {
                known = false;
                break;
            }
            known = known || never == 1;
        }
    }
    // A term of any other shape, such as an expression or a function call, is never known and
    // always gets a placing.
    if (known)
        return QString();
    // Ascending gets NULLS FIRST and DESC gets NULLS LAST, which matches SQLite's placing in both
    // directions.
    return descending ? QStringLiteral(" NULLS LAST") : QStringLiteral(" NULLS FIRST");
}

}

QString quote(const QString& name)
{
    QString quoted = name;
    // Inner quotes are doubled. Example: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString translate(const QString& sql, int* paramCount)
{
    const Model& m = model();
    // All tokens are kept, and spaces and comments are copied into the output as they are.
    const QList<Token> toks = tokenize(sql);
    const auto nextSignificant = [&](qsizetype i) -> qsizetype {
        for (++i; i < toks.size(); ++i)
            if (!insignificant(toks.at(i)))
                return i;
        return -1;
    };

    // First the words that name a CAST's type, and the aliases given with AS: a later use
    // of an alias (ORDER BY Total) must be spelled as the alias is.
    QList<bool> typeOfCast(toks.size(), false);
    QList<bool> aliasAt(toks.size(), false);
    QHash<QString, QString> aliases;
    // Folded names of schema tables that appear anywhere in the statement. nullsPlacing uses them
    // to look up a bare ORDER BY column.
    QSet<QString> tablesNamed;
    {
        // A stack with one entry per open parenthesis; the entry is true when that parenthesis
        // follows CAST.
        QList<bool> castParen;
        qsizetype prev = -1;
        for (qsizetype i = 0; i < toks.size(); ++i) {
            const Token& t = toks.at(i);
            if (insignificant(t))
                continue;
            if ((t.kind == Kind::Word || t.kind == Kind::Quoted || t.kind == Kind::Bracket) && m.table(identifier(t)))
                tablesNamed.insert(fold(identifier(t)));
            if (isPunct(t, "(")) {
                castParen << (prev >= 0 && isWord(toks.at(prev), "CAST"));
            } else if (isPunct(t, ")")) {
                if (!castParen.isEmpty())
                    castParen.removeLast();
            } else if (isWord(t, "AS")) {
                const qsizetype j = nextSignificant(i);
                // An AS directly inside CAST's parentheses names a type. Its word is marked so
                // that the Word case maps it through castType.
                if (j >= 0 && !castParen.isEmpty() && castParen.last() && toks.at(j).kind == Kind::Word) {
                    typeOfCast[j] = true;
                } else if (j >= 0 && (toks.at(j).kind == Kind::Word || toks.at(j).kind == Kind::Quoted
                                      || toks.at(j).kind == Kind::Bracket)) {
                    aliasAt[j] = true;
                    const QString name = identifier(toks.at(j));
                    if (!m.names.contains(fold(name)))
                        aliases.insert(fold(name), name);
                }
            }
            prev = i;
        }
    }

    QList<Piece> out;
    // Kept in step with the open parentheses, so closers.size() is the current depth.
    QStringList closers;      // what each open parenthesis adds after its ")"
    // Set by total() for the "(" that comes next.
    QString nextCloser;
    int highest = 0;
    const auto put = [&](const QString& text, bool operand) {
        // a.b is one operand
        if (operand && out.size() >= 2 && out.last().text == QLatin1String(".") && out.at(out.size() - 2).operand) {
            out.removeLast();
            out.last().text += QLatin1Char('.') + text;
            return;
        }
        out << Piece{text, operand, false};
    };
    // Steps back from `from` over space pieces; gives -1 when none is left.
    const auto lastSignificant = [&](qsizetype from) -> qsizetype {
        for (qsizetype k = from; k >= 0; --k)
            if (!out.at(k).space)
                return k;
        return -1;
    };
    // Makes the value that ends at piece `end` one operand: a name, a literal, or a
    // parenthesised expression with the function it belongs to (CAST(...), lower(...)).
    // Returns its index, or -1 when it is none of these.
    const auto operandAt = [&](qsizetype end) -> qsizetype {
        if (end < 0 || out.at(end).operand)
            return end;
        // Otherwise only a closing parenthesis can end a value.
        if (out.at(end).paren != -1)
            return -1;
        qsizetype start = -1;
        int depth = 0;
        // Walks back, summing parentheses, to the matching "(". Example: in "lower ( x )", the ")"
        // makes depth 1 and the "(" brings it back to 0.
        for (qsizetype k = end; k >= 0 && start < 0; --k) {
            depth -= out.at(k).paren;
            if (depth == 0)
                start = k;
        }
        if (start < 0)
            return -1;
        // A name written right against the "(", such as lower or the coalesce(sum written for
        // total, is taken in as the function's. Only one piece is added.
        if (start > 0 && !out.at(start - 1).space) {
            const QString& before = out.at(start - 1).text;
            if (!before.isEmpty() && (before.back().isLetterOrNumber() || before.back() == QLatin1Char('_')))
                --start;
        }
        Piece merged{QString(), true, false, 0};
        for (qsizetype k = start; k <= end; ++k)
            merged.text += out.at(k).text;
        // The pieces are replaced by one operand; spaces inside it are kept.
        out.remove(start, end - start + 1);
        out.insert(start, merged);
        return start;
    };

    // The ORDER BY being read: the parentheses it stands in (-1 for none), where its BY
    // is, and the significant tokens of its term so far.
    qsizetype orderDepth = -1, orderBy = -1;
    QList<qsizetype> term;
    // The placing goes after the last significant piece, ahead of any trailing space. Example:
    // "Name DESC " becomes "Name DESC NULLS LAST ".
    const auto endTerm = [&]() {
        if (orderDepth >= 0 && !term.isEmpty()) {
            const QString placing = nullsPlacing(toks, term, m, tablesNamed);
            if (!placing.isEmpty())
                out.insert(lastSignificant(out.size() - 1) + 1, Piece{placing, false, false});
        }
        term.clear();
    };

    for (qsizetype i = 0; i < toks.size(); ++i) {
        const Token& t = toks.at(i);
        if (orderDepth >= 0 && !insignificant(t)) {
            // closers.size() is the current depth. Only tokens at the ORDER BY's own depth end it
            // or split it into terms, so commas inside a function call stay within one term.
            const bool atItsDepth = closers.size() == orderDepth;
            // This runs before the token is written, so the ")" that closes the surrounding
            // subquery is still counted at that depth and the placing lands ahead of it.
            const bool endsClause = atItsDepth
                                    && (isPunct(t, ")") || isPunct(t, ";") || isWord(t, "LIMIT") || isWord(t, "OFFSET")
                                        || isWord(t, "FOR"));
            if (endsClause || (atItsDepth && isPunct(t, ","))) {
                endTerm();
                if (endsClause)
                    orderDepth = -1;
            } else if (i > orderBy) {
                term << i;
            }
        }
        if (isWord(t, "ORDER")) {
            const qsizetype j = nextSignificant(i);
            if (j >= 0 && isWord(toks.at(j), "BY")) {
                // A new ORDER BY, for example in an outer query, first closes any term still open.
                endTerm();
                orderDepth = closers.size();
                orderBy = j;
            }
        }
        switch (t.kind) {
        case Kind::Space:
        case Kind::Comment:
            out << Piece{t.text, false, true};
            break;
        case Kind::String:
        case Kind::Number:
            put(t.text, true);
            break;
        case Kind::Param: {
            // A bare ? is one past the highest number so far, as SQLite counts them.
            const int number = t.param > 0 ? t.param : highest + 1;
            highest = std::max(highest, number);
            // Example: "? ?5 ?" becomes "$1 $5 $6".
            put(QLatin1Char('$') + QString::number(number), true);
            break;
        }
        case Kind::Quoted:
        case Kind::Bracket: {
            // An alias where it is defined keeps its own spelling; any other name takes the
            // schema's spelling when the schema has it.
            const QString spelled = aliasAt.at(i) ? QString() : m.names.value(fold(t.name));
            if (!spelled.isEmpty())
                put(quote(spelled), true);
            else
                put(t.kind == Kind::Quoted ? t.text : quote(t.name), true);
            break;
        }
        case Kind::Word: {
            const qsizetype j = nextSignificant(i);
            // A word counts as a call when its next significant token is "(".
            const bool call = j >= 0 && isPunct(toks.at(j), "(");
            const QString folded = fold(t.text);
            if (typeOfCast.at(i)) {
                put(castType(t.text), false);
            } else if (isWord(t, "COLLATE") && j >= 0) {
                const QString collation = fold(identifier(toks.at(j)));
                const bool known = collation == QLatin1String("nocase") || collation == QLatin1String("binary")
                                   || collation == QLatin1String("folded");
                // With an unknown collation, or no operand before it, COLLATE is written as it
                // stands and the collation name follows as an ordinary token.
                const qsizetype x = known ? operandAt(lastSignificant(out.size() - 1)) : -1;
                if (x < 0) {
                    put(t.text, false);
                    break;
                }
                out.resize(x + 1);   // the space before COLLATE
                if (collation == QLatin1String("nocase")) {
                    out[x].text = foldedAscii(out.at(x).text);
                    // In a comparison SQLite folds both sides.
                    const qsizetype op = lastSignificant(x - 1);
                    if (op >= 0 && isComparison(out.at(op).text)) {
                        const qsizetype a = operandAt(lastSignificant(op - 1));
                        if (a >= 0)
                            out[a].text = foldedAscii(out.at(a).text);
                    }
                } else if (collation == QLatin1String("folded")) {
                    // Case folded beyond A to Z, ordered by code units.
                    out[x].text = QStringLiteral("lower(%1 COLLATE \"und-x-icu\") COLLATE \"C\"").arg(out.at(x).text);
                } else {
                    // BINARY compares code units, as the "C" collation does.
                    out[x].text = QStringLiteral("%1 COLLATE \"C\"").arg(out.at(x).text);
                }
                // Skips the collation name, since it has been replaced.
                i = j;
            } else if (aliasAt.at(i)) {
                put(quote(t.text), true);
            } else if (call && folded == QLatin1String("total")) {
                // SQLite's total() is a sum that gives 0 rather than NULL for no rows.
                put(QStringLiteral("coalesce(sum"), false);
                // Example: total(Amount) becomes coalesce(sum(...), 0), with the ", 0)" added
                // after the matching ")".
                nextCloser = QStringLiteral(", 0)");
            } else if (call && folded == QLatin1String("ifnull")) {
                put(QStringLiteral("coalesce"), false);
            } else if (m.names.contains(folded)) {
                // Schema names get their first spelling, quoted, so the case-sensitive server
                // finds them.
                put(quote(m.names.value(folded)), true);
            } else if (!call && aliases.contains(folded)) {
                // A later use of an alias, spelled as its definition is. A call with the same name
                // is left alone.
                put(quote(aliases.value(folded)), true);
            } else {
                // Keywords and functions pass through as written.
                put(t.text, true);
            }
            break;
        }
        case Kind::Punct:
            if (t.text == QLatin1String("(")) {
                closers << nextCloser;
                nextCloser.clear();
                put(t.text, false);
                out.last().paren = 1;
            } else if (t.text == QLatin1String(")")) {
                // An unmatched ")" adds nothing.
                put(t.text + (closers.isEmpty() ? QString() : closers.takeLast()), false);
                out.last().paren = -1;
            } else if (t.text == QLatin1String("==")) {
                put(QStringLiteral("="), false);
            } else {
                put(t.text, false);
            }
            break;
        }
    }
    endTerm();
    if (paramCount)
        *paramCount = highest;
    QString result;
    for (const Piece& p : out)
        result += p.text;
    return result;
}

QStringList statements(const QString& sql)
{
    QStringList out;
    QString current;
    bool empty = true;
    for (const Token& t : tokenize(sql)) {
        // A ";" inside a string or a comment belongs to that token, so only real separators split.
        if (isPunct(t, ";")) {
            // Parts holding only spaces or comments are dropped, so ";;" yields nothing.
            if (!empty)
                out << current.trimmed();
            current.clear();
            empty = true;
            continue;
        }
        current += t.text;
        if (!insignificant(t))
            empty = false;
    }
    // A last statement with no ";" still counts.
    if (!empty)
        out << current.trimmed();
    return out;
}

QString schema(const QStringList& only)
{
    const Model& m = model();
    // \b keeps a value such as DEFAULT 10 from matching.
    static const QRegularExpression falseDefault(QStringLiteral(R"(\bDEFAULT\s+0\b)"),
                                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression trueDefault(QStringLiteral(R"(\bDEFAULT\s+1\b)"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression primaryKey(QStringLiteral(R"(\bPRIMARY\s+KEY\b)"),
                                               QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    for (const TableDef& table : m.tables) {
        if (!only.isEmpty() && !only.contains(table.name, Qt::CaseInsensitive))
            continue;
        QStringList defs;
        for (const ColumnDef& col : table.columns) {
            const QByteArray declared = col.type.toLatin1();
            QString type;
            QString rest = col.rest;
            switch (Value::kindOfDeclType(declared.constData())) {
            case Value::Kind::Integer:
                // The key column becomes an identity "by default", so rows inserted with their own
                // key keep it. PRIMARY KEY is removed from the rest, since the type already
                // carries it.
                if (col.name == table.key) {
                    type = QStringLiteral("bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
                    rest.remove(primaryKey);
                } else {
                    type = QStringLiteral("bigint");
                }
                break;
            case Value::Kind::Real:
                // Unlike castType, a declared Real is always double precision here.
                type = QStringLiteral("double precision");
                break;
            case Value::Kind::Boolean:
                type = QStringLiteral("boolean");
                // The boolean defaults 0 and 1 become false and true.
                rest.replace(falseDefault, QStringLiteral("DEFAULT false"));
                rest.replace(trueDefault, QStringLiteral("DEFAULT true"));
                break;
            case Value::Kind::Date:
                // A date type whose name contains TIME becomes timestamp; any other becomes date.
                type = col.type.contains(QLatin1String("TIME"), Qt::CaseInsensitive) ? QStringLiteral("timestamp")
                                                                                      : QStringLiteral("date");
                break;
            case Value::Kind::Text: {
                // Texts compare and sort by their code points, as in the file.
                const int size = Value::textSizeOfDeclType(declared.constData());
                // A positive size read from the declared type gives varchar of that size;
                // otherwise the column is text.
                type = (size > 0 ? QStringLiteral("varchar(%1)").arg(size) : QStringLiteral("text"))
                       + QStringLiteral(" COLLATE \"C\"");
                break;
            }
            case Value::Kind::Blob:
                type = QStringLiteral("bytea");
                break;
            case Value::Kind::Null:
                type = QStringLiteral("text");
                break;
            }
            // The constraints go through translate, so the names and collations in them follow the
            // same rules; simplified() collapses their whitespace first.
            rest = translate(rest.simplified());
            defs << QStringLiteral("    %1 %2%3").arg(quote(col.name), type, rest.isEmpty() ? QString() : QLatin1Char(' ') + rest);
        }
        // A table with no whole-number key gets an extra kRowKey column: an identity the server
        // always generates, kept unique.
        if (table.key.isEmpty())
            defs << QStringLiteral("    %1 bigint GENERATED ALWAYS AS IDENTITY UNIQUE").arg(QLatin1String(kRowKey));
        statements << QStringLiteral("CREATE TABLE %1 (\n%2\n);").arg(quote(table.name), defs.join(QStringLiteral(",\n")));
        for (const IndexDef& index : m.indexes) {
            if (fold(index.table) != fold(table.name))
                continue;
            QStringList parts;
            for (const QString& part : index.parts) {
                // A plain quoted name stays bare; anything containing "(" is wrapped.
                const QString translated = translate(part);
                // An expression (a folded text) is written in parentheses of its own.
                // NULLs first, as ORDER BY places them, so that an ordered read may use it.
                parts << (translated.startsWith(QLatin1Char('"')) && !translated.contains(QLatin1Char('('))
                              ? translated
                              : QLatin1Char('(') + translated + QLatin1Char(')'))
                             + QStringLiteral(" NULLS FIRST");
            }
            statements << QStringLiteral("CREATE %1INDEX %2 ON %3 (%4);")
                              .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(), quote(index.name),
                                   quote(table.name), parts.join(QStringLiteral(", ")));
        }
    }
    // One statement per line group, with a closing newline.
    return statements.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString tableName(const QString& name)
{
    const TableDef* t = model().table(name);
    // Gives the schema's spelling, or an empty string for an unknown table.
    return t ? t->name : QString();
}

QString declaredType(const QString& table, const QString& column)
{
    if (const TableDef* t = model().table(table))
        for (const ColumnDef& c : t->columns)
            if (fold(c.name) == fold(column))
                return c.type;
    // Gives the type as the file declares it, or an empty string when the table or the column is
    // unknown.
    return QString();
}

QStringList columns(const QString& table)
{
    QStringList names;
    if (const TableDef* t = model().table(table))
        for (const ColumnDef& c : t->columns)
            names << c.name;
    // Names in declaration order, with their first spellings; empty for an unknown table.
    return names;
}

QString keyColumn(const QString& table)
{
    const TableDef* t = model().table(table);
    // Empty when the table has no whole-number key, which is when schema() adds kRowKey.
    return t ? t->key : QString();
}

}
