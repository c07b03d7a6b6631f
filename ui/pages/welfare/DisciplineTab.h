#pragma once

#include "core/database/Fetched.h"
#include "core/welfare/WelfareRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>

class QComboBox;
class QLabel;
class QSplitter;
class QTableWidget;

namespace quellora {

class UnreadNotice;
class RegisterPager;

// The discipline register, filtered by status and read a page at a time, newest first, with the
// parent summons letter; below it the hand-over of original examination and leaving
// certificates. The case list holds exactly the case rows on screen, in order: the update and
// summons actions find their case by the current row.
class DisciplineTab : public PageTab {
    Q_OBJECT

public:
    explicit DisciplineTab(QWidget *parent = nullptr);

    QLabel *summary() const { return m_summary; }
    QSplitter *splitter() const { return m_splitter; }
    QComboBox *caseFilter() const { return m_caseFilter; }
    QTableWidget *caseTable() const { return m_caseTable; }
    RegisterPager *pager() const { return m_pager; }
    QTableWidget *certificateTable() const { return m_certificateTable; }
    UnreadNotice *unreadNotice() const { return m_unread; }
    const QList<DisciplineCaseRecord> &shownCases() const { return m_cases.value().rows; }

protected:
    void refreshTab() override;

private slots:
    void onLogDisciplineCase();
    void onUpdateDisciplineStatus();
    void onPrintDisciplineSummons();
    void onLogCertificateCollection();

private:
    QLabel *m_summary = nullptr;
    QSplitter *m_splitter = nullptr;
    QComboBox *m_caseFilter = nullptr;
    QTableWidget *m_caseTable = nullptr;
    RegisterPager *m_pager = nullptr;
    QTableWidget *m_certificateTable = nullptr;
    UnreadNotice *m_unread = nullptr;
    // The page of cases as last read, in the case table's order; none before the first read.
    Fetched<DisciplineCasePage> m_cases = Fetched<DisciplineCasePage>::rows({});
};

} // namespace quellora
