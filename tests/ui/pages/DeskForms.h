#pragma once

// The demonstration school opened page by page as the desk opens it: a form is opened through its
// own button (and a button of that form, or of the page first), with the page's rows chosen when
// the form works on one, and handed to the test while it is open.

#include "core/database/AcademicFixture.h"
#include "core/util/Clock.h"
#include "devices/SystemTree.h"
#include "support/DialogScript.h"
#include "ui/pages/Page.h"
#include "ui/pages/PageTable.h"
#include "ui/pages/PageTest.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/ReadOffTheWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

namespace quellora::test {

class DemoSchoolFixture : public PageFixture {
public:
    DemoSchoolFixture() {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
        DatabaseManager *dbm = DatabaseManager::instance();
        dbm->setCurrentUser(
            userWith(QStringLiteral("Principal"), QStringLiteral("wkamau"), QStringLiteral("Wanjiru Kamau")));
        m_ok = m_scratch.ok() && seedDemoSchoolCopy(m_scratch);
    }
    ~DemoSchoolFixture() { Clock::unpin(); }
};

// The first row of each table on the page chosen, for the forms that edit or move a chosen row.
inline void chooseFirstRows(QWidget *page) {
    for (QAbstractItemView *view : page->findChildren<QAbstractItemView *>())
        if (view->isVisible() && view->model() && view->model()->rowCount() > 0)
            view->setCurrentIndex(view->model()->index(0, 0));
}

// The first learner each learner box of the form offers, chosen as a click in its list does.
inline void chooseFirstLearners(QDialog *dialog) {
    for (LearnerChoiceBox *box : dialog->findChildren<LearnerChoiceBox *>())
        if (box->isVisibleTo(dialog) && box->isEnabled() && !box->learners().isEmpty())
            box->chooseLearner(box->learners().first().id);
}

// Opens the editor of every editable cell of the first row of each table of the form, as a
// click into the cell does.
inline void editFirstRows(QWidget *form) {
    for (QAbstractItemView *view : form->findChildren<QAbstractItemView *>()) {
        QAbstractItemModel *model = view->model();
        if (!model || !view->isVisibleTo(form) || model->rowCount() == 0) continue;
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex cell = model->index(0, column);
            if (!(model->flags(cell) & Qt::ItemIsEditable)) continue;
            view->setCurrentIndex(cell);
            view->edit(cell);
        }
    }
    QApplication::processEvents();
}

inline QAbstractButton *shownButton(const QWidget *parent, const QString &text) {
    for (QAbstractButton *button : parent->findChildren<QAbstractButton *>())
        if (button->text() == text && button->isVisible() && button->isEnabled()) return button;
    return nullptr;
}

// Clicks the form's own Save, for the forms whose Save is no button box's: the primary button of
// its footer (no button of a form is its default, so Enter in a field never presses it); false
// when it has none.
inline bool clickDefault(QDialog *dialog) {
    for (QPushButton *button : dialog->findChildren<QPushButton *>())
        if (button->property("role").toString() == QLatin1String("modalPrimary") && button->isVisible() &&
            button->isEnabled()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return true;
        }
    return false;
}

// Every row the program's connection has written since it opened.
inline qint64 totalChanges() {
    return scalar(DatabaseManager::instance()->database(), QStringLiteral("SELECT total_changes()"))
        .toLongLong();
}

inline QString toldTitles(const ScriptedPrompts &prompts) {
    QStringList titles;
    for (const ScriptedPrompts::Message &message : prompts.messages)
        titles << message.title;
    return titles.join(QStringLiteral(", "));
}

// A test of the demonstration school's forms. Its table of cases has the columns addFormColumns
// names; openForm opens the case's form.
class DeskFormTest : public PageTest<DemoSchoolFixture> {
protected:
    std::unique_ptr<QWidget> m_holder;
    // The hardware page scans the machine when shown: here one with no devices and no network.
    SystemTree m_machine;

    Page *openPage(int index, int tab) {
        m_holder = std::make_unique<QWidget>();
        m_holder->resize(1366, 768);
        Page *page = pageEntry(index)->create(m_holder.get());
        page->resize(m_holder->size());
        m_holder->show();
        if (tab >= 0) page->selectTab(tab);
        page->refreshPage();
        QApplication::processEvents();
        // A page that reads off the window (the Reports Center's learners) shows what it read
        // once the read has answered.
        if (!QTest::qWaitFor([] { return offthewindow::running() == 0; }, 30000))
            qWarning("a read off the window did not answer within 30 s");
        QApplication::processEvents();
        return page;
    }

    void tearDownFixture() override {
        m_holder.reset();
        PageTest::tearDownFixture();
    }

    // The columns of a table of forms: the page and tab, the button that opens the form, a button
    // of the form itself that opens the form under test, a button of the page pressed first, and
    // whether the first rows of the page's tables are chosen first.
    static void addFormColumns() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("inner");
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("chooseRow");
    }

    // The forms that save a figure typed in a number box, one row each (see addFormColumns).
    static void addSavingFormRows() {
        addFormColumns();
        const struct {
            const char *name;
            int page, tab;
            const char *button, *inner;
            bool choose;
            const char *first = "";
        } rows[] = {
            {"fee payment", FinancePageIndex, 0, "+ Record Payment", "", false},
            {"bursary split", FinancePageIndex, 0, "NG-CDF / Bursary Split", "", false},
            {"credit note", FinancePageIndex, 0, "Credit Note / Waiver", "", true},
            {"fee item", FinancePageIndex, 0, "+ Fee Item", "", false},
            {"fee lock", FinancePageIndex, 0, "Fee Lock Policy", "", false},
            {"expense voucher", FinancePageIndex, 1, "+ Record Expense Voucher", "", false},
            {"store item", FinancePageIndex, 2, "+ Add Stock Item", "", false},
            {"store restock", FinancePageIndex, 2, "Restock (+ Goods Received)", "", true},
            {"store issue", FinancePageIndex, 2, "Issue Ration / Uniform (-)", "", true},
            {"dormitory", WelfarePageIndex, 0, "+ Add Dormitory / House", "", false},
            {"house points", WelfarePageIndex, 0, "Award House Points", "", true},
            {"bus route", WelfarePageIndex, 1, "+ Add Bus Route", "", false},
            {"asset", WelfarePageIndex, 4, "+ Register BOM Asset", "", false},
            {"pocket money", WelfarePageIndex, 5, "+ Deposit / Canteen Withdrawal", "", true},
            {"class stream", StaffPageIndex, 0, "+ Add Class && Stream", "", false},
            {"batch streams", StaffPageIndex, 0, "⚡ Quick Batch Generator", "", false},
            {"subject", StaffPageIndex, 1, "+ Add Subject", "", false},
            {"staff member", StaffPageIndex, 2, "+ Add Staff / Teacher", "", false},
            {"payroll adjustment", StaffPageIndex, 3, "Adjust Allowances / Deductions", "", true,
             "Generate Monthly Payroll"},
            {"library title", LibraryPageIndex, -1, "+ Add Book Title", "", false},
            {"mark", AssessmentsPageIndex, -1, "+ Record Assessment", "", false},
            {"weighted mark", AssessmentsPageIndex, -1, "Multi-Paper / SBA Entry", "", false},
            {"project score", AssessmentsPageIndex, -1, "CBC Projects && Portfolios",
             "+ Record Project / Portfolio", false},
            {"question marks", ExamStudioPageIndex, 1, "+ Add Question Manually", "", false},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.page << row.tab << QString::fromUtf8(row.button)
                                    << QString::fromUtf8(row.inner) << QString::fromUtf8(row.first)
                                    << row.choose;
    }

    // Opens the form of the row under test as the desk opens it and hands it to look; the titles
    // of the forms opened on the way.
    QStringList openForm(const std::function<void(QDialog *)> &look) {
        QFETCH(int, page);
        QFETCH(int, tab);
        QFETCH(QString, button);
        QFETCH(QString, inner);
        QFETCH(QString, first);
        QFETCH(bool, chooseRow);
        QStringList forms;
        Page *shown = openPage(page, tab);
        if (!first.isEmpty()) {
            QAbstractButton *makes = shownButton(shown, first);
            if (!makes) return {QStringLiteral("no button ") + first};
            // What makes the rows is meant to run: its question, if it asks one, is answered Yes.
            m_fixture->prompts.answers.enqueue(true);
            makes->click();
            m_fixture->prompts.answers.clear();
        }
        if (chooseRow) chooseFirstRows(shown);
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            forms << dialog->windowTitle();
            if (!inner.isEmpty() && forms.size() == 1) {
                if (QAbstractButton *opens = shownButton(dialog, inner)) opens->click();
                return int(QDialog::Rejected);
            }
            look(dialog);
            return int(QDialog::Rejected);
        };
        QAbstractButton *opens = shownButton(shown, button);
        if (!opens) return {QStringLiteral("no button ") + button};
        opens->click();
        return forms;
    }
};

} // namespace quellora::test
