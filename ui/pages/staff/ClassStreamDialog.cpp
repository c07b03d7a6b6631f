/*
 * Builds the modal form for one class stream, runs it, and hands back the stream as saved or
 * nothing. The staff list is read first, because both the teacher box and the save step look
 * members up in it. The widgets are then filled from the record passed in, and the save step reads
 * them back into a copy of that record, so fields the form does not show go through unchanged. The
 * database write happens inside that step, and its false return keeps the form open.
 */
#include "ui/pages/staff/ClassStreamDialog.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Clock.h"
#include "ui/pages/staff/StaffForms.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace quellora::staff {

namespace {

const QString kUnassigned = QStringLiteral("Unassigned");

// Offered after the school's own stream names, whether or not those hold them already.
const QStringList kCommonStreamNames = {
    QStringLiteral("A"),    QStringLiteral("B"),      QStringLiteral("C"),      QStringLiteral("D"),
    QStringLiteral("East"), QStringLiteral("West"),   QStringLiteral("North"),  QStringLiteral("South"),
    QStringLiteral("Red"),  QStringLiteral("Blue"),   QStringLiteral("Green"),  QStringLiteral("Yellow"),
    QStringLiteral("Gold"), QStringLiteral("Silver"), QStringLiteral("Bronze"), QStringLiteral("Alpha"),
    QStringLiteral("Beta")};

} // namespace

std::optional<ClassStreamRecord> editClassStream(QWidget *parent, const ClassStreamRecord &record) {
    DatabaseManager *dbm = DatabaseManager::instance();
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    // A teacher box without the staff would save the class as "Unassigned", dropping its class
    // teacher: the form is not opened on a registry that could not be read.
    const Fetched<QList<StaffRecord>> staffRead = dbm->fetchStaff(QString());
    // A failed read gives the caller the same empty result as a cancelled form, so ClassStreamsTab
    // neither refreshes nor confirms a save.
    if (unreadWarned(parent, staffRead, QStringLiteral("staff registry"))) return std::nullopt;
    const QList<StaffRecord> &staff = staffRead.value();
    // This changes only the form's wording: the save step makes the same call for a new stream as
    // for an edited one, with the id carried over from the record.
    const bool isNew = record.id < 1;
    const ModalForm form = makeModalForm(
        parent, {.windowTitle = isNew ? QStringLiteral("Add New Institutional Class & Stream")
                                      : QStringLiteral("Edit Class & Stream Configuration"),
                 .size = {640, 480},
                 .minimum = {420, 340},
                 .title = isNew ? QStringLiteral("Add Institutional Class & Stream")
                                : QStringLiteral("Edit Class & Stream Configuration"),
                 .subtitle = QStringLiteral(
                     "Configure grade level, stream designation, homeroom teacher, and room capacity."),
                 .icon = 0xF0C0,
                 .cardTitle = QStringLiteral("Stream Configuration & Venue"),
                 .actionText = glyphText(0xF058, QStringLiteral("Save Class Stream")),
                 .actionName = QStringLiteral("saveStreamButton")});
    QWidget *on = form.dialog;

    QComboBox *curriculum =
        makeCurriculumCombo(QStringLiteral("curriculumCombo"), on,
                            registry->normalizeCurriculumId(record.curriculum_id, record.grade_level));

    QComboBox *grade = makeFormCombo(QStringLiteral("gradeCombo"), on, true);
    // The levels belong to the curriculum selected above, so that box has to be filled before this
    // one.
    grade->addItems(registry->gradeLevelsFor(curriculum->currentData().toString()));
    // A stored grade no curriculum lists is shown as it was typed.
    if (!record.grade_level.isEmpty()) grade->setEditText(record.grade_level);

    QComboBox *stream = makeFormCombo(QStringLiteral("streamCombo"), on, true);
    stream->addItems(registry->mergedStreamNames() + kCommonStreamNames);
    // setEditText shows a name without adding it to the list, so a stored name outside the list
    // still appears. The save step reads currentText, which is this same text.
    if (!record.stream_name.isEmpty()) stream->setEditText(record.stream_name);

    QComboBox *teacher = makeFormCombo(QStringLiteral("teacherCombo"), on);
    // The item data 0 stands for no teacher; the save step takes ids from 1 up as members.
    teacher->addItem(QStringLiteral("— Unassigned —"), 0);
    // The last member who matches by id or by name is the one shown, so a name matched further
    // down the list wins over an id matched before it.
    int chosen = 0;
    for (const StaffRecord &member : staff) {
        teacher->addItem(QStringLiteral("%1 (%2) — Staff No: %3")
                             .arg(member.full_name, member.role_department, member.staff_no),
                         member.id);
        // The member was just added, so count() - 1 is its index: the first member sits at 1, and
        // a chosen left at 0 is the unassigned entry. Names are compared only when the record has
        // one, so an empty name matches nobody.
        if (member.id == record.class_teacher_id ||
            (!record.class_teacher_name.isEmpty() && member.full_name == record.class_teacher_name))
            chosen = teacher->count() - 1;
    }
    teacher->setCurrentIndex(chosen);

    QLineEdit *room = formLine(QStringLiteral("roomEdit"),
                               record.room.isEmpty() ? QStringLiteral("Room 101") : record.room, on);
    auto *capacity = new CheckedSpinBox(on);
    capacity->setObjectName(QStringLiteral("capacitySpin"));
    // The range comes before the value because QSpinBox clamps setValue to the range it has, with
    // a default maximum of 99: a capacity of 120 would otherwise be cut to 99.
    capacity->setRange(1, 150);
    capacity->setSuffix(QStringLiteral(" Desks"));
    // A capacity of 0 starts at 45, and a stored 200 is held at 150, which is then what a save
    // writes.
    capacity->setValue(record.capacity < 1 ? 45 : record.capacity);
    // A year that could not be read leaves the field for the person to fill.
    const Fetched<QString> schoolYear =
        dbm->getSetting(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year()));
    // An edited stream keeps its own year even when the school's setting has moved on; the setting
    // counts only for a record without a year.
    QLineEdit *year = formLine(QStringLiteral("yearEdit"),
                               !record.academic_year.isEmpty() ? record.academic_year
                               : schoolYear.ok()               ? schoolYear.value()
                                                               : QString(),
                               on);

    form.grid->addLayout(makeFormField(QStringLiteral("Curriculum"), curriculum, true), 0, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Grade / Class Level"), grade, true), 0, 1);
    form.grid->addLayout(makeFormField(QStringLiteral("Stream Name / Tag"), stream, true), 1, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Assigned Class Teacher"), teacher, false), 1, 1);
    form.grid->addLayout(makeFormField(QStringLiteral("Classroom / Room"), room, false), 2, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Seating Capacity"), capacity, true), 2, 1);
    form.grid->addLayout(makeFormField(QStringLiteral("Academic Year"), year, true), 3, 0);

    // Another curriculum offers its own grade levels; a grade it also lists stays chosen.
    QObject::connect(curriculum, &QComboBox::currentIndexChanged, grade, [registry, curriculum, grade] {
        // Taken before clear(), which empties an editable box's text together with its list.
        const QString typed = grade->currentText();
        const QStringList levels = registry->gradeLevelsFor(curriculum->currentData().toString());
        grade->clear();
        grade->addItems(levels);
        // The match is on the whole text. A grade the new curriculum lacks is not carried over:
        // the box then shows the first level, or stays empty when there are no levels, and the
        // save step asks for one.
        const qsizetype kept = levels.indexOf(typed);
        if (kept >= 0) grade->setCurrentIndex(int(kept));
    });

    std::optional<ClassStreamRecord> saved;
    runModalForm(form, [&] {
        // Each attempt starts again from the record passed in, so a refused attempt leaves nothing
        // behind in the next one.
        ClassStreamRecord stored = record;
        stored.curriculum_id = curriculum->currentData().toString();
        stored.grade_level = grade->currentText().trimmed();
        stored.stream_name = stream->currentText().trimmed();
        stored.class_teacher_id = teacher->currentData().toInt();
        // The name is set before the search, so an id of 0, or one no member has, leaves this
        // word. A match takes the name from the staff list, so a member renamed since the last
        // save is stored under the present name.
        stored.class_teacher_name = kUnassigned;
        for (const StaffRecord &member : staff)
            if (stored.class_teacher_id >= 1 && member.id == stored.class_teacher_id)
                stored.class_teacher_name = member.full_name;
        stored.room = room->text().trimmed();
        stored.capacity = capacity->value();
        stored.academic_year = year->text().trimmed();
        // Both texts are trimmed by now, so a grade of blanks alone counts as missing.
        if (stored.grade_level.isEmpty() || stored.stream_name.isEmpty()) {
            Prompts::instance()->warning(on, QStringLiteral("Missing Details"),
                                         QStringLiteral("Please specify both Grade Level and Stream Name."));
            return false;
        }
        QString error;
        if (!dbm->saveClassStream(stored, &error)) {
            Prompts::instance()->critical(on, QStringLiteral("Save Failed"), error);
            return false;
        }
        // Set only once the database has accepted the stream, so a refused save followed by a
        // cancel returns nothing.
        saved = stored;
        return true;
    });
    return saved;
}

} // namespace quellora::staff
