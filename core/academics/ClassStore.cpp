/*
 * Keeps the school's classes, each a grade paired with a stream, and its subjects, and answers the
 * lists of grades, streams, departments and subject names drawn from them. Reads assemble SQL from
 * shared pieces, bind a value only for the filters in use, and turn rows into records inside a
 * Fetched, so a failed read stays distinct from an empty one. Writes check and normalise the
 * record first, then hand the change and its audit entry over together. Who teaches a class is
 * held twice, on the class row and in staff.assigned_class, and settleClassTeacher keeps the two
 * in step within the transaction of saveClassStream. Some lists fall back to the curricula's own
 * when the school has no entries.
 */
#include "core/academics/ClassStore.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/KeptRows.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/util/Clock.h"

#include <QCollator>

#include <algorithm>

namespace quellora {

namespace {

// Wraps the trimmed text for a LIKE test that matches it at any position: " eas " becomes "%eas%".
// In the format text the first percent sign stays, "%1" is replaced and the last one stays. Blank
// text would give "%%", which matches any non-null value, so callers test for a blank search
// first.
QString containsPattern(const QString &text) {
    return QStringLiteral("%%1%").arg(text.trimmed());
}

// ISO text down to the second, taken through Clock and not from the system directly, so created_at
// values follow whatever time Clock gives.
QString timestamp() {
    return Clock::currentDateTime().toString(Qt::ISODate);
}

// The lambda holds the column name as a bare pointer, so the name must outlive the call; callers
// pass string literals.
Fetched<QStringList> textColumn(SqlQuery &query, const char *column) {
    return fetchRows(query, [column](const SqlQuery &row) { return row.text(column); });
}

// A school with none of its own is offered the curricula's list; a list that could not be read
// is a failure, never that list.
Fetched<QStringList> orFallback(Fetched<QStringList> read, const QStringList &fallback) {
    // Both tests are needed: only a read that succeeded and found nothing is replaced, while a
    // failed one goes back unchanged with its reason.
    if (read.ok() && read.value().isEmpty()) return Fetched<QStringList>::rows(fallback);
    return read;
}

// The columns of a stream as the register shows it, its active learners counted in the same
// statement; the stored curriculum, not the defaulted one, orders the list.
const QString kStreamColumns = QStringLiteral(
    "SELECT cs.id AS id, COALESCE(NULLIF(cs.curriculum_id, ''), 'kenyan_cbc') AS curriculum_id, "
    "cs.grade_level AS grade_level, cs.stream_name AS stream_name, cs.class_teacher_id AS class_teacher_id, "
    "cs.class_teacher_name AS class_teacher_name, cs.room AS room, cs.capacity AS capacity, "
    "cs.academic_year AS academic_year, (SELECT COUNT(*) FROM students s WHERE s.grade_level = "
    "cs.grade_level AND s.stream = cs.stream_name AND s.status = 'Active') AS enrolled, "
    "cs.curriculum_id AS stored_curriculum_id");
// The condition that is true for every row lets each optional filter be appended as " AND ..."
// without knowing whether it is the first.
const QString kStreamsFrom = QStringLiteral(" FROM classes_and_streams cs WHERE 1=1");
const QString kStreamSearch = QStringLiteral(
    " AND (cs.grade_level LIKE :q OR cs.stream_name LIKE :q OR cs.class_teacher_name LIKE :q OR cs.room "
    "LIKE :q)");
// Sorts by the names of result columns, not by cs. columns, so the same text also works after the
// UNION ALL in fetchClassRegister, where the table alias is out of reach.
const QString kStreamOrder = QStringLiteral(" ORDER BY stored_curriculum_id, grade_level, stream_name");

// A grade last year's learners were filed in stays reachable after they were promoted out of
// it, so its past sheets and cards can still be made. The learners' grades and the filed ones are
// read a grade at a time from their indexes, each step a seek to the next grade (of the next year,
// for the filed ones), not a pass over every learner and every year's filings: the grade list is
// read each time a page that offers it is shown.
const QString kHeldGrades = QStringLiteral(
    "WITH RECURSIVE learnerGrades(grade) AS ("
    " SELECT (SELECT MIN(grade_level) FROM students)"
    " UNION ALL SELECT (SELECT MIN(grade_level) FROM students WHERE grade_level > learnerGrades.grade)"
    " FROM learnerGrades WHERE grade IS NOT NULL),"
    " filedYears(year) AS ("
    " SELECT (SELECT MIN(academic_year) FROM learner_class_history)"
    " UNION ALL SELECT (SELECT MIN(academic_year) FROM learner_class_history WHERE academic_year > "
    "filedYears.year)"
    " FROM filedYears WHERE year IS NOT NULL),"
    " filedGrades(year, grade) AS ("
    " SELECT year, (SELECT MIN(grade_level) FROM learner_class_history AS h WHERE h.academic_year = "
    "filedYears.year)"
    " FROM filedYears WHERE year IS NOT NULL"
    " UNION ALL SELECT year, (SELECT MIN(grade_level) FROM learner_class_history AS h"
    " WHERE h.academic_year = filedGrades.year AND h.grade_level > filedGrades.grade)"
    " FROM filedGrades WHERE grade IS NOT NULL) "
    "SELECT grade_level FROM classes_and_streams WHERE TRIM(grade_level) != '' "
    "UNION SELECT grade FROM learnerGrades WHERE TRIM(grade) != '' "
    "UNION SELECT grade FROM filedGrades WHERE TRIM(grade) != ''");

// Reads columns by the names given in kStreamColumns, so a field added here needs its column
// there, and a matching value in the held-grade half of fetchClassRegister.
ClassStreamRecord streamOf(const SqlQuery &row) {
    ClassStreamRecord r;
    r.id = row.integer("id");
    r.grade_level = row.text("grade_level");
    // The grade must be read before this step, because the curriculum is normalised with the
    // record's grade as its second argument.
    r.curriculum_id =
        CurriculumRegistry::instance()->normalizeCurriculumId(row.text("curriculum_id"), r.grade_level);
    r.stream_name = row.text("stream_name");
    r.class_teacher_id = row.integer("class_teacher_id");
    r.class_teacher_name = row.text("class_teacher_name");
    r.room = row.text("room");
    r.capacity = row.integer("capacity");
    r.academic_year = row.text("academic_year");
    r.enrolled = row.integer("enrolled");
    return r;
}

// In the order a person counts them: "Grade 4" before "Grade 10".
QStringList inCountingOrder(QStringList grades) {
    QCollator order;
    order.setNumericMode(true);
    order.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode compares runs of digits as numbers, so 4 sorts before 10. Grades the collator
    // holds equal, such as two spellings differing only in case, keep the order they arrived in
    // because the sort is stable.
    std::stable_sort(grades.begin(), grades.end(),
                     [&order](const QString &a, const QString &b) { return order.compare(a, b) < 0; });
    return grades;
}

} // namespace

// Decides whether a filter box holds a real choice. Blank text and text beginning with "All" in
// either case, such as "All Grades" or "all", mean no filter. The test looks at the first letters
// alone, so a real choice must not begin with them.
bool choiceFilterSet(const QString &filter) {
    const QString text = filter.trimmed();
    return !text.isEmpty() && !text.startsWith(QLatin1String("All"), Qt::CaseInsensitive);
}

Fetched<QList<ClassStreamRecord>> ClassStore::fetchClassStreams(const QString &search,
                                                                const QString &curriculum) const {
    QString sql = kStreamColumns + kStreamsFrom;
    // Each test is made once and used twice, for adding the clause and for binding its value, so
    // that placeholders and bound values agree.
    const bool bySearch = !search.trimmed().isEmpty();
    if (bySearch) sql += kStreamSearch;
    const bool byCurriculum = choiceFilterSet(curriculum);
    // The stored value is defaulted in the same way as in the selected columns, so a class with a
    // blank or NULL curriculum is found under 'kenyan_cbc'.
    if (byCurriculum)
        sql += QLatin1String(" AND COALESCE(NULLIF(cs.curriculum_id, ''), 'kenyan_cbc') = :cur");
    SqlQuery query(m_db, sql + kStreamOrder);
    if (bySearch) query.bind(QStringLiteral(":q"), containsPattern(search));
    if (byCurriculum)
        query.bind(QStringLiteral(":cur"),
                   CurriculumRegistry::instance()->normalizeCurriculumId(curriculum, QString()));
    return fetchRows(query, streamOf);
}

// The two halves of the union are matched by position: twelve columns each, the last being the
// held_grade mark, 0 for a stream and 1 for a grade. The search narrows the stream half only, so
// the grade list stays whole while a person types.
Fetched<ClassRegister> ClassStore::fetchClassRegister(const QString &search) const {
    // The held grades ride under the streams, marked, so that a refresh of the register is one
    // statement whatever the school holds.
    QString sql = kStreamColumns + QStringLiteral(", 0 AS held_grade") + kStreamsFrom;
    const bool bySearch = !search.trimmed().isEmpty();
    if (bySearch) sql += kStreamSearch;
    // The zeros and empty texts stand in for the stream columns a grade does not have. A column
    // added to kStreamColumns needs a value at the same place here, or the statement is refused
    // for unequal column counts.
    sql += QStringLiteral(" UNION ALL SELECT 0, '', grade_level, '', 0, '', '', 0, '', 0, '', 1 FROM (") +
           kHeldGrades + QStringLiteral(")") + kStreamOrder;
    SqlQuery query(m_db, sql);
    if (bySearch) query.bind(QStringLiteral(":q"), containsPattern(search));
    ClassRegister read;
    const Fetched<qsizetype> walked = forEachRow(query, [&read](const SqlQuery &row) {
        // The mark sends each row to its own list; streams keep the order of the query.
        if (row.integer("held_grade"))
            read.heldGrades.append(row.text("grade_level"));
        else
            read.streams.append(streamOf(row));
    });
    // Rows gathered before a failure are dropped with the local record, so a caller never receives
    // part of a register.
    if (!walked.ok()) return failedAs<ClassRegister>(walked);
    // The database sorted the grades as plain text, which puts "Grade 10" before "Grade 4", so
    // they are sorted again here.
    read.heldGrades = inCountingOrder(std::move(read.heldGrades));
    return Fetched<ClassRegister>::rows(std::move(read));
}

// Makes one class the member's homeroom in four updates: release the other classes, write the
// staff row, take the class, clear the former teacher. If staff 7 moves from "Grade 4 (East)" to
// "Grade 5 (West)" and staff 3 had West, East loses 7, staff 7 is given West, the West row names
// 7, and staff 3 is left with an empty homeroom. It opens no transaction, so the caller must hold
// one for the updates to stand or fall together.
bool settleClassTeacher(const QSqlDatabase &db, int staffId, const QString &staffName,
                        const QString &homeroom, QString *error, bool *classesChanged) {
    // Reset before the early returns so a value left by the caller cannot pass for a change. It
    // may already be true when a later update fails, so it means something only together with a
    // true result.
    if (classesChanged) *classesChanged = false;
    // An id below 1 stands for no teacher, which is no error: nothing is changed and the call
    // succeeds.
    if (staffId < 1) return true;
    const QString code = textOrEmpty(homeroom.trimmed());
    // Builds in SQL the text stored in staff.assigned_class, for example "Grade 4 (East)".
    // saveClassStream builds the same text in C++; the two forms must stay identical, spaces and
    // brackets included, or a homeroom no longer finds its class.
    const QString classCode = QStringLiteral("(grade_level || ' (' || stream_name || ')')");
    // An empty homeroom equals no class code, so this update then frees the classes the member
    // held; otherwise a class with the wanted code is left alone.
    SqlQuery others(
        db, QStringLiteral("UPDATE classes_and_streams SET class_teacher_id = 0, class_teacher_name = '' "
                           "WHERE class_teacher_id = ? AND %1 != ?")
                .arg(classCode));
    others.add(staffId).add(code);
    if (!others.exec(error)) return false;
    if (classesChanged && others.rowsAffected() > 0) *classesChanged = true;
    SqlQuery own(db, QStringLiteral("UPDATE staff SET assigned_class = ? WHERE id = ?"));
    own.add(code).add(staffId);
    if (!own.exec(error)) return false;
    // Without a homeroom there is no class to take and no former teacher to clear, so the release
    // above is the whole work.
    if (code.isEmpty()) return true;
    // Several rows can share a grade and stream, for instance under different curricula, so the
    // subquery settles on the lowest id. The IS NOT tests treat NULL as an ordinary value and skip
    // a row that already names this member, so an unchanged class does not count as affected.
    SqlQuery take(
        db, QStringLiteral(
                "UPDATE classes_and_streams SET class_teacher_id = ?, class_teacher_name = ? "
                "WHERE id = (SELECT id FROM classes_and_streams WHERE %1 = ? "
                "ORDER BY id ASC LIMIT 1) AND (class_teacher_id IS NOT ? OR class_teacher_name IS NOT ?)")
                .arg(classCode));
    const QString name = textOrEmpty(staffName.trimmed());
    take.add(staffId).add(name).add(code).add(staffId).add(name);
    if (!take.exec(error)) return false;
    if (classesChanged && take.rowsAffected() > 0) *classesChanged = true;
    // A class the member took is no longer another member's homeroom.
    SqlQuery former(
        db, QStringLiteral("UPDATE staff SET assigned_class = '' WHERE id != ? AND assigned_class = ? "
                           "AND EXISTS (SELECT 1 FROM classes_and_streams WHERE %1 = ?)")
                .arg(classCode));
    // The code is bound twice, once for the staff rows and once for the EXISTS test. With that
    // test, a homeroom text that names no class leaves other members with the same text as they
    // are.
    former.add(staffId).add(code).add(code);
    return former.exec(error);
}

// An id below 1 adds a class and any other id updates that row. The class row, the homerooms and
// the audit entry share one transaction, and the commit is the last step, so a return before it
// leaves nothing committed.
bool ClassStore::saveClassStream(const ClassStreamRecord &record, QString *error) {
    if (record.grade_level.trimmed().isEmpty() || record.stream_name.trimmed().isEmpty())
        return refuse(error, QStringLiteral("Please specify both Grade Level and Stream Name."));
    const QString curriculumId =
        CurriculumRegistry::instance()->normalizeCurriculumId(record.curriculum_id, record.grade_level);
    // A blank year takes the school's current one. It is looked up before the transaction opens,
    // and a failed lookup refuses the save instead of storing a class without a year.
    QString year = record.academic_year.trimmed();
    if (year.isEmpty()) {
        const Fetched<QString> current = settings().readAcademicYear();
        if (!current.ok()) return refuse(error, current.why());
        year = current.value();
    }

    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SqlQuery query(m_db,
                   record.id < 1
                       ? QStringLiteral("INSERT INTO classes_and_streams (curriculum_id, grade_level, "
                                        "stream_name, class_teacher_id, class_teacher_name, room, capacity, "
                                        "academic_year, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                       : QStringLiteral("UPDATE classes_and_streams SET curriculum_id = ?, grade_level = ?, "
                                        "stream_name = ?, class_teacher_id = ?, class_teacher_name = ?, "
                                        "room = ?, capacity = ?, academic_year = ? WHERE id = ?"));
    // Both statements take their first eight values in the same order, so one chain serves both;
    // only the ninth differs, being created_at for a new row and the id in the WHERE clause for an
    // existing one. created_at is therefore never rewritten by an update. A capacity below 1 is
    // stored as 45.
    query.add(curriculumId)
        .add(trimmedOrEmpty(record.grade_level))
        .add(trimmedOrEmpty(record.stream_name))
        .add(record.class_teacher_id)
        .add(trimmedOrEmpty(record.class_teacher_name))
        .add(trimmedOrEmpty(record.room))
        .add(record.capacity < 1 ? 45 : record.capacity)
        .add(textOrEmpty(year))
        .add(record.id < 1 ? QVariant(timestamp()) : QVariant(record.id));
    if (!query.exec(error)) return false;

    // The class teacher's homeroom follows the class; a class left without one is nobody's homeroom.
    const QString code =
        QStringLiteral("%1 (%2)").arg(record.grade_level.trimmed(), record.stream_name.trimmed());
    // Runs after the class row is written, because settleClassTeacher looks the class up by its
    // code and a new class must already be there to be found.
    if (record.class_teacher_id >= 1) {
        if (!settleClassTeacher(m_db, record.class_teacher_id, record.class_teacher_name, code, error))
            return false;
    } else {
        SqlQuery cleared(m_db,
                         QStringLiteral("UPDATE staff SET assigned_class = '' WHERE assigned_class = ?"));
        cleared.add(code);
        if (!cleared.exec(error)) return false;
    }

    // A failed audit entry returns before the commit, so a class is not saved without its trace.
    if (!audit().append(QStringLiteral("CLASS_STREAM_SAVED"),
                        QStringLiteral("Saved class stream [%1]: %2 - %3 (Teacher: %4, Room: %5)")
                            .arg(curriculumId, record.grade_level, record.stream_name,
                                 record.class_teacher_name, record.room),
                        error))
        return false;
    return transaction.commit(error);
}

// The statement removes the class row alone. Learners and past filings keep their grade, so
// fetchHeldGradeLevels still lists it while one of them carries it.
bool ClassStore::deleteClassStream(int id, QString *error) {
    return runAuditedChange(m_db, audit(), QStringLiteral("DELETE FROM classes_and_streams WHERE id = ?"),
                            {id}, QStringLiteral("CLASS_STREAM_DELETED"),
                            QStringLiteral("Deleted class stream ID: %1").arg(id), error);
}

// Creates each missing pairing of the given grades and streams. Two grades and two streams make
// four pairs; if one is already there, three rows are added and the audit entry says 3. The commit
// follows the last pair and the audit entry, so a failed insert leaves the whole batch
// uncommitted.
bool ClassStore::batchGenerateClassStreams(const QStringList &gradeLevels, const QStringList &streamNames,
                                           int capacity, QString *error, const QString &curriculum) {
    if (gradeLevels.isEmpty() || streamNames.isEmpty())
        return refuse(error, QStringLiteral("Please specify at least one Grade Level and one Stream Name."));

    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    // Taken once, so the rows of one batch carry the same creation time.
    const QString createdAt = timestamp();
    const Fetched<QString> year = settings().readAcademicYear();
    if (!year.ok()) return refuse(error, year.why());
    const int seats = capacity < 1 ? 45 : capacity;
    int created = 0;

    // The academic year is not part of the match: a class kept from an earlier year counts as
    // present and is not created again for the current one.
    SqlQuery exists(m_db, QStringLiteral("SELECT id FROM classes_and_streams WHERE curriculum_id = ? AND "
                                         "grade_level = ? AND stream_name = ?"));
    SqlQuery insert(
        m_db, QStringLiteral("INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, "
                             "class_teacher_id, class_teacher_name, room, capacity, academic_year, "
                             "created_at) VALUES (?, ?, ?, 0, 'Unassigned', ?, ?, ?, ?)"));

    for (const QString &rawGrade : gradeLevels) {
        const QString grade = rawGrade.trimmed();
        if (grade.isEmpty()) continue;
        // Worked out for each grade, because the grade is part of what the normalising takes into
        // account.
        const QString curriculumId = CurriculumRegistry::instance()->normalizeCurriculumId(curriculum, grade);
        for (const QString &rawStream : streamNames) {
            const QString stream = rawStream.trimmed();
            if (stream.isEmpty()) continue;
            exists.add(curriculumId).add(grade).add(stream);
            const bool found = exists.exec() && exists.next();
            // The result is released before the same query is given the values of the next pair. A
            // stream listed twice in the input is caught too, since the second lookup sees the row
            // just inserted.
            exists.finish();
            if (found) continue;

            // The room name uses at most ten characters of the grade: "Grade 4" with "East" gives
            // "Room Grade 4 East", and "Pre-Primary 1" is cut to "Pre-Primar".
            insert.add(curriculumId)
                .add(grade)
                .add(stream)
                .add(QStringLiteral("Room %1 %2").arg(grade.left(10), stream))
                .add(seats)
                .add(textOrEmpty(year.value()))
                .add(createdAt);
            if (!insert.exec(error)) return false;
            ++created;
        }
    }

    if (!audit().append(QStringLiteral("CLASS_BATCH_GENERATION"),
                        QStringLiteral("Batch generated %1 class streams across %2 grades.")
                            .arg(created)
                            .arg(gradeLevels.size()),
                        error))
        return false;
    return transaction.commit(error);
}

namespace {

SubjectRecord readSubject(const SqlQuery &q) {
    SubjectRecord r;
    r.id = q.integer("id");
    r.curriculum_id = q.text("curriculum_id");
    r.code = q.text("code");
    r.name = q.text("name");
    r.department = q.text("department");
    r.category = q.text("category");
    r.applicable_grades = q.text("applicable_grades");
    r.weekly_lessons = q.integer("weekly_lessons");
    r.status = q.text("status");
    r.sort_order = q.integer("sort_order");
    return r;
}

// Whether the row reads as the subject already held, every field readSubject reads.
bool subjectReadsAs(const SqlQuery &q, const SubjectRecord &held) {
    // Must compare the same columns readSubject fills. If one were read there and left out here, a
    // row changed in that column alone would be reported as equal to the held record.
    return held.id == q.integer("id") && q.textEquals("curriculum_id", held.curriculum_id) &&
           q.textEquals("code", held.code) && q.textEquals("name", held.name) &&
           q.textEquals("department", held.department) && q.textEquals("category", held.category) &&
           q.textEquals("applicable_grades", held.applicable_grades) &&
           held.weekly_lessons == q.integer("weekly_lessons") && q.textEquals("status", held.status) &&
           held.sort_order == q.integer("sort_order");
}

} // namespace

// Starts from an empty list and lets refreshSubjects fill it, so a first load and a refresh share
// one statement, one set of filters and one order.
Fetched<QList<SubjectRecord>> ClassStore::fetchSubjects(const QString &search, const QString &department,
                                                        const QString &category,
                                                        const QString &curriculum) const {
    QList<SubjectRecord> subjects;
    const Fetched<bool> read = refreshSubjects(&subjects, search, department, category, curriculum);
    if (!read.ok()) return failedAs<QList<SubjectRecord>>(read);
    return Fetched<QList<SubjectRecord>>::rows(std::move(subjects));
}

// Brings the caller's list up to date through readRowsKeepingOrder, which is given both the reader
// and the comparison of a row with a held record. The search matches part of a code, name or
// department, while the department and category filters need the whole text.
Fetched<bool> ClassStore::refreshSubjects(QList<SubjectRecord> *subjects, const QString &search,
                                          const QString &department, const QString &category,
                                          const QString &curriculum) const {
    // NULLIF turns an empty curriculum into NULL and COALESCE then supplies 'kenyan_cbc', so both
    // kinds of blank read alike; the curriculum filter repeats the expression to agree with what
    // is shown.
    QString sql = QStringLiteral(
        "SELECT id, COALESCE(NULLIF(curriculum_id, ''), 'kenyan_cbc') AS curriculum_id, code, name, "
        "department, category, applicable_grades, weekly_lessons, status, sort_order "
        "FROM school_subjects WHERE 1=1");
    const bool bySearch = !search.trimmed().isEmpty();
    const bool byDepartment = choiceFilterSet(department);
    const bool byCategory = choiceFilterSet(category);
    const bool byCurriculum = choiceFilterSet(curriculum);
    if (bySearch) sql += QLatin1String(" AND (code LIKE :q OR name LIKE :q OR department LIKE :q)");
    if (byDepartment) sql += QLatin1String(" AND department = :dept");
    if (byCategory) sql += QLatin1String(" AND category = :cat");
    if (byCurriculum) sql += QLatin1String(" AND COALESCE(NULLIF(curriculum_id, ''), 'kenyan_cbc') = :cur");
    // The school's own sort_order comes first, and the name settles the order of subjects that
    // share a number.
    sql += QLatin1String(" ORDER BY sort_order ASC, name ASC");

    SqlQuery query(m_db, sql);
    if (bySearch) query.bind(QStringLiteral(":q"), containsPattern(search));
    if (byDepartment) query.bind(QStringLiteral(":dept"), department.trimmed());
    if (byCategory) query.bind(QStringLiteral(":cat"), category.trimmed());
    if (byCurriculum)
        query.bind(QStringLiteral(":cur"),
                   CurriculumRegistry::instance()->normalizeCurriculumId(curriculum, QString()));
    return readRowsKeepingOrder(query, subjects, readSubject, subjectReadsAs);
}

// An id below 1 adds a subject, any other id updates it. The code is stored in capitals without
// outer spaces, so " mat " is kept as "MAT", and a code or name of spaces only is refused.
bool ClassStore::saveSubject(const SubjectRecord &record, QString *error) {
    const QString code = record.code.toUpper().trimmed();
    if (code.isEmpty() || record.name.trimmed().isEmpty())
        return refuse(error, QStringLiteral("Subject Code and Name are required."));
    const QString curriculumId =
        CurriculumRegistry::instance()->normalizeCurriculumId(record.curriculum_id, record.applicable_grades);
    const QString category = record.category.trimmed();
    const QString grades = record.applicable_grades.trimmed();
    const QString status = record.status.trimmed();

    const QString statement =
        record.id < 1 ? QStringLiteral("INSERT INTO school_subjects (curriculum_id, code, name, department, "
                                       "category, applicable_grades, weekly_lessons, status, sort_order, "
                                       "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      : QStringLiteral("UPDATE school_subjects SET curriculum_id = ?, code = ?, name = ?, "
                                       "department = ?, category = ?, applicable_grades = ?, "
                                       "weekly_lessons = ?, status = ?, sort_order = ? WHERE id = ?");
    // The order serves both statements: nine shared values, then created_at for an insert or the
    // id for an update. Blank fields get defaults here, and their spelling matters: "Active" is
    // the text fetchActiveSubjectNames looks for, and "Compulsory" the one toggleSubjectCategory
    // tests. Weekly lessons below 1 become 5, while sort_order is stored as given.
    const QVariantList values = {curriculumId,
                                 code,
                                 trimmedOrEmpty(record.name),
                                 trimmedOrEmpty(record.department),
                                 category.isEmpty() ? QStringLiteral("Compulsory") : category,
                                 grades.isEmpty() ? QStringLiteral("All Grades") : grades,
                                 record.weekly_lessons < 1 ? 5 : record.weekly_lessons,
                                 status.isEmpty() ? QStringLiteral("Active") : status,
                                 record.sort_order,
                                 record.id < 1 ? QVariant(timestamp()) : QVariant(record.id)};
    return runAuditedChange(
        m_db, audit(), statement, values, QStringLiteral("SUBJECT_SAVED"),
        QStringLiteral("Saved subject [%1]: %2 (%3) - %4 [%5]")
            .arg(curriculumId, record.name, record.code, record.department, record.category),
        error);
}

bool ClassStore::deleteSubject(int id, QString *error) {
    return runAuditedChange(m_db, audit(), QStringLiteral("DELETE FROM school_subjects WHERE id = ?"), {id},
                            QStringLiteral("SUBJECT_DELETED"),
                            QStringLiteral("Deleted subject ID: %1").arg(id), error);
}

// The switch happens inside the statement, so the category need not be read first. Whatever is not
// 'Compulsory', a blank or a third category included, becomes 'Compulsory', and a second call
// makes it 'Optional' and does not bring the earlier text back.
bool ClassStore::toggleSubjectCategory(int id, QString *error) {
    return runAuditedChange(
        m_db, audit(),
        QStringLiteral("UPDATE school_subjects SET category = CASE WHEN category = 'Compulsory' THEN "
                       "'Optional' ELSE 'Compulsory' END WHERE id = ?"),
        {id}, QStringLiteral("SUBJECT_TOGGLE"),
        QStringLiteral("Toggled core/elective category for subject ID: %1").arg(id), error);
}

// The fallback looks only at what this query returned, so a category without an active subject is
// also answered with the curricula's learning areas.
Fetched<QStringList> ClassStore::fetchActiveSubjectNames(const QString &category) const {
    const bool anyCategory =
        category.isEmpty() || category.startsWith(QLatin1String("All"), Qt::CaseInsensitive);
    SqlQuery query(m_db, anyCategory
                             ? QStringLiteral("SELECT name FROM school_subjects WHERE status = 'Active' "
                                              "ORDER BY sort_order ASC, name ASC")
                             : QStringLiteral("SELECT name FROM school_subjects WHERE category = ? AND "
                                              "status = 'Active' ORDER BY sort_order ASC, name ASC"));
    if (!anyCategory) query.add(category);
    return orFallback(textColumn(query, "name"), CurriculumRegistry::instance()->mergedLearningAreas());
}

// Three outcomes are kept apart: a failed read, a successful one holding no name because nothing
// matches, and one holding the matched name. Callers must check for failure before taking an empty
// answer as an unknown subject.
Fetched<std::optional<QString>> ClassStore::schoolSubjectNamed(const QString &typed,
                                                               const QString &curriculumId) const {
    const Fetched<QStringList> active = fetchActiveSubjectNames(QString());
    if (!active.ok()) return failedAs<std::optional<QString>>(active);
    return Fetched<std::optional<QString>>::rows(subjectNamed(active.value(), typed, curriculumId));
}

// Answers with the listed spelling, not the typed one: " mathematics " finds "Mathematics", but
// "Math" finds nothing because whole names are compared. It reads no table, so a caller checking
// many names can fetch the active list once and pass it in each time.
std::optional<QString> ClassStore::subjectNamed(const QStringList &activeNames, const QString &typed,
                                                const QString &curriculumId) {
    const QString wanted = typed.trimmed();
    if (wanted.isEmpty()) return std::nullopt;
    const auto same = [&wanted](const QString &name) {
        return name.trimmed().compare(wanted, Qt::CaseInsensitive) == 0;
    };
    // The school's own names are tried before the curriculum's, so the school's spelling wins when
    // both lists hold the subject.
    for (const QString &name : activeNames)
        if (same(name)) return name.trimmed();
    for (const QString &area : CurriculumRegistry::instance()->learningAreasFor(curriculumId))
        if (same(area)) return area.trimmed();
    return std::nullopt;
}

// The test against '' also drops NULL departments, since a comparison with NULL is not true. The
// fixed list is offered only when no subject names a department.
Fetched<QStringList> ClassStore::fetchSubjectDepartments() const {
    SqlQuery query(m_db,
                   QStringLiteral("SELECT DISTINCT department FROM school_subjects WHERE department != '' "
                                  "ORDER BY department ASC"));
    return orFallback(textColumn(query, "department"),
                      {QStringLiteral("Languages & Linguistics"), QStringLiteral("Mathematics & Computing"),
                       QStringLiteral("Pure & Applied Sciences"),
                       QStringLiteral("Humanities & Social Sciences"),
                       QStringLiteral("Creative Arts & Sports"), QStringLiteral("Technical & Vocational"),
                       QStringLiteral("Foreign Languages")});
}

// The grade must match the stored text exactly. A grade without a class of its own is offered the
// curricula's merged stream names.
Fetched<QStringList> ClassStore::fetchStreamsForGrade(const QString &grade) const {
    SqlQuery query(
        m_db, QStringLiteral("SELECT DISTINCT stream_name FROM classes_and_streams WHERE grade_level = ? "
                             "ORDER BY stream_name"));
    query.add(textOrEmpty(grade));
    return orFallback(textColumn(query, "stream_name"), CurriculumRegistry::instance()->mergedStreamNames());
}

// Looks at classes only, unlike fetchHeldGradeLevels, which also takes in learners' grades and
// past filings.
Fetched<QStringList> ClassStore::fetchGradeLevels() const {
    SqlQuery query(
        m_db, QStringLiteral("SELECT DISTINCT grade_level FROM classes_and_streams ORDER BY grade_level"));
    return orFallback(textColumn(query, "grade_level"), CurriculumRegistry::instance()->mergedGradeLevels());
}

Fetched<QStringList> ClassStore::fetchHeldGradeLevels() const {
    SqlQuery query(m_db, kHeldGrades);
    Fetched<QStringList> read = textColumn(query, "grade_level");
    if (!read.ok()) return read;
    // No fallback applies here: a school that holds no grade gets an empty list, because these are
    // grades with something behind them and not suggestions.
    return Fetched<QStringList>::rows(inCountingOrder(std::move(read).value()));
}

} // namespace quellora
