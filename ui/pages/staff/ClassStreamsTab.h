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

// The classes-and-streams hub: every stream of every curriculum with its class teacher, room and
// how full it is, searched and filtered by grade; streams added, edited, generated for many grade
// levels at once and deleted while no active learner is enrolled in them. The stream list holds
// exactly the rows on screen, in order.
class ClassStreamsTab : public PageTab {
    Q_OBJECT

public:
    explicit ClassStreamsTab(QWidget *parent = nullptr);

    QLineEdit *search() const { return m_search; }
    QComboBox *gradeFilter() const { return m_gradeFilter; }
    QTableView *streamTable() const { return m_table; }
    QLabel *summary() const { return m_summary; }
    const QList<ClassStreamRecord> &streams() const;

    // Reads the streams the search and the grade filter choose, and their totals.
    void refreshClassStreams();
    // Opens the stream form on a copy of the record; a saved stream is read back and confirmed.
    void openClassStreamDialog(const ClassStreamRecord &record);
    void openBatchStreamGenerator();

public slots:
    void onAddClassStream();
    void onBatchGenerateStreams();
    void onEditClassStream();
    void onDeleteClassStream();

protected:
    void refreshTab() override;

private:
    // The stream on the table's current row; nullptr when no row is current.
    const ClassStreamRecord *currentStream() const;

    QLineEdit *m_search = nullptr;
    QTimer *m_searchPause = nullptr;
    QComboBox *m_gradeFilter = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_summary = nullptr;
    RecordTableModel<ClassStreamRecord> *m_model = nullptr;
};

} // namespace quellora
