/*
 * Reads and edits the school's class streams and subjects, and supplies the name lists that
 * choosers offer. The fetch methods add a condition to the SQL only for a filter that is set, and
 * return an empty list when the query fails. The save methods check and normalize the record,
 * insert or update depending on its ID, and write an audit entry once the statement has succeeded.
 * The name lists fall back to the curriculum registry or to a fixed list when the tables give
 * nothing. Curriculum text passes through the registry before it is stored or compared, so rows
 * and filters use the same IDs.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/Clock.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/TransactionGuard.h"

#include <QSqlQuery>
#include <QVariant>

namespace quellora {

namespace {

// The choosers put sentinels such as "All Curricula" or "All Departments" first; any text
// starting with "All" means no condition.
bool filterIsSet(const QString &filter) {
    const QString text = filter.trimmed();
    return !text.isEmpty() && !text.startsWith(QLatin1String("All"), Qt::CaseInsensitive);
}

// Wraps the trimmed text in LIKE wildcards: the outer percent signs stay and %1 is replaced, so "
// East " becomes "%East%".
QString containsPattern(const QString &text) {
    return QStringLiteral("%%1%").arg(text.trimmed());
}

// Takes the time from Clock, as ISO text in whole seconds, so that created_at has one form in both
// tables.
QString timestamp() {
    return Clock::currentDateTime().toString(Qt::ISODate);
}

// Runs a query that is already prepared and bound, and collects its first column. A failed query
// looks the same as one without rows, which is why the callers' fallback lists cover both cases.
QStringList textColumn(QSqlQuery &query) {
    QStringList values;
    if (!query.exec()) return values;
    while (query.next())
        values << query.value(0).toString();
    return values;
}

} // namespace

// Enrolment is counted afresh in the query by comparing grade and stream as text. A learner counts
// only when both match the class exactly, so renaming a stream here without changing the learners'
// records brings its count to 0.
QList<ClassStreamRecord> DatabaseManager::fetchClassStreams(const QString &search,
                                                            const QString &curriculum) const {
    QList<ClassStreamRecord> streams;
    // The WHERE 1=1 lets each optional condition below start with AND, whichever of them are
    // present.
    QString sql = QStringLiteral(
        "SELECT cs.id, COALESCE(NULLIF(cs.curriculum_id, ''), 'kenyan_cbc'), cs.grade_level, cs.stream_name, "
        "cs.class_teacher_id, cs.class_teacher_name, cs.room, cs.capacity, cs.academic_year, "
        "(SELECT COUNT(*) FROM students s WHERE s.grade_level = cs.grade_level AND s.stream = cs.stream_name "
        "AND s.status = 'Active') AS enrolled FROM classes_and_streams cs WHERE 1=1");
    const bool bySearch = !search.trimmed().isEmpty();
    // The one :q value serves all four columns, so it is bound once.
    if (bySearch)
        sql +=
            QLatin1String(" AND (cs.grade_level LIKE :q OR cs.stream_name LIKE :q OR cs.class_teacher_name "
                          "LIKE :q OR cs.room LIKE :q)");
    const bool byCurriculum = filterIsSet(curriculum);
    // Repeats the expression of the select list, so that a class stored without a curriculum is
    // found under the same default it is shown with.
    if (byCurriculum)
        sql += QLatin1String(" AND COALESCE(NULLIF(cs.curriculum_id, ''), 'kenyan_cbc') = :cur");
    sql += QLatin1String(" ORDER BY cs.curriculum_id, cs.grade_level, cs.stream_name");

    CurriculumRegistry *registry = CurriculumRegistry::instance();
    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) return streams;
    if (bySearch) query.bindValue(QStringLiteral(":q"), containsPattern(search));
    if (byCurriculum)
        query.bindValue(QStringLiteral(":cur"), registry->normalizeCurriculumId(curriculum, QString()));
    if (!query.exec()) return streams;
    while (query.next()) {
        ClassStreamRecord r;
        r.id = query.value(0).toInt();
        // The grade is read before the curriculum, out of column order, because normalizing the
        // curriculum needs it.
        r.grade_level = columnText(query, 2);
        r.curriculum_id = registry->normalizeCurriculumId(query.value(1).toString(), r.grade_level);
        r.stream_name = columnText(query, 3);
        r.class_teacher_id = query.value(4).toInt();
        r.class_teacher_name = columnText(query, 5);
        r.room = columnText(query, 6);
        r.capacity = query.value(7).toInt();
        r.academic_year = columnText(query, 8);
        r.enrolled = query.value(9).toInt();
        streams.append(r);
    }
    return streams;
}

// An ID below 1 inserts a new class, any other updates that row. The result tells only whether the
// class itself was saved. Grade and stream are both required, since enrolment is matched on that
// pair.
bool DatabaseManager::saveClassStream(const ClassStreamRecord &record, QString *error) {
    if (record.grade_level.trimmed().isEmpty() || record.stream_name.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Please specify both Grade Level and Stream Name.");
        return false;
    }
    const QString curriculumId =
        CurriculumRegistry::instance()->normalizeCurriculumId(record.curriculum_id, record.grade_level);
    const QString year =
        record.academic_year.trimmed().isEmpty() ? academicYearSetting() : record.academic_year.trimmed();

    QSqlDatabase db = database();
    QSqlQuery query(db);
    // Both statements take the same first eight values in the same order; only the ninth differs,
    // created_at for an insert and the row ID for an update. A new column has to go into both
    // lists and into the bindings at the same place. An update leaves created_at alone.
    if (record.id < 1)
        query.prepare(
            QStringLiteral("INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, "
                           "class_teacher_id, class_teacher_name, room, capacity, academic_year, "
                           "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    else
        query.prepare(
            QStringLiteral("UPDATE classes_and_streams SET curriculum_id = ?, grade_level = ?, "
                           "stream_name = ?, class_teacher_id = ?, class_teacher_name = ?, room = ?, "
                           "capacity = ?, academic_year = ? WHERE id = ?"));
    query.addBindValue(curriculumId);
    query.addBindValue(trimmedOrEmpty(record.grade_level));
    query.addBindValue(trimmedOrEmpty(record.stream_name));
    query.addBindValue(record.class_teacher_id);
    query.addBindValue(trimmedOrEmpty(record.class_teacher_name));
    query.addBindValue(trimmedOrEmpty(record.room));
    // A capacity of 0 or less means it was not given and becomes 45; 1 is kept.
    query.addBindValue(record.capacity < 1 ? 45 : record.capacity);
    query.addBindValue(textOrEmpty(year));
    query.addBindValue(record.id < 1 ? QVariant(timestamp()) : QVariant(record.id));
    if (!runStatement(query, error)) return false;

    // Runs only when a teacher is linked by ID; a name alone changes no staff record. Grade 4 with
    // stream East is written as "Grade 4 (East)".
    if (record.class_teacher_id >= 1) {
        // The teacher's homeroom text follows the class; a failure here leaves the class saved.
        QSqlQuery staff(db);
        staff.prepare(QStringLiteral("UPDATE staff SET assigned_class = ? WHERE id = ?"));
        staff.addBindValue(
            QStringLiteral("%1 (%2)").arg(record.grade_level.trimmed(), record.stream_name.trimmed()));
        staff.addBindValue(record.class_teacher_id);
        staff.exec();
    }

    logAudit(QStringLiteral("CLASS_STREAM_SAVED"),
             QStringLiteral("Saved class stream [%1]: %2 - %3 (Teacher: %4, Room: %5)")
                 .arg(curriculumId, record.grade_level, record.stream_name, record.class_teacher_name,
                      record.room));
    return true;
}

// The statement names only the class row. Learners hold their grade and stream as text of their
// own, which it does not touch.
bool DatabaseManager::deleteClassStream(int id, QString *error) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM classes_and_streams WHERE id = ?"));
    query.addBindValue(id);
    if (!runStatement(query, error)) return false;
    logAudit(QStringLiteral("CLASS_STREAM_DELETED"), QStringLiteral("Deleted class stream ID: %1").arg(id));
    return true;
}

// Creates a class for each pairing of a grade with a stream and skips the pairs that exist. Three
// grades and two streams with one pair already there give five new classes. The inserts share one
// transaction, and a failure returns before the commit, so a batch is never committed in part.
bool DatabaseManager::batchGenerateClassStreams(const QStringList &gradeLevels,
                                                const QStringList &streamNames, int capacity, QString *error,
                                                const QString &curriculum) {
    if (gradeLevels.isEmpty() || streamNames.isEmpty()) {
        if (error) *error = QStringLiteral("Please specify at least one Grade Level and one Stream Name.");
        return false;
    }

    QSqlDatabase db = database();
    TransactionGuard transaction(db);
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return false;
    }
    // Time, year and seats are fixed before the loops, so the classes of one batch carry identical
    // values.
    const QString createdAt = timestamp();
    const QString year = academicYearSetting();
    const int seats = capacity < 1 ? 45 : capacity;
    int created = 0;

    // Both statements are prepared once and run again for each pair. The year is not part of the
    // comparison, so a class of another year with the same curriculum, grade and stream counts as
    // existing.
    QSqlQuery exists(db);
    exists.prepare(QStringLiteral("SELECT id FROM classes_and_streams WHERE curriculum_id = ? AND "
                                  "grade_level = ? AND stream_name = ?"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, "
                                  "class_teacher_id, class_teacher_name, room, capacity, academic_year, "
                                  "created_at) VALUES (?, ?, ?, 0, 'Unassigned', ?, ?, ?, ?)"));

    for (const QString &rawGrade : gradeLevels) {
        const QString grade = rawGrade.trimmed();
        if (grade.isEmpty()) continue;
        // Worked out per grade, since the grade takes part in choosing the curriculum and one
        // batch may span several.
        const QString curriculumId = CurriculumRegistry::instance()->normalizeCurriculumId(curriculum, grade);
        for (const QString &rawStream : streamNames) {
            const QString stream = rawStream.trimmed();
            if (stream.isEmpty()) continue;
            // Positional binding starts again at the first placeholder after each exec, so the
            // values must be added in full and in this order on every pass.
            exists.addBindValue(curriculumId);
            exists.addBindValue(grade);
            exists.addBindValue(stream);
            const bool found = exists.exec() && exists.next();
            // Closes the lookup's cursor before the insert and the next pass; the answer is
            // already held in found. Rows inserted earlier in the batch are visible on this
            // connection, so "East" and " East " in one list create a single class.
            exists.finish();
            if (found) continue;

            insert.addBindValue(curriculumId);
            insert.addBindValue(grade);
            insert.addBindValue(stream);
            // The grade is cut to ten characters to keep the room name short: "Junior Secondary 1"
            // with East gives "Room Junior Sec East".
            insert.addBindValue(QStringLiteral("Room %1 %2").arg(grade.left(10), stream));
            insert.addBindValue(seats);
            insert.addBindValue(textOrEmpty(year));
            insert.addBindValue(createdAt);
            if (!runStatement(insert, error)) return false;
            ++created;
        }
    }

    // The audit entry follows the commit, so a batch that failed leaves no record of having been
    // generated.
    if (!transaction.commit(error)) return false;
    logAudit(QStringLiteral("CLASS_BATCH_GENERATION"),
             QStringLiteral("Batch generated %1 class streams across %2 grades.")
                 .arg(created)
                 .arg(gradeLevels.size()));
    return true;
}

// Returns subjects of any status, so a caller that wants active ones must check, as
// buildClassResults does. The order by sort_order and then name also becomes the column order of
// its broadsheet.
QList<SubjectRecord> DatabaseManager::fetchSubjects(const QString &search, const QString &department,
                                                    const QString &category,
                                                    const QString &curriculum) const {
    QList<SubjectRecord> subjects;
    QString sql =
        QStringLiteral("SELECT id, COALESCE(NULLIF(curriculum_id, ''), 'kenyan_cbc'), code, name, "
                       "department, category, applicable_grades, weekly_lessons, status, sort_order "
                       "FROM school_subjects WHERE 1=1");
    const bool bySearch = !search.trimmed().isEmpty();
    const bool byDepartment = filterIsSet(department);
    const bool byCategory = filterIsSet(category);
    const bool byCurriculum = filterIsSet(curriculum);
    if (bySearch) sql += QLatin1String(" AND (code LIKE :q OR name LIKE :q OR department LIKE :q)");
    if (byDepartment) sql += QLatin1String(" AND department = :dept");
    if (byCategory) sql += QLatin1String(" AND category = :cat");
    // Must match the COALESCE in the select list, or subjects with a blank curriculum would be
    // shown under the default but missed by its filter.
    if (byCurriculum) sql += QLatin1String(" AND COALESCE(NULLIF(curriculum_id, ''), 'kenyan_cbc') = :cur");
    sql += QLatin1String(" ORDER BY sort_order ASC, name ASC");

    QSqlQuery query(database());
    query.setForwardOnly(true);
    if (!query.prepare(sql)) return subjects;
    if (bySearch) query.bindValue(QStringLiteral(":q"), containsPattern(search));
    if (byDepartment) query.bindValue(QStringLiteral(":dept"), department.trimmed());
    if (byCategory) query.bindValue(QStringLiteral(":cat"), category.trimmed());
    // No grade is known at this point, so the curriculum is resolved from the filter text alone.
    if (byCurriculum)
        query.bindValue(QStringLiteral(":cur"),
                        CurriculumRegistry::instance()->normalizeCurriculumId(curriculum, QString()));
    if (!query.exec()) return subjects;
    while (query.next()) {
        SubjectRecord r;
        r.id = query.value(0).toInt();
        r.curriculum_id = columnText(query, 1);
        r.code = columnText(query, 2);
        r.name = columnText(query, 3);
        r.department = columnText(query, 4);
        r.category = columnText(query, 5);
        r.applicable_grades = columnText(query, 6);
        r.weekly_lessons = query.value(7).toInt();
        r.status = columnText(query, 8);
        r.sort_order = query.value(9).toInt();
        subjects.append(r);
    }
    return subjects;
}

// Follows the pattern of saveClassStream: an ID below 1 inserts, any other updates. The code is
// stored trimmed and in capitals, so " mat " becomes "MAT", and a code of blanks alone is refused.
bool DatabaseManager::saveSubject(const SubjectRecord &record, QString *error) {
    const QString code = record.code.toUpper().trimmed();
    if (code.isEmpty() || record.name.trimmed().isEmpty()) {
        if (error) *error = QStringLiteral("Subject Code and Name are required.");
        return false;
    }
    // A subject has no single grade, so its applicable grades are passed in the grade's place.
    const QString curriculumId =
        CurriculumRegistry::instance()->normalizeCurriculumId(record.curriculum_id, record.applicable_grades);
    const QString category = record.category.trimmed();
    const QString grades = record.applicable_grades.trimmed();
    const QString status = record.status.trimmed();

    QSqlQuery query(database());
    // Nine values are shared in the same order and the tenth is created_at or the row ID, so the
    // two column lists and the bindings have to change together.
    if (record.id < 1)
        query.prepare(QStringLiteral("INSERT INTO school_subjects (curriculum_id, code, name, department, "
                                     "category, applicable_grades, weekly_lessons, status, sort_order, "
                                     "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    else
        query.prepare(
            QStringLiteral("UPDATE school_subjects SET curriculum_id = ?, code = ?, name = ?, "
                           "department = ?, category = ?, applicable_grades = ?, weekly_lessons = ?, "
                           "status = ?, sort_order = ? WHERE id = ?"));
    query.addBindValue(curriculumId);
    query.addBindValue(code);
    query.addBindValue(trimmedOrEmpty(record.name));
    query.addBindValue(trimmedOrEmpty(record.department));
    // Blank fields get working defaults instead of being refused. The status matters most: class
    // results and the active name list take only subjects marked exactly "Active". The sort order
    // is stored as given, including 0.
    query.addBindValue(category.isEmpty() ? QStringLiteral("Compulsory") : category);
    query.addBindValue(grades.isEmpty() ? QStringLiteral("All Grades") : grades);
    query.addBindValue(record.weekly_lessons < 1 ? 5 : record.weekly_lessons);
    query.addBindValue(status.isEmpty() ? QStringLiteral("Active") : status);
    query.addBindValue(record.sort_order);
    query.addBindValue(record.id < 1 ? QVariant(timestamp()) : QVariant(record.id));
    if (!runStatement(query, error)) return false;
    logAudit(QStringLiteral("SUBJECT_SAVED"),
             QStringLiteral("Saved subject [%1]: %2 (%3) - %4 [%5]")
                 .arg(curriculumId, record.name, record.code, record.department, record.category));
    return true;
}

// Marks refer to a subject by name and this statement leaves them alone, so a deleted subject that
// was assessed in a term still gets a column in that term's class results.
bool DatabaseManager::deleteSubject(int id, QString *error) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("DELETE FROM school_subjects WHERE id = ?"));
    query.addBindValue(id);
    if (!runStatement(query, error)) return false;
    logAudit(QStringLiteral("SUBJECT_DELETED"), QStringLiteral("Deleted subject ID: %1").arg(id));
    return true;
}

// Switches inside one UPDATE, without reading the row first. Whatever is not exactly "Compulsory"
// becomes so: "Elective" turns into "Compulsory" and, on the next call, into "Optional", not back
// to "Elective".
bool DatabaseManager::toggleSubjectCategory(int id, QString *error) {
    QSqlQuery query(database());
    query.prepare(
        QStringLiteral("UPDATE school_subjects SET category = CASE WHEN category = 'Compulsory' THEN "
                       "'Optional' ELSE 'Compulsory' END WHERE id = ?"));
    query.addBindValue(id);
    if (!runStatement(query, error)) return false;
    logAudit(QStringLiteral("SUBJECT_TOGGLE"),
             QStringLiteral("Toggled core/elective category for subject ID: %1").arg(id));
    return true;
}

QStringList DatabaseManager::fetchActiveSubjectNames(const QString &category) const {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // Accepts the same "All" texts as the other filters. A real category is compared as given,
    // without trimming.
    if (category.isEmpty() || category.startsWith(QLatin1String("All"), Qt::CaseInsensitive)) {
        query.prepare(QStringLiteral(
            "SELECT name FROM school_subjects WHERE status = 'Active' ORDER BY sort_order ASC, name ASC"));
    } else {
        query.prepare(
            QStringLiteral("SELECT name FROM school_subjects WHERE category = ? AND status = 'Active' "
                           "ORDER BY sort_order ASC, name ASC"));
        query.addBindValue(category);
    }
    const QStringList names = textColumn(query);
    // The registry's merged list also steps in when the chosen category has no active subject, so
    // an empty table does not leave a chooser empty.
    return names.isEmpty() ? CurriculumRegistry::instance()->mergedLearningAreas() : names;
}

QStringList DatabaseManager::fetchSubjectDepartments() const {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // The comparison with '' leaves out null departments too, since SQL does not count a null
    // comparison as true.
    query.prepare(QStringLiteral(
        "SELECT DISTINCT department FROM school_subjects WHERE department != '' ORDER BY department ASC"));
    const QStringList departments = textColumn(query);
    if (!departments.isEmpty()) return departments;
    // Starting choices for a school whose subjects name no department; the first stored department
    // replaces the whole list.
    return {QStringLiteral("Languages & Linguistics"), QStringLiteral("Mathematics & Computing"),
            QStringLiteral("Pure & Applied Sciences"), QStringLiteral("Humanities & Social Sciences"),
            QStringLiteral("Creative Arts & Sports"),  QStringLiteral("Technical & Vocational"),
            QStringLiteral("Foreign Languages")};
}

QStringList DatabaseManager::fetchStreamsForGrade(const QString &grade) const {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    // DISTINCT is needed because one stream name can occur under several curricula or years of the
    // same grade.
    query.prepare(QStringLiteral(
        "SELECT DISTINCT stream_name FROM classes_and_streams WHERE grade_level = ? ORDER BY stream_name"));
    query.addBindValue(textOrEmpty(grade));
    const QStringList streams = textColumn(query);
    return streams.isEmpty() ? CurriculumRegistry::instance()->mergedStreamNames() : streams;
}

QStringList DatabaseManager::fetchGradeLevels() const {
    QSqlQuery query(database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT DISTINCT grade_level FROM classes_and_streams ORDER BY grade_level"));
    const QStringList grades = textColumn(query);
    // Grades come from the classes that exist; the registry's list is used only while there are
    // none, so the two are never mixed.
    return grades.isEmpty() ? CurriculumRegistry::instance()->mergedGradeLevels() : grades;
}

} // namespace quellora
