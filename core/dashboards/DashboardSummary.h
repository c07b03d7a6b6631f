#pragma once

#include "core/database/Fetched.h"
#include "core/util/Money.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>

namespace quellora {

// The mean mark of one subject over the assessments of one academic year, graded under its
// curriculum.
struct SubjectMeanRow {
    QString subject;
    double meanScore = 0.0;
    // "code (descriptor)" of the grade the mean earns.
    QString band;
    int assessmentCount = 0;

    friend bool operator==(const SubjectMeanRow &, const SubjectMeanRow &) = default;
};

// One member of staff on the status board: where they are and what they hold this week.
struct StaffStatusRow {
    QString staffNo;
    QString name;
    QString department;
    QString homeroom;
    QString clockIn;
    QString currentRoom;
    // Left empty by the summary; the faculty telemetry page fills it.
    QString currentLesson;
    QString duty;
    // A full teaching load until the summary counts the member's own lessons.
    int weeklyPeriods = 24;
    QString status;

    friend bool operator==(const StaffStatusRow &, const StaffStatusRow &) = default;
};

// What every screen, portal reply and message says where the fee totals could not be read
// (DashboardSummary::fees), so the desk, the phones and the digest say the same.
inline QString unreadTotalsText() {
    return QStringLiteral("The totals could not be read");
}

// What a screen says in place of a figure other than the fee totals that could not be read,
// where a sentence with the reason has no room.
inline QString unreadFiguresText() {
    return QStringLiteral("The figures could not be read");
}

// The active learners: their count, grades, genders and boarding.
struct LearnerSummary {
    int activeStudents = 0;
    // Active learners per grade level, grade text ascending.
    QList<QPair<QString, int>> enrolmentByGrade;
    int male = 0;
    int female = 0;
    int boarders = 0;
    int dayScholars = 0;

    friend bool operator==(const LearnerSummary &, const LearnerSummary &) = default;
};

// The fee ledger's figures, read together: one of them unread leaves none to show.
struct FeeSummary {
    // Invoices less credit notes, never below zero.
    Money billed;
    Money collected;
    // Billed less collected, never below zero.
    Money pending;
    // Largest total first.
    QList<QPair<QString, Money>> collectionsByPaymentMethod;
    // The latest six months with payments, labelled yyyy-MM, oldest first.
    QList<QPair<QString, Money>> monthlyCollections;

    friend bool operator==(const FeeSummary &, const FeeSummary &) = default;
};

// The learners' register marks: today's share and the week's.
struct RegisterSummary {
    // Today's register marks that are "Present" or "Late", in percent; over every mark ever
    // recorded when today has none yet.
    double todayPct = 0.0;
    // The marks that share is taken over: none, and nobody was counted (a new school), so there
    // is no share to show.
    qint64 todayMarks = 0;
    // Monday to Friday of the current week (the week just ending at the weekend).
    std::array<double, 5> weekPct{};

    friend bool operator==(const RegisterSummary &, const RegisterSummary &) = default;
};

// The staff's punches: who clocked in today, and the week's presence as a share of the active
// staff (so the staff count unread leaves these unread too).
struct PunchSummary {
    // Distinct staff identities (staff id, else terminal user id) with a punch dated today.
    int staffClockedInToday = 0;
    // Monday to Friday of the current week.
    std::array<double, 5> staffPresencePct{};

    friend bool operator==(const PunchSummary &, const PunchSummary &) = default;
};

// The marks: the rubric spread and the subject means.
struct MarkSummary {
    // Assessments of every year per rubric level, the CBC levels folded to their two letters
    // ("EE1" -> "EE").
    QMap<QString, int> rubricSpread;
    // The school's academic year, whose marks alone the subject means are of: every panel that
    // shows them names it, and says when it has no marks yet (a year just opened).
    QString meansYear;
    // Highest mean first.
    QList<SubjectMeanRow> subjectMeans;

    friend bool operator==(const MarkSummary &, const MarkSummary &) = default;
};

// The staff, roster and lessons: the status board, the duty note and today's lessons.
struct BoardSummary {
    // Every assigned duty as "teacher (duty area)", joined by " • ".
    QString dutyNote;
    int lessonsToday = 0;
    int lessonsCompleted = 0;
    int lessonsInProgress = 0;
    // Staff-number order, inactive members included.
    QList<StaffStatusRow> staffStatusBoard;

    friend bool operator==(const BoardSummary &, const BoardSummary &) = default;
};

// The first of the given reasons that is not empty: of several reads, why the first that failed
// did; empty when every one was read.
inline QString firstUnread(std::initializer_list<QString> whys) {
    for (const QString &why : whys)
        if (!why.isEmpty()) return why;
    return {};
}
// The same with each failure's trouble carried.
inline Failure firstUnread(std::initializer_list<Failure> failures) {
    for (const Failure &failure : failures)
        if (!failure.isEmpty()) return failure;
    return {};
}

// The school's headline figures, computed afresh on every call and never stored. Each figure, or
// each group read together, is read or says why not, so a figure whose read failed is never
// taken for a zero. One made here rather than by the store holds nothing read: every figure is
// a failure ("not read") until a read fills it, never a school of zeros.
struct DashboardSummary {
    Fetched<LearnerSummary> learners;
    Fetched<int> activeStaff;
    Fetched<FeeSummary> fees;
    // The payments filed under the school's current term and year.
    Fetched<Money> collectedThisTerm;
    Fetched<RegisterSummary> attendance;
    Fetched<int> booksOnLoan;
    Fetched<MarkSummary> marks;
    // The 15 newest audit entries, newest first.
    Fetched<QStringList> recentActivity;
    Fetched<int> activeGatePasses;
    Fetched<PunchSummary> punches;
    Fetched<BoardSummary> board;

    // Why the first figure other than the fee totals that could not be read was not; empty when
    // every one was.
    Failure unread() const {
        return firstUnread({learners.failure(), activeStaff.failure(), attendance.failure(),
                            booksOnLoan.failure(), marks.failure(), recentActivity.failure(),
                            activeGatePasses.failure(), punches.failure(), board.failure()});
    }
    QString whyUnread() const { return unread().text; }
    // Whether the fee figures were left unread because the acting role is not shown the school's
    // money (AccessPolicy::readsSchoolMoney), rather than because the ledger could not be read.
    bool moneyWithheld() const { return fees.failure().is(EngineTrouble::Withheld); }
};

} // namespace quellora

Q_DECLARE_TYPEINFO(quellora::SubjectMeanRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(quellora::StaffStatusRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(quellora::DashboardSummary, Q_RELOCATABLE_TYPE);
