#pragma once

// A fresh school for the attendance page: scripted prompts, a pinned clock and locale, a
// signed-in principal, learners through the register's own writer, staff and lessons as plain
// rows, and a write lock another program can hold.

#include "core/database/AcademicFixture.h"
#include "core/util/Clock.h"
#include "ui/pages/welfare/WelfarePageFixture.h"

#include <QLocale>

namespace quellora::test {

// 09:30 on Monday 2 March 2026.
inline const QDateTime kAttendanceNow(QDate(2026, 3, 2), QTime(9, 30));

class AttendanceFixture : public PageFixture {
public:
    AttendanceFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::pin(kAttendanceNow);
        signIn(QStringLiteral("Principal"));
        m_ok = m_scratch.ok();
    }
    ~AttendanceFixture() { Clock::unpin(); }

    QString path() const { return m_scratch.path(); }

    static void signIn(const QString &role, const QString &username = QStringLiteral("wkamau"),
                       const QString &fullName = QStringLiteral("Wanjiru Kamau")) {
        DatabaseManager::instance()->setCurrentUser(userWith(role, username, fullName));
    }

    // Another program holding the write lock; the page's writes give up after a short wait.
    std::unique_ptr<WriteObstacle> holdWriteLock() {
        exec(db(), QStringLiteral("PRAGMA busy_timeout = 50"));
        return std::make_unique<WriteObstacle>(QStringLiteral("lock"), m_scratch.path(), db());
    }

    // "admission|status|remarks" of every stored mark on the date, by admission number.
    QStringList storedMarks(const QString &date) const {
        return queryRows(db(),
                         QStringLiteral("SELECT s.admission_no, a.status, a.remarks FROM attendance a "
                                        "JOIN students s ON s.id = a.student_id WHERE a.att_date = '%1' "
                                        "ORDER BY s.admission_no")
                             .arg(date));
    }
};

} // namespace quellora::test
