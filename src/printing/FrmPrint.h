#pragma once
#include "PrintRequest.h"
#include <QDialog>

class PreviewView;
class QAction;
class QStatusBar;
class QToolBar;

// "Print Preview": the pages of a document as they will print, with printing, the
// printer set-up, saving as a PDF and sending the PDF by e-mail.
class FrmPrint : public QDialog
{
    Q_OBJECT

public:
    explicit FrmPrint(QWidget* parent = nullptr);

    // Lays the request out and shows its pages modally.
    static void previewShow(const PrintRequest& request, QWidget* parent);

    // Lays the request out into the window's pages.
    void documentSet(const PrintRequest& request);
    const PrintedDocument& document() const { return m_document; }
    PreviewView* view() const { return m_view; }

    void PrintDocument();     // "&Print Report", PRINT
    void PrinterSetup();      // "Printer &Setup"
    // "Save as &PDF...": asks for the file; true when one was written.
    bool PdfSaveAs();
    // "&E-mail...": the PDF to the mail client; true when it was handed over. The mail
    // program is not waited for: when it fails, the user is told then.
    bool EmailSend();

    // Closing remembers the window's size for the next preview.
    void done(int result) override;

private:
    void buildMenus();
    void outputButtonsAdd();
    void ButtonClick(const QString& key);
    void pageShown(int page, int count);

    PrintRequest m_request;
    PrintedDocument m_document;
    PreviewView* m_view = nullptr;
    QToolBar* TbToolBar = nullptr;
    QStatusBar* SbStatusBar = nullptr;
};
