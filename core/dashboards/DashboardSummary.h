#pragma once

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

// The mean mark of one subject over every assessment stored, graded under its curriculum.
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
// (DashboardSummary::feesReadError), so the desk, the phones and the digest say the same.
inline QString unreadTotalsText() {
    return QStringLiteral("The totals could not be read");
}

// What a screen says in place of a figure other than the fee totals that could not be read
// (DashboardSummary::unreadReads), where a sentence with the reason has no room.
inline QString unreadFiguresText() {
    return QStringLiteral("The figures could not be read");
}

// The summary's reads other than the fee figures', by what they feed; each can fail alone.
enum class SummaryRead {
    Learners,   // the active learners: their count, grades, genders and boarding
    Staff,      // the active staff count, which the week's staff presence is a share of
    Attendance, // the register marks: today's share and the week's
    Loans,      // the books on loan
    Marks,      // the rubric spread and the subject means
    Activity,   // the recent audit entries
    GatePasses, // the active gate passes
    Punches,    // the staff's punches: clocked in today and the week's presence
    Board,      // the staff, roster and lessons: the status board, the duty note, today's lessons
};

// The school's headline figures, computed afresh on every call and never stored. A figure whose
// read failed keeps its default: 0, empty or absent.
struct DashboardSummary {
    int activeStudents = 0;
    // False when the learners could not be counted: the count is then shown "—", never 0.
    bool activeStudentsCounted = true;
    int activeStaff = 0;
    // Invoices less credit notes, never below zero.
    Money feesBilled;
    Money feesCollected;
    // Billed less collected, never below zero.
    Money feesPending;
    // Why the fee figures (billed, collected, pending and collected by method) could not be read;
    // empty when they were. They are zero then, which is no figure to show.
    QString feesReadError;
    // Why a figure or list other than the fee figures could not be read; empty when every one
    // was. Such a figure keeps its default, which is no figure to show either.
    QString readError;
    // Why each read that failed did; readError is the first of them.
    QMap<SummaryRead, QString> unreadReads;
    // Today's register marks that are "Present" or "Late", in percent; over every mark ever
    // recorded when today has none yet.
    double todayAttendancePct = 0.0;
    // The marks that share is taken over: none, and nobody was counted (a new school), so there
    // is no share to show.
    qint64 todayAttendanceMarks = 0;
    int booksOnLoan = 0;
    // Active learners per grade level, grade text ascending.
    QList<QPair<QString, int>> enrolmentByGrade;
    // Assessments per rubric level, the CBC levels folded to their two letters ("EE1" -> "EE").
    QMap<QString, int> rubricSpread;
    // Largest total first.
    QList<QPair<QString, Money>> collectionsByPaymentMethod;
    // The 15 newest audit entries, newest first.
    QStringList recentActivity;
    int male = 0;
    int female = 0;
    int boarders = 0;
    int dayScholars = 0;
    int activeGatePasses = 0;
    // Distinct staff identities (staff id, else terminal user id) with a punch dated today.
    int staffClockedInToday = 0;
    int lessonsToday = 0;
    int lessonsCompleted = 0;
    int lessonsInProgress = 0;
    // Monday to Friday of the current week (the week just ending at the weekend).
    std::array<double, 5> studentAttendancePct{};
    std::array<double, 5> staffPresencePct{};
    // The latest six months with payments, labelled yyyy-MM, oldest first.
    QList<QPair<QString, Money>> monthlyCollections;
    // Every assigned duty as "teacher (duty area)", joined by " • ".
    QString dutyNote;
    // Highest mean first.
    QList<SubjectMeanRow> subjectMeans;
    // Staff-number order, inactive members included.
    QList<StaffStatusRow> staffStatusBoard;

    // Why the first of the given reads that failed did; empty when every one was read.
    QString whyUnread(std::initializer_list<SummaryRead> reads) const {
        for (SummaryRead read : reads)
            if (const auto why = unreadReads.constFind(read); why != unreadReads.cend()) return *why;
        return {};
    }

    friend bool operator==(const DashboardSummary &, const DashboardSummary &) = default;
};

} // namespace quellora

Q_DECLARE_TYPEINFO(quellora::SubjectMeanRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(quellora::StaffStatusRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(quellora::DashboardSummary, Q_RELOCATABLE_TYPE);
