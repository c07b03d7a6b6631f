/*
 * Shows a form that creates parallel class streams for whole ranges of grade levels at once. The
 * chosen scope is turned into a list of grades per curriculum by gradeLevelsInScope(), the naming
 * scheme into a list of stream names by schemeStreamNames(), and both go to the database manager
 * one curriculum at a time. The combos carry string keys that these two functions compare, so the
 * option tables and the comparisons must change together. The outcome gathers in one
 * BatchGeneration that lives across repeated attempts in the same form.
 */
#include "ui/pages/staff/BatchStreamGenerator.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/staff/StaffForms.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>

namespace quellora::staff {

namespace {

// The key is stored as the combo's item data and drives the logic; the text is only shown.
struct Choice {
    QString text;
    QString key;
};

// A key here that gradeLevelsInScope() does not compare against takes every grade level, as
// "ALL_GRADES" does.
const QList<Choice> kScopes = {
    {QStringLiteral("All Grade Levels of Selected Curricula"), QStringLiteral("ALL_GRADES")},
    {QStringLiteral("Primary Wing Only (Grades 1–6 / Years 1–6)"), QStringLiteral("PRIMARY")},
    {QStringLiteral("Junior / Middle Wing (Grades 7–9 / Years 7–9)"), QStringLiteral("JUNIOR")},
    {QStringLiteral("Senior / Upper School (Grades 10–12 / Years 10–13 / Forms 1–4)"),
     QStringLiteral("SENIOR")},
};

// A key that schemeStreamNames() does not name falls through to the gems, which is how "GEMS"
// itself is handled.
const QList<Choice> kSchemes = {
    {QStringLiteral("Alphabetical Letters (A, B, C, D)"), QStringLiteral("LETTERS")},
    {QStringLiteral("Compass Directions (East, West, North, South)"), QStringLiteral("COMPASS")},
    {QStringLiteral("Colors (Red, Blue, Green, Yellow)"), QStringLiteral("COLORS")},
    {QStringLiteral("Values / Virtues (Integrity, Excellence, Wisdom, Courage)"), QStringLiteral("VALUES")},
    {QStringLiteral("Precious Gems (Gold, Silver, Bronze)"), QStringLiteral("GEMS")},
};

// Shares the target combo's data with the curriculum ids, so no curriculum may use this text as
// its id.
const QString kAllActive = QStringLiteral("ALL_ACTIVE");

// The grade levels whose text holds one of the marks; all of them when none does.
QStringList holdingAny(const QStringList &gradeLevels, const QStringList &marks) {
    QStringList kept;
    for (const QString &grade : gradeLevels)
        for (const QString &mark : marks)
            if (grade.contains(mark)) {
                kept << grade;
                // Stops at the first mark found, so a level holding two of them, such as one with
                // both "MYP" and "7", is kept once.
                break;
            }
    return kept.isEmpty() ? gradeLevels : kept;
}

QComboBox *choiceCombo(const QString &objectName, const QList<Choice> &choices, QWidget *parent) {
    QComboBox *combo = makeFormCombo(objectName, parent);
    for (const Choice &choice : choices)
        combo->addItem(choice.text, choice.key);
    return combo;
}

QSpinBox *countSpin(const QString &objectName, int minimum, int maximum, int value, const QString &suffix,
                    QWidget *parent) {
    auto *spin = new CheckedSpinBox(parent);
    spin->setObjectName(objectName);
    // The range is set before the value, because a spin box clamps a value to the range it has at
    // that moment.
    spin->setRange(minimum, maximum);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

} // namespace

QStringList schemeStreamNames(const QString &schemeKey, int count) {
    QStringList names;
    if (schemeKey == QLatin1String("LETTERS"))
        names = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                 QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("F")};
    else if (schemeKey == QLatin1String("COMPASS"))
        names = {QStringLiteral("East"), QStringLiteral("West"), QStringLiteral("North"),
                 QStringLiteral("South"), QStringLiteral("Central")};
    else if (schemeKey == QLatin1String("COLORS"))
        names = {QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Green"),
                 QStringLiteral("Yellow")};
    else if (schemeKey == QLatin1String("VALUES"))
        names = {QStringLiteral("Integrity"), QStringLiteral("Excellence"), QStringLiteral("Wisdom"),
                 QStringLiteral("Courage")};
    else
        names = {QStringLiteral("Gold"), QStringLiteral("Silver"), QStringLiteral("Bronze"),
                 QStringLiteral("Platinum")};
    // mid() stops at the end of the list, so "COLORS" with a count of 6 gives four names, and a
    // negative count is raised to 0 and gives none.
    return names.mid(0, std::max(count, 0));
}

QStringList gradeLevelsInScope(const QStringList &gradeLevels, const QString &scopeKey) {
    // Counts positions and does not look at the text; a list of fewer than six levels is returned
    // whole.
    if (scopeKey == QLatin1String("PRIMARY")) return gradeLevels.mid(0, 6);
    // Marks are matched anywhere in the text: from "Grade 6, Grade 7, Grade 8" this keeps the last
    // two. A curriculum whose levels hold no mark gets all its levels, not an empty list.
    if (scopeKey == QLatin1String("JUNIOR"))
        return holdingAny(gradeLevels, {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"),
                                        QStringLiteral("MYP")});
    if (scopeKey == QLatin1String("SENIOR"))
        return holdingAny(gradeLevels, {QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12"),
                                        QStringLiteral("13"), QStringLiteral("Form"), QStringLiteral("SSS")});
    return gradeLevels;
}

BatchGeneration runBatchStreamGenerator(QWidget *parent) {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    const ModalForm form = makeModalForm(
        parent, {.windowTitle = QStringLiteral("Quick Batch Class & Stream Generator"),
                 .size = {640, 520},
                 .minimum = {420, 340},
                 .title = QStringLiteral("Batch Class & Stream Generator"),
                 .subtitle = QStringLiteral(
                     "Instantly generate parallel streams across primary, JSS, and senior secondary wings."),
                 .icon = 0xF19D,
                 .cardTitle = QStringLiteral("Cohort Scope & Naming Scheme"),
                 .actionText = glyphText(0xF067, QStringLiteral("Generate Streams")),
                 .actionName = QStringLiteral("generateStreamsButton")});
    QWidget *on = form.dialog;

    QList<Choice> targets = {{QStringLiteral("All Active School Curricula"), kAllActive}};
    // Lists every curriculum the registry gives, not just those the school has selected, so one
    // can be targeted by itself.
    for (const CurriculumDefinition &entry : registry->curricula())
        targets.append({QStringLiteral("%1  %2").arg(entry.flag, entry.name), entry.id});
    QComboBox *target = choiceCombo(QStringLiteral("targetCombo"), targets, on);
    QComboBox *scope = choiceCombo(QStringLiteral("scopeCombo"), kScopes, on);
    QComboBox *scheme = choiceCombo(QStringLiteral("schemeCombo"), kSchemes, on);
    // Six is the length of the longest scheme, the letters; the other schemes run out of names
    // earlier.
    QSpinBox *perGrade = countSpin(QStringLiteral("streamsSpin"), 1, 6, 2, QStringLiteral(" Streams"), on);
    QSpinBox *capacity = countSpin(QStringLiteral("capacitySpin"), 10, 100, 45, QStringLiteral(" Desks"), on);
    form.grid->addLayout(makeFormField(QStringLiteral("Curriculum Target"), target, true), 0, 0, 1, 2);
    form.grid->addLayout(makeFormField(QStringLiteral("Grade Levels Scope"), scope, true), 1, 0, 1, 2);
    form.grid->addLayout(makeFormField(QStringLiteral("Stream Naming Convention"), scheme, true), 2, 0);
    form.grid->addLayout(makeFormField(QStringLiteral("Streams per Grade"), perGrade, true), 2, 1);
    form.grid->addLayout(makeFormField(QStringLiteral("Standard Seating Capacity"), capacity, true), 3, 0);

    // Declared outside the handler so that it survives a failed attempt: streams written before
    // the failure still count when the form is later cancelled.
    BatchGeneration run;
    runModalForm(form, [&] {
        const QStringList streams = schemeStreamNames(scheme->currentData().toString(), perGrade->value());
        const QString targetKey = target->currentData().toString();
        // The selected curricula are read when the button is pressed, while a single target is
        // used by its id directly.
        const QStringList curricula =
            targetKey == kAllActive ? registry->selectedCurriculumIds() : QStringList{targetKey};
        const QString scopeKey = scope->currentData().toString();
        DatabaseManager *dbm = DatabaseManager::instance();
        int gradeTotal = 0;
        bool allWritten = true;
        QString error;
        // A refused curriculum rolls back alone; the rest are still written, each on its own.
        for (const QString &curriculum : curricula) {
            // The scope is worked out afresh for each curriculum, since their level lists differ
            // in length and wording.
            const QStringList grades = gradeLevelsInScope(registry->gradeLevelsFor(curriculum), scopeKey);
            gradeTotal += int(grades.size());
            const bool written =
                dbm->batchGenerateClassStreams(grades, streams, capacity->value(), &error, curriculum);
            // The write is done above and its result stored first, so neither of these two lines
            // can skip a curriculum through short-circuiting.
            run.anyWritten = run.anyWritten || written;
            allWritten = allWritten && written;
        }
        if (!allWritten) {
            Prompts::instance()->critical(on, QStringLiteral("Generation Failed"), error);
            // Returning false keeps the form open with its choices. The summary is left unset,
            // while anyWritten may already be true, so a caller must check the two separately.
            return false;
        }
        // The grade total adds up the levels per curriculum, so two curricula of six primary
        // grades each count as 12 even where the names match. The stream names shown are the ones
        // really used, which can be fewer than the number asked for.
        run.summary = QStringLiteral("Generated streams across %1 grade levels (%2 curricula).\nStreams per "
                                     "grade: %3\nSeating capacity: %4 desks per stream.")
                          .arg(QString::number(gradeTotal), QString::number(curricula.size()),
                               streams.join(QStringLiteral(", ")), QString::number(capacity->value()));
        return true;
    });
    return run;
}

} // namespace quellora::staff
