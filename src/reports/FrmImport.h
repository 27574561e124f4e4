#pragma once
#include "CsvImport.h"
#include <QWizard>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

// File > Import: what to import and from which file, how the file is read, which column
// feeds which field, the dry run's report, and the import itself with its progress.
class FrmImport : public QWizard
{
    Q_OBJECT
public:
    enum Page { ChoosePage, ReadingPage, MappingPage, CheckPage, ImportPage };
    explicit FrmImport(QWidget* parent = nullptr);

    const CsvImport::Settings& settings() const { return m_settings; }
    const CsvImport::Outcome& outcome() const { return m_outcome; }
    // True once an import has written to the company.
    bool imported() const { return m_imported; }

    void reject() override;

private:
    QWizardPage* choosePage();
    QWizardPage* readingPage();
    QWizardPage* mappingPage();
    QWizardPage* checkPage();
    QWizardPage* importPage();

    void browse();
    bool chosen();
    void readingChanged();
    void previewShow();
    void mappingShow();
    void mappingRead();
    void mappingPick();
    void mappingSave();
    void checkRun();
    void refusedSave();
    void importRun();
    bool progress(QProgressBar* bar, qint64 done, qint64 total);

    CsvImport::Settings m_settings;
    CsvImport::Outcome m_outcome;
    QStringList m_headings;
    QList<QStringList> m_sample;
    bool m_running = false, m_cancel = false, m_imported = false, m_checked = false;

    QButtonGroup* m_kind = nullptr;
    QLineEdit* txtFile = nullptr;
    QComboBox* cboEncoding = nullptr;
    QComboBox* cboSeparator = nullptr;
    QCheckBox* chkHeadings = nullptr;
    QComboBox* cboDecimal = nullptr;
    QComboBox* cboDateOrder = nullptr;
    QTableWidget* grdPreview = nullptr;
    QTableWidget* grdMapping = nullptr;
    QComboBox* cboMapping = nullptr;
    QLabel* lblCheck = nullptr;
    QProgressBar* prgCheck = nullptr;
    QTableWidget* grdRefused = nullptr;
    QPushButton* cmdSaveRefused = nullptr;
    QLabel* lblImport = nullptr;
    QProgressBar* prgImport = nullptr;
};
