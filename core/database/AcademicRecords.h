#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace quellora {

// A learner as the database returns it, with the computed fee balance and lock.
struct StudentRecord {
    int id = 0;
    QString admission_no;
    QString full_name;
    QString gender;
    QString dob;
    QString nemis_upi;
    QString grade_level;
    QString stream;
    QString pathway;
    QString boarding_status;
    QString guardian_name;
    QString guardian_phone;
    QString guardian_email;
    QString status;
    double balance = 0.0;
    QString enrollment_type = QStringLiteral("NEW_ADMISSION");
    QString previous_school;
    QString transfer_letter_no;
    QString transfer_notes;
    QString curriculum = QStringLiteral("Kenyan CBC (2-6-3-3-3)");
    QString curriculum_id = QStringLiteral("kenyan_cbc");
    QString medical_conditions;
    QString blood_group;
    QString allergies_notes;
    QString admission_date;
    QString emergency_phone;
    QString birth_cert_no;
    QString knec_assessment_no;
    bool fee_locked = false;
};

// What a signed-in teacher may see; unrestricted users see every learner.
struct TeacherScope {
    bool restricted = false;
    int staff_id = 0;
    QString staff_name;
    QString grade_level;
    QString stream;
    QStringList grades;
    QStringList subjects;
};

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

// What a CSV import did: rows stored, rows not stored, and a note per rejected row.
struct CsvImportResult {
    int imported = 0;
    int skipped = 0;
    QStringList messages;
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
};

// One learner's attendance mark on one date.
struct AttendanceRecord {
    int student_id = 0;
    QString admission_no;
    QString full_name;
    QString grade_level;
    QString att_date;
    QString status;
    QString remarks;
};

// One timetable cell: a grade's lesson at one weekday and slot.
struct TimetableEntryRecord {
    int id = 0;
    QString grade_level;
    QString day_of_week;
    QString slot_label;
    QString subject;
    int teacher_id = 0;
    QString teacher_name;
    QString room;
};

struct TeacherDutyRecord {
    int id = 0;
    int teacher_id = 0;
    QString teacher_name;
    QString staff_no;
    QString week_label;
    QString duty_area;
    QString duty_days;
    QString occurrence_report;
    QString status;
};

// A lesson taken over by another teacher on one date.
struct ReliefAssignmentRecord {
    int id = 0;
    QString date_iso;
    QString grade_level;
    QString day_of_week;
    QString slot_label;
    QString subject;
    int absent_teacher_id = 0;
    QString absent_teacher_name;
    int relief_teacher_id = 0;
    QString relief_teacher_name;
    QString reason;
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

Q_DECLARE_METATYPE(quellora::StudentRecord)

// Plain values that may be moved in memory: growing a list of a school's marks or learners
// then moves the rows instead of copying every text of every row.
Q_DECLARE_TYPEINFO(quellora::StudentRecord, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(quellora::AssessmentRecord, Q_RELOCATABLE_TYPE);
