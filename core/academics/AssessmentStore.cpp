#include "core/academics/AssessmentStore.h"

#include "core/academics/ClassRanking.h"
#include "core/academics/ClassStore.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/AuditedChange.h"
#include "core/database/DataHelpers.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "core/util/Csv.h"

#include <QHash>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <vector>

namespace quellora {

namespace {

bool termFilterSet(const QString &term) {
    return !term.isEmpty() && term != QLatin1String("All Terms");
}

const QLatin1String kInsertMark(
    "INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, "
    "exam_type, score, rubric_level, points, points_real, competency_summary, "
    "teacher_remarks, assessed_at, sitting_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

const QLatin1String
    kUpdateMark("UPDATE assessments SET student_id = ?, curriculum_id = ?, subject = ?, term = ?, "
                "academic_year = ?, exam_type = ?, score = ?, rubric_level = ?, points = ?, "
                "points_real = ?, competency_summary = ?, teacher_remarks = ?, assessed_at = ?, "
                "sitting_key = ? WHERE id = ?");

// A held mark corrected by an import keeps its own spelling of the exam type it was found by
// (compared as names are); the value is bound only to keep the insert's order. It was found by
// its sitting key, which stays.
const QLatin1String kCorrectHeldMark(
    "UPDATE assessments SET student_id = ?, curriculum_id = ?, subject = ?, term = ?, academic_year = ?, "
    "exam_type = CASE WHEN ? IS NULL THEN exam_type ELSE exam_type END, score = ?, rubric_level = ?, "
    "points = ?, points_real = ?, competency_summary = ?, teacher_remarks = ?, assessed_at = ?, "
    "sitting_key = ? WHERE id = ?");

const char *const kMarkColumns =
    "SELECT a.id, a.student_id, a.subject, a.term, a.academic_year, a.exam_type, a.score, a.rubric_level, "
    "a.points, a.competency_summary, a.teacher_remarks, a.assessed_at, a.curriculum_id, "
    "COALESCE(NULLIF(a.points_real, 0.0), CAST(a.points AS REAL)) AS points_real";

const char *const kMarkSource = " FROM assessments a JOIN students s ON s.id = a.student_id WHERE 1=1";

// The marks that count: each sitting's newest, as its writers settled it. A sitting an earlier
// version filed twice counts once wherever marks are added up or reported.
const char *const kCountedMark = " AND a.superseded = 0";

// The id settles marks that share a learner and a subject (one per term or exam), so that
// a page read on its own meets the same order as the whole list.
const char *const kMarkOrder = " ORDER BY s.admission_no ASC, a.subject ASC, a.id ASC";

// The learner's columns a listed mark carries.
struct MarkLearner {
    QString name, admissionNo, grade, curriculumId;

    static MarkLearner read(const SqlQuery &query) {
        return {query.text("full_name"), query.text("admission_no"), query.text("grade_level"),
                query.text("learner_curriculum_id")};
    }
};

// The mark's own curriculum, else its learner's, else the Kenyan CBC, normalised for the grade.
QString markCurriculum(const SqlQuery &query, const MarkLearner &learner, CurriculumIdMemo &curricula) {
    QString stored = query.text("curriculum_id");
    if (stored.isEmpty()) stored = learner.curriculumId;
    if (stored.isEmpty()) stored = QStringLiteral("kenyan_cbc");
    return curricula.normalized(stored, learner.grade);
}

AssessmentRecord readMark(const SqlQuery &query, const MarkLearner &learner, CurriculumIdMemo &curricula) {
    AssessmentRecord r;
    r.id = query.integer("id");
    r.student_id = query.integer("student_id");
    r.student_name = learner.name;
    r.admission_no = learner.admissionNo;
    r.grade_level = learner.grade;
    r.subject = query.text("subject");
    r.term = query.text("term");
    r.academic_year = query.text("academic_year");
    r.exam_type = query.text("exam_type");
    r.score = query.real("score");
    r.rubric_level = query.text("rubric_level");
    r.points = query.integer("points");
    r.competency_summary = query.text("competency_summary");
    r.teacher_remarks = query.text("teacher_remarks");
    r.assessed_at = query.text("assessed_at");
    r.curriculum_id = markCurriculum(query, learner, curricula);
    r.points_real = query.real("points_real");
    return r;
}

// A scoped teacher reaches the marks of the homeroom grade and of the subjects they teach.
bool markInScope(const QString &grade, const QString &subject, const TeacherScope &scope) {
    if (!scope.grade_level.isEmpty() && grade.compare(scope.grade_level, Qt::CaseInsensitive) == 0)
        return true;
    for (const QString &taught : scope.subjects) {
        if (subject.compare(taught, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

void keepInScope(QList<AssessmentRecord> &marks, const TeacherScope &scope) {
    if (!scope.restricted) return;
    marks.removeIf([&scope](const AssessmentRecord &mark) {
        return !markInScope(mark.grade_level, mark.subject, scope);
    });
}

// Whether the actor may write a mark of the learner, or correct or delete the stored mark of that
// id (0: a new mark), asked when the write runs, whatever form or route asked for it. Only a
// teacher is narrowed: a new mark needs a learner of their classes; a stored one is theirs to
// correct or delete when their lists show it (the homeroom grade's, or a subject they teach) and
// it stays with its learner, else when its learner is of their classes.
bool mayWriteMark(const QSqlDatabase &db, const UserRecord &actor, int studentId, int storedId,
                  QString *error) {
    if (!AccessPolicy::isScopedTeacher(actor.role)) return true;
    if (storedId > 0) {
        SqlQuery stored(db, QStringLiteral("SELECT a.student_id, a.subject, s.grade_level FROM assessments a "
                                           "JOIN students s ON s.id = a.student_id WHERE a.id = ?"));
        stored.add(storedId);
        if (!stored.exec(error)) return false;
        if (stored.next()) {
            const int learner = stored.integer("student_id");
            const Fetched<TeacherScope> scope = TeacherScopeResolver(db).resolve(actor);
            if (!scope.ok()) {
                if (error) *error = scope.why();
                return false;
            }
            const bool shown =
                !scope.value().restricted ||
                (scope.value().staff_id > 0 &&
                 markInScope(stored.text("grade_level"), stored.text("subject"), scope.value()));
            if (shown && (studentId <= 0 || studentId == learner)) return true;
            if (!mayWriteForLearner(db, actor, learner, AccessPolicy::markScopeRefusal, error)) return false;
        } else if (stored.failed()) {
            if (error) *error = stored.errorText();
            return false;
        }
    }
    return mayWriteForLearner(db, actor, studentId, AccessPolicy::markScopeRefusal, error);
}

// The narrowing of a marks list over "assessments a JOIN students s", as SQL and the values it
// binds. Texts a user compares without regard to case go through quellora_fold and
// quellora_contains, which fold as QString does.
class MarkConditions {
public:
    MarkConditions(const QString &grade, const QString &term, int studentId,
                   const QString &academicYear = QString()) {
        if (gradeFilterSet(grade))
            add(QStringLiteral(" AND s.grade_level = :grade"), QStringLiteral(":grade"), grade);
        if (termFilterSet(term)) add(QStringLiteral(" AND a.term = :term"), QStringLiteral(":term"), term);
        if (!academicYear.isEmpty())
            add(QStringLiteral(" AND a.academic_year = :year"), QStringLiteral(":year"), academicYear);
        if (studentId > 0) add(QStringLiteral(" AND a.student_id = :sid"), QStringLiteral(":sid"), studentId);
    }

    // A scoped teacher sees the marks of the homeroom grade and of the subjects they teach.
    void narrowToScope(const TeacherScope &scope) {
        QStringList reach;
        if (!scope.grade_level.isEmpty()) {
            reach << QStringLiteral("quellora_fold(s.grade_level) = :scope_grade");
            m_values.append({QStringLiteral(":scope_grade"), scope.grade_level.toCaseFolded()});
        }
        QStringList subjects;
        for (const QString &subject : scope.subjects) {
            const QString placeholder = QStringLiteral(":scope_subject%1").arg(subjects.size());
            subjects << placeholder;
            m_values.append({placeholder, subject.toCaseFolded()});
        }
        if (!subjects.isEmpty())
            reach << QStringLiteral("quellora_fold(a.subject) IN (%1)")
                         .arg(subjects.join(QStringLiteral(", ")));
        m_sql += reach.isEmpty() ? QStringLiteral(" AND 0")
                                 : QStringLiteral(" AND (%1)").arg(reach.join(QStringLiteral(" OR ")));
        m_readsMarkText = true;
    }

    // The learner's fields are searched once per learner, not once per mark.
    void search(const QString &text) {
        const QString needle = text.trimmed().toLower();
        if (needle.isEmpty()) return;
        add(QStringLiteral(" AND (a.student_id IN (SELECT id FROM students WHERE quellora_contains(:needle, "
                           "admission_no, full_name, grade_level)) OR quellora_contains(:needle, a.subject, "
                           "a.teacher_remarks))"),
            QStringLiteral(":needle"), needle);
        m_readsMarkText = true;
    }

    const QString &sql() const { return m_sql; }
    // Counting marks whose text is read (a search, a teacher's subjects) walks the marks in
    // their stored order, a fraction of the cost of reaching each through the learner index;
    // otherwise the planner chooses, and counts from the indexes alone.
    QString countSource() const {
        return m_readsMarkText ? QStringLiteral(" FROM assessments a CROSS JOIN students s ON s.id = "
                                                "a.student_id WHERE 1=1")
                               : QString(QLatin1String(kMarkSource));
    }
    void bindTo(SqlQuery &query) const {
        for (const auto &[placeholder, value] : m_values)
            query.bind(placeholder, value);
    }

private:
    void add(const QString &sql, const QString &placeholder, const QVariant &value) {
        m_sql += sql;
        m_values.append({placeholder, value});
    }

    QString m_sql;
    QList<std::pair<QString, QVariant>> m_values;
    bool m_readsMarkText = false;
};

// A cohort's marks added up learner by learner and subject by subject as they are read, into
// what the database's grouping gave: the groups in the order of the marks list (admission number,
// subject and first mark, compared as the database compares texts), each with the curriculum of
// its first mark (its own, else its learner's, else the Kenyan CBC), and each subject's scores
// counted. A scoped teacher's marks are kept to the learners of the teacher's classes.
// A whole school's term runs to hundreds of thousands of marks: while they are read, a group is
// only its figures and the places of its learner, subject and curriculum, and the groups handed
// out are made once, in their order, into a list of their final size.
class CohortGrouping {
public:
    // learners: the cohort's learners in ascending id, as the marks come, read alongside them.
    CohortGrouping(const TeacherScope &scope, SqlQuery &learners)
        : m_scope(scope), m_learnerRows(learners), m_learnerRow(learners.next()) {}

    // The marks read are the counted ones, each sitting's once: each is counted as it comes.
    void add(const SqlQuery &row) {
        const int studentId = row.integer("student_id");
        if (studentId != m_studentId) enter(studentId);
        if (m_learner < 0) return;
        count({.subject = subjectOf(row),
               .curriculum = curriculumOf(row),
               .id = row.int64("id"),
               .score = row.real("score"),
               .points = row.real("points")});
    }

    MarkGroups groups() {
        MarkGroups read;
        // Texts in the database's order: that of their UTF-8 bytes.
        std::vector<int> subjectPlace(m_subjects.size());
        for (const int subject : placesInOrder(
                 m_subjects.size(), [this](size_t n) { return m_subjects[n].utf8; }, subjectPlace)) {
            const Subject &counted = m_subjects[size_t(subject)];
            for (const auto &[score, marks] : counted.scores)
                read.scores.append({counted.text, score, marks});
        }
        // Learners of the same admission number share a place; their groups then follow subject
        // and first mark, as the database's order left them.
        std::vector<int> admissionPlace(m_learners.size());
        const std::vector<int> learnerOrder = placesInOrder(
            m_learners.size(), [this](size_t n) { return m_learners[n].admissionNo.toUtf8(); },
            admissionPlace);
        std::vector<int> order(m_tallies.size());
        std::iota(order.begin(), order.end(), 0);
        const auto key = [&](int index) {
            const Tally &group = m_tallies[size_t(index)];
            return std::tuple(admissionPlace[size_t(group.learner)], subjectPlace[size_t(group.subject)],
                              group.firstId);
        };
        std::sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
        read.groups.reserve(qsizetype(order.size()));
        for (const int index : order) {
            const Tally &tally = m_tallies[size_t(index)];
            Learner &learner = m_learners[size_t(tally.learner)];
            MarkGroup &group = read.groups.emplaceBack();
            group.student_id = learner.id;
            group.subject = m_subjects[size_t(tally.subject)].text;
            group.curriculum_id = curriculumFor(tally.curriculum, learner);
            group.marks = tally.marks;
            group.total = tally.total;
            group.highest = tally.highest;
            group.lowest = tally.lowest;
            group.points = tally.points;
        }
        m_tallies = {};
        // The learners are not needed here again: their texts move to the answer.
        read.learners.reserve(qsizetype(m_learners.size()));
        for (const int index : learnerOrder) {
            Learner &learner = m_learners[size_t(index)];
            read.learners.insert(learner.id, {.id = learner.id,
                                              .admission_no = std::move(learner.admissionNo),
                                              .full_name = std::move(learner.name),
                                              .gender = std::move(learner.gender),
                                              .grade_level = std::move(learner.grade),
                                              .stream = std::move(learner.stream)});
        }
        return read;
    }

private:
    // The learner's columns the analysis reads, and no more: a school's worth of whole records
    // would be most of what the read holds.
    struct Learner {
        int id = 0;
        QString admissionNo, name, gender, grade, stream;
        // Its own curriculum, else the Kenyan CBC: a mark's when the mark names none.
        QString curriculum;
        // That curriculum normalised for the learner's grade, once its first group asks.
        QString normalized;
        QVarLengthArray<int, 16> groups;
    };
    struct Subject {
        QString text;
        QByteArray utf8;
        // Each score met and how many marks carry it, in ascending order of score: a subject's
        // marks carry a hundred or so scores, found by halving as every mark is counted.
        std::vector<std::pair<double, int>> scores;

        void count(double score) {
            const auto at = std::lower_bound(
                scores.begin(), scores.end(), score,
                [](const std::pair<double, int> &held, double wanted) { return held.first < wanted; });
            if (at != scores.end() && !(score < at->first))
                ++at->second;
            else
                scores.insert(at, {score, 1});
        }
    };
    // A mark of the learner being read.
    struct Held {
        int subject = 0;
        int curriculum = -1;
        qint64 id = 0;
        double score = 0.0;
        double points = 0.0;
    };

    void count(const Held &mark) {
        m_subjects[size_t(mark.subject)].count(mark.score);
        Learner &learner = m_learners[size_t(m_learner)];
        for (int index : learner.groups) {
            Tally &group = m_tallies[size_t(index)];
            if (group.subject != mark.subject) continue;
            ++group.marks;
            group.total += mark.score;
            group.highest = std::max(group.highest, mark.score);
            group.lowest = std::min(group.lowest, mark.score);
            group.points += mark.points;
            if (mark.id < group.firstId) {
                group.firstId = mark.id;
                group.curriculum = mark.curriculum;
            }
            return;
        }
        learner.groups.append(int(m_tallies.size()));
        m_tallies.push_back({.learner = m_learner,
                             .subject = mark.subject,
                             .curriculum = mark.curriculum,
                             .marks = 1,
                             .firstId = mark.id,
                             .total = mark.score,
                             .highest = mark.score,
                             .lowest = mark.score,
                             .points = mark.points});
    }

    // A group's figures as its marks are read; its curriculum is the place of the stored text of
    // its first mark among those read, -1 when that mark names none.
    struct Tally {
        int learner = 0;
        int subject = 0;
        int curriculum = -1;
        int marks = 0;
        qint64 firstId = 0;
        double total = 0.0;
        double highest = 0.0;
        double lowest = 0.0;
        double points = 0.0;
    };

    // The indices 0..count-1 in the order of their texts' bytes; place[n] is n's place in it,
    // the same for equal texts.
    template <typename Bytes>
    static std::vector<int> placesInOrder(size_t count, Bytes bytes, std::vector<int> &place) {
        std::vector<QByteArray> texts(count);
        std::vector<int> order(count);
        for (size_t n = 0; n < count; ++n) {
            texts[n] = bytes(n);
            order[n] = int(n);
        }
        std::sort(order.begin(), order.end(),
                  [&](int a, int b) { return texts[size_t(a)] < texts[size_t(b)]; });
        for (size_t n = 0; n < order.size(); ++n)
            place[size_t(order[n])] = n > 0 && texts[size_t(order[n])] == texts[size_t(order[n - 1])]
                                          ? place[size_t(order[n - 1])]
                                          : int(n);
        return order;
    }

    // The marks come learner by learner, in ascending id, as the learners are read: the rows of
    // learners without marks are passed over unread. The marks of a learner not among those read
    // (enrolled at another desk between the two reads) are left out, as if read a moment before.
    void enter(int studentId) {
        m_studentId = studentId;
        if (const auto known = m_learnerIndex.constFind(studentId); known != m_learnerIndex.constEnd()) {
            m_learner = *known;
            return;
        }
        while (m_learnerRow && m_learnerRows.integer("id") < studentId)
            m_learnerRow = m_learnerRows.next();
        m_learner = -1;
        if (m_learnerRow && m_learnerRows.integer("id") == studentId) {
            Learner learner;
            learner.id = studentId;
            learner.admissionNo = m_learnerRows.text("admission_no");
            learner.name = m_learnerRows.text("full_name");
            learner.gender = m_learnerRows.text("gender");
            learner.grade = m_learnerRows.text("grade_level");
            learner.stream = m_learnerRows.text("stream");
            learner.curriculum = m_learnerRows.text("curriculum_id");
            if (learner.curriculum.isEmpty()) learner.curriculum = QStringLiteral("kenyan_cbc");
            if (inScope(learner)) {
                m_learner = int(m_learners.size());
                m_learners.push_back(std::move(learner));
            }
        }
        m_learnerIndex.insert(studentId, m_learner);
    }

    // A school has a handful of subjects and each learner's marks come in much the same order:
    // the row's text is compared where SQLite holds it, first with the subject that followed the
    // last one, and a string is made only for a subject not met before.
    // The scope compares a learner's grade and stream, all it needs of the record.
    bool inScope(const Learner &learner) const {
        if (!m_scope.restricted) return true;
        StudentRecord record;
        record.grade_level = learner.grade;
        record.stream = learner.stream;
        return learnerInScope(record, m_scope);
    }

    int subjectOf(const SqlQuery &row) {
        const int count = int(m_subjects.size());
        if (count > 0) {
            const int guess = (m_lastSubject + 1) % count;
            for (int step = 0; step < count; ++step) {
                const int subject = (guess + step) % count;
                if (row.textEquals("subject", m_subjects[size_t(subject)].text))
                    return m_lastSubject = subject;
            }
        }
        const QString text = row.text("subject");
        const auto known = m_subjectIndex.constFind(text);
        if (known != m_subjectIndex.constEnd()) return m_lastSubject = *known;
        m_subjects.push_back({text, text.toUtf8(), {}});
        m_subjectIndex.insert(text, count);
        return m_lastSubject = count;
    }

    int curriculumOf(const SqlQuery &row) {
        if (m_lastCurriculum >= 0 && row.textEquals("curriculum_id", m_curriculumTexts.at(m_lastCurriculum)))
            return m_lastCurriculum;
        const QString text = row.text("curriculum_id");
        if (text.isEmpty()) return -1;
        const auto known = m_curriculumIndex.constFind(text);
        if (known != m_curriculumIndex.constEnd()) return m_lastCurriculum = *known;
        m_curriculumTexts.append(text);
        m_curriculumIndex.insert(text, int(m_curriculumTexts.size() - 1));
        return m_lastCurriculum = int(m_curriculumTexts.size() - 1);
    }

    QString curriculumFor(int stored, Learner &learner) {
        if (stored >= 0) return m_curricula.normalized(m_curriculumTexts.at(stored), learner.grade);
        if (learner.normalized.isNull())
            learner.normalized = m_curricula.normalized(learner.curriculum, learner.grade);
        return learner.normalized;
    }

    const TeacherScope &m_scope;
    int m_studentId = 0;
    int m_learner = -1;
    int m_lastSubject = -1;
    QHash<int, int> m_learnerIndex;
    SqlQuery &m_learnerRows;
    bool m_learnerRow = false;
    std::vector<Learner> m_learners;
    QHash<QString, int> m_subjectIndex;
    std::vector<Subject> m_subjects;
    QHash<QString, int> m_curriculumIndex;
    QStringList m_curriculumTexts;
    int m_lastCurriculum = -1;
    std::vector<Tally> m_tallies;
    CurriculumIdMemo m_curricula;
};

QString defaultCompetencySummary(const CurriculumDefinition &definition) {
    if (definition.coreCompetencies.isEmpty())
        return QStringLiteral("Subject Mastery & Analytical Application");
    return definition.coreCompetencies.mid(0, 3).join(QStringLiteral(", "));
}

} // namespace

void keepNewestOfEachSitting(QList<AssessmentRecord> &marks) {
    QHash<QString, qint64> newest;
    const auto keyOf = [](const AssessmentRecord &mark) {
        return markSittingKey(mark.student_id, mark.term, mark.academic_year, mark.subject, mark.exam_type);
    };
    for (const AssessmentRecord &mark : std::as_const(marks)) {
        qint64 &id = newest[keyOf(mark)];
        id = std::max(id, qint64(mark.id));
    }
    if (newest.size() == marks.size()) return;
    marks.removeIf([&](const AssessmentRecord &mark) { return newest.value(keyOf(mark)) != mark.id; });
}

QString AssessmentStore::insertStatement() {
    return kInsertMark;
}

QString AssessmentStore::correctHeldStatement() {
    return kCorrectHeldMark;
}

QString AssessmentStore::examTypeRefusal(const QString &examType) {
    // An exam type names a sitting ("CAT 1", "End-Term Assessment") on lists, broadsheets and
    // cards; a pasted page in its place would stand on every one of them.
    if (examType.trimmed().size() <= kMaxExamTypeLength) return QString();
    return QStringLiteral("The exam type can be at most %1 characters long.").arg(kMaxExamTypeLength);
}

bool AssessmentStore::saveAssessment(const AssessmentRecord &record, QString *error) {
    if (!mayWriteMark(m_db, m_actor, record.student_id, record.id, error)) return false;
    bool fault = false;
    return writeAssessment(record, error, &fault);
}

bool AssessmentStore::fileMarkOverHeld(const AssessmentRecord &record, MarkFiling *filing, QString *error) {
    if (!mayWriteMark(m_db, m_actor, record.student_id, 0, error)) return false;
    AuditedChangeRunner marks(m_db, audit(), insertStatement(), correctHeldStatement());
    bool fault = false;
    MarkFiling filed;
    const bool done = writeAssessment(record, error, &fault, &marks, &filed);
    if (filing) *filing = done ? filed : MarkFiling();
    return done;
}

bool AssessmentStore::mergeDoubledMarks(const QList<std::pair<qint64, double>> &doubles, qint64 kept,
                                        const QString &sitting, QString *error) {
    QStringList placeholders, named;
    for (const auto &[id, score] : doubles) {
        placeholders << QStringLiteral("?");
        named << QStringLiteral("#%1 (%2)").arg(QString::number(id), QString::number(score, 'g', 6));
    }
    SqlQuery remove(m_db, QStringLiteral("DELETE FROM assessments WHERE id IN (%1)")
                              .arg(placeholders.join(QStringLiteral(", "))));
    for (const auto &[id, score] : doubles)
        remove.add(id);
    if (!remove.exec(error)) return false;
    return AuditAppender(m_db, audit())
        .append(QStringLiteral("ASSESSMENTS_MERGED"),
                QStringLiteral("%1: mark(s) %2 merged into #%3")
                    .arg(sitting, named.join(QStringLiteral(", ")), QString::number(kept)),
                error);
}

bool AssessmentStore::writeAssessment(const AssessmentRecord &record, QString *error, bool *databaseFault,
                                      AuditedChangeRunner *inserts, MarkFiling *filing) {
    *databaseFault = false;
    // NaN would reach SQLite as NULL and an infinite or out-of-range score would be graded
    // as if it were 0 or 100; neither is a mark anyone gave.
    if (record.subject.trimmed().isEmpty() || !std::isfinite(record.score))
        return refuse(error, QStringLiteral("Learner, subject, and numeric score (0-100) are required."));
    if (record.score < 0.0 || record.score > 100.0)
        return refuse(error, QStringLiteral("Score must be between 0 and 100."));
    if (const QString refusal = examTypeRefusal(record.exam_type); !refusal.isEmpty())
        return refuse(error, refusal);

    QString curriculumText = record.curriculum_id.trimmed();
    QString grade = record.grade_level;
    if (curriculumText.isEmpty() || grade.isEmpty()) {
        SqlQuery learner(m_db, QStringLiteral("SELECT COALESCE(NULLIF(curriculum_id, ''), curriculum) AS "
                                              "curriculum_text, grade_level FROM students WHERE id = ?"));
        learner.add(record.student_id);
        // A learner who could not be read is graded under no guessed curriculum.
        QString readError;
        if (!learner.exec(&readError)) {
            *databaseFault = true;
            return refuse(error, readError);
        }
        if (learner.next()) {
            if (curriculumText.isEmpty()) curriculumText = learner.text("curriculum_text");
            if (grade.isEmpty()) grade = learner.text("grade_level");
        } else if (learner.failed()) {
            *databaseFault = true;
            return refuse(error, learner.errorText());
        }
    }

    CurriculumRegistry *registry = CurriculumRegistry::instance();
    const QString curriculumId = registry->normalizeCurriculumId(curriculumText, grade);
    const GradeResult result = registry->gradeForScore(curriculumId, record.score);

    const Fetched<std::optional<QString>> subject = subjectOfMark(record, curriculumId);
    if (!subject.ok()) {
        *databaseFault = true;
        return refuse(error, subject.why());
    }
    if (!subject.value())
        return refuse(error, QStringLiteral("\"%1\" is not one of the school's subjects. A mark is recorded "
                                            "only under a subject of the school.")
                                 .arg(record.subject.trimmed()));

    // A mark filed under a term or year that could not be read would land in another period.
    const Fetched<SchoolPeriod> period = settings().readPeriod(record.term, record.academic_year);
    if (!period.ok()) {
        *databaseFault = true;
        return refuse(error, period.why());
    }
    const QString &term = period.value().term;
    const QString &year = period.value().year;
    const QString examType = record.exam_type.trimmed();
    const QString summary = record.competency_summary.trimmed();
    const QString remarks = record.teacher_remarks.trimmed();
    const QString assessedAt = record.assessed_at.trimmed();

    const bool isNew = record.id <= 0;
    const QString statement = isNew ? QString(kInsertMark) : QString(kUpdateMark);
    const QString filedExamType = examType.isEmpty() ? QStringLiteral("End-Term Assessment") : examType;
    QVariantList values = {
        record.student_id,
        curriculumId,
        *subject.value(),
        term,
        year,
        filedExamType,
        record.score,
        textOrEmpty(result.code),
        int(std::lround(result.points)),
        result.points,
        summary.isEmpty() ? defaultCompetencySummary(registry->findCurriculum(curriculumId)) : summary,
        remarks.isEmpty() ? textOrEmpty(result.descriptor) : remarks,
        assessedAt.isEmpty() ? Clock::currentDate().toString(Qt::ISODate) : assessedAt,
        storedSittingKey(*subject.value(), filedExamType)};
    if (!isNew) values << record.id;
    const QString action = QStringLiteral("ASSESSMENT_SAVED");
    const QString details = QStringLiteral("Student #%1 [%2] %3: %4 (%5)")
                                .arg(QString::number(record.student_id), curriculumId, record.subject,
                                     QString::number(record.score, 'g', 6), result.code);
    const QString key = storedSittingKey(*subject.value(), filedExamType);
    if (isNew && inserts && filing) {
        // The learner's marks of the subject, term, year and exam type, looked for under the
        // write's own lock: a sheet imported again, or a phone's correction, corrects the mark it
        // filed, never adds a second. Marks an earlier version filed twice under one key become
        // one: the newest takes the new figure and the others go, named in the trail.
        const QString subjectFiled = *subject.value();
        filing->merged = 0;
        const HeldRow held = [&]() -> Fetched<qint64> {
            Fetched<QList<AssessmentRecord>> ofSitting = marksOfSitting(record.student_id, year, term, key);
            if (!ofSitting.ok()) return failedAs<qint64>(ofSitting);
            if (ofSitting.value().isEmpty()) return Fetched<qint64>::rows(0);
            QList<std::pair<qint64, double>> marks;
            for (const AssessmentRecord &mark : ofSitting.value())
                marks.append({mark.id, mark.score});
            const qint64 kept = marks.takeFirst().first;
            QString why;
            if (!marks.isEmpty() && !mergeDoubledMarks(marks, kept,
                                                       QStringLiteral("Student #%1 %2, %3 %4, %5")
                                                           .arg(QString::number(record.student_id),
                                                                subjectFiled, term, year, filedExamType),
                                                       &why))
                return Fetched<qint64>::failed(why);
            filing->merged = int(marks.size());
            return Fetched<qint64>::rows(kept);
        };
        return inserts->runOverHeld(values, held, action, details, error, databaseFault, &filing->updated);
    }
    // A sitting holds one mark, whoever writes it: the look-up runs under the write's own lock, so
    // a mark another desk or a phone filed after this desk asked is found here, never doubled. A
    // mark already of the sitting (one an earlier version filed twice) may still be corrected.
    const ChangeCheck oneMarkASitting = [&](QString *why, bool *fault) {
        const Fetched<QList<AssessmentRecord>> found = marksOfSitting(record.student_id, year, term, key);
        if (!found.ok()) {
            *fault = true;
            return refuse(why, found.why());
        }
        const QList<AssessmentRecord> &held = found.value();
        if (held.isEmpty() || std::any_of(held.cbegin(), held.cend(),
                                          [&](const AssessmentRecord &mark) { return mark.id == record.id; }))
            return true;
        return refuse(why,
                      QStringLiteral("A mark already exists for this learner in %1, %2 %3: %4. A learner "
                                     "holds one mark of a sitting; open that mark to change it. Nothing "
                                     "was saved.")
                          .arg(*subject.value(), term, year,
                               QStringLiteral("%1% (%2)")
                                   .arg(QString::number(held.first().score), held.first().exam_type)));
    };
    if (isNew && inserts) return inserts->run(values, action, details, error, databaseFault, oneMarkASitting);
    return runAuditedChange(m_db, audit(), statement, values, action, details, error, databaseFault, nullptr,
                            oneMarkASitting);
}

Fetched<QList<AssessmentRecord>> AssessmentStore::marksOfSitting(int studentId, const QString &year,
                                                                 const QString &term, const QString &key) {
    SqlQuery found(m_db,
                   QStringLiteral("SELECT id, score, exam_type FROM assessments WHERE student_id = ? AND "
                                  "academic_year = ? AND term = ? AND sitting_key = ? ORDER BY id DESC"));
    found.add(studentId).add(year).add(term).add(key);
    return fetchRows(found, [](const SqlQuery &row) {
        AssessmentRecord mark;
        mark.id = int(row.int64("id"));
        mark.score = row.real("score");
        mark.exam_type = row.text("exam_type");
        return mark;
    });
}

Fetched<std::optional<QString>> AssessmentStore::subjectOfMark(const AssessmentRecord &record,
                                                               const QString &curriculumId) {
    using Named = Fetched<std::optional<QString>>;
    if (record.id > 0) {
        SqlQuery stored(m_db, QStringLiteral("SELECT subject FROM assessments WHERE id = ?"));
        stored.add(record.id);
        const Fetched<std::optional<QString>> kept =
            fetchOneRow(stored, [](const SqlQuery &row) { return row.text("subject"); });
        if (!kept.ok()) return kept;
        if (kept.value() && kept.value()->trimmed() == record.subject.trimmed())
            return Named::rows(kept.value()->trimmed());
    }
    if (!m_activeSubjects) {
        const Fetched<QStringList> active = ClassStore(m_db, m_actor).fetchActiveSubjectNames(QString());
        if (!active.ok()) return failedAs<std::optional<QString>>(active);
        m_activeSubjects = active.value();
    }
    return Named::rows(ClassStore::subjectNamed(*m_activeSubjects, record.subject, curriculumId));
}

Fetched<QList<AssessmentRecord>> AssessmentStore::fetchAssessments(const QString &grade, const QString &term,
                                                                   int studentId,
                                                                   const QString &academicYear) const {
    return readMarks(grade, term, studentId, academicYear);
}

Fetched<QList<AssessmentRecord>> AssessmentStore::readMarks(const QString &grade, const QString &term,
                                                            int studentId,
                                                            const QString &academicYear) const {
    using Marks = Fetched<QList<AssessmentRecord>>;
    QList<AssessmentRecord> marks;
    const bool byGrade = gradeFilterSet(grade);
    const bool byStudent = studentId > 0;

    // A school's marks run to the hundred thousand while its learners number a few thousand:
    // the learner's columns are read once per learner and shared by that learner's marks,
    // which halves the text the driver converts on a full read.
    QHash<int, MarkLearner> learners;
    {
        QString sql = QStringLiteral("SELECT s.id, s.full_name, s.admission_no, s.grade_level, "
                                     "COALESCE(s.curriculum_id, '') AS learner_curriculum_id FROM students s "
                                     "WHERE 1=1");
        if (byGrade) sql += QLatin1String(" AND s.grade_level = :grade");
        if (byStudent) sql += QLatin1String(" AND s.id = :sid");
        SqlQuery query(m_db, sql);
        if (byGrade) query.bind(QStringLiteral(":grade"), grade);
        if (byStudent) query.bind(QStringLiteral(":sid"), studentId);
        const auto keep = [&learners](const SqlQuery &row) {
            learners.insert(row.integer("id"), MarkLearner::read(row));
        };
        if (const Fetched<qsizetype> walked = forEachRow(query, keep); !walked.ok())
            return Marks::failed(walked.failure());
    }

    const MarkConditions conditions(grade, term, studentId, academicYear);
    SqlQuery query(m_db, QLatin1String(kMarkColumns) + QLatin1String(kMarkSource) + conditions.sql() +
                             QLatin1String(kMarkOrder));
    conditions.bindTo(query);
    CurriculumIdMemo curricula;
    const auto keep = [&](const SqlQuery &row) {
        const auto learner = learners.constFind(row.integer("student_id"));
        // Nothing on this connection writes between the two reads; a mark whose learner is not
        // listed can only be one the learner filter excludes.
        if (learner == learners.constEnd()) return;
        marks.append(readMark(row, *learner, curricula));
    };
    if (const Fetched<qsizetype> walked = forEachRow(query, keep); !walked.ok())
        return Marks::failed(walked.failure());
    return Marks::rows(std::move(marks));
}

Fetched<QList<AssessmentRecord>> AssessmentStore::fetchAssessmentsForUser(const UserRecord &user,
                                                                          const QString &grade,
                                                                          const QString &term, int studentId,
                                                                          const QString &academicYear) const {
    using Marks = Fetched<QList<AssessmentRecord>>;
    // A scope that could not be read is a failure, never a teacher with no marks to see.
    const Fetched<TeacherScope> scopeRead = TeacherScopeResolver(m_db).resolve(user);
    if (!scopeRead.ok()) return failedAs<QList<AssessmentRecord>>(scopeRead);
    const TeacherScope &scope = scopeRead.value();
    if (scope.restricted && scope.staff_id <= 0) return Marks::rows({});
    Marks read = readMarks(grade, term, studentId, academicYear);
    if (!read.ok()) return read;
    QList<AssessmentRecord> marks = std::move(read).value();
    keepInScope(marks, scope);
    return Marks::rows(std::move(marks));
}

Fetched<MarkGroups> AssessmentStore::fetchMarkGroupsForAnalysis(const UserRecord &user, const QString &grade,
                                                                const QString &term,
                                                                const QString &academicYear) const {
    using Groups = Fetched<MarkGroups>;
    const Fetched<TeacherScope> scopeRead = TeacherScopeResolver(m_db).resolve(user);
    // A scope that could not be read is a failure, never a teacher with no marks to see.
    if (!scopeRead.ok()) return failedAs<MarkGroups>(scopeRead);
    const TeacherScope &scope = scopeRead.value();
    if (scope.restricted && scope.staff_id <= 0) return Groups::rows({});
    MarkConditions conditions(grade, term, 0, academicYear);
    if (scope.restricted) conditions.narrowToScope(scope);
    // One pass over the marks, added up here as they come: grouped by the database, the marks
    // were sorted once for the groups and again for the scores, twice the work of reading them.
    // The learners apart, once each, beside their marks: read with every one of their marks,
    // their columns were most of what the read carried. Both in ascending id, so that each
    // learner's row is reached as their marks begin.
    const MarkConditions ofGrade(grade, QString(), 0);
    SqlQuery learners(m_db,
                      QStringLiteral("SELECT s.id, s.admission_no, s.full_name, s.gender, s.grade_level, "
                                     "s.stream, s.curriculum_id FROM students s WHERE 1=1") +
                          ofGrade.sql() + QStringLiteral(" ORDER BY s.id"));
    ofGrade.bindTo(learners);
    if (!learners.exec()) return Groups::failed(learners.failure());
    // Reached learner by learner through their index of year and term, which holds every column
    // read: left to itself, with no grade named, the planner scanned every mark of every year.
    // Only the counted marks, each sitting's once. Scores as the list reads them: a missing one
    // is 0, points are whole.
    SqlQuery marks(m_db,
                   QStringLiteral("SELECT a.student_id, a.id, a.subject, COALESCE(a.score, 0) AS score, "
                                  "CAST(a.points AS INTEGER) AS points, a.curriculum_id FROM students s "
                                  "CROSS JOIN assessments a ON a.student_id = s.id WHERE 1=1") +
                       QLatin1String(kCountedMark) + conditions.sql() + QStringLiteral(" ORDER BY s.id"));
    conditions.bindTo(marks);
    CohortGrouping grouping(scope, learners);
    if (const Fetched<qsizetype> walked =
            forEachRow(marks, [&grouping](const SqlQuery &row) { grouping.add(row); });
        !walked.ok())
        return Groups::failed(walked.failure());
    if (learners.failed()) return Groups::failed(learners.failure());
    return Groups::rows(grouping.groups());
}

Fetched<QHash<int, MarkTotals>> AssessmentStore::fetchMarkTotals(const QString &grade) const {
    QHash<int, MarkTotals> totals;
    const MarkConditions conditions(grade, QString(), 0);
    // A sitting an earlier version filed twice adds its newest mark once, as the learner's card does.
    SqlQuery query(m_db, QStringLiteral("SELECT a.student_id, SUM(a.score) AS total, COUNT(*) AS marks") +
                             QLatin1String(kMarkSource) + QLatin1String(kCountedMark) + conditions.sql() +
                             QLatin1String(" GROUP BY a.student_id"));
    conditions.bindTo(query);
    const auto keep = [&totals](const SqlQuery &row) {
        totals.insert(row.integer("student_id"), {row.real("total"), row.integer("marks")});
    };
    if (const Fetched<qsizetype> walked = forEachRow(query, keep); !walked.ok())
        return Fetched<QHash<int, MarkTotals>>::failed(walked.failure());
    return Fetched<QHash<int, MarkTotals>>::rows(std::move(totals));
}

Fetched<QHash<int, QList<AssessmentRecord>>>
AssessmentStore::fetchTermAssessments(const QList<int> &studentIds, const QString &term,
                                      const QString &academicYear) const {
    using Marks = Fetched<QHash<int, QList<AssessmentRecord>>>;
    // Bound values per statement stay well below SQLite's limit of variables.
    constexpr qsizetype kChunk = 400;
    QHash<int, QList<AssessmentRecord>> marks;
    CurriculumIdMemo curricula;
    for (qsizetype start = 0; start < studentIds.size(); start += kChunk) {
        const QList<int> chunk = studentIds.mid(start, kChunk);
        QStringList placeholders;
        for (qsizetype i = 0; i < chunk.size(); ++i)
            placeholders << QStringLiteral(":s%1").arg(i);
        const QString ids = placeholders.join(QStringLiteral(", "));
        const auto bindIds = [&](SqlQuery &query) {
            for (qsizetype i = 0; i < chunk.size(); ++i)
                query.bind(placeholders.at(i), chunk.at(i));
        };

        QHash<int, MarkLearner> learners;
        SqlQuery learnerRows(m_db, QStringLiteral("SELECT s.id, s.full_name, s.admission_no, s.grade_level, "
                                                  "COALESCE(s.curriculum_id, '') AS learner_curriculum_id "
                                                  "FROM students s WHERE s.id IN (%1)")
                                       .arg(ids));
        bindIds(learnerRows);
        const auto keepLearner = [&learners](const SqlQuery &row) {
            learners.insert(row.integer("id"), MarkLearner::read(row));
        };
        if (const Fetched<qsizetype> walked = forEachRow(learnerRows, keepLearner); !walked.ok())
            return Marks::failed(walked.failure());

        // The marks alone: a mark of a learner the read above did not find is passed over below,
        // so joined to the register each of the term's marks cost a look-up of its learner's row
        // for nothing.
        SqlQuery rows(m_db, QLatin1String(kMarkColumns) + QStringLiteral(" FROM assessments a WHERE 1=1") +
                                QLatin1String(kCountedMark) +
                                QStringLiteral(" AND a.term = :term AND a.academic_year = :year "
                                               "AND a.student_id IN (%1) ORDER BY a.student_id ASC, "
                                               "a.subject ASC, a.id ASC")
                                    .arg(ids));
        rows.bind(QStringLiteral(":term"), term);
        rows.bind(QStringLiteral(":year"), academicYear);
        bindIds(rows);
        const auto keepMark = [&](const SqlQuery &row) {
            const auto learner = learners.constFind(row.integer("student_id"));
            if (learner == learners.constEnd()) return;
            marks[learner.key()].append(readMark(row, *learner, curricula));
        };
        if (const Fetched<qsizetype> walked = forEachRow(rows, keepMark); !walked.ok())
            return Marks::failed(walked.failure());
    }
    return Marks::rows(std::move(marks));
}

Fetched<AssessmentListPage>
AssessmentStore::fetchAssessmentPageForUser(const UserRecord &user,
                                            const AssessmentListRequest &request) const {
    using Page = Fetched<AssessmentListPage>;
    AssessmentListPage page;
    const Fetched<TeacherScope> scopeRead = TeacherScopeResolver(m_db).resolve(user);
    if (!scopeRead.ok()) return failedAs<AssessmentListPage>(scopeRead);
    const TeacherScope &scope = scopeRead.value();
    if (scope.restricted && scope.staff_id <= 0) return Page::rows(page);

    MarkConditions conditions(request.grade, request.term, request.studentId);
    if (scope.restricted) conditions.narrowToScope(scope);
    conditions.search(request.search);
    SqlQuery count(m_db,
                   QStringLiteral("SELECT COUNT(*) AS total") + conditions.countSource() + conditions.sql());
    conditions.bindTo(count);
    if (!count.exec()) return Page::failed(count.failure());
    if (!count.next()) return Page::failed(count.failure());
    page.total = count.integer("total");
    if (page.total == 0 || request.limit <= 0 || request.offset >= page.total) return Page::rows(page);

    SqlQuery rows(m_db, QLatin1String(kMarkColumns) +
                            QStringLiteral(", s.full_name, s.admission_no, s.grade_level, "
                                           "COALESCE(s.curriculum_id, '') AS learner_curriculum_id") +
                            QLatin1String(kMarkSource) + conditions.sql() + QLatin1String(kMarkOrder) +
                            QStringLiteral(" LIMIT :limit OFFSET :offset"));
    conditions.bindTo(rows);
    rows.bind(QStringLiteral(":limit"), request.limit);
    rows.bind(QStringLiteral(":offset"), qMax(0, request.offset));
    CurriculumIdMemo curricula;
    const auto keep = [&](const SqlQuery &row) {
        page.marks.append(readMark(row, MarkLearner::read(row), curricula));
    };
    if (const Fetched<qsizetype> walked = forEachRow(rows, keep); !walked.ok())
        return Page::failed(walked.failure());
    return Page::rows(std::move(page));
}

Fetched<QStringList> AssessmentStore::fetchExamTypes(const QString &academicYear) const {
    SqlQuery query(m_db, QStringLiteral("SELECT DISTINCT exam_type FROM assessments WHERE academic_year = ? "
                                        "AND trim(exam_type) <> '' ORDER BY exam_type ASC"));
    query.add(academicYear);
    Fetched<QStringList> read = fetchRows(query, [](const SqlQuery &row) { return row.text("exam_type"); });
    if (!read.ok()) return read;
    // Spellings of one exam type (blanks of any kind, case) are one sitting: offered once.
    QStringList types;
    QSet<QString> seen;
    for (const QString &type : read.value()) {
        const QString folded = nameFold(type);
        if (seen.contains(folded)) continue;
        seen.insert(folded);
        types << type;
    }
    return Fetched<QStringList>::rows(std::move(types));
}

Fetched<double> AssessmentStore::classMeanScore(const QString &grade, const QString &stream,
                                                const QString &term) const {
    // One statement over the class's active learners and their marks, filtered exactly as
    // the class list and the mark list filter them; a sitting filed twice counts its newest once.
    QString sql = QStringLiteral("SELECT a.score, s.stream FROM assessments a JOIN students s ON s.id = "
                                 "a.student_id WHERE s.status = 'Active'") +
                  QLatin1String(kCountedMark);
    const bool byGrade = gradeFilterSet(grade);
    const bool byTerm = termFilterSet(term);
    if (byGrade) sql += QLatin1String(" AND s.grade_level = :grade");
    if (byTerm) sql += QLatin1String(" AND a.term = :term");

    SqlQuery query(m_db, sql);
    if (byGrade) query.bind(QStringLiteral(":grade"), grade);
    if (byTerm) query.bind(QStringLiteral(":term"), term);
    const bool byStream = streamFilterSet(stream);
    double sum = 0.0;
    int count = 0;
    const auto add = [&](const SqlQuery &row) {
        if (byStream && row.text("stream").compare(stream, Qt::CaseInsensitive) != 0) return;
        sum += row.real("score");
        ++count;
    };
    if (const Fetched<qsizetype> walked = forEachRow(query, add); !walked.ok())
        return Fetched<double>::failed(walked.failure());
    return Fetched<double>::rows(count > 0 ? sum / count : 0.0);
}

Fetched<QList<DoubledMarks>> AssessmentStore::fetchDoubledMarks() const {
    // The marks a newer one of their sitting replaced, settled as the marks were written: the few
    // of them read from their own index, each sitting counted once.
    SqlQuery query(m_db,
                   QStringLiteral("SELECT s.grade_level, d.term, d.academic_year, COUNT(DISTINCT "
                                  "d.student_id) AS learners, COUNT(*) AS sittings, SUM(d.marks) AS "
                                  "extra FROM (SELECT student_id, term, academic_year, COUNT(*) AS marks "
                                  "FROM assessments WHERE superseded <> 0 GROUP BY student_id, "
                                  "academic_year, term, sitting_key) d JOIN students s ON s.id = "
                                  "d.student_id GROUP BY s.grade_level, d.term, d.academic_year ORDER BY "
                                  "d.academic_year, d.term, s.grade_level"));
    return fetchRows(query, [](const SqlQuery &row) {
        return DoubledMarks{row.text("grade_level"), row.text("term"),        row.text("academic_year"),
                            row.integer("learners"), row.integer("sittings"), row.integer("extra")};
    });
}

Fetched<QList<AssessmentRecord>> AssessmentStore::fetchOtherMarksOfSitting(int id) const {
    SqlQuery query(m_db,
                   QLatin1String(kMarkColumns) +
                       QStringLiteral(", s.full_name, s.admission_no, s.grade_level, "
                                      "COALESCE(s.curriculum_id, '') AS learner_curriculum_id FROM "
                                      "assessments k JOIN assessments a ON a.student_id = k.student_id "
                                      "AND a.academic_year = k.academic_year AND a.term = k.term AND "
                                      "a.sitting_key = k.sitting_key AND a.id <> k.id JOIN students s ON "
                                      "s.id = a.student_id WHERE k.id = ? "
                                      "ORDER BY a.id"));
    query.add(id);
    CurriculumIdMemo curricula;
    return fetchRows(query, [&curricula](const SqlQuery &row) {
        return readMark(row, MarkLearner::read(row), curricula);
    });
}

bool AssessmentStore::keepOnlyMarkOfSitting(int id, int *deleted, QString *error) {
    if (deleted) *deleted = 0;
    if (!AccessPolicy::isPrincipalOrAdmin(m_actor.role))
        return refuse(error, QStringLiteral("Only a principal or administrator chooses which of a learner's "
                                            "doubled marks is kept. Nothing was deleted."));
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    // Read under the write's lock: what is deleted is what the sitting holds now.
    const Fetched<QList<AssessmentRecord>> others = fetchOtherMarksOfSitting(id);
    if (!others.ok()) return refuse(error, others.why());
    for (const AssessmentRecord &other : others.value())
        if (!deleteAssessment(other.id, error)) return false;
    if (!transaction.commit(error)) return false;
    if (deleted) *deleted = int(others.value().size());
    return true;
}

bool AssessmentStore::deleteAssessment(int id, QString *error) {
    if (!mayWriteMark(m_db, m_actor, 0, id, error)) return false;
    return deleteLearnerRowWithTrace(QStringLiteral("assessments"), QStringLiteral("Assessment"),
                                     QStringLiteral("ASSESSMENT_DELETED"), id, error);
}

bool AssessmentStore::deleteLearnerRowWithTrace(const QString &table, const QString &label,
                                                const QString &action, int id, QString *error) {
    // The name is formatted into the statement, so only the schema's own tables may pass.
    if (!isSchemaTable(table)) return refuse(error, QStringLiteral("Unknown table: %1").arg(table));
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    QString details;
    {
        SqlQuery query(m_db,
                       QStringLiteral("DELETE FROM %1 WHERE id = ? RETURNING id, student_id, subject, score")
                           .arg(table));
        query.add(id);
        if (!query.exec(error)) return false;
        if (query.next())
            details = QStringLiteral("%1 #%2 deleted: Student #%3 %4: %5")
                          .arg(label, query.text("id"), query.text("student_id"), query.text("subject"),
                               QString::number(query.real("score"), 'g', 6));
    }
    // Removing a mark or a project changes the learner's record as much as saving one does,
    // so it leaves the same kind of trace; an id that named no row changed nothing.
    if (!details.isEmpty() && !audit().append(action, details, error)) return false;
    return transaction.commit(error);
}

} // namespace quellora
