#pragma once

#include "core/academics/AcademicRecords.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QTableView;

namespace quellora {

template <class Record> class RecordTableModel;

// The school's CBC practical projects and portfolio artifacts, newest first and filtered by
// grade, with the editor that records one for a learner and the deletion of the one selected.
// A teacher works only with the learners of their own classes. A stored project is never
// edited here.
class ProjectBrowser : public QDialog {
    Q_OBJECT

public:
    // The browser's columns, in the order they are shown.
    enum Column {
        LearnerColumn,
        GradeColumn,
        SubjectColumn,
        TitleColumn,
        EvidenceColumn,
        ScoreColumn,
        RubricColumn,
        RemarksColumn,
        ColumnCount
    };

    // Built filled: every project of the school the user may reach.
    explicit ProjectBrowser(QWidget *parent = nullptr);
    ~ProjectBrowser() override;

    // Reads the projects of the grade chosen again.
    void refreshProjectList();
    // Runs the editor; a project it stores is listed at once.
    void openProjectEditor();
    // Deletes the selected project once the user confirms; nothing when no row is selected.
    void deleteSelectedProject();

    QTableView *table() const { return m_table; }

private:
    QComboBox *m_grade = nullptr;
    QTableView *m_table = nullptr;
    // Shown while the projects could not be read, so an empty list is not taken for none.
    QLabel *m_readFailure = nullptr;
    RecordTableModel<CbcProjectRecord> *m_model = nullptr;
};

} // namespace quellora
