#pragma once

#include "core/academics/AcademicRecords.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace quellora {

// The four-tab form through which a learner is admitted or a learner's profile edited.
// The save button validates and stores before the dialog closes, so a refused save leaves
// everything typed in place for the user to correct.
class StudentProfileDialog : public QDialog {
    Q_OBJECT

public:
    // suggestedAdmissionNo fills an empty admission number; record.id <= 0 is a new learner.
    StudentProfileDialog(const StudentRecord &record, const QString &suggestedAdmissionNo,
                         QWidget *parent = nullptr);

    // The record as the form stands: the one passed in with every field of the form written over it.
    StudentRecord formRecord() const;

    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *saveButton() const { return m_saveButton; }

private:
    void buildIdentityTab();
    void buildTransferTab();
    void buildGuardianTab();
    void buildHealthTab();
    void refillGrades();
    void refillStreams();
    void updateTransferFields();
    void onSave();

    // A fixed list showing the stored value: an existing learner's value that is not in the list
    // is added as an extra item, so opening and saving a record never rewrites it.
    // A list of fixed choices showing the stored value; names maps stored codes to the choice they
    // stand for.
    QComboBox *fixedCombo(const QStringList &items, const QString &stored, const QString &objectName,
                          const QHash<QString, QString> &names = {});
    QLineEdit *lineEdit(const QString &text, const QString &placeholder, const QString &objectName);

    StudentRecord m_record;
    bool m_isNew = true;
    QString m_initialCurriculumId;

    QTabWidget *m_tabs = nullptr;
    QPushButton *m_saveButton = nullptr;
    QLineEdit *m_admissionNo = nullptr;
    QLineEdit *m_fullName = nullptr;
    QComboBox *m_gender = nullptr;
    QLineEdit *m_dob = nullptr;
    QLineEdit *m_nemisUpi = nullptr;
    QLineEdit *m_birthCert = nullptr;
    QLineEdit *m_knecNo = nullptr;
    QComboBox *m_curriculum = nullptr;
    QComboBox *m_grade = nullptr;
    QComboBox *m_stream = nullptr;
    QComboBox *m_pathway = nullptr;
    QComboBox *m_residency = nullptr;
    QComboBox *m_enrollment = nullptr;
    QLineEdit *m_previousSchool = nullptr;
    QLineEdit *m_transferLetter = nullptr;
    QPlainTextEdit *m_transferNotes = nullptr;
    QLineEdit *m_guardianName = nullptr;
    QLineEdit *m_guardianPhone = nullptr;
    QLineEdit *m_guardianEmail = nullptr;
    QLineEdit *m_emergencyPhone = nullptr;
    QComboBox *m_bloodGroup = nullptr;
    QPlainTextEdit *m_medical = nullptr;
    QLineEdit *m_allergies = nullptr;
};

} // namespace quellora
