#pragma once

#include "core/learners/LearnerRecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace quellora {

// The terms a school year is kept in, as every term box offers them.
inline const QStringList &schoolTermNames() {
    static const QStringList terms = {QStringLiteral("Term 1"), QStringLiteral("Term 2"),
                                      QStringLiteral("Term 3")};
    return terms;
}

// One class stream: a grade level and stream of one curriculum. enrolled is counted on reading.
struct ClassStreamRecord {
    int id = 0;
    QString curriculum_id = QStringLiteral("kenyan_cbc");
    QString grade_level;
    QString stream_name;
    int class_teacher_id = 0;
    QString class_teacher_name;
    QString room;
    int capacity = 45;
    int enrolled = 0;
    QString academic_year;
};

// The class streams a search keeps and every grade the school holds, read together.
struct ClassRegister {
    QList<ClassStreamRecord> streams;
    QStringList heldGrades;
};

// One subject or learning area of the school's catalogue.
struct SubjectRecord {
    int id = 0;
    QString curriculum_id = QStringLiteral("kenyan_cbc");
    QString code;
    QString name;
    QString department;
    QString category;
    QString applicable_grades;
    int weekly_lessons = 5;
    QString status = QStringLiteral("Active");
    int sort_order = 0;
};

// One mark of one learner, graded under the learner's curriculum when it was saved.
struct AssessmentRecord {
    int id = 0;
    int student_id = 0;
    QString student_name;
    QString admission_no;
    QString grade_level;
    QString subject;
    QString curriculum_id;
    QString term;
    QString academic_year;
    QString exam_type;
    double score = 0.0;
    QString rubric_level;
    int points = 0;
    double points_real = 0.0;
    QString competency_summary;
    QString teacher_remarks;
    QString assessed_at;
};

// One learner's marks in one subject as a cohort analysis reads them, added up by the database:
// how many, their sum, highest, lowest and points; the learner's columns are those of the
// cohort's learners (MarkGroups::learners), which hold every group's learner. The curriculum
// is that of the first of the marks (the mark's own, else the learner's, else the Kenyan CBC),
// normalised for the learner's grade.
struct MarkGroup {
    int student_id = 0;
    QString subject;
    QString curriculum_id;
    int marks = 0;
    double total = 0.0;
    double highest = 0.0;
    double lowest = 0.0;
    double points = 0.0;
};

// How many marks of one subject carry one score.
struct MarkScoreCount {
    QString subject;
    double score = 0.0;
    int marks = 0;
};

// A learner of a cohort's marks, with the columns its analysis reads.
struct CohortLearner {
    int id = 0;
    QString admission_no;
    QString full_name;
    QString gender;
    QString grade_level;
    QString stream;
};

// A cohort's marks as its analysis reads them: a group per learner and subject, in the order
// the marks are listed (admission number, then subject), each subject's scores counted, and
// the learners of the groups (their id, admission number, name, gender, grade and stream).
struct MarkGroups {
    QList<MarkGroup> groups;
    QList<MarkScoreCount> scores;
    QHash<int, CohortLearner> learners;
};

// The sum and number of one learner's marks.
struct MarkTotals {
    double sum = 0.0;
    int count = 0;
};

// One learner's line of a class broadsheet.
struct ClassResultRow {
    StudentRecord student;
    QMap<QString, double> scores;
    QMap<QString, QString> rubrics;
    double total_score = 0.0;
    double mean_score = 0.0;
    int total_points = 0;
    double total_points_real = 0.0;
    QString grade_band;
    int position = 0;
    int stream_position = 0;
};

// One class's ranked results for one term.
struct ClassResults {
    QString curriculum_id;
    QString grade_level;
    QString stream;
    QString term;
    QString academic_year;
    QString exam_type;
    QStringList subjects;
    QList<ClassResultRow> rows;
    QMap<QString, double> subject_means;
    QMap<QString, QString> subject_grades;
    double class_mean = 0.0;
    QString class_grade;
    int learner_count = 0;
    // The learners with at least one mark: with none, the class mean and every learner's mean
    // are no figures but a sheet of nothing read.
    int learners_with_marks = 0;
};

// A saved question paper; the questions are kept as the exam studio's JSON text.
struct ExamPaperRecord {
    int id = 0;
    QString paper_code;
    QString title;
    QString curriculum_id;
    QString grade_level;
    QString subject;
    QString term;
    QString academic_year;
    int duration_minutes = 90;
    QString examiner_name;
    QString instructions;
    QString questions_json;
    QString created_at;
};

// A CBC practical project or portfolio artifact of one learner.
struct CbcProjectRecord {
    int id = 0;
    int student_id = 0;
    QString admission_no;
    QString full_name;
    QString grade_level;
    QString subject;
    QString project_title;
    QString strand_substrand;
    QString evidence_type;
    QString term;
    QString academic_year;
    double score = 0.0;
    double max_score = 20.0;
    QString rubric_level;
    QString facilitator_remarks;
    QString assessed_at;
};

} // namespace quellora

// Moved, not copied, when a list of a school's marks grows.
Q_DECLARE_TYPEINFO(quellora::AssessmentRecord, Q_RELOCATABLE_TYPE);
