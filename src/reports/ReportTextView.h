#pragma once
#include <QAbstractScrollArea>
#include <QList>
#include <QString>

// A read-only view of a text report of any length. The text is split into lines once and
// only the lines on screen are drawn, so a report of 100,000 invoices shows at once and
// scrolls smoothly, where a general text editor would lay out every line first. Text can
// be selected with the mouse and the keyboard and copied; screen readers get the text,
// the cursor and the selection.
class ReportTextView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    struct Position
    {
        int line = 0;
        int column = 0;
        friend bool operator==(const Position& a, const Position& b) { return a.line == b.line && a.column == b.column; }
        friend bool operator<(const Position& a, const Position& b)
        {
            return a.line < b.line || (a.line == b.line && a.column < b.column);
        }
    };

    explicit ReportTextView(QWidget* parent = nullptr);

    // Line ends may be CR LF, LF or CR; they are kept as LF.
    void setPlainText(const QString& text);
    void clear();
    QString toPlainText() const;

    int lineCount() const { return int(m_starts.size()); }
    QString line(int index) const;

    Position cursorPosition() const { return m_cursor; }
    void setCursorPosition(Position p, bool keepAnchor = false);
    QString selectedText() const;
    void selectAll();
    void copy() const;

    // Offsets into toPlainText(); used by the screen reader interface.
    int characterCount() const;
    int offsetOf(Position p) const;
    Position positionAt(int offset) const;
    Position anchorPosition() const { return m_anchor; }
    void ensureVisible(Position p);
    QRect characterRect(Position p) const;
    Position positionAtPoint(const QPoint& viewportPoint) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int lineLength(int index) const;
    int lineHeight() const;
    int visibleLines() const;
    int xOf(Position p) const;
    Position clamp(Position p) const;
    void updateScrollBars();
    void updateMetrics();
    void announceCursor();
    void announceSelection();

    QString m_text;
    QList<qsizetype> m_starts;    // where each line begins in m_text
    int m_longest = 0;            // characters of the longest line, for the sideways scroll
    Position m_cursor;
    Position m_anchor;
    int m_charWidth = 8;
    int m_lineHeight = 16;
    static constexpr int kMargin = 4;
};
