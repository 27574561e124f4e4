#pragma once
#include <QFont>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollBar;

// The lines of an invoice: one row of read-only cells per line and a single edit bar of
// four boxes that sits over the current row. Ten rows are in view; more scroll.
//
// The cells are the working copy of the lines: the invoice window reads them back for its
// totals, checks and save. Whatever is typed into the edit bar lands in the current row's
// cells at once and is announced by textCellChanged / amountCellChanged.
//
// Rows are moved as whole sets of cells by LineInsert and LineDelete; such a move (and
// LineClear) announces its cell changes once, for the row it was asked for, instead of once
// per moved cell, so a long invoice is not recalculated two hundred times for one insert.
class InvoiceLineGrid : public QWidget {
    Q_OBJECT
public:
    explicit InvoiceLineGrid(QWidget* parent = nullptr);
    ~InvoiceLineGrid() override;

    int rowCount() const;
    int CurrentLine() const;

    // Cell texts of row n: 0 text, 1 quantity, 2 price, 3 tax flag, 4 line total
    enum Cell { Text, Quantity, Price, Taxable, LineTotal };
    QString cell(int row, Cell c) const;
    // Sets a cell as typing into the edit bar would (same change signals); the edit bar
    // follows when the row is the current one. A line total is coloured by its text.
    void setCell(int row, Cell c, const QString& text);
    // Shows a computed line total, red when value is negative.
    void setLineTotal(int row, const QString& text, double value);

    void RowAdd();
    void LineGoTo(int row);
    void LineClear(int row);
    // A new empty line below the current one, which it becomes; lineInserted follows.
    void LineInsert();
    // The lines below move up and the edit bar goes to the last line; lineDeleted follows.
    // The only line is cleared instead (its changes announced as by LineClear).
    void LineDelete(int row);
    // No text, quantity or price (a price of 0.00 is an entry).
    bool LineIsEmpty(int row) const;
    // Back to a single cleared row (the edit bar on it); the scroll bar hidden. Clearing
    // row 0 is announced as by LineClear.
    void reset();

    void setTaxName(const QString& name);
    void setTextMaxLength(int n);
    void setTaxableMaxLength(int n);
    // Row buttons and edit boxes disabled, edit bar hidden; cells can still be clicked to
    // change the current line.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Popped up on a right press of a row button while the menu is enabled.
    void setLineMenu(QMenu* menu);
    // Up, Down, Page Up and Page Down as the host window sees them before its controls.
    // Returns true for those four keys; beeps at either end.
    bool navigationKey(int key);

    QLineEdit* editBox(Cell c) const;   // nullptr for LineTotal
    QPushButton* rowButton(int row) const;
    QLabel* cellLabel(int row, Cell c) const;
    QScrollBar* scrollBar() const;
    QWidget* editBar() const;
    // First row in view.
    int topRow() const;

    QSize sizeHint() const override;

signals:
    void textCellChanged(int row);
    void amountCellChanged(int row);    // quantity, price or tax flag
    void rowButtonClicked(int row);
    void currentLineChanged(int row, int count);
    void lineInserted();
    void lineDeleted();
    // A refused key or a move past either end (the system beep has sounded).
    void beeped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    class CellLabel;
    class RowButton;
    class RowArea;
    friend class CellLabel;
    friend class RowButton;
    friend class RowArea;

    struct Row {
        RowButton* button = nullptr;
        CellLabel* cells[5] = {};
        bool totalNegative = false;
    };

    void buildHeadings();
    void buildEditBar();
    void putCell(int row, Cell c, const QString& text);
    void colourTotal(Row& r, bool negative);
    void refreshScrollRange();
    void onScroll(int value);
    void onBoxChanged(Cell c, const QString& text);
    void onCellClicked(int row, Cell c);
    void onButtonRightPressed(int row);
    void beep();
    void flushPending();

    int px(double twipsX) const;
    int py(double twipsY) const;

    QWidget* m_headings = nullptr;
    QLabel* m_taxHeading = nullptr;
    QWidget* m_viewport = nullptr;   // PicScroll
    QWidget* m_rowArea = nullptr;    // RowArea
    QWidget* m_bar = nullptr;        // PicBar
    QScrollBar* m_scroll = nullptr;  // VDetailScroll
    QLineEdit* m_boxes[4] = {};
    QPointer<QMenu> m_lineMenu;

    std::vector<Row> m_rows;
    int m_current = 0;
    bool m_readOnly = false;
    bool m_loadingBar = false;

    // Cell changes gathered while rows are moved or cleared, announced once afterwards.
    int m_batchDepth = 0;
    int m_pendingRow = -1;
    bool m_pendingText = false;
    bool m_pendingAmount = false;

    int m_rowHeight = 0;
    int m_colLeft[6] = {};
    int m_colWidth[6] = {};
    int m_scrollWidth = 0;
    QFont m_normalFont;
    QFont m_boldFont;
    QPalette m_positiveTotal;
    QPalette m_negativeTotal;
};
