/*
 * Fills the school's database with the default classes and subjects of the chosen curricula,
 * adding only what is not there yet. The selection is stored first, because the primary curriculum
 * and the list to walk are read back from it. Existing classes and subjects are then gathered into
 * key sets, and each default is checked against them before it is saved. Everything happens in one
 * transaction, and a failed read or write ends the run with false.
 */
#include "core/academics/AcademicRecords.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/KeywordMatch.h"
#include "core/database/DatabaseManager.h"
#include "core/database/TransactionGuard.h"

#include <QSet>

#include <algorithm>

namespace quellora {

namespace {

struct DepartmentRule {
    QStringList keywords;
    QString department;
};

// First matching row wins, so "Agricultural Science" is a science before it is applied art.
QString departmentFor(const QString &learningArea) {
    // "Language Arts" hits "Lang" before the row with "Art" is reached, so it counts as a
    // language.
    static const QList<DepartmentRule> rules = {
        {{QStringLiteral("Math")}, QStringLiteral("Mathematics & Computing")},
        {{QStringLiteral("Sci"), QStringLiteral("Bio"), QStringLiteral("Chem"), QStringLiteral("Phys")},
         QStringLiteral("Sciences & Technology")},
        {{QStringLiteral("Eng"), QStringLiteral("Kis"), QStringLiteral("Lang"), QStringLiteral("Fran"),
          QStringLiteral("Hindi")},
         QStringLiteral("Languages & Literature")},
        {{QStringLiteral("Art"), QStringLiteral("Tech"), QStringLiteral("ICT"), QStringLiteral("Agr"),
          QStringLiteral("Design")},
         QStringLiteral("Applied & Creative Arts")},
    };
    for (const DepartmentRule &rule : rules) {
        if (detail::containsAny(learningArea, rule.keywords)) return rule.department;
    }
    return QStringLiteral("Humanities & Social Sciences");
}

// Takes the first four letters or digits in upper case and skips the rest: "Art & Design" gives
// "ARTD". A name without any gives "SUBJ".
QString codePrefix(const QString &learningArea) {
    QString prefix;
    for (const QChar c : learningArea.toUpper()) {
        if (!c.isLetterOrNumber()) continue;
        prefix += c;
        if (prefix.size() == 4) break;
    }
    return prefix.isEmpty() ? QStringLiteral("SUBJ") : prefix;
}

// A class or subject key: the curriculum id and a text, kept apart by a separator no
// catalogue text contains.
QString keyOf(const QString &curriculumId, const QString &text) {
    return curriculumId + QChar(u'\x1f') + text;
}

} // namespace

// Works from the stored selection, not from the texts passed in, so blanks, duplicates and loose
// names are already resolved. An empty list seeds the default curriculum.
bool CurriculumRegistry::seedClassesAndSubjects(const QStringList &curricula, QString *error) {
    DatabaseManager *dbm = DatabaseManager::instance();
    // One change: a catalogue half added on a refused write is neither the school's old one nor
    // the new one, and its selection would name curricula the file does not hold.
    CurriculumSelectionUndo selectionUndo;
    // Declared after the selection undo and so destroyed before it: pages told of the restored
    // selection read the database once this transaction has ended.
    TransactionGuard transaction(dbm->database());
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return false;
    }
    if (!setSelectedCurricula(curricula, error)) return false;
    const Fetched<QString> yearRead = dbm->readAcademicYearSetting();
    if (!yearRead.ok()) {
        if (error) *error = yearRead.why();
        return false;
    }
    const QString year = yearRead.value();
    const QString primary = primaryCurriculumId();
    // Rows without a curriculum id count as the primary curriculum's, so its defaults are not
    // added beside them.
    const auto idOrPrimary = [&primary](const QString &id) { return id.isEmpty() ? primary : id; };

    // Classes that could not be read would have every default class added a second time.
    const Fetched<QList<ClassStreamRecord>> classes = dbm->fetchClassStreams(QString(), QString());
    if (!classes.ok()) {
        if (error) *error = classes.why();
        return false;
    }
    QSet<QString> classKeys;
    for (const ClassStreamRecord &stream : classes.value())
        classKeys.insert(keyOf(idOrPrimary(stream.curriculum_id), stream.grade_level));

    QSet<QString> codes;
    QSet<QString> subjectKeys;
    // A catalogue that could not be read would have every default subject added a second time.
    const Fetched<QList<SubjectRecord>> catalogue =
        dbm->fetchSubjects(QString(), QString(), QString(), QString());
    if (!catalogue.ok()) {
        if (error) *error = catalogue.why();
        return false;
    }
    for (const SubjectRecord &subject : catalogue.value()) {
        // Codes are gathered over all curricula and in upper case, so a new code cannot differ
        // from an existing one by case alone.
        codes.insert(subject.code.toUpper());
        subjectKeys.insert(keyOf(idOrPrimary(subject.curriculum_id), subject.name.toLower()));
    }

    const QStringList selected = selectedCurriculumIds();
    for (const QString &id : selected) {
        const CurriculumDefinition definition = findCurriculum(id);

        int room = 101;
        // At most two streams for each grade, and no classes at all when the curriculum names no
        // streams.
        const qsizetype streamsPerGrade = std::min<qsizetype>(2, definition.streamNames.size());
        for (const QString &grade : definition.gradeLevels) {
            const QString key = keyOf(definition.id, grade);
            // One existing class is enough to leave a grade alone, whatever its stream: missing
            // streams are not filled in.
            if (classKeys.contains(key)) continue;
            for (qsizetype i = 0; i < streamsPerGrade; ++i) {
                ClassStreamRecord stream;
                stream.curriculum_id = definition.id;
                stream.grade_level = grade;
                stream.stream_name = definition.streamNames.at(i);
                stream.room = QStringLiteral("Room %1").arg(room++);
                stream.capacity = 40;
                stream.academic_year = year;
                if (!dbm->saveClassStream(stream, error)) return false;
            }
            classKeys.insert(key);
        }

        for (qsizetype p = 0; p < definition.learningAreas.size(); ++p) {
            const QString &area = definition.learningAreas.at(p);
            const QString key = keyOf(definition.id, area.toLower());
            if (subjectKeys.contains(key)) continue;

            const QString prefix = codePrefix(area);
            QString code =
                selected.size() == 1 ? prefix : QStringLiteral("%1-%2").arg(definition.shortName, prefix);
            // With one curriculum selected, "Physics" gets "PHYS". A later "Physical Education"
            // finds that taken and gets the short name in front and a number behind, ending in
            // "-PHYS1".
            for (int counter = 1; codes.contains(code.toUpper()); ++counter)
                code = QStringLiteral("%1-%2%3").arg(definition.shortName, prefix).arg(counter);

            SubjectRecord subject;
            subject.curriculum_id = definition.id;
            subject.code = code;
            subject.name = area;
            subject.department = departmentFor(area);
            subject.category = QStringLiteral("Compulsory");
            subject.applicable_grades = QStringLiteral("%1 Grades").arg(definition.shortName);
            subject.weekly_lessons = 5;
            subject.status = QStringLiteral("Active");
            // The position in the curriculum's own list, counting subjects skipped above: if the
            // first two exist, the third still gets 3.
            subject.sort_order = int(p + 1);
            if (!dbm->saveSubject(subject, error)) return false;
            codes.insert(code.toUpper());
            subjectKeys.insert(key);
        }
    }
    if (!transaction.commit(error)) return false;
    // Only after the commit: if that fails, the undo must still put the old selection back.
    selectionUndo.keep();
    return true;
}

// Also makes this the only selected curriculum. Classes and subjects of others are not removed.
bool CurriculumRegistry::seedClassesAndSubjectsFor(const QString &curriculum, QString *error) {
    return seedClassesAndSubjects(QStringList{curriculum}, error);
}

} // namespace quellora
