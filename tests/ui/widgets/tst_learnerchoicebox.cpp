// The learner box as a bursar uses it: the learner chosen is the learner whose admission number
// was typed whole, else the one whose name holds the text, whether the list was open or closed
// and the text typed or pasted; with the list open Enter takes the learner typed wherever the
// pointer moved the highlight, and a click the learner clicked. A text that finds nobody chooses
// nobody, shows itself in the box and is refused by Save; a refresh keeps the learner chosen.

#include "support/DialogScript.h"
#include "support/LearnerTyping.h"
#include "support/ScriptedPrompts.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFormLayout>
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

// A shown form holding a learner box of the school, for the list to drop down from.
struct Form {
    QDialog dialog;
    LearnerChoiceBox *box = new LearnerChoiceBox(&dialog);

    Form() {
        auto *rows = new QFormLayout(&dialog);
        rows->addRow(u"Learner:"_s, box);
        box->setLearners(school());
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

    // Save refuses a box that chose nobody, saying what was typed, and saves nothing; the
    // learner typed whole is saved.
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

    void saveSaysNobodyWasChosen() {
        ScriptedPrompts prompts;
        for (const auto &attempt :
             {std::pair{u"ADM-2026-999"_s, true}, std::pair{u"ADM-2026-005"_s, false}}) {
            const QString typed = attempt.first;
            const bool refused = attempt.second;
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
                QCOMPARE(prompts.messages.first().text,
                         u"No learner has the admission number or name \"ADM-2026-999\": type it again or "
                         "choose the learner from the list. Nothing was saved."_s);
            } else {
                QCOMPARE(closedOpen, int(QDialog::Accepted));
                QCOMPARE(saved, 5);
                QVERIFY(prompts.messages.isEmpty());
            }
        }
    }

    // Listed again (a refresh, a change of theme), the box keeps the learner chosen; one no longer
    // listed leaves nobody chosen rather than the first learner.
    void refreshKeepsTheChoice() {
        LearnerChoiceBox box;
        box.setLearners(school());
        QCOMPARE(box.currentLearnerId(), 1);
        QVERIFY(box.chooseLearner(5));
        box.setLearners(school());
        QCOMPARE(box.currentLearnerId(), 5);
        QList<LearnerChoice> fewer = school();
        fewer.removeAt(3);
        box.setLearners(fewer);
        QCOMPARE(box.currentLearnerId(), 0);
    }
};

QTEST_MAIN(LearnerChoiceBoxTest)
#include "tst_learnerchoicebox.moc"
