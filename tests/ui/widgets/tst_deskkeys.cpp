// A key changes only what the user meant. A question's Enter answers what adds, posts and deletes
// nothing, and a choice's first button is what Enter presses; Enter in a form's field moves on as
// Tab does and never presses Save, which only a click, or Enter or Space on Save itself, presses; keys typed
// after a click on a greyed field go nowhere, never to the field that had the keys; the arrow keys choose a
// row of a register of one row as of any other; the filters of a register go back to where they started for
// the next user, with the register's first page.

#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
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

// A form as the kit builds one, with a field of every kind a form holds; saves counts its Save.
struct KitForm {
    FormDialog form;
    QPushButton *save = nullptr;
};

KitForm makeKitForm(QWidget *parent) {
    KitForm kit;
    kit.form = makeFormDialog(parent, u"Record Student Fee Payment"_s, 480, 360, 360, 260);
    QWidget *dialog = kit.form.dialog;
    // Made in the form's order, which is the order Tab goes in.
    auto *method = new QComboBox(dialog);
    method->setObjectName(u"methodBox"_s);
    method->addItems({u"Mobile Money"_s, u"Cash"_s});
    QLineEdit *reference = makeFormLine(u"referenceEdit"_s, u"Enter payment or receipt reference"_s, dialog);
    auto *votehead = new QComboBox(dialog);
    votehead->setObjectName(u"voteheadBox"_s);
    votehead->setEditable(true);
    votehead->addItems({u"Tuition"_s, u"Boarding"_s});
    auto *amount = new CheckedDoubleSpinBox(dialog);
    amount->setObjectName(u"amountSpin"_s);
    amount->setDecimals(2);
    amount->setRange(100, 5000000);
    amount->setValue(2500);
    QDateEdit *date = makeDateBox(QDate(2026, 3, 2), "dateEdit", dialog);
    auto *flag = new QCheckBox(u"Send SMS"_s, dialog);
    flag->setObjectName(u"smsCheck"_s);
    auto *notes = new QPlainTextEdit(dialog);
    notes->setObjectName(u"notesEdit"_s);
    notes->setMaximumHeight(60);
    kit.form.form->addRow(u"Payment Method:"_s, method);
    kit.form.form->addRow(u"Transaction Reference:"_s, reference);
    kit.form.form->addRow(u"Votehead:"_s, votehead);
    kit.form.form->addRow(u"Amount Paid:"_s, amount);
    kit.form.form->addRow(u"Payment Date:"_s, date);
    kit.form.form->addRow(flag);
    kit.form.form->addRow(u"Notes:"_s, notes);
    addSaveCancel(kit.form);
    kit.save = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
    return kit;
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

    // A question of a hundred lines (a year's closing that names each learner kept back) fits the
    // screen, never taller than a 768-pixel one: its text scrolls inside the box and Yes and No are
    // on the screen, so Yes is a click away. It stood 948 pixels tall, its buttons below the edge.
    void longQuestionFitsTheScreen() {
        QStringList lines{u"Close Term 3 of 2026 and promote 412 learners in 14 classes?"_s};
        for (int n = 1; n <= 100; ++n)
            lines << u"Kept back: Learner %1 of Grade 7 (JSS) East — the class has no Grade 8 stream."_s.arg(
                n);
        QWidget parent;
        const int screen = std::min(parent.screen()->availableGeometry().height(), 768);
        int tall = -1;
        QStringList outside;
        answerNextBox(this, [&](QMessageBox *box) {
            tall = box->frameGeometry().height();
            for (QAbstractButton *button : box->buttons()) {
                const QRect at(button->mapTo(box, QPoint(0, 0)), button->size());
                if (!box->rect().contains(at)) outside << button->text();
            }
            for (QAbstractButton *button : box->buttons())
                if (box->buttonRole(button) == QMessageBox::YesRole) button->click();
        });
        const bool yes = DesktopPrompts().question(&parent, u"Close the Year"_s, lines.join(u'\n'));
        QVERIFY2(tall > 0 && tall <= screen,
                 qPrintable(u"%1 px tall on a screen of %2 px"_s.arg(tall).arg(screen)));
        QCOMPARE(outside, QStringList());
        QVERIFY(yes);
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

    // Enter typed into any field of a form, as a card scanner ends its scan, presses nothing: Save
    // is not pressed (nothing saved, nothing refused), the form stays open, and a single-line field
    // hands the keys on to the next field as Tab does; a multi-line box keeps Enter as a new line.
    // A click on Save then saves. No button of the form is its default, or becomes it by the focus.
    void enterInAFieldNeverSaves_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("next");
        QTest::newRow("line, a scanned card") << u"referenceEdit"_s << u"ADM-2026-0042"_s << u"voteheadBox"_s;
        QTest::newRow("line, empty") << u"referenceEdit"_s << QString() << u"voteheadBox"_s;
        QTest::newRow("fixed list") << u"methodBox"_s << QString() << u"referenceEdit"_s;
        QTest::newRow("typed list") << u"voteheadBox"_s << u"Lunch"_s << u"amountSpin"_s;
        QTest::newRow("amount") << u"amountSpin"_s << u"15000"_s << u"dateEdit"_s;
        QTest::newRow("amount out of range") << u"amountSpin"_s << u"90000000"_s << u"dateEdit"_s;
        QTest::newRow("date") << u"dateEdit"_s << QString() << u"smsCheck"_s;
        QTest::newRow("tick box") << u"smsCheck"_s << QString() << u"notesEdit"_s;
        QTest::newRow("multi-line box") << u"notesEdit"_s << u"Paid at the gate"_s << u"notesEdit"_s;
    }
    void enterInAFieldNeverSaves() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, next);
        ScriptedPrompts prompts;
        QWidget parent;
        const KitForm kit = makeKitForm(&parent);
        int saves = 0;
        bool openAfterEnter = false, defaults = false, movedOn = false;
        QString notes;
        prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return int(QDialog::Rejected);
            for (const QPushButton *button : dialog->findChildren<QPushButton *>())
                defaults = defaults || button->isDefault() || button->autoDefault();
            auto *at = dialog->findChild<QWidget *>(field);
            at->setFocus(Qt::TabFocusReason);
            if (auto *box = qobject_cast<QAbstractSpinBox *>(at)) {
                box->selectAll();
                QTest::keyClicks(box, typed);
            } else if (!typed.isEmpty()) {
                QTest::keyClicks(QApplication::focusWidget(), typed);
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            openAfterEnter = dialog->isVisible() && dialog->result() != QDialog::Accepted;
            // The line edit inside a list or number box stands for its box.
            QWidget *focus = QApplication::focusWidget();
            QWidget *expected = dialog->findChild<QWidget *>(next);
            movedOn = focus && (focus == expected || expected->isAncestorOf(focus));
            notes = dialog->findChild<QPlainTextEdit *>(u"notesEdit"_s)->toPlainText();
            if (prompts.messages.isEmpty() && saves == 0) {
                auto *amount = dialog->findChild<QDoubleSpinBox *>(u"amountSpin"_s);
                if (!showsFigureInRange(amount)) {
                    amount->selectAll();
                    QTest::keyClicks(amount, u"2500"_s);
                }
                QTest::mouseClick(kit.save, Qt::LeftButton);
            }
            return dialog->result();
        };
        const bool saved = runFormDialog(kit.form, [&] { return ++saves > 0; });
        QVERIFY(!defaults);
        QVERIFY(openAfterEnter);
        QCOMPARE(prompts.messages.size(), 0);
        QVERIFY(movedOn);
        if (field == u"notesEdit"_s) QCOMPARE(notes, typed + u'\n');
        // Save, clicked, saves what was typed.
        QVERIFY(saved);
        QCOMPARE(saves, 1);
    }

    // A one-line input dialog is a form of one field: Enter typed in it, as a scanner ends its scan,
    // moves on to OK and answers nothing. A password asked to open a file keeps Enter, as signing
    // in does.
    void inputDialogEnter_data() {
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("answered");
        QTest::newRow("a reference offered") << false << false;
        QTest::newRow("a password") << true << true;
    }
    void inputDialogEnter() {
        QFETCH(bool, password);
        QFETCH(bool, answered);
        QWidget parent;
        QInputDialog ask(&parent);
        ask.setInputMode(QInputDialog::TextInput);
        ask.setTextValue(u"EFT-2026-03-STF-004"_s);
        if (password) {
            ask.setTextEchoMode(QLineEdit::Password);
            letEnterPressDefault(&ask);
        }
        ask.show();
        QVERIFY(QTest::qWaitForWindowActive(&ask));
        auto *line = ask.findChild<QLineEdit *>();
        line->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(line, u"X"_s);
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(ask.result() == QDialog::Accepted, answered);
        QCOMPARE(ask.isVisible(), !answered);
        if (answered) return;
        auto *ok = ask.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(ok));
    }

    // Save pressed from the keys is pressed on Save itself: Enter or Space with Save focused saves;
    // Enter on Cancel focused closes the form and saves nothing.
    void focusedButtonTakesItsKey_data() {
        QTest::addColumn<bool>("onSave");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("saves");
        QTest::newRow("Enter on Save") << true << int(Qt::Key_Return) << 1;
        QTest::newRow("Space on Save") << true << int(Qt::Key_Space) << 1;
        QTest::newRow("Enter on Cancel") << false << int(Qt::Key_Return) << 0;
    }
    void focusedButtonTakesItsKey() {
        QFETCH(bool, onSave);
        QFETCH(int, key);
        QFETCH(int, saves);
        ScriptedPrompts prompts;
        QWidget parent;
        const KitForm kit = makeKitForm(&parent);
        int saved = 0;
        bool open = true;
        prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return int(QDialog::Rejected);
            QAbstractButton *button =
                onSave ? static_cast<QAbstractButton *>(kit.save)
                       : dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel);
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, Qt::Key(key));
            open = dialog->isVisible();
            return dialog->result();
        };
        runFormDialog(kit.form, [&] { return ++saved > 0; });
        QCOMPARE(saved, saves);
        QVERIFY(!open);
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
