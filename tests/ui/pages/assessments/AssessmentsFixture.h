#pragma once

// A fresh school for the marks workspace: term and year settings fixed, a principal signed
// in, every prompt scripted, and small helpers to reach the widgets of the page and its dialogs.

#include "core/academics/AcademicRecords.h"
#include "core/database/AcademicFixture.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "ui/pages/PageTest.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <sys/stat.h>

namespace quellora::test {

class AssessmentsFixture : public PageFixture {
public:
    AssessmentsFixture() {
        signIn(QStringLiteral("Principal"));
        DatabaseManager *dbm = DatabaseManager::instance();
        m_ok = m_scratch.ok() && dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026")) &&
               dbm->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 1")) &&
               dbm->setSetting(QStringLiteral("school_name"), QStringLiteral("Mwangaza Academy"));
    }

    static void signIn(const QString &role, const QString &fullName = QStringLiteral("Grace Wanjiku"),
                       const QString &username = QStringLiteral("gwanjiku")) {
        DatabaseManager::instance()->setCurrentUser(userWith(role, username, fullName));
    }
};

// The school holds the subject: one that neither its catalogue nor the learner's curriculum
// names is put in the catalogue, so a mark filed under it is filed under a subject of the school.
inline bool holdSubjectOfMark(int learnerId, const QString &subject) {
    const QSqlDatabase db = DatabaseManager::instance()->database();
    const QString curriculum = scalar(db, QStringLiteral("SELECT COALESCE(NULLIF(curriculum_id, ''), "
                                                         "'kenyan_cbc') FROM students WHERE id = %1")
                                              .arg(learnerId))
                                   .toString();
    const Fetched<std::optional<QString>> named =
        DatabaseManager::instance()->schoolSubjectNamed(subject, curriculum);
    return !named.ok() || named.value() || subject.trimmed().isEmpty() || holdSchoolSubjects(db, {subject});
}

// Saves one mark through the production writer, under a subject the school holds; its id, or 0
// when refused.
inline int addMark(int learnerId, const QString &subject, double score,
                   const QString &term = QStringLiteral("Term 1"),
                   const QString &examType = QStringLiteral("End-Term Exam"),
                   const QString &remarks = QString()) {
    AssessmentRecord mark = assessmentMark(learnerId, subject, score, term, examType, QStringLiteral("2026"));
    mark.teacher_remarks = remarks;
    if (!holdSubjectOfMark(learnerId, subject)) return 0;
    if (!DatabaseManager::instance()->saveAssessment(mark)) return 0;
    return scalar(DatabaseManager::instance()->database(), QStringLiteral("SELECT MAX(id) FROM assessments"))
        .toInt();
}

template <typename T> T *child(const QObject *parent, const QString &name) {
    return parent->findChild<T *>(name);
}

inline QStringList comboItems(const QComboBox *box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Whether /dev/full is still the device that refuses every write; a test that leans on it
// skips rather than writing into whatever replaced it.
inline bool fullDeviceAvailable() {
    struct stat info;
    return ::stat("/dev/full", &info) == 0 && S_ISCHR(info.st_mode);
}

// Keeps a picture of a widget when QUELLORA_SCREENSHOT_DIR names a folder; false only when
// the picture could not be made or kept.
inline bool keepScreenshot(QWidget *widget, const QString &name) {
    widget->show();
    if (!QTest::qWaitForWindowExposed(widget)) return false;
    const QImage image = widget->grab().toImage();
    return !image.isNull() && keepPicture(image, name);
}

} // namespace quellora::test
