/*
 * Builds the modal form for one lesson and turns its fields into a TimetableEntryRecord, writing
 * nothing to the database itself. The constructor fills the choices from the timetable engine, the
 * subject catalogue and the staff registry, and notes in m_staffUnread when the staff could not be
 * read. run() refuses to open in that state; otherwise it shows the dialog and accepts it once the
 * caller's save returns true. lesson() reads the widgets afresh at each call, so that save can use
 * it while the dialog is open.
 */
#include "ui/pages/timetable/LessonSlotDialog.h"

#include "core/database/DatabaseManager.h"
#include "core/staff/StaffRecords.h"
#include "services/timetable/SmartTimetableEngine.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quellora {

namespace {

QComboBox *makeCombo(const char *objectName, QWidget *parent) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(objectName));
    // A long subject or name must not push the second column out of the dialog.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Under the policy above the width hint comes from this count of characters and not from the
    // longest item.
    combo->setMinimumContentsLength(12);
    return combo;
}

} // namespace

// The grade goes into the window title and is not kept, so lesson() has to be given it again.
// Warnings about failed reads are raised on the parent, as the dialog itself is not yet on screen.
LessonSlotDialog::LessonSlotDialog(const QString &gradeLevel, QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Assign Timetable Slot — %1").arg(gradeLevel));
    setModal(true);
    fitWindowToScreen(this, 640, 480, 420, 340);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeModalHeader(QStringLiteral("Assign Timetable Lesson Slot"),
                                      QStringLiteral("Configure day, time slot, learning area, teacher and "
                                                     "classroom venue."),
                                      0xF073, this));

    auto *body = new QWidget(this);
    // Light in both themes, as the kit's header and footer around it are.
    setStyleRole(body, "paperSoftForm");
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(22, 18, 22, 18);
    bodyLayout->setSpacing(14);
    QFrame *card = makeFormSectionCard(QStringLiteral("Slot Schedule & Allocation"), body);
    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(16);
    fields->setVerticalSpacing(12);

    DatabaseManager *db = DatabaseManager::instance();
    m_day = makeCombo("dayCombo", card);
    m_day->addItems(SmartTimetableEngine::weekDays());
    m_period = makeCombo("periodCombo", card);
    m_period->addItems(SmartTimetableEngine::periodSlots());
    m_subject = makeCombo("subjectCombo", card);
    m_subject->setEditable(true);
    // The catalogue's active subjects, else the curricula's learning areas; a subject can still
    // be typed when they could not be read.
    const Fetched<QStringList> subjects = db->fetchActiveSubjectNames(QString());
    if (!unreadWarned(parent, subjects, QStringLiteral("subject catalogue")))
        m_subject->addItems(subjects.value());
    m_teacher = makeCombo("teacherCombo", card);
    const Fetched<QList<StaffRecord>> staff = db->fetchStaff(QString());
    m_staffUnread = unreadWarned(parent, staff, QStringLiteral("staff registry"));
    // value() is asked for only after a good read. A failed one loops over an empty list and
    // leaves the box empty, the state run() refuses. The id travels as item data; the text is for
    // display, and lesson() depends on its "name (department)" form.
    for (const StaffRecord &member : m_staffUnread ? QList<StaffRecord>() : staff.value())
        m_teacher->addItem(QStringLiteral("%1 (%2)").arg(member.full_name, member.role_department),
                           member.id);
    m_venue = new QLineEdit(card);
    m_venue->setObjectName(QStringLiteral("venueEdit"));
    m_venue->setPlaceholderText(QStringLiteral("e.g. Room 101 / Science Lab"));

    fields->addLayout(makeFormField(QStringLiteral("Day of Week"), m_day, true), 0, 0);
    fields->addLayout(makeFormField(QStringLiteral("Lesson Period / Time Slot"), m_period, true), 0, 1);
    fields->addLayout(makeFormField(QStringLiteral("Subject / Learning Area"), m_subject, true), 1, 0);
    fields->addLayout(makeFormField(QStringLiteral("Assigned Teacher / Specialist"), m_teacher, true), 1, 1);
    fields->addLayout(makeFormField(QStringLiteral("Classroom Venue / Lab"), m_venue, false), 2, 0);
    fields->setColumnStretch(0, 1);
    fields->setColumnStretch(1, 1);
    // The cast is unchecked: it holds only while makeFormSectionCard gives its card a QVBoxLayout.
    static_cast<QVBoxLayout *>(card->layout())->addLayout(fields);
    bodyLayout->addWidget(card);
    bodyLayout->addStretch(1);
    layout->addWidget(body, 1);

    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelLessonButton"));
    m_save = new QPushButton(glyphText(0xF058, QStringLiteral("Save Lesson Slot")), this);
    m_save->setObjectName(QStringLiteral("saveLessonButton"));
    layout->addWidget(makeModalFooter(cancel, m_save, this));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    askBeforeDiscarding(this);
}

// The teacher comes back in two parts, the id from the item's data and the name from its text: "A.
// Teacher (Sciences)" gives "A. Teacher". Subject and venue are trimmed because they can be typed.
TimetableEntryRecord LessonSlotDialog::lesson(const QString &gradeLevel) const {
    TimetableEntryRecord entry;
    // The form never learns the id of a stored lesson, so the entry carries 0.
    entry.id = 0;
    entry.grade_level = gradeLevel;
    // Day and period stay exactly as the engine spells them. The weekly grid finds a lesson's row
    // and column by comparing these strings, so a translated or altered text would drop the lesson
    // from the grid.
    entry.day_of_week = m_day->currentText();
    entry.slot_label = m_period->currentText();
    entry.subject = m_subject->currentText().trimmed();
    // With no item chosen the data is an invalid QVariant, and the id becomes 0.
    entry.teacher_id = m_teacher->currentData().toInt();
    // The store keeps only the id; the name is the item's text before its department.
    entry.teacher_name = m_teacher->currentText().section(QLatin1Char('('), 0, 0).trimmed();
    entry.room = m_venue->text().trimmed();
    return entry;
}

bool LessonSlotDialog::run(const std::function<bool()> &save) {
    // An empty teacher box would save the slot's lesson with no teacher, over the one it holds.
    if (m_staffUnread) return false;
    // Connected for this run alone, with its own copy of save. A save that returns false leaves
    // the dialog open with its fields untouched.
    const QMetaObject::Connection saving = connect(m_save, &QPushButton::clicked, this, [this, save] {
        if (save()) accept();
    });
    const bool saved = Prompts::instance()->exec(this) == QDialog::Accepted;
    // Without this, a second run() on the same dialog would call the earlier save as well as the
    // new one.
    disconnect(saving);
    return saved;
}

} // namespace quellora
