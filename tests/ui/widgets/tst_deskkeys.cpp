// A key changes only what the user meant. A question's Enter answers what adds, posts and deletes
// nothing, and a choice's first button is what Enter presses; keys typed after a click on a greyed
// field go nowhere, never to the field that had the keys; the arrow keys choose a row of a
// register of one row as of any other; the filters of a register go back to where they started
// for the next user, with the register's first page.

#include "support/TestDatabase.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Answers the message box the desk shows next by its key or button: the box's own answer.
void answerNextBox(QObject *context, const std::function<void(QMessageBox *)> &answer) {
    QTimer::singleShot(0, context, [answer] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            // Not up yet: the box is shown by the next pass of the loop.
            QTimer::singleShot(10, [answer] {
                if (auto *later = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                    answer(later);
            });
            return;
        }
        answer(box);
    });
}

} // namespace

class DeskKeysTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        applyLightTheme(qApp);
    }

    // Enter on a Yes/No question is No, the answer that writes nothing.
    void questionEnterIsNo() {
        QWidget parent;
        answerNextBox(this, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); });
        QVERIFY(
            !DesktopPrompts().question(&parent, u"Delete Asset"_s, u"Remove selected BOM asset record?"_s));
    }

    // A choice's Enter presses its first button and Escape its last; another is a click.
    void choiceAnswers_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("answer");
        QTest::newRow("Enter") << u"enter"_s << 0;
        QTest::newRow("Escape") << u"escape"_s << 2;
        QTest::newRow("click on the second") << u"click"_s << 1;
    }
    void choiceAnswers() {
        QFETCH(QString, how);
        QFETCH(int, answer);
        QWidget parent;
        QStringList shown;
        answerNextBox(this, [&how, &shown](QMessageBox *box) {
            for (QAbstractButton *button : box->buttons())
                shown << button->text();
            if (how == u"enter"_s)
                QTest::keyClick(box, Qt::Key_Return);
            else if (how == u"escape"_s)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                for (QAbstractButton *button : box->buttons())
                    if (button->text() == u"Record Another Mark"_s) button->click();
        });
        const QStringList answers{u"Edit Recorded Mark"_s, u"Record Another Mark"_s, u"Cancel"_s};
        QCOMPARE(DesktopPrompts().choose(&parent, u"Mark Already Recorded"_s, u"A mark already exists."_s,
                                         answers),
                 answer);
        std::sort(shown.begin(), shown.end());
        QStringList sorted = answers;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(shown, sorted);
    }

    // A click on a greyed field takes the keys from the field that had them: what is typed next,
    // meant for the greyed field, changes nothing.
    void keysAfterAGreyedFieldGoNowhere() {
        QDialog form;
        auto *layout = new QVBoxLayout(&form);
        auto *greyed = new QComboBox(&form);
        greyed->addItems({u"Amina Hassan (ADM-001)"_s});
        greyed->setEnabled(false);
        auto *subject = new QComboBox(&form);
        subject->addItems({u"Kiswahili"_s, u"Agriculture"_s, u"Art and Craft"_s, u"Mathematics"_s});
        auto *note = new QLineEdit(&form);
        layout->addWidget(greyed);
        layout->addWidget(subject);
        layout->addWidget(note);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        for (QWidget *hadKeys : std::initializer_list<QWidget *>{subject, note}) {
            hadKeys->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), hadKeys);
            QTest::mouseClick(greyed, Qt::LeftButton, {}, QPoint(greyed->width() / 2, greyed->height() / 2));
            for (const QChar key : u"ADM-001"_s) {
                QWidget *at = QApplication::focusWidget();
                QTest::keyClick(at ? at : &form, key.toLatin1());
            }
            QCOMPARE(subject->currentText(), u"Kiswahili"_s);
            QCOMPARE(note->text(), QString());
        }
        // A click on a field that takes keys gives it the keys as ever.
        QTest::mouseClick(note, Qt::LeftButton);
        QTest::keyClicks(note, u"ok"_s);
        QCOMPARE(note->text(), u"ok"_s);
    }

    // The focus makes a register's first row current and unchosen; the arrow keys choose it where
    // they cannot move, as they choose the row they move to everywhere else.
    void arrowKeysChooseARow_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("chosen");
        QTest::newRow("one row, Down") << 1 << int(Qt::Key_Down) << 0;
        QTest::newRow("one row, Up") << 1 << int(Qt::Key_Up) << 0;
        QTest::newRow("one row, End") << 1 << int(Qt::Key_End) << 0;
        QTest::newRow("one row, Page Down") << 1 << int(Qt::Key_PageDown) << 0;
        QTest::newRow("two rows, Up") << 2 << int(Qt::Key_Up) << 0;
        QTest::newRow("two rows, Down") << 2 << int(Qt::Key_Down) << 1;
        QTest::newRow("one row, a letter") << 1 << int(Qt::Key_Z) << -1;
    }
    void arrowKeysChooseARow() {
        QFETCH(int, rows);
        QFETCH(int, key);
        QFETCH(int, chosen);
        QWidget holder;
        auto *layout = new QVBoxLayout(&holder);
        auto *before = new QLineEdit(&holder);
        QTableWidget *table = makeRecordTableWidget({u"Adm No"_s, u"Learner Name"_s}, 1, &holder);
        layout->addWidget(before);
        layout->addWidget(table);
        QList<QStringList> cells;
        for (int row = 0; row < rows; ++row)
            cells.append({u"ADM-00%1"_s.arg(row + 1), u"Learner %1"_s.arg(row + 1)});
        fillRecordTable(table, cells);
        holder.show();
        QVERIFY(QTest::qWaitForWindowActive(&holder));
        before->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), table);
        QCOMPARE(chosenRow(table), -1);
        QTest::keyClick(table, Qt::Key(key));
        QCOMPARE(chosenRow(table), chosen);
    }

    // Filters and the page of a register go back to where they started; a choice whose first
    // entry was refilled takes its first entry.
    void filtersGoBackWhereTheyStarted() {
        QWidget page;
        auto *search = new QLineEdit(&page);
        auto *status = new QComboBox(&page);
        status->addItems({u"All Statuses"_s, u"ACTIVE"_s, u"RETURNED"_s});
        auto *term = new QComboBox(&page);
        term->addItems({u"Term 1"_s, u"Term 2"_s, u"Term 3"_s});
        term->setCurrentIndex(1);
        auto *learner = new QComboBox(&page);
        auto *untouched = new QLineEdit(&page);
        auto *pager = new RegisterPager({10, 25}, 10, &page);
        for (QWidget *filter : std::initializer_list<QWidget *>{search, status, term, learner})
            markRegisterFilter(filter);
        learner->addItems({u"All Learners"_s, u"Amina Hassan (ADM-001)"_s});
        search->setText(u"Amina"_s);
        status->setCurrentIndex(2);
        term->setCurrentIndex(2);
        learner->setCurrentIndex(1);
        untouched->setText(u"typed in a form"_s);
        pager->setTotal(40);
        pager->goToPage(3);
        QCOMPARE(pager->currentPage(), 3);
        int changes = 0;
        connect(status, &QComboBox::currentIndexChanged, this, [&changes] { ++changes; });
        resetRegisterFilters(&page);
        QCOMPARE(search->text(), QString());
        QCOMPARE(status->currentText(), u"All Statuses"_s);
        QCOMPARE(term->currentText(), u"Term 2"_s);
        QCOMPARE(learner->currentText(), u"All Learners"_s);
        QCOMPARE(untouched->text(), u"typed in a form"_s);
        QCOMPARE(pager->currentPage(), 0);
        // Quietly: the page reads once, under the new user, as it comes on screen.
        QCOMPARE(changes, 0);
    }
};

QTEST_MAIN(DeskKeysTest)
#include "tst_deskkeys.moc"
