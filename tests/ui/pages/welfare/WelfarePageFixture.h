#pragma once

// A fresh school for the desk pages (library, boarding and welfare): scripted prompts, a pinned
// clock and locale, a signed-in principal, learners through the register's own writer, and
// what the tests need to look at a table, a dialog and a held write lock.

#include "core/database/AcademicFixture.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "support/DialogScript.h"
#include "support/ElidedCells.h"
#include "support/WriteObstacle.h"
#include "ui/pages/PageTest.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

#include <functional>
#include <memory>

// QCOMPARE for the function that answers a scripted dialog: a mismatch fails the test and
// rejects the dialog.
#define DIALOG_COMPARE(actual, expected)                                                                     \
    do {                                                                                                     \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__))                      \
            return int(QDialog::Rejected);                                                                   \
    } while (false)

namespace quellora::test {

// The room the main window gives a page on a 1366 x 768 screen, less its sidebar and bars.
inline constexpr QSize kLaptopPage{1366 - 244, 700};

class WelfarePageFixture : public PageFixture {
public:
    WelfarePageFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        DatabaseManager::instance()->setCurrentUser(
            userWith(QStringLiteral("Principal"), QStringLiteral("wkamau"), QStringLiteral("Wanjiru Kamau")));
        m_ok = m_scratch.ok();
    }
    ~WelfarePageFixture() { Clock::unpin(); }

    // Another program holding the write lock; the page's writes give up after a short wait (the
    // connection is already open, so its own wait is shortened too).
    std::unique_ptr<WriteObstacle> holdWriteLock() {
        exec(db(), QStringLiteral("PRAGMA busy_timeout = 50"));
        return std::make_unique<WriteObstacle>(QStringLiteral("lock"), m_scratch.path(), db());
    }

    static int addLearner(const QString &admission, const QString &name,
                          const QString &residency = QStringLiteral("Boarding"),
                          const QString &status = QStringLiteral("Active"),
                          const QString &phone = QStringLiteral("+254712000001")) {
        StudentRecord learner;
        learner.admission_no = admission;
        learner.full_name = name;
        learner.gender = QStringLiteral("Female");
        learner.grade_level = QStringLiteral("Grade 8 (JSS)");
        learner.stream = QStringLiteral("East");
        learner.boarding_status = residency;
        learner.status = status;
        learner.guardian_name = QStringLiteral("Guardian of ") + name;
        learner.guardian_phone = phone;
        learner.curriculum_id = QStringLiteral("kenyan_cbc");
        DatabaseManager *dbm = DatabaseManager::instance();
        if (!dbm->saveStudent(learner)) return 0;
        for (const StudentRecord &s : dbm->fetchStudents(admission, QString(), QString()).value())
            if (s.admission_no == admission) return s.id;
        return 0;
    }
};

// A cell's text and its text colour.
inline QString cellText(const QTableWidget *table, int row, int column) {
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}
inline QColor cellInk(const QTableWidget *table, int row, int column) {
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->foreground().color() : QColor();
}
inline QStringList rowTexts(const QTableWidget *table, int row) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << cellText(table, row, c);
    return texts;
}
inline QStringList headerTexts(const QTableWidget *table) {
    QStringList texts;
    for (int c = 0; c < table->columnCount(); ++c)
        texts << table->horizontalHeaderItem(c)->text();
    return texts;
}

template <typename T> T *field(QDialog *dialog, const char *name) {
    return dialog->findChild<T *>(QString::fromLatin1(name));
}
inline QStringList comboTexts(const QComboBox *box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}
// The code cells of the widget's tables that are drawn cut to "…".
inline QStringList cutCodes(const QWidget *widget) {
    QStringList cut;
    for (const QTableView *table : widget->findChildren<QTableView *>())
        if (table->isVisible()) cut << elidedCodeCells(table);
    return cut;
}

// One look of a widget to keep a picture of: its name, and what brings it on screen.
struct ThemedLook {
    QString name;
    std::function<void()> show;
};

// Keeps a picture of each look of the widget in the light and the dark theme, bringing it on
// screen under each so its painted cells take that theme's colours; each theme is applied once,
// as a theme costs more than a look. The light theme is in force again afterwards, with the last
// look shown. cut receives the code cells drawn cut to "…" under either theme; looked, when
// given, sees the widget as it was kept each time.
inline bool keepLooksInBothThemes(QWidget *widget, const QList<ThemedLook> &looks, QStringList *cut = nullptr,
                                  const std::function<void(bool dark)> &looked = nullptr) {
    bool kept = true;
    for (const bool dark : {false, true}) {
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        for (const ThemedLook &look : looks) {
            look.show();
            widget->show();
            if (!QTest::qWaitForWindowExposed(widget)) return false;
            QApplication::processEvents();
            const QImage image = widget->grab().toImage();
            kept =
                kept && !image.isNull() &&
                keepPicture(image, look.name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light")));
            if (cut) *cut << cutCodes(widget);
            if (looked) looked(dark);
        }
    }
    applyLightTheme(qApp);
    if (!looks.isEmpty()) looks.constLast().show();
    return kept;
}

// Keeps a picture of the widget in the light and the dark theme, refreshing it under each (see
// keepLooksInBothThemes).
template <typename Refresh>
bool keepBothThemes(QWidget *widget, const QString &name, Refresh refresh, QStringList *cut = nullptr,
                    const std::function<void(bool dark)> &looked = nullptr) {
    return keepLooksInBothThemes(widget, {{name, refresh}}, cut, looked);
}

} // namespace quellora::test
