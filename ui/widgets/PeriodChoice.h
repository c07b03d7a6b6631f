#pragma once

#include <QString>

#include <optional>

class QComboBox;
class QLineEdit;
class QWidget;

namespace quellora {

// The term and year a learner's report or a class's results are made for, asked as the report
// studio asks them: the term among the school's three, the year typed. Last year's results stay
// reachable after the year closing.
struct ReportPeriod {
    QString term;
    QString academicYear;
};

// "Term 1" to "Term 3", on the term given when it is one of them.
QComboBox *makeAcademicTermBox(QWidget *parent, const QString &term);
// The year as typed, starting on the one given.
QLineEdit *makeAcademicYearField(QWidget *parent, const QString &year);

// A form of the two ("Academic Term:", "Academic Year:") starting on the period given; the
// period chosen, or nothing when the user cancelled. An empty year is refused with the form open.
std::optional<ReportPeriod> askReportPeriod(QWidget *parent, const QString &title, const ReportPeriod &start);

} // namespace quellora
