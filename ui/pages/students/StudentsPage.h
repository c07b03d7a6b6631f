#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/database/ChangeMark.h"
#include "core/learners/LearnerRecords.h"

#include "ui/pages/Page.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace quellora {

template <class Record> class RecordTableModel;

// The learner register: the learners the signed-in user may see, filtered and searched, with
// each one's fee balance and report-card lock, and the actions that admit, edit, import,
// export, assign pathways to and delete learners.
class StudentsPage : public Page {
    Q_OBJECT

public:
    // The register's columns, in the order they are shown.
    enum Column {
        AdmissionColumn,
        NameColumn,
        GenderColumn,
        NemisColumn,
        CurriculumColumn,
        GradeColumn,
        ResidencyColumn,
        GuardianColumn,
        BalanceColumn,
        LockColumn,
        ColumnCount
    };

    explicit StudentsPage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);
    ~StudentsPage() override;

    void refreshPage() override { refreshTable(); }
    bool runAction(const QString &action, const QString &argument = QString()) override;

    // Reloads the list from the filters; the main window calls it each time the page is shown.
    void refreshTable();
    // The learner of the row the user chose; a record with id 0 when no row is chosen.
    StudentRecord selectedStudent() const;
    // The learners listed, in table order, as of the last refresh.
    const QList<StudentRecord> &displayedStudents() const;

    // Opens the learner profile form on the record; a record with id 0 admits a new learner.
    void openStudentProfileDialog(const quellora::StudentRecord &record);
    void openNewStudentDialog();

    // The admission number offered to a new learner: this year's number after the listed
    // learners, moved on past numbers already in the register.
    QString suggestedAdmissionNumber() const;

    QTableView *table() const { return m_table; }

signals:
    // Asks the main window for the classes and streams of the staff page.
    void requestOpenClasses();

public slots:
    void onEditSelected();
    void onDeleteSelected();
    void onPrintStudentIdCard();
    void onPrintBatchIdCards();
    void onPrintCbcReportCard();
    void onExportCsv();
    void onExportKnecRegistrationCsv();
    void onImportCsv();
    void onAssignSeniorPathway();

private:
    QWidget *buildToolbar();
    QWidget *buildFilters();
    void buildTable();
    // The chosen learner for an action on one learner; with nobody chosen it says "No Learner
    // Chosen" and answers a record with id 0.
    StudentRecord chosenStudent();
    // Refuses, with a message, a signed-in user who may not change the register.
    bool checkMayChangeLearners();
    // Enables the buttons that change the register for the roles that may, and tells the others
    // why they cannot.
    void showEnrolmentButtonsFor(const QString &role);
    // The search as typed: a word typed further than the one the register was last read for
    // narrows the learners that read listed, who alone can match it, instead of reading the
    // whole register again; any other search reads it.
    void searchTyped();
    // Lists the learners, the chosen one kept chosen, with the teacher's badge counting them.
    void showLearners(QList<StudentRecord> learners, const TeacherScope &scope);

    QLabel *m_title = nullptr;
    // Shown while the register could not be read, so an empty table is not taken for no learners.
    QLabel *m_readFailure = nullptr;
    QPushButton *m_scopeBadge = nullptr;
    QLineEdit *m_search = nullptr;
    QTimer *m_searchPause = nullptr;
    QComboBox *m_curriculumFilter = nullptr;
    QComboBox *m_gradeFilter = nullptr;
    QComboBox *m_streamFilter = nullptr;
    QComboBox *m_statusFilter = nullptr;
    QTableView *m_table = nullptr;
    RecordTableModel<StudentRecord> *m_model = nullptr;
    QList<QPushButton *> m_enrolmentButtons;
    // What the learners listed were read for, while that read stands whole: the search (trimmed)
    // and every filter, the account it was read for and the teacher's scope.
    struct ListedRead {
        bool whole = false;
        QString needle, curriculum, grade, stream, status;
        int userId = 0;
        TeacherScope scope;
        // The school file as it stood when the rows were read: a narrowing of rows the file no
        // longer holds unchanged would hide a learner enrolled, renamed or paid for since.
        ChangeMark version;
    };
    ListedRead m_listed;
};

} // namespace quellora
