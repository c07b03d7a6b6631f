#pragma once

#include "core/database/Fetched.h"
#include "core/welfare/WelfareRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace quellora {

class UnreadNotice;
class RegisterPager;

// The sickbay log, searched and read a page at a time, newest first, and the visit with its text
// to the guardian. The visit list holds exactly the rows on screen, in order.
class SickbayTab : public PageTab {
    Q_OBJECT

public:
    explicit SickbayTab(QWidget *parent = nullptr);

    QLabel *summary() const { return m_summary; }
    QLineEdit *search() const { return m_search; }
    QTableWidget *visitTable() const { return m_visitTable; }
    RegisterPager *pager() const { return m_pager; }
    UnreadNotice *unreadNotice() const { return m_unread; }
    const QList<SickbayVisitRecord> &shownVisits() const { return m_visits.value().rows; }

protected:
    void refreshTab() override;

private slots:
    void onLogSickbayVisit();

private:
    QLabel *m_summary = nullptr;
    QPushButton *m_logVisitButton = nullptr;
    QLineEdit *m_search = nullptr;
    QTimer *m_searchPause = nullptr;
    QTableWidget *m_visitTable = nullptr;
    RegisterPager *m_pager = nullptr;
    UnreadNotice *m_unread = nullptr;
    // The page of visits as last read; none before the first read.
    Fetched<SickbayVisitPage> m_visits = Fetched<SickbayVisitPage>::rows({});
};

} // namespace quellora
