#pragma once

#include "core/util/Money.h"

#include <QMetaType>
#include <QString>

namespace quellora {

// The school's headline figures, computed afresh on every call and never stored.
struct DashboardSummary {
    int activeStudents = 0;
    int activeStaff = 0;
    // Invoices less credit notes, never below zero.
    Money feesBilled;
    Money feesCollected;
    // Today's register marks that are "Present" or "Late", in percent; over every mark ever
    // recorded when today has none yet.
    double todayAttendancePct = 0.0;
    int activeGatePasses = 0;
    // Distinct staff identities (staff id, else terminal user id) with a punch dated today.
    int staffClockedInToday = 0;
    // Today's timetable entries whose end time has been reached.
    int lessonsCompletedToday = 0;
    // Every assigned duty as "teacher (duty area)", joined by " • ".
    QString dutyNote;
};

} // namespace quellora

Q_DECLARE_TYPEINFO(quellora::DashboardSummary, Q_RELOCATABLE_TYPE);
