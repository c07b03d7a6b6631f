/*
 * Prepares the state a students-page test starts from and offers small helpers for reading it
 * back. Construction sets the locale, the clock and the signed-in user, all shared by the whole
 * process, then records whether the scratch folder is usable. The register stays unseeded until a
 * test calls for it; learners and their fee rows then go through the same database singleton the
 * pages read. Later sign-ins replace the current user without touching those rows, so one register
 * can be viewed under several roles.
 */
#pragma once

// A fresh school for students-page tests: scripted prompts, a pinned clock and locale, and a
// small register whose fee rows give every kind of balance and lock.

#include "core/database/AcademicFixture.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "ui/pages/PageTest.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

namespace quellora::test {

class StudentsFixture : public PageFixture {
public:
    StudentsFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::pin(QDateTime(QDate(2026, 3, 9), QTime(10, 0)));
        signIn(QStringLiteral("Principal"));
        m_ok = m_scratch.ok();
    }
    // Only the clock is put back here; the default locale and the current user stay as last set.
    ~StudentsFixture() { Clock::unpin(); }

    // Joins the path without creating or checking anything, so a name under an absent subfolder
    // gives a path that cannot be written.
    QString filePath(const QString &name) const { return QDir(m_scratch.folder()).filePath(name); }

    // With the defaults kept, only the role changes between calls, which lets a test compare roles
    // for one username.
    static void signIn(const QString &role, const QString &username = QStringLiteral("wkamau"),
                       const QString &fullName = QStringLiteral("Wanjiru Kamau")) {
        DatabaseManager::instance()->setCurrentUser(userWith(role, username, fullName));
    }

    // Seven learners: grades 7 and 8, every kind of stream and pathway text, balances on both
    // sides of the colour and lock limits (the lock threshold is 5,000 by default).
    bool seedRegister() {
        struct Row {
            const char *adm, *name, *grade, *stream, *pathway, *residency;
            double invoice, payment;
        };
        // Balance is invoice less payment: ADM-001 owes 2,500, ADM-004 is 300 in credit, ADM-005
        // sits exactly on the threshold and ADM-007 one cent below it.
        const Row rows[] = {
            {"ADM-001", "Achieng Otieno", "Grade 7 (JSS)", "North", "", "Boarding", 12000, 9500},
            // 15,000 less 14,999.99 leaves one cent, which sums in floating point overshoot.
            {"ADM-002", "Brian Kamau", "Grade 7 (JSS)", "", "General CBC (PP1 - Grade 9)", "Day Scholar",
             15000, 14999.99},
            {"ADM-003", "Cheruto Kiprono", "Grade 7 (JSS)", "North",
             "STEM (Science, Technology, Engineering & Mathematics)", "Day Scholar", 0.02, 0},
            {"ADM-004", "David Mwangi", "Grade 8 (JSS)", "East", "Social Sciences & Humanities", "Boarding",
             0, 300},
            {"ADM-005", "Esther Njeri", "Grade 8 (JSS)", "West", "Arts & Sports Science", "Day", 5000, 0},
            {"ADM-006", "Faith Wambui", "Grade 8 (JSS)", "East", "Technical Apprenticeship", "Day Scholar", 0,
             0},
            {"ADM-007", "Gitau Kamande", "Grade 7 (JSS)", "South", "", "Boarding", 4999.99, 0},
        };
        for (const Row &row : rows) {
            StudentRecord learner;
            learner.admission_no = QString::fromUtf8(row.adm);
            learner.full_name = QString::fromUtf8(row.name);
            learner.gender = QStringLiteral("Female");
            learner.nemis_upi = QStringLiteral("UPI-") + learner.admission_no.right(3);
            learner.grade_level = QString::fromUtf8(row.grade);
            learner.stream = QString::fromUtf8(row.stream);
            learner.pathway = QString::fromUtf8(row.pathway);
            learner.boarding_status = QString::fromUtf8(row.residency);
            learner.guardian_name = QStringLiteral("Guardian ") + learner.admission_no.right(1);
            learner.guardian_phone = QStringLiteral("+25471200000") + learner.admission_no.right(1);
            learner.curriculum_id = QStringLiteral("kenyan_cbc");
            // Stops at the first failure, leaving earlier learners saved, so callers must check
            // the result.
            if (!DatabaseManager::instance()->saveStudent(learner)) return false;
            // Fee rows need the database id, which is looked up by admission number once the
            // learner is saved.
            const int id = idOf(learner.admission_no);
            // A zero amount writes no fee row, so ADM-006 has no fee history at all.
            if (row.invoice > 0 && !addFee(id, QStringLiteral("INVOICE"), row.invoice)) return false;
            if (row.payment > 0 && !addFee(id, QStringLiteral("PAYMENT"), row.payment)) return false;
        }
        return true;
    }

    static int idOf(const QString &admission) {
        QSqlQuery query(DatabaseManager::instance()->database());
        query.prepare(QStringLiteral("SELECT id FROM students WHERE admission_no = ?"));
        query.addBindValue(admission);
        // 0 means either no such learner or a failed query.
        return query.exec() && query.next() ? query.value(0).toInt() : 0;
    }

    // Titles keep the order of the recorded messages and accumulate until a test clears them.
    QStringList messageTitles() const {
        QStringList titles;
        for (const auto &message : prompts.messages)
            titles << message.title;
        return titles;
    }
};

} // namespace quellora::test
