#pragma once

// A fresh school for the staff page: scripted prompts, a pinned clock and locale, a signed-in
// principal, learners through the register's own writer, staff as plain rows, streams through
// the stream store, and what the tests need to fill a form and hold a write lock.

#include "core/academics/AcademicRecords.h"
#include "core/database/AcademicFixture.h"
#include "core/util/Clock.h"
#include "support/ContrastCheck.h"
#include "ui/pages/Page.h"
#include "ui/pages/welfare/WelfarePageFixture.h"

#include <QAbstractItemModel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

#include <functional>

namespace quellora::test {

class StaffFixture : public PageFixture {
public:
    StaffFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
        // The registry is a head's, as the school's accounts hold them.
        DatabaseManager::instance()->setCurrentUser(onTheAccounts(userWith(
            QStringLiteral("Principal"), QStringLiteral("wkamau"), QStringLiteral("Wanjiru Kamau"))));
        m_ok = m_scratch.ok() && DatabaseManager::instance()->setSetting(QStringLiteral("academic_year"),
                                                                         QStringLiteral("2026"));
    }
    ~StaffFixture() { Clock::unpin(); }

    QString path() const { return m_scratch.path(); }

    // Another program holding the write lock; the page's writes give up after a short wait.
    std::unique_ptr<WriteObstacle> holdWriteLock() {
        exec(db(), QStringLiteral("PRAGMA busy_timeout = 50"));
        return std::make_unique<WriteObstacle>(QStringLiteral("lock"), m_scratch.path(), db());
    }
};

// A stream saved through the store; its id, 0 when it was refused.
inline int addStream(const QString &grade, const QString &stream, int capacity = 45, int teacherId = 0,
                     const QString &teacherName = QStringLiteral("Unassigned"),
                     const QString &room = QStringLiteral("Room 1"),
                     const QString &curriculum = QStringLiteral("kenyan_cbc")) {
    ClassStreamRecord record;
    record.curriculum_id = curriculum;
    record.grade_level = grade;
    record.stream_name = stream;
    record.capacity = capacity;
    record.class_teacher_id = teacherId;
    record.class_teacher_name = teacherName;
    record.room = room;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->saveClassStream(record)) return 0;
    for (const ClassStreamRecord &saved : dbm->fetchClassStreams(QString(), curriculum).value())
        if (saved.grade_level == grade && saved.stream_name == stream) return saved.id;
    return 0;
}

// Learners of one class as plain rows, in one transaction: a stream's fill needs dozens of them
// and none of what the register's writer checks.
inline bool enrolLearners(const QString &grade, const QString &stream, int count,
                          const QString &status = QStringLiteral("Active")) {
    static int admitted = 0;
    QSqlDatabase db = DatabaseManager::instance()->database();
    if (!db.transaction()) return false;
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral(
        "INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
        "pathway, "
        "boarding_status, guardian_name, guardian_phone, guardian_email, status, created_at) VALUES (?, ?, "
        "'Female', '2014-01-01', '', ?, ?, '', 'Day', 'Guardian', '0700000000', '', ?, "
        "'2026-01-01T08:00:00')"));
    for (int n = 0; n < count; ++n) {
        ++admitted;
        for (const QVariant &value :
             QVariantList{QStringLiteral("ADM-%1").arg(admitted), QStringLiteral("Learner %1").arg(admitted),
                          grade, stream, status})
            insert.addBindValue(value);
        if (!insert.exec()) {
            db.rollback();
            return false;
        }
    }
    return db.commit();
}

// The register's texts of one row, column by column.
inline QStringList rowTexts(const QTableView *table, int row) {
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts << table->model()->index(row, column).data().toString();
    return texts;
}

inline QStringList headerTexts(const QTableView *table) {
    QStringList texts;
    for (int column = 0; column < table->model()->columnCount(); ++column)
        texts << table->model()->headerData(column, Qt::Horizontal).toString();
    return texts;
}

// What a button, tab or menu draws for a text: "&&" as one "&", a lone "&" dropped as the mark
// of the shortcut letter after it.
inline QString shownText(const QString &text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&' && i + 1 < text.size()) ++i;
        shown += text.at(i);
    }
    return shown;
}

// Each message box the desk was shown, as "kind|title".
inline QStringList messageTitles(const ScriptedPrompts &prompts) {
    QStringList shown;
    for (const ScriptedPrompts::Message &m : prompts.messages)
        shown << m.kind + u'|' + m.title;
    return shown;
}

// Clicks the form's own action as a person would: the form checks and saves, and closes only
// when that worked. Accepted when it closed, Rejected while it stays open.
inline int clickAction(QDialog *dialog, const char *name) {
    auto *action = dialog->findChild<QPushButton *>(QString::fromLatin1(name));
    if (!action) return int(QDialog::Rejected);
    action->click();
    return dialog->result();
}

// The text of the last message box shown.
inline QString lastMessageText(const ScriptedPrompts &prompts) {
    return prompts.messages.isEmpty() ? QString() : prompts.messages.constLast().text;
}

// Answers each form by keeping its picture as <name>-<theme> and measuring its texts; what reads
// badly goes to faults. The form is hidden at once, so the page's own check never finds its texts.
inline std::function<int(QDialog *)> pictureEachForm(const QString &name, QStringList *faults) {
    return [name, faults](QDialog *dialog) {
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
        const QString kept = name + (isDarkTheme() ? QStringLiteral("-dark") : QStringLiteral("-light"));
        const QList<ContrastFault> found = contrastFaults(dialog);
        if (!found.isEmpty()) *faults << kept + u'\n' + describe(found);
        if (!keepPicture(dialog->grab().toImage(), kept))
            *faults << kept + QStringLiteral(": picture not kept");
        // A form taller than the screen is looked at scrolled to its end as well.
        auto *scroll = dialog->findChild<QScrollArea *>();
        if (scroll && scroll->verticalScrollBar()->maximum() > 0) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            const QList<ContrastFault> below = contrastFaults(dialog);
            if (!below.isEmpty()) *faults << kept + QStringLiteral("-end\n") + describe(below);
            if (!keepPicture(dialog->grab().toImage(), kept + QStringLiteral("-end")))
                *faults << kept + QStringLiteral("-end: picture not kept");
        }
        dialog->reject();
        return int(QDialog::Rejected);
    };
}

// The page on screen in the light and then the dark theme, read under each so its painted cells
// take that theme's colours, kept as <name>-<theme>, its texts measured and its codes checked for
// "…"; then openForms runs under the same theme. What is wrong, empty when nothing is; the light
// theme is in force again afterwards.
inline QStringList pageFaultsInBothThemes(Page &page, const QString &name,
                                          const std::function<void()> &openForms) {
    QStringList faults;
    for (const bool dark : {false, true}) {
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        page.refreshPage();
        QApplication::processEvents();
        const QString kept = name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
        if (!keepPicture(page.grab().toImage(), kept)) faults << kept + QStringLiteral(": picture not kept");
        const QList<ContrastFault> found = contrastFaults(&page);
        if (!found.isEmpty()) faults << kept + u'\n' + describe(found);
        for (const QString &cut : cutCodes(&page))
            faults << kept + QStringLiteral(": code cut: ") + cut;
        openForms();
    }
    applyLightTheme(qApp);
    return faults;
}

} // namespace quellora::test
