#pragma once

#include <QFrame>
#include <QString>

class QHBoxLayout;
class QLabel;

namespace quellora {

// The look a lesson card takes from its subject: the first keyword found in the subject, group
// by group in a fixed order, decides; a subject matching none looks like the first group.
struct SubjectLook {
    // 1 to 6, in the order the groups are tested.
    int group = 1;
    // The tone the style sheets colour the card by.
    const char *tone = nullptr;
    QString icon;
};
SubjectLook subjectLook(const QString &subject);

// One lesson of the week grid: the subject over the grade (teacher view) or the teacher (class
// view), the room and whether the lesson falls on today.
class TimetableSlotCard : public QFrame {
public:
    TimetableSlotCard(const QString &subject, const QString &secondLine, const QString &room, bool showGrade,
                      bool live, QWidget *parent = nullptr);

    // Shows another lesson on this card, as a card built for it would: a card kept is far cheaper
    // than a new one styled and laid out from nothing.
    void showLesson(const QString &subject, const QString &secondLine, const QString &room, bool showGrade,
                    bool live);

private:
    QLabel *m_title = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_secondLine = nullptr;
    QLabel *m_room = nullptr;
    QLabel *m_live = nullptr;
    QHBoxLayout *m_bottom = nullptr;
};

// A period without a lesson.
class TimetableEmptyCard : public QFrame {
public:
    explicit TimetableEmptyCard(QWidget *parent = nullptr);
};

// The fixed cells of the tea break and of lunch and clubs, the same on every day.
QFrame *makeTeaBreakCell(QWidget *parent = nullptr);
QFrame *makeLunchBreakCell(QWidget *parent = nullptr);

} // namespace quellora
