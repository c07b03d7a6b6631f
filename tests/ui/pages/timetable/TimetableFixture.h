#pragma once

// A fresh school for the timetable page: scripted prompts, a pinned clock and locale, a signed-in
// principal bound to a staff row of her own, and staff, grades, lessons and duties as plain rows,
// so that rows the page's own writer would refuse (a teacher in two grades at once, a slot the
// day does not have) can be laid out too.

#include "services/timetable/SmartTimetableEngine.h"
#include "ui/pages/timetable/MasterTimetableTab.h"
#include "ui/pages/timetable/TimetablePage.h"
#include "ui/pages/welfare/WelfarePageFixture.h"
#include "ui/widgets/ElidedLabel.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>

namespace quellora::test {

// 09:30 on Monday 2 March 2026.
inline const QDateTime kTimetableNow(QDate(2026, 3, 2), QTime(9, 30));

inline const QString kGrade7 = QStringLiteral("Grade 7 (JSS)");
inline const QString kGrade8 = QStringLiteral("Grade 8 (JSS)");
inline const QString kGrade9 = QStringLiteral("Grade 9 (JSS)");
inline const QString kSlot1 = QStringLiteral("08:00 - 08:40");
inline const QString kSlot2 = QStringLiteral("08:40 - 09:20");
inline const QString kSlot6 = QStringLiteral("14:00 - 14:40");

class TimetableFixture : public PageFixture {
public:
    TimetableFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::pin(kTimetableNow);
        // As the school's accounts hold them: the timetable's rearranging asks the file.
        DatabaseManager::instance()->setCurrentUser(onTheAccounts(
            userWith(QStringLiteral("Principal"), QStringLiteral("wkamau"), QStringLiteral("Wanjiru Kamau"))));
        m_ok = m_scratch.ok();
    }
    ~TimetableFixture() { Clock::unpin(); }

    // What makes the page's next write fail (see WriteObstacle): "lock" or "commit". The page's
    // writes give up on a held lock after a short wait.
    std::unique_ptr<WriteObstacle> obstacle(const QString &kind) {
        exec(db(), QStringLiteral("PRAGMA busy_timeout = 50"));
        return std::make_unique<WriteObstacle>(kind, m_scratch.path(), db());
    }

    static void signIn(const QString &role) {
        DatabaseManager::instance()->setCurrentUser(
            onTheAccounts(userWith(role, QStringLiteral("wkamau"), QStringLiteral("Wanjiru Kamau"))));
    }

    // The new row's id; 0 when it could not be written.
    int addStaff(const QString &staffNo, const QString &name, const QString &department,
                 const QString &homeroom = QStringLiteral(""), const QString &username = QStringLiteral("")) {
        QSqlQuery query(db());
        query.prepare(
            QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, "
                           "email, qualification, "
                           "assigned_class, network_username) VALUES (?, ?, '', ?, '', '', 'B.Ed', ?, ?)"));
        // A null text binds as NULL, which the columns refuse.
        for (const QString &value : {staffNo, name, department, homeroom, username})
            query.addBindValue(value.isNull() ? QStringLiteral("") : value);
        return query.exec() ? query.lastInsertId().toInt() : 0;
    }

    // A grade the school has a class of, so that the class filter offers it.
    bool addGrade(const QString &grade) {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("INSERT INTO classes_and_streams (grade_level, stream_name, created_at) "
                                     "VALUES (?, 'East', '2026-01-05')"));
        query.addBindValue(grade);
        return query.exec();
    }

    bool addLesson(const QString &grade, const QString &day, const QString &slot, const QString &subject,
                   int teacherId, const QString &room = QStringLiteral("")) {
        QSqlQuery query(db());
        query.prepare(QStringLiteral("INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, "
                                     "subject, teacher_id, room) VALUES (?, ?, ?, ?, ?, ?)"));
        for (const QVariant &value : {QVariant(grade), QVariant(day), QVariant(slot), QVariant(subject),
                                      QVariant(teacherId), QVariant(room)})
            query.addBindValue(value);
        return query.exec();
    }

    bool addDuty(int teacherId, const QString &area) {
        TeacherDutyRecord duty;
        duty.teacher_id = teacherId;
        duty.duty_area = area;
        return DatabaseManager::instance()->saveTeacherDuty(duty);
    }

    // "kind|title|text" of every message the page showed, in order.
    QStringList messageLines() const {
        QStringList lines;
        for (const ScriptedPrompts::Message &message : prompts.messages)
            lines << QStringLiteral("%1|%2|%3").arg(message.kind, message.title, message.text);
        return lines;
    }

    // "grade|day|slot|subject|teacher id|room" of every stored lesson, in id order.
    QStringList storedLessons() const {
        return queryRows(db(),
                         QStringLiteral("SELECT grade_level, day_of_week, slot_label, subject, teacher_id, "
                                        "room FROM timetable_entries ORDER BY id"));
    }
};

// What one cell of the week grid shows: "free", "tea", "lunch", or the lesson card's texts joined
// by "|" (subject, second line, then its badges).
inline QString cellShows(const QTableWidget *grid, int row, int column) {
    const QWidget *cell = grid->cellWidget(row, column);
    if (!cell) return QStringLiteral("<none>");
    const QString role = cell->property("role").toString();
    if (role == QLatin1String("freePeriodCard")) return QStringLiteral("free");
    if (role == QLatin1String("teaBreakCell")) return QStringLiteral("tea");
    if (role == QLatin1String("lunchBreakCell")) return QStringLiteral("lunch");
    QStringList texts;
    for (const char *name : {"lessonSubject", "lessonSecondLine", "lessonRoom", "lessonLive"})
        if (const auto *label = cell->findChild<QLabel *>(QString::fromLatin1(name))) texts << label->text();
    return texts.join(QLatin1Char('|'));
}

// Every cell of the grid that holds a lesson, as "row,column: what it shows".
inline QStringList lessonCells(const QTableWidget *grid) {
    QStringList cells;
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QString shows = cellShows(grid, row, column);
            if (shows != QLatin1String("free") && shows != QLatin1String("tea") &&
                shows != QLatin1String("lunch"))
                cells << QStringLiteral("%1,%2: %3").arg(row).arg(column).arg(shows);
        }
    return cells;
}

// The texts of the grid's cards squeezed below the room they need to be read: cut off at the
// bottom, or (for a text that is not meant to end in "…") at the side.
inline QStringList squeezedCardTexts(const QTableWidget *grid) {
    QStringList squeezed;
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int column = 0; column < grid->columnCount(); ++column) {
            const QWidget *cell = grid->cellWidget(row, column);
            if (!cell) continue;
            for (const QLabel *label : cell->findChildren<QLabel *>()) {
                const bool endsInEllipsis = label->inherits("quellora::ElidedLabel");
                const int needed =
                    label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
                // A subject shrinks to show whole: the size it is drawn at must hold it.
                const auto *fitted = dynamic_cast<const FittedWrapLabel *>(label);
                if ((fitted && !FittedWrapLabel::fitsIn(fitted->shownFont(), fitted->text(),
                                                        fitted->contentsRect().size())) ||
                    label->height() < needed ||
                    (!endsInEllipsis && !label->wordWrap() && label->width() < label->sizeHint().width()))
                    squeezed << QStringLiteral("%1,%2 %3 \"%4\" %5x%6")
                                        .arg(row)
                                        .arg(column)
                                        .arg(label->objectName(), label->text())
                                        .arg(label->width())
                                        .arg(label->height()) +
                                    QStringLiteral(" needs %1x%2").arg(label->sizeHint().width()).arg(needed);
            }
        }
    return squeezed;
}

inline QStringList comboData(const QComboBox *box) {
    QStringList data;
    for (int i = 0; i < box->count(); ++i)
        data << box->itemData(i).toString();
    return data;
}

// Chooses the teacher view of the member with that id; false when the filter does not offer them.
inline bool chooseTeacher(MasterTimetableTab *tab, int staffId) {
    const int index = tab->teacherFilter()->findData(staffId);
    if (index < 0) return false;
    tab->teacherFilter()->setCurrentIndex(index);
    return true;
}

} // namespace quellora::test
