#pragma once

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

} // namespace quellora

Q_DECLARE_METATYPE(quellora::StudentRecord)
