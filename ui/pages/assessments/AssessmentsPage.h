#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/academics/ReportCardStore.h"

#include "ui/pages/Page.h"
#include <QHash>
#include <QPointer>

#include <optional>

class QComboBox;
class QDialog;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace quellora {

class AssessmentTableModel;
class CbcProjectTableModel;
struct WeightedScore;

// The marks workspace: the marks the signed-in user may see, filtered, searched and paged,
// and the tools that record, combine, import, export and print them.
class AssessmentsPage : public Page {
    Q_OBJECT

public:
    explicit AssessmentsPage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshTable(); }
    ~AssessmentsPage() override;

    // Fills the table, labels and paging buttons, from the marks already read when they hold the
    // current page, else from a read of the block of marks that does.
    void renderCurrentPage();
    void goToPage(int pageIndex);

    // The mark dialog: a mark with id 0 or less is recorded new, any other is edited.
    void openAssessmentDialog(const quellora::AssessmentRecord &record);
    // The grade preview of the open mark dialog.
    void gradeLabelForScore();
    // The weighting preset and final score of the open multi-paper calculator.
    void applyWeightingPreset();
    void updateWeightedPreview();
    // The open CBC project browser.
    void refreshProjectList();
    void openProjectEditor();
    void deleteSelectedProject();

    // Every mark that passes the filters and the search, as of the last read.
    int totalRows() const { return m_totalRows; }
    int totalPages() const { return qMax(1, (totalRows() + m_pageSize - 1) / m_pageSize); }
    // The marks read with the current page, in list order: the block of them that holds it, which
    // is all of them while they are no more than a block.
    const QList<AssessmentRecord> &filteredMarks() const { return m_filteredMarks; }
    const QList<AssessmentRecord> &pageMarks() const { return m_pageMarks; }
    QTableView *table() const { return m_table; }

    // A paper's score, maximum and weight on one line of the multi-paper calculator.
    static QWidget *makePaperScoreRow(QWidget *parent, QDoubleSpinBox *score, QDoubleSpinBox *maximum,
                                      QDoubleSpinBox *weight);

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshTable();

    void onRecordAssessment();
    void onEditAssessment();
    void onDeleteAssessment();
    void onPrintSelectedReportCard();
    void onCompileSelectedLatexReportCard();
    void onOpenBroadsheetDialog();
    void onExportKnecCbaFile();
    void onImportMarksCsv();
    void onRecordWeightedAssessment();
    void onOpenProjectsDialog();
    void onSendSmsResultSlips();
    void onSearchOrFilterChanged();
    void onPageSizeChanged(int index);
    void onNextPage();
    void onPrevPage();
    void onFirstPage();
    void onLastPage();

private:
    QWidget *makeFilterField(const QString &label, QComboBox *box);
    // Reads the block of filtered marks that holds the given row of the list.
    void readBlockHolding(int row);
    bool blockHolds(int first, int end) const;
    int currentTableRow() const;
    void reloadLearnerFilter();
    void reloadMarks();
    void sayNotAvailable(const QString &title, const QString &text);
    // The learner whose report card the two report-card buttons give: the learner filter's,
    // else the current row's, else the first learner the user may reach; 0 for none.
    int reportCardLearnerId() const;
    struct ReportCardRequest {
        ReportCardData card;
        QString term;
        QString academicYear;
    };
    // That learner's card when the user may have it; otherwise says why (or nothing, when there
    // is no learner) and gives nothing.
    std::optional<ReportCardRequest> releasedReportCard();
    void saveMarkFromDialog();
    // Saves the mark, then closes the dialog and reloads the page; false, with a warning over
    // the dialog, when the mark is refused.
    bool storeMark(QDialog *dialog, const AssessmentRecord &mark);
    void saveWeightedMarkFromDialog();
    // The papers of the open multi-paper calculator combined under its preset.
    WeightedScore weightedScore() const;

    int m_currentPage = 0;
    int m_pageSize = 20;
    int m_totalRows = 0;
    // Where m_filteredMarks starts in the list.
    int m_blockStart = 0;
    QList<AssessmentRecord> m_filteredMarks;
    QList<std::pair<int, QString>> m_learnerChoices;
    QTimer *m_searchDelay = nullptr;
    QList<AssessmentRecord> m_pageMarks;

    QLineEdit *m_search = nullptr;
    QComboBox *m_gradeFilter = nullptr;
    QComboBox *m_termFilter = nullptr;
    QComboBox *m_learnerFilter = nullptr;
    QTableView *m_table = nullptr;
    AssessmentTableModel *m_model = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_pageSizeBox = nullptr;
    QPushButton *m_firstButton = nullptr;
    QPushButton *m_prevButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_lastButton = nullptr;

    // The widgets of the dialog open now, for the operations that work on it.
    struct MarkDialog {
        QPointer<QDialog> dialog;
        AssessmentRecord record;
        TeacherScope scope;
        QHash<int, QString> curricula;
        QComboBox *learner = nullptr;
        QComboBox *subject = nullptr;
        QComboBox *term = nullptr;
        QDoubleSpinBox *score = nullptr;
        QLabel *grade = nullptr;
        QLineEdit *remarks = nullptr;
    } m_markDialog;

    struct WeightedDialog {
        QPointer<QDialog> dialog;
        TeacherScope scope;
        QHash<int, QString> curricula;
        QFormLayout *form = nullptr;
        QComboBox *learner = nullptr;
        QComboBox *subject = nullptr;
        QComboBox *term = nullptr;
        QComboBox *examType = nullptr;
        QComboBox *preset = nullptr;
        QLabel *rowLabels[3] = {};
        QWidget *rows[3] = {};
        QDoubleSpinBox *scores[3] = {};
        QDoubleSpinBox *maxima[3] = {};
        QDoubleSpinBox *weights[3] = {};
        QLabel *preview = nullptr;
        QLineEdit *remarks = nullptr;
    } m_weighted;

    struct ProjectBrowser {
        QPointer<QDialog> dialog;
        QComboBox *grade = nullptr;
        QTableView *table = nullptr;
        CbcProjectTableModel *model = nullptr;
    } m_projects;
};

} // namespace quellora
