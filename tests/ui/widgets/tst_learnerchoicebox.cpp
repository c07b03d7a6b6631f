// The learner box as a bursar uses it: it opens with nobody chosen; the learner chosen is the
// learner whose admission number was typed whole, else the one whose name holds the text,
// whether the list was open or closed and the text typed or pasted, however the keys were spread
// out; with the list open Enter, Tab, Escape and a click beside the list take the learner typed
// wherever the pointer moved the highlight, and a click on a row the learner clicked. Enter
// never presses the form's Save. A text that finds nobody chooses nobody, shows itself in the box
// and is refused by Save; a refresh keeps the learner chosen, or nobody.

#include "support/DialogScript.h"
#include "support/LearnerTyping.h"
#include "support/ScriptedPrompts.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// In the register's order, so the first entry is a learner nobody typed.
QList<LearnerChoice> school() {
    const auto learner = [](int id, const QString &number, const QString &name) {
        return LearnerChoice{id, number, name, QString(), u" (%1) — Bal: KES 0.00"_s.arg(number)};
    };
    return {learner(1, u"ADM-2026-001"_s, u"Amani Wanjiku Njoroge"_s),
            learner(2, u"ADM-2026-002"_s, u"Brian Otieno Kamau"_s),
            learner(3, u"ADM-2026-0050"_s, u"Chebet Korir"_s),
            learner(5, u"ADM-2026-005"_s, u"Esther Atieno Owino"_s),
            learner(8, u"ADM-2026-008"_s, u"Zawadi Adm Njeri"_s)};
}

// A shown form holding a learner box of the school and the field a clerk fills next, with Save
// as its default button, as every form of the desk has it; saves counts its presses.
struct Form {
    QDialog dialog;
    LearnerChoiceBox *box = new LearnerChoiceBox(&dialog);
    QLineEdit *next = new QLineEdit(&dialog);
    int saves = 0;

    Form() {
        auto *rows = new QFormLayout(&dialog);
        rows->addRow(u"Learner:"_s, box);
        rows->addRow(u"Reference:"_s, next);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &dialog);
        rows->addRow(buttons);
        buttons->button(QDialogButtonBox::Save)->setDefault(true);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [this] { ++saves; });
        box->setLearners(school());
        // Low on the screen, as a form stands below the page that opened it, so the list has
        // room to open above the box.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        dialog.move(screen.left() + 40, screen.bottom() - 200);
        dialog.show();
    }
    bool shown() { return QTest::qWaitForWindowExposed(&dialog); }
};

} // namespace

class LearnerChoiceBoxTest : public QObject {
    Q_OBJECT

private slots:
    void typedLearnerIsChosen_data() {
        QTest::addColumn<LearnerTyping>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("chosen");
        const QList<std::pair<const char *, LearnerTyping>> ways = {
            {"closed", LearnerTyping::Closed},
            {"list open", LearnerTyping::OpenList},
            {"pasted, list open", LearnerTyping::PastedIntoList},
            {"pasted, closed", LearnerTyping::PastedClosed}};
        for (const auto &[way, how] : ways) {
            QTest::addRow("%s: whole number", way) << how << u"ADM-2026-005"_s << 5;
            QTest::addRow("%s: lower case", way) << how << u"adm-2026-005"_s << 5;
            QTest::addRow("%s: name", way) << how << u"esther"_s << 5;
            QTest::addRow("%s: nobody", way) << how << u"ADM-2026-999"_s << 0;
        }
        QTest::newRow("pasted with its line break")
            << LearnerTyping::PastedIntoList << u" ADM-2026-002\n"_s << 2;
    }
    void typedLearnerIsChosen() {
        QFETCH(LearnerTyping, how);
        QFETCH(QString, typed);
        QFETCH(int, chosen);
        Form form;
        QVERIFY(form.shown());
        typeLearner(form.box, typed, how);
        QVERIFY(!form.box->view()->isVisible());
        QCOMPARE(form.box->currentLearnerId(), chosen);
        // Nobody chosen, the box shows what was typed, never a learner nobody chose.
        form.box->repaint();
        const QString shown = form.box->property("shownText").toString();
        if (chosen == 0)
            QCOMPARE(shown, typed.simplified());
        else
            QVERIFY2(shown.contains(u"(%1)"_s.arg(school().at(form.box->currentIndex()).admission_no)),
                     qPrintable(shown));
    }

    // A learner's card read by a scanner into the box types what its codes hold: the QR's
    // verification text or the barcode's admission number and national number. Either finds
    // that learner whole, or nobody: never a learner whose number merely begins the code.
    void scannedCardFindsItsLearner_data() {
        QTest::addColumn<LearnerTyping>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("chosen");
        for (const auto &[way, how] : QList<std::pair<const char *, LearnerTyping>>{
                 {"closed", LearnerTyping::Closed}, {"list open", LearnerTyping::OpenList}}) {
            QTest::addRow("%s: card QR", way) << how << u"QUELLORA|ID|ADM-2026-005|UPI-9|2026"_s << 5;
            QTest::addRow("%s: card barcode", way) << how << u"ADM-2026-005-UPI-9"_s << 5;
            QTest::addRow("%s: barcode, lower case", way) << how << u"adm-2026-005-upi-9"_s << 5;
            QTest::addRow("%s: barcode without a national number", way) << how << u"ADM-2026-002-"_s << 2;
            QTest::addRow("%s: barcode of another's number", way) << how << u"ADM-2026-005-UPI-1"_s << 0;
            QTest::addRow("%s: QR of nobody listed", way) << how << u"QUELLORA|ID|ADM-2026-999||2026"_s << 0;
        }
    }
    void scannedCardFindsItsLearner() {
        QFETCH(LearnerTyping, how);
        QFETCH(QString, typed);
        QFETCH(int, chosen);
        Form form;
        QList<StudentRecord> cards;
        for (const LearnerChoice &learner : school()) {
            StudentRecord record;
            record.id = learner.id;
            record.admission_no = learner.admission_no;
            record.full_name = learner.full_name;
            record.nemis_upi = learner.id == 5 ? u"UPI-9"_s : learner.id == 1 ? u"UPI-1"_s : QString();
            cards << record;
        }
        form.box->setLearnerCards(cards);
        QVERIFY(form.shown());
        typeLearner(form.box, typed, how);
        QCOMPARE(form.box->currentLearnerId(), chosen);
    }

    // The pointer resting on the open list, or the list scrolled under it, moves the highlight;
    // Enter still takes the learner typed. Moving through the list by key, or a click, takes the
    // row moved to or clicked.
    void enterTakesTheTypedLearner() {
        Form form;
        QVERIFY(form.shown());
        QAbstractItemView *list = form.box->view();
        form.box->showPopup();
        QTest::keyClicks(list, u"ADM-2026-005"_s);
        list->setCurrentIndex(form.box->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(form.box->currentLearnerId(), 5);

        form.box->showPopup();
        QTest::keyClicks(list, u"ADM-2026-002"_s);
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(form.box->currentLearnerId(), 3);

        form.box->showPopup();
        QTest::keyClicks(list, u"ADM-2026-002"_s);
        const QRect last = list->visualRect(form.box->model()->index(4, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, last.center());
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(form.box->currentLearnerId(), 8);
    }

    // The least width the box asks for shows every learner of up to 24 characters whole with what
    // stands around the name, though the widest name on screen is not among the longest in
    // characters: "Wambui Mumbua Mwangemi" (22) is wider than five names of 23 narrow letters.
    void widestNameShowsWholeAtTheLeastWidth() {
        QDialog dialog;
        auto *box = new LearnerChoiceBox(&dialog);
        QList<LearnerChoice> listed;
        for (int id = 1; id <= 5; ++id)
            listed.append({id, u"ADM-2026-00%1"_s.arg(id), u"Iris Lilian Jill Kiliti"_s, QString(),
                           u" (ADM-2026-00%1 - Grade 9 (JSS))"_s.arg(id)});
        listed.append({6, u"ADM-2026-006"_s, u"Wambui Mumbua Mwangemi"_s, QString(),
                       u" (ADM-2026-006 - Grade 9 (JSS))"_s});
        box->setLearners(listed);
        box->resize(box->minimumSizeHint().width(), box->minimumSizeHint().height());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(box->chooseLearner(6));
        box->resize(box->minimumSizeHint().width(), box->minimumSizeHint().height());
        box->repaint();
        QCOMPARE(box->property("shownText").toString(), box->currentText());

        // The demonstration school's learners as the pocket-money form lists them, in the
        // program's own font: a width a fraction short ended the widest entry's grade in "…".
        applyLightTheme(qApp);
        listed.clear();
        const QStringList names = {u"Amani Wanjiku Njoroge"_s,  u"Brian Kipchumba Rotich"_s,
                                   u"Chebet Nasimiyu Wekesa"_s, u"David Mwenda Kirimi"_s,
                                   u"Esther Atieno Owino"_s,    u"Felix Kamau Gitau"_s,
                                   u"Gladys Moraa Nyaboke"_s,   u"Hassan Abdi Omar"_s};
        for (int id = 1; id <= names.size(); ++id)
            listed.append({id, u"ADM-2026-00%1"_s.arg(id), names.at(id - 1), QString(),
                           u" (ADM-2026-00%1 - Grade %2 (JSS))"_s.arg(id).arg(7 + id % 3)});
        box->setLearners(listed);
        QStringList cut;
        for (int id = 1; id <= names.size(); ++id) {
            QVERIFY(box->chooseLearner(id));
            box->resize(box->minimumSizeHint().width(), box->minimumSizeHint().height());
            box->repaint();
            if (box->property("shownText").toString() != box->currentText())
                cut << box->property("shownText").toString();
        }
        QCOMPARE(cut, QStringList());
    }

    // Save refuses a box that chose nobody, untouched or given a text of nobody, saying what was
    // typed, and saves nothing; the learner typed whole is saved.
    void saveSaysNobodyWasChosen() {
        ScriptedPrompts prompts;
        const QString nobodyTyped = u"No learner has the admission number or name \"ADM-2026-999\": type it "
                                    "again or choose the learner from the list. Nothing was saved."_s;
        const QString untouched = u"Choose a learner from the list. Nothing was saved."_s;
        for (const auto &attempt :
             {std::pair{u"ADM-2026-999"_s, nobodyTyped}, std::pair{QString(), untouched},
              std::pair{u"ADM-2026-005"_s, QString()}}) {
            const QString typed = attempt.first;
            const QString said = attempt.second;
            const bool refused = !said.isEmpty();
            prompts.messages.clear();
            const FormDialog form = makeFormDialog(nullptr, u"Pick"_s, 420, 200, 300, 160);
            auto *box = new LearnerChoiceBox(form.dialog);
            box->setLearners(school());
            form.form->addRow(u"Learner:"_s, box);
            addSaveCancel(form);
            int saved = 0;
            int closedOpen = -1;
            prompts.onDialog = [&](QDialog *dialog) {
                dialog->show();
                if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
                typeLearner(box, typed, LearnerTyping::OpenList);
                const int result = pressSave(dialog);
                closedOpen = result;
                return result;
            };
            runFormDialog(form, [&] {
                saved = box->currentLearnerId();
                return true;
            });
            if (refused) {
                QCOMPARE(closedOpen, int(QDialog::Rejected));
                QCOMPARE(saved, 0);
                QCOMPARE(prompts.messages.size(), 1);
                QCOMPARE(prompts.messages.first().title, u"No Learner Chosen"_s);
                QCOMPARE(prompts.messages.first().text, said);
            } else {
                QCOMPARE(closedOpen, int(QDialog::Accepted));
                QCOMPARE(saved, 5);
                QVERIFY(prompts.messages.isEmpty());
            }
        }
    }

    // The box opens with nobody chosen, and a refresh (listed again: a change of theme, a
    // posting) keeps nobody chosen, or the learner the user chose; one no longer listed leaves
    // nobody chosen rather than the first learner.
    void opensAndRefreshesWithNobodyChosen() {
        LearnerChoiceBox box;
        box.setLearners({});
        box.setLearners(school());
        QCOMPARE(box.currentLearnerId(), 0);
        QCOMPARE(box.currentIndex(), -1);
        box.setLearners(school());
        QCOMPARE(box.currentLearnerId(), 0);
        box.setLearners({});
        box.setLearners(school());
        QCOMPARE(box.currentLearnerId(), 0);
        QVERIFY(box.chooseLearner(5));
        box.setLearners(school());
        QCOMPARE(box.currentLearnerId(), 5);
        QList<LearnerChoice> fewer = school();
        fewer.removeAt(3);
        box.setLearners(fewer);
        QCOMPARE(box.currentLearnerId(), 0);
    }

    // The text typed is searched whole however it is spread out: keys with the list closed, the
    // events of a whole desk run between them, Enter and a backspace in the middle; the same
    // with the list open. Coming to the box again begins a new text.
    void typedTextIsKeptWhole_data() {
        QTest::addColumn<bool>("open");
        QTest::newRow("list closed") << false;
        QTest::newRow("list open") << true;
    }
    void typedTextIsKeptWhole() {
        QFETCH(bool, open);
        Form form;
        QVERIFY(form.shown());
        form.box->setFocus();
        if (open) form.box->showPopup();
        QWidget *keys = open ? static_cast<QWidget *>(form.box->view()) : form.box;
        QTest::keyClicks(keys, u"ADM-2026-00"_s);
        QCoreApplication::processEvents();
        QTest::keyClicks(keys, u"0"_s);
        QTest::keyClick(keys, Qt::Key_Backspace);
        QCoreApplication::processEvents();
        QTest::keyClicks(keys, u"5"_s);
        QCOMPARE(open ? form.box->view()->currentIndex().data(Qt::UserRole).toInt()
                      : form.box->currentLearnerId(),
                 5);
        QTest::keyClicks(keys, u"0"_s);
        if (open) QTest::keyClick(keys, Qt::Key_Return);
        QCOMPARE(form.box->currentLearnerId(), 3);
        QCOMPARE(form.saves, 0);

        // Back in the box after the next field: a new text.
        form.next->setFocus();
        form.box->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(form.box, u"ADM-2026-002"_s);
        QCOMPARE(form.box->currentLearnerId(), 2);
    }

    // Enter in the box chooses what was typed and never presses the form's Save, with the list
    // closed or open, whether the text found a learner or nobody, or nothing was typed.
    void enterNeverSavesTheForm_data() {
        QTest::addColumn<bool>("open");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("chosen");
        for (const bool open : {false, true}) {
            const char *way = open ? "list open" : "list closed";
            QTest::addRow("%s: whole number", way) << open << u"ADM-2026-005"_s << 5;
            QTest::addRow("%s: nobody", way) << open << u"ADM-2026-999"_s << 0;
            QTest::addRow("%s: nothing typed", way) << open << QString() << 0;
        }
    }
    void enterNeverSavesTheForm() {
        QFETCH(bool, open);
        QFETCH(QString, typed);
        QFETCH(int, chosen);
        Form form;
        QVERIFY(form.shown());
        form.box->setFocus();
        if (open) form.box->showPopup();
        QWidget *keys = open ? static_cast<QWidget *>(form.box->view()) : form.box;
        QTest::keyClicks(keys, typed);
        QTest::keyClick(keys, Qt::Key_Return);
        QVERIFY(!form.box->view()->isVisible());
        QCOMPARE(form.box->currentLearnerId(), chosen);
        // Enter again, the list closed now: still the box's.
        QTest::keyClick(form.box, Qt::Key_Enter);
        QCOMPARE(form.saves, 0);
        QVERIFY(form.dialog.isVisible());
    }

    // With the list open, Tab takes the learner the text found and moves to the next field;
    // Escape closes the list on what the text found (nobody for a text of nobody), never on the
    // learner chosen before the text; a list moved through by the arrow keys gives the row moved
    // to on Tab.
    void listClosesOnTheLearnerTyped_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("chosen");
        QTest::newRow("Tab, whole number") << int(Qt::Key_Tab) << u"ADM-2026-005"_s << 5;
        QTest::newRow("Tab, name") << int(Qt::Key_Tab) << u"zawadi"_s << 8;
        QTest::newRow("Tab, nobody") << int(Qt::Key_Tab) << u"ADM-2026-999"_s << 0;
        QTest::newRow("Tab, arrows") << int(Qt::Key_Tab) << u"<down>"_s << 5;
        QTest::newRow("Escape, whole number") << int(Qt::Key_Escape) << u"ADM-2026-005"_s << 5;
        QTest::newRow("Escape, nobody") << int(Qt::Key_Escape) << u"ADM-2026-999"_s << 0;
        // Nothing typed, the pointer resting on another row: the learner chosen before stays.
        QTest::newRow("Tab, pointer on a row") << int(Qt::Key_Tab) << u"<pointer>"_s << 3;
        QTest::newRow("Enter, pointer on a row") << int(Qt::Key_Return) << u"<pointer>"_s << 3;
        QTest::newRow("Escape, pointer on a row") << int(Qt::Key_Escape) << u"<pointer>"_s << 3;
    }
    void listClosesOnTheLearnerTyped() {
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(int, chosen);
        Form form;
        QVERIFY(form.shown());
        // A learner chosen earlier, whom the text typed since replaces.
        QVERIFY(form.box->chooseLearner(3));
        form.box->setFocus();
        form.box->showPopup();
        QAbstractItemView *list = form.box->view();
        if (typed == u"<down>"_s) {
            QTest::keyClick(list, Qt::Key_Down);
        } else if (typed == u"<pointer>"_s) {
            // The pointer passes over the last row on its way to the next field, as the list
            // tracks it.
            const QPoint over = list->visualRect(list->model()->index(4, 0)).center();
            QMouseEvent move(QEvent::MouseMove, over, list->viewport()->mapToGlobal(over), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(list->viewport(), &move);
            QCOMPARE(list->currentIndex().row(), 4);
        } else {
            QTest::keyClicks(list, typed);
        }
        QTest::keyClick(list, Qt::Key(key));
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(form.box->currentLearnerId(), chosen);
        QVERIFY(form.dialog.isVisible());
        QCOMPARE(form.saves, 0);
        if (key == Qt::Key_Tab) QTRY_COMPARE(QApplication::focusWidget(), form.next);
    }

    // The open list stands clear of the field below the box, so a click there lands on the
    // field: the list closes on the learner typed, never on the learner under the pointer. So it
    // does on a form high on the screen, with room for little more than one row above the box.
    void clickBesideTheListTakesTheLearnerTyped_data() {
        QTest::addColumn<bool>("high");
        QTest::newRow("low on the screen") << false;
        QTest::newRow("high on the screen") << true;
    }
    void clickBesideTheListTakesTheLearnerTyped() {
        QFETCH(bool, high);
        Form form;
        QVERIFY(form.shown());
        if (high) {
            // Room above the box for the list's frame and a row and a half, as a form standing
            // near the top of a laptop's screen leaves it.
            form.box->showPopup();
            QAbstractItemView *shown = form.box->view();
            const int frame = shown->window()->height() - shown->viewport()->height();
            const int row = shown->sizeHintForRow(0);
            form.box->hidePopup();
            const int room = frame + row + row / 2;
            const int boxTop = form.box->mapTo(&form.dialog, QPoint(0, 0)).y();
            const int screenTop = QGuiApplication::primaryScreen()->availableGeometry().top();
            form.dialog.move(form.dialog.x(), screenTop + room - boxTop);
            QTRY_VERIFY(form.box->mapToGlobal(QPoint(0, 0)).y() < screenTop + frame + 2 * row);
        }
        form.box->setFocus();
        form.box->showPopup();
        QAbstractItemView *list = form.box->view();
        QTest::keyClicks(list, u"ADM-2026-002"_s);
        const QRect field(form.next->mapToGlobal(QPoint(0, 0)), form.next->size());
        QVERIFY2(!list->window()->geometry().intersects(field),
                 qPrintable(u"list %1, field %2"_s.arg(QVariant(list->window()->geometry()).toString(),
                                                       QVariant(field).toString())));
        // Through the window, as the pointer's click comes, so the open list sees it first.
        QTest::mouseClick(form.dialog.windowHandle(), Qt::LeftButton, {},
                          form.next->mapTo(&form.dialog, form.next->rect().center()));
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(form.box->currentLearnerId(), 2);
        QCOMPARE(form.saves, 0);
    }

    // A teacher typing the number of a learner outside their classes is told so, not that
    // nobody has the number.
    void numberOutsideTheScopeIsSaidSo() {
        ScriptedPrompts prompts;
        Form form;
        QVERIFY(form.shown());
        form.box->setOutsideScope({u"ADM-2026-777"_s});
        for (const QString &typed : {u"adm-2026-777"_s, u"ADM-2026-778"_s}) {
            prompts.messages.clear();
            typeLearner(form.box, typed, LearnerTyping::Closed);
            QVERIFY(!checkLearnersChosen(&form.dialog));
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(prompts.messages.first().title, u"No Learner Chosen"_s);
            const QString said = prompts.messages.first().text;
            if (typed.endsWith(u"777"_s))
                QCOMPARE(said,
                         u"The learner with the admission number \"adm-2026-777\" is not in a class you "
                         "teach: choose one of your own learners from the list. Nothing was saved."_s);
            else
                QVERIFY2(said.startsWith(u"No learner has the admission number or name"_s), qPrintable(said));
            form.next->setFocus();
        }
    }
};

QTEST_MAIN(LearnerChoiceBoxTest)
#include "tst_learnerchoicebox.moc"
