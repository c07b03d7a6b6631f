#pragma once

#include "core/util/Money.h"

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
    Money balance;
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

// What a CSV import did: rows stored, rows not stored, and a note per rejected row.
struct CsvImportResult {
    int imported = 0;
    int skipped = 0;
    // Records the file corrected rather than added (a marks sheet imported again).
    int updated = 0;
    // Marks an earlier version had filed twice under one key, merged into the one corrected.
    int merged = 0;
    QStringList messages;
    // Set when the import ended before its last row: cancelled by the user, or stopped by the
    // database itself (locked, full, read-only). The rows before it are kept.
    bool cancelled = false;
    bool stopped = false;
    // Set when the file was refused whole (who asked may not import, the text is too large, the
    // register or the file's columns could not be read): no row was read, none is counted.
    bool refused = false;
};

} // namespace quellora

Q_DECLARE_METATYPE(quellora::StudentRecord)

// A plain value that may be moved in memory: growing a list of a school's learners then moves
// the rows instead of copying every text of every row.
Q_DECLARE_TYPEINFO(quellora::StudentRecord, Q_RELOCATABLE_TYPE);
