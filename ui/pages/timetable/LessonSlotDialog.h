#pragma once

#include "core/timetable/TimetableRecords.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace quellora {

// Sets one lesson of a grade's week: its day and period, subject, teacher and venue. Every field
// starts at its first choice; nothing of the lesson already in the cell is shown.
class LessonSlotDialog : public QDialog {
    Q_OBJECT

public:
    LessonSlotDialog(const QString &gradeLevel, QWidget *parent);

    // The lesson as the fields stand, for the grade given.
    TimetableEntryRecord lesson(const QString &gradeLevel) const;
    // Runs the dialog through Prompts. Save runs save, which writes the lesson or says why it
    // could not; the dialog closes only when it was written, so a refusal keeps what was chosen.
    // True when the lesson was saved; false, without opening, when the staff could not be read
    // (the desk was told so as the dialog was made).
    bool run(const std::function<bool()> &save);

private:
    QComboBox *m_day = nullptr;
    QComboBox *m_period = nullptr;
    QComboBox *m_subject = nullptr;
    QComboBox *m_teacher = nullptr;
    QLineEdit *m_venue = nullptr;
    QPushButton *m_save = nullptr;
    bool m_staffUnread = false;
};

} // namespace quellora
