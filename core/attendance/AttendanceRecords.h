#pragma once

#include <QString>

namespace quellora {

// One learner's attendance mark on one date.
struct AttendanceRecord {
    int student_id = 0;
    QString admission_no;
    QString full_name;
    QString grade_level;
    QString att_date;
    QString status;
    QString remarks;
    // False on a register row whose learner has nothing stored on its date: its status is
    // empty then, for no one has taken that learner's attendance yet.
    bool taken = true;
};

// A learner's recent attendance at a glance, as a list of learners shows it.
struct AttendanceSummary {
    // Entries among the learner's newest ones (at most the limit asked for).
    int entries = 0;
    // Of those, entries whose status is "Present" or "Late", letter case ignored.
    int presentOrLate = 0;
    bool markedOnDate = false;
    // The status on the date asked for; empty when unmarked.
    QString statusOnDate;
};

} // namespace quellora
