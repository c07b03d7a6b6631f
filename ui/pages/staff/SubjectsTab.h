#pragma once

#include "core/academics/AcademicRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

namespace quellora {

template <class Record> class RecordTableModel;

// The school's subject catalogue: each subject or learning area with its code, curriculum,
// department, core or elective classification, grades and weekly lessons, searched and filtered
// by department and category; subjects added, edited, switched between core and elective and
// deleted, and the standard subjects of the active curricula loaded. The subject list holds
// exactly the rows on screen, in order.
class SubjectsTab : public PageTab {
    Q_OBJECT

public:
    explicit SubjectsTab(QWidget *parent = nullptr);

    QLineEdit *search() const { return m_search; }
    QComboBox *departmentFilter() const { return m_departmentFilter; }
    QComboBox *categoryFilter() const { return m_categoryFilter; }
    QTableView *subjectTable() const { return m_table; }
    QLabel *summary() const { return m_summary; }
    const QList<SubjectRecord> &subjects() const;

    // Reads the subjects the search and both filters choose, and their totals.
    void refreshSubjects();
    // Opens the subject form on a copy of the record; a saved subject is read back and confirmed.
    void openSubjectDialog(const SubjectRecord &record);

signals:
    // Loading the standard subjects also added classes and streams.
    void classStreamsChanged();

public slots:
    void onAddSubject();
    void onEditSubject();
    void onToggleSubjectCategory();
    void onDeleteSubject();
    void onResetDefaultSubjects();

protected:
    void refreshTab() override { refreshSubjects(); }

private:
    // The subject on the table's current row; nullptr when no row is current.
    const SubjectRecord *currentSubject() const;

    QLineEdit *m_search = nullptr;
    QTimer *m_searchPause = nullptr;
    QComboBox *m_departmentFilter = nullptr;
    QComboBox *m_categoryFilter = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_summary = nullptr;
    RecordTableModel<SubjectRecord> *m_model = nullptr;
};

} // namespace quellora
