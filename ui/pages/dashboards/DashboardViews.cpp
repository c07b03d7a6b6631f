/*
 * Turns roles, dates and fetched records into what the dashboard pages show: the view for a role,
 * percentages, the leading grade band, a teacher's duty and the day's lessons. The functions keep
 * no state and read neither database nor clock, so the caller passes in the day and the records.
 */
#include "ui/pages/dashboards/DashboardViews.h"

#include "core/timetable/TimetableRecords.h"
#include "ui/widgets/StyleKit.h"

#include <algorithm>
#include <cmath>

namespace quellora {

DashboardView dashboardViewForRole(const QString &role) {
    // The order of the tests decides mixed roles: "Finance Teacher" gets the Teacher view. A
    // non-blank role that matches no word falls through to School.
    if (role.trimmed().isEmpty()) return DashboardView::Nobody;
    if (role.contains(QLatin1String("Teacher"), Qt::CaseInsensitive)) return DashboardView::Teacher;
    if (role.contains(QLatin1String("Bursar"), Qt::CaseInsensitive) ||
        role.contains(QLatin1String("Finance"), Qt::CaseInsensitive))
        return DashboardView::Bursar;
    return DashboardView::School;
}

QString percentText(std::optional<double> value) {
    return value ? QString::number(*value, 'f', 1) + QLatin1Char('%') : QStringLiteral("\u2014");
}

BandFigures bandFigures(const QMap<QString, int> &spread) {
    BandFigures figures;
    int topCount = 0;
    for (auto it = spread.cbegin(); it != spread.cend(); ++it) {
        figures.total += it.value();
        // Strictly greater, so on a tie the first key in the map's ascending order stays: A 3, B
        // 5, C 5 gives B, with 5 of 13, 38.46, shown as 38.
        if (it.value() > topCount) {
            figures.topBand = it.key();
            topCount = it.value();
        }
    }
    if (figures.total > 0 && topCount > 0)
        figures.topShare = int(std::floor(double(topCount) * 100.0 / double(figures.total) + 0.5));
    return figures;
}

QString teacherDutyText(const QList<TeacherDutyRecord> &duties, int staffId, const QString &dutyNote) {
    if (staffId > 0)
        for (const TeacherDutyRecord &duty : duties)
            if (duty.teacher_id == staffId && duty.status != QLatin1String("Completed"))
                return duty.duty_area;
    return dutyNote.isEmpty() ? QStringLiteral("None Assigned") : dutyNote;
}

QString englishWeekday(const QDate &day) {
    static const char *const names[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    // QDate counts Monday as 1 and gives 0 for an invalid date, which yields an empty name;
    // lessonsOfDay then keeps just the lessons without a day.
    const int weekday = day.dayOfWeek();
    return weekday >= 1 && weekday <= 7 ? QString::fromLatin1(names[weekday - 1]) : QString();
}

QList<TimetableEntryRecord> lessonsOfDay(const QList<TimetableEntryRecord> &lessons, const QDate &day) {
    const QString today = englishWeekday(day);
    QList<TimetableEntryRecord> kept;
    for (const TimetableEntryRecord &lesson : lessons)
        if (lesson.day_of_week.isEmpty() || lesson.day_of_week.compare(today, Qt::CaseInsensitive) == 0)
            kept << lesson;
    std::stable_sort(kept.begin(), kept.end(),
                     [](const TimetableEntryRecord &a, const TimetableEntryRecord &b) {
                         return std::tie(a.grade_level, a.day_of_week, a.slot_label) <
                                std::tie(b.grade_level, b.day_of_week, b.slot_label);
                     });
    return kept;
}

} // namespace quellora
