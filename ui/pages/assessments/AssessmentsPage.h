#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/academics/ReportCardStore.h"
#include "core/database/EngineWords.h"

#include "ui/pages/Page.h"

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace quellora {

class LearnerChoiceBox;
class UnreadNotice;

template <class Record> class RecordTableModel;

// The marks register: the marks the signed-in user may see, filtered, searched and paged in
// SQL, and the toolbar that starts every marks tool (each a dialog of its own).
class AssessmentsPage : public Page {
    Q_OBJECT

public:
    // The register's columns, in the order they are shown.
    enum Column {
        AdmissionColumn,
        NameColumn,
        GradeLevelColumn,
        SubjectColumn,
        ScoreColumn,
        BandColumn,
        PointsColumn,
        RemarksColumn,
        ColumnCount
    };

    explicit AssessmentsPage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshTable(); }
    ~AssessmentsPage() override;

    // Fills the table, labels and paging buttons, from the marks already read when they hold the
    // current page, else from a read of the block of marks that does.
    void renderCurrentPage();
    void goToPage(int pageIndex);

    // Runs the mark dialog (see MarkDialog) and reads the page again when it saved.
    void openAssessmentDialog(const quellora::AssessmentRecord &record);

    // Every mark that passes the filters and the search, as of the last read.
    int totalRows() const { return m_totalRows; }
    int totalPages() const { return qMax(1, (totalRows() + m_pageSize - 1) / m_pageSize); }
    // The marks read with the current page, in list order: the block of them that holds it, which
    // is all of them while they are no more than a block.
    const QList<AssessmentRecord> &filteredMarks() const { return m_filteredMarks; }
    const QList<AssessmentRecord> &pageMarks() const;
    QTableView *table() const { return m_table; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshTable();

    void onRecordAssessment();
    void onEditAssessment();
    void onDeleteAssessment();
    // Keeps the chosen mark as the one of its sitting (learner, subject, term, year and exam type)
    // and deletes the others an earlier version recorded there, after a Yes.
    void onKeepThisMark();
    void onPrintSelectedReportCard();
    void onCompileSelectedLatexReportCard();
    void onOpenBroadsheetDialog();
    void onExportKnecCbaFile();
    void onImportMarksCsv();
    void onRecordWeightedAssessment();
    void onOpenProjectsDialog();
    // Composes the class's result slips for review, then sends the ticked ones.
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
    // The mark of the chosen row; none, after asking the user to select the one to what.
    std::optional<AssessmentRecord> chosenMark(const QString &what);
    // Whether the school still holds the mark (by its id); none when the learner's marks could
    // not be read (said so).
    std::optional<bool> markStillHeld(const AssessmentRecord &mark);
    // "Keep This Mark" of a mark deleted since the list was read.
    static QString markGoneText(const AssessmentRecord &mark, const QString &sitting);
    void reloadLearnerFilter();
    void reloadMarks();
    // The card the two report-card buttons give. The learner: the learner filter's, else the
    // current row's; 0 for none, with no term. The term and year:
    // the current row's own when it is that learner's mark, else the term filter's term (the
    // current term under "All Terms") of the current academic year.
    struct ReportCardChoice {
        int learnerId = 0;
        QString term;
        QString academicYear;
    };
    ReportCardChoice reportCardChoice() const;
    struct ReportCardRequest {
        ReportCardData card;
        QString term;
        QString academicYear;
    };
    // That card when the user may have it and the learner has marks of that term and year;
    // otherwise says why (or nothing, when there is no learner) and gives nothing.
    std::optional<ReportCardRequest> releasedReportCard();

    int m_currentPage = 0;
    int m_pageSize = 20;
    int m_totalRows = 0;
    // Why the marks last read could not be read; empty when they were.
    Failure m_unreadMarks;
    // Why the learner choices last read could not be read; empty when they were. Marks are then
    // listed for no learner, and never as "No assessments found".
    Failure m_unreadLearners;
    // The one notice of what the page could not read: the learners, the grades, the marks.
    UnreadNotice *m_unread = nullptr;
    // Where m_filteredMarks starts in the list.
    int m_blockStart = 0;
    QList<AssessmentRecord> m_filteredMarks;
    QList<std::pair<int, QString>> m_learnerChoices;
    QTimer *m_searchDelay = nullptr;

    QLineEdit *m_search = nullptr;
    QComboBox *m_gradeFilter = nullptr;
    QComboBox *m_termFilter = nullptr;
    LearnerChoiceBox *m_learnerFilter = nullptr;
    QTableView *m_table = nullptr;
    RecordTableModel<AssessmentRecord> *m_model = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_pageSizeBox = nullptr;
    QPushButton *m_firstButton = nullptr;
    QPushButton *m_prevButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_lastButton = nullptr;
    QPushButton *m_resultSlipsButton = nullptr;
};

} // namespace quellora
