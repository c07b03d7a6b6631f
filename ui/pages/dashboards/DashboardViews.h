#pragma once

#include "core/dashboards/DashboardSummary.h"
#include "core/util/Money.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

class QMargins;
class QScrollArea;
class QWidget;

namespace quellora {

struct TeacherDutyRecord;
struct TimetableEntryRecord;

// What the dashboard shows a signed-in role: teachers their classes, bursars the fees, everyone
// else the school. Nobody signed in (no role) sees no figure of the school at all.
enum class DashboardView { Teacher, Bursar, School, Nobody };
DashboardView dashboardViewForRole(const QString &role);

// A figure in percent with one decimal: 87.5%, 100.0%, 0.0%; "—" for none, where there was
// nothing to count.
QString percentText(std::optional<double> value);

// The assessments per grade band, the most frequent band (the first on a tie) and its share,
// rounded half up.
struct BandFigures {
    qint64 total = 0;
    QString topBand = QStringLiteral("—");
    int topShare = 0;
};
BandFigures bandFigures(const QMap<QString, int> &spread);

// The first duty of the teacher's not marked "Completed", else the school's roster note, else
// "None Assigned".
QString teacherDutyText(const QList<TeacherDutyRecord> &duties, int staffId, const QString &dutyNote);

// The teacher's lessons of the day: those of that weekday and those of no day, in grade, day and
// slot order.
QList<TimetableEntryRecord> lessonsOfDay(const QList<TimetableEntryRecord> &lessons, const QDate &day);
// The weekday's English name, whatever the interface language.
QString englishWeekday(const QDate &day);

} // namespace quellora
