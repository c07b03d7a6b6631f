#include "core/learners/LearnerImportRun.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/AuditedChange.h"
#include "core/database/SqlQuery.h"

namespace quellora {

namespace {

// A learner's name as two rows of class lists are compared: blanks and letter case aside.
QString nameKey(const QString &name) {
    return name.simplified().toCaseFolded();
}

} // namespace

bool HeldLearners::read(const QSqlDatabase &db, QString *why) {
    SqlQuery learners(db, QStringLiteral("SELECT admission_no, full_name, grade_level, stream, dob "
                                         "FROM students"));
    const auto keep = [this](const SqlQuery &row) {
        StudentRecord held;
        held.admission_no = row.text("admission_no");
        held.full_name = row.text("full_name");
        held.grade_level = row.text("grade_level");
        held.stream = row.text("stream");
        held.dob = row.text("dob");
        add(held, true);
    };
    const Fetched<qsizetype> walked = forEachRow(learners, keep);
    if (!walked.ok()) *why = walked.why();
    return walked.ok();
}

void HeldLearners::add(const StudentRecord &learner, bool onRegister) {
    m_byNumber.insert(normalizedCode(learner.admission_no), {learner, onRegister});
    m_byName[nameKey(learner.full_name)].append(learner);
}

void HeldLearners::taken(const QString &admission) {
    m_byNumber.insert(normalizedCode(admission), {{}, false});
}

bool HeldLearners::holdsNumber(const QString &admission) const {
    return m_byNumber.contains(normalizedCode(admission));
}

bool HeldLearners::sameLearnerHeld(const QString &admission, const QString &name) const {
    const auto held = m_byNumber.constFind(normalizedCode(admission));
    return held != m_byNumber.cend() && held->onRegister && nameKey(held->learner.full_name) == nameKey(name);
}

std::optional<StudentRecord> HeldLearners::sameLearner(const QString &name, const StudentRecord &row) const {
    for (const StudentRecord &held : m_byName.value(nameKey(name)))
        if (held.grade_level == row.grade_level && held.stream == row.stream && held.dob == row.dob)
            return held;
    return std::nullopt;
}

QString LearnerImportRun::freeNumber() {
    QString admission;
    do {
        admission = QStringLiteral("ADM-%1").arg(nextNumber++, 4, 10, QLatin1Char('0'));
    } while (held.holdsNumber(admission));
    return admission;
}

bool LearnerImportRun::importRow(const LearnerFileLayout &layout, const CsvRecord &record,
                                 const LearnerWriter &write) {
    const int row = record.number;
    const QString name = layout.cell(record.fields, LearnerColumn::FullName).trimmed();
    if (name.isEmpty()) {
        ++result.skipped;
        notes.refused(QStringLiteral("Row %1: missing learner full name.").arg(row));
        return true;
    }
    // Invisible characters pasted along with a number would make a second learner of the same
    // number; they are not kept.
    QString admission =
        withoutFormatCharacters(layout.cell(record.fields, LearnerColumn::AdmissionNo)).trimmed();
    const bool generated = admission.isEmpty();
    if (!generated && held.holdsNumber(admission)) {
        ++result.skipped;
        // A corrected file brought in again: the rows stored the first time are those learners.
        if (held.sameLearnerHeld(admission, name))
            notes.alreadyHeld();
        else
            notes.refused(QStringLiteral("Row %1: duplicate Admission No %2 skipped.")
                              .arg(QString::number(row), admission));
        return true;
    }
    const LearnerRowReading reading = readLearnerRow(layout, record.fields, row, classes);
    if (!reading.ok()) {
        ++result.skipped;
        notes.refused(reading.refusal);
        return true;
    }
    StudentRecord learner = reading.learner;
    if (generated) {
        if (const std::optional<StudentRecord> same = held.sameLearner(name, learner)) {
            ++result.skipped;
            notes.heldWithoutNumber(row, *same, name);
            return true;
        }
        admission = freeNumber();
    }
    learner.admission_no = admission;
    learner.full_name = name;
    learner.status = QStringLiteral("Active");
    learner.enrollment_type = QStringLiteral("NEW_ADMISSION");
    learner.curriculum = curriculumName;
    learner.curriculum_id =
        CurriculumRegistry::instance()->normalizeCurriculumId(curriculumId, learner.grade_level);
    learner.admission_date = today;

    QString error;
    bool fault = false;
    bool taken = false;
    bool written = write(learner, &error, &fault, &taken);
    // Another desk admitted the number generated here since the register was read: the next
    // free one serves as well.
    while (!written && taken && generated) {
        held.taken(learner.admission_no);
        learner.admission_no = freeNumber();
        written = write(learner, &error, &fault, &taken);
    }
    if (written) {
        held.add(learner, false);
        ++result.imported;
        if (reading.leadingZeroRestored) notes.phoneMended();
        if (!reading.note.isEmpty()) notes.rowNote(reading.note);
        // Batch invoicing, class lists and the closing go by class: a learner outside every
        // class would be left out of them without a word.
        if (reading.outsideClasses) notes.outsideClasses(learner.grade_level, learner.stream);
        return true;
    }
    if (const QString why = deskSignedOut(db); !why.isEmpty()) {
        // Every later row would be refused alike: no bad row of the file.
        result.stopped = true;
        notes.ended(signedOutAtRow(row, learner.admission_no, why,
                                   QStringLiteral("%1 learner(s)").arg(result.imported)));
        return false;
    }
    if (fault) {
        // Every later row would wait out the same lock or meet the same full disk.
        result.stopped = true;
        notes.ended(databaseStoppedAtRow(row, learner.admission_no, error,
                                         QStringLiteral("%1 learner(s)").arg(result.imported)));
        return false;
    }
    ++result.skipped;
    if (taken) {
        // Admitted by another desk while this file was read.
        held.taken(learner.admission_no);
        notes.refused(QStringLiteral("Row %1: duplicate Admission No %2 skipped.")
                          .arg(QString::number(row), learner.admission_no));
    } else {
        notes.refused(
            QStringLiteral("Row %1 (%2): %3").arg(QString::number(row), learner.admission_no, error));
    }
    return true;
}

} // namespace quellora
