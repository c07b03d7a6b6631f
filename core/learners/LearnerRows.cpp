#include "core/learners/LearnerRows.h"

#include "core/util/Dates.h"
#include "core/util/Phones.h"

namespace quellora {

bool learnerPhonesToStore(const QString &guardian, const QString &emergency, QString *storedGuardian,
                          QString *storedEmergency, QString *refusal, LearnerPhone *refused) {
    const PhoneNumbers typed = readPhoneNumbers(guardian);
    if (typed.ok() && typed.numbers.size() == 2 && emergency.trimmed().isEmpty()) {
        *storedGuardian = typed.numbers.at(0);
        *storedEmergency = typed.numbers.at(1);
        return true;
    }
    if (!phoneToStore(QStringLiteral("Primary Mobile"), guardian, storedGuardian, refusal)) {
        if (refused) *refused = LearnerPhone::Guardian;
        return false;
    }
    if (!phoneToStore(QStringLiteral("Emergency Contact Phone"), emergency, storedEmergency, refusal)) {
        if (refused) *refused = LearnerPhone::Emergency;
        return false;
    }
    return true;
}

QString rowNotImported(int row, QString sentence) {
    if (sentence.endsWith(QLatin1Char('.'))) sentence.chop(1);
    return QStringLiteral("Row %1: %2; the row was not imported.").arg(QString::number(row), sentence);
}

namespace {

// The one class of the school the cell names, into the learner; false with the refusal naming
// the cell (as written, "Class \"7E\"") when it names none or more than one.
bool matchClass(const QString &written, const QString &cell, int row,
                const QList<LearnerClass> &schoolClasses, LearnerRowReading *reading) {
    const QList<LearnerClass> named = classesNamedBy(cell, schoolClasses);
    if (named.size() == 1) {
        reading->learner.grade_level = named.first().grade;
        reading->learner.stream = named.first().stream;
        return true;
    }
    if (named.isEmpty()) {
        reading->refusal =
            rowNotImported(row, QStringLiteral("%1 names no class of the school").arg(written));
        return false;
    }
    QStringList classes;
    for (const LearnerClass &each : named)
        classes << classText(each);
    reading->refusal = rowNotImported(row, QStringLiteral("%1 names more than one class of the school (%2)")
                                               .arg(written, classes.join(QStringLiteral(", "))));
    return false;
}

// The class the row's cells name, or why they name none: a learner stored outside every class
// is left out of billing, registers and promotion by class.
bool readClass(const LearnerFileLayout &layout, const QStringList &fields, int row,
               const QList<LearnerClass> &schoolClasses, LearnerRowReading *reading) {
    StudentRecord &learner = reading->learner;
    if (layout.classColumns() == ClassColumns::Cell) {
        const QString cell = layout.classCell(fields).simplified();
        const QString column = layout.classColumnName();
        if (cell.isEmpty()) {
            reading->refusal = rowNotImported(
                row, QStringLiteral("the %1 cell is empty, so the learner's class is not known").arg(column));
            return false;
        }
        return matchClass(QStringLiteral("%1 \"%2\"").arg(column, cell), cell, row, schoolClasses, reading);
    }
    // A file heading grade and stream columns with one of them left empty: no default stream or
    // grade is taken for it, so the other must name one class of the school by itself.
    const QString gradeCell = layout.cell(fields, LearnerColumn::GradeLevel).simplified();
    const QString streamCell = layout.cell(fields, LearnerColumn::Stream).simplified();
    if (layout.classCellsRequired() && (gradeCell.isEmpty() || streamCell.isEmpty())) {
        const QString grade = layout.columnName(LearnerColumn::GradeLevel);
        const QString stream = layout.columnName(LearnerColumn::Stream);
        if (gradeCell.isEmpty() && streamCell.isEmpty()) {
            reading->refusal = rowNotImported(
                row, QStringLiteral("the %1 and %2 cells are empty, so the learner's class is not known")
                         .arg(grade, stream));
            return false;
        }
        const QString written =
            gradeCell.isEmpty() ? QStringLiteral("%1 \"%2\" with an empty %3").arg(stream, streamCell, grade)
                                : QStringLiteral("%1 \"%2\" with an empty %3").arg(grade, gradeCell, stream);
        return matchClass(written, gradeCell.isEmpty() ? streamCell : gradeCell, row, schoolClasses, reading);
    }
    // Grade and stream in columns of their own, as the template and the export have them, or not
    // in the file at all: the import's defaults fill an empty cell of a file without a header,
    // and the school's own writing of the class is kept when the two name one of its classes
    // ("7" and "east" for Grade 7 (JSS) East).
    learner.grade_level = layout.cellOr(fields, LearnerColumn::GradeLevel, QStringLiteral("Grade 7 (JSS)"));
    learner.stream = layout.cellOr(fields, LearnerColumn::Stream, QStringLiteral("North"));
    const QList<LearnerClass> named = classesNamedBy(learner.grade_level, learner.stream, schoolClasses);
    if (named.size() == 1) {
        learner.grade_level = named.first().grade;
        learner.stream = named.first().stream;
        return true;
    }
    // A school that has set up no class yet has no learner named for being in none: every
    // learner would be.
    reading->outsideClasses = !schoolClasses.isEmpty();
    return true;
}

bool readPhones(const LearnerFileLayout &layout, const QStringList &fields, int row,
                LearnerRowReading *reading) {
    const QString cell = layout.cell(fields, LearnerColumn::GuardianPhone);
    const QString column = layout.columnName(LearnerColumn::GuardianPhone);
    const PhoneNumbers phones = readPhoneNumbers(cell);
    if (!phones.ok()) {
        reading->refusal = rowNotImported(row, notAPhoneText(column, cell, phones));
        return false;
    }
    if (phones.numbers.size() > 2) {
        reading->refusal = rowNotImported(
            row, QStringLiteral("%1 \"%2\" holds %3 numbers; it takes the guardian's and an emergency "
                                "contact's")
                     .arg(column, cell.trimmed(), QString::number(phones.numbers.size())));
        return false;
    }
    reading->learner.guardian_phone = phones.numbers.value(0);
    reading->leadingZeroRestored = phones.leadingZeroRestored;
    if (phones.numbers.size() == 2) {
        reading->learner.emergency_phone = phones.numbers.at(1);
        reading->note = QStringLiteral("Row %1: %2 \"%3\" holds two numbers: %4 was stored as the "
                                       "guardian's phone and %5 as the emergency contact's.")
                            .arg(QString::number(row), column, cell.trimmed(), phones.numbers.at(0),
                                 phones.numbers.at(1));
    }
    return true;
}

} // namespace

LearnerRowReading readLearnerRow(const LearnerFileLayout &layout, const QStringList &fields, int row,
                                 const QList<LearnerClass> &schoolClasses) {
    LearnerRowReading reading;
    StudentRecord &learner = reading.learner;
    learner.gender = layout.cellOr(fields, LearnerColumn::Gender, QStringLiteral("Female"));
    QString refusal;
    if (!dateOfBirthToStore(layout.columnName(LearnerColumn::Dob), layout.cell(fields, LearnerColumn::Dob),
                            &learner.dob, &refusal)) {
        reading.refusal = rowNotImported(row, refusal);
        return reading;
    }
    learner.nemis_upi = layout.cell(fields, LearnerColumn::NemisUpi);
    if (!readClass(layout, fields, row, schoolClasses, &reading)) return reading;
    learner.pathway = layout.cell(fields, LearnerColumn::Pathway);
    learner.boarding_status = layout.cellOr(fields, LearnerColumn::BoardingStatus, QStringLiteral("Day"));
    learner.guardian_name = layout.cell(fields, LearnerColumn::GuardianName);
    readPhones(layout, fields, row, &reading);
    return reading;
}

void LearnerImportNotes::heldWithoutNumber(int row, const StudentRecord &held, const QString &name) {
    m_heldNamed << QStringLiteral("Row %1: %2 has no admission number, and %3 (%4) of the same name, class "
                                  "and date of birth is already on the register; the row was left out. Give "
                                  "it an admission number if it is another learner.")
                       .arg(QString::number(row), name, held.full_name, held.admission_no);
}

void LearnerImportNotes::outsideClasses(const QString &grade, const QString &stream) {
    const QString key = grade + QChar(u'\x1f') + stream;
    if (m_outsideCounts[key]++ == 0) m_outside.append({grade, stream});
}

QStringList LearnerImportNotes::messages(const QStringList &layoutNotes,
                                         const QStringList &readerNotes) const {
    // The rows refused come first: a school reads the top of the list, and a note for every
    // learner of a class the school has not set up yet would hide them.
    QStringList messages = m_ending + m_refused + layoutNotes + m_passedOver + readerNotes;
    if (m_held > 0)
        messages << QStringLiteral("%1 row(s) hold learners already on the register under the same admission "
                                   "number and name; they were left as they are.")
                        .arg(m_held);
    messages << m_heldNamed << m_rows;
    if (m_phonesMended > 0)
        messages << QStringLiteral("%1 guardian phone number(s) of nine digits from 7 or 1 had lost "
                                   "their leading 0 in the spreadsheet; it was put back.")
                        .arg(m_phonesMended);
    for (const LearnerClass &outside : m_outside)
        messages << QStringLiteral("%1 learner(s) admitted to %2 stream %3, which is not a class of the "
                                   "school.")
                        .arg(QString::number(
                                 m_outsideCounts.value(outside.grade + QChar(u'\x1f') + outside.stream)),
                             outside.grade, outside.stream);
    return messages;
}

} // namespace quellora
