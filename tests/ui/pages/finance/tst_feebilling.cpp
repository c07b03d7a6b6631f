// The bursar's billing dialogs on the fee desk: a votehead line of a grade's term fees, a whole
// grade invoiced for a term, a credit note for one learner and the fee-lock policy. Each as the
// bursar fills it, what it stores and says, what a refused write leaves of the form, and what a
// store-only role gets; and how the dialogs look in both themes.

#include "FinancePageFixture.h"
#include "core/academics/AcademicRecords.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/finance/FeeBillingStore.h"
#include "core/security/AccessPolicy.h"
#include "support/DialogScript.h"
#include "support/EngineSentence.h"
#include "support/LearnerTyping.h"
#include "support/SettingMovedWhileAsked.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

int addLearnerIn(const QString &grade, const QString &admission, const QString &name,
                 const QString &status = u"Active"_s) {
    StudentRecord learner;
    learner.admission_no = admission;
    learner.full_name = name;
    learner.gender = u"Female"_s;
    learner.grade_level = grade;
    learner.stream = u"East"_s;
    learner.boarding_status = u"Day"_s;
    learner.status = status;
    learner.guardian_name = u"Guardian of "_s + name;
    learner.guardian_phone = u"+254712000001"_s;
    learner.curriculum_id = u"kenyan_cbc"_s;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->saveStudent(learner)) return 0;
    for (const StudentRecord &s : dbm->fetchStudents(admission, QString(), QString()).value())
        if (s.admission_no == admission) return s.id;
    return 0;
}

bool addStructureLine(const QString &grade, const QString &term, const QString &votehead, qint64 cents) {
    FeeStructureRecord line;
    line.grade_level = grade;
    line.term = term;
    line.academic_year = u"2026"_s;
    line.votehead = votehead;
    line.amount = Money::fromCents(cents);
    return DatabaseManager::instance()->addFeeStructure(line);
}

// "grade|term|year|votehead|amount" of every stored line, in id order.
QStringList storedLines() {
    return queryRows(
        DatabaseManager::instance()->database(),
        u"SELECT grade_level, term, academic_year, votehead, amount FROM fee_structures ORDER BY id"_s);
}

// "receipt|learner|type|votehead|method|reference|amount|term|year" of every ledger row, in id order.
QStringList storedLedger() {
    return queryRows(
        DatabaseManager::instance()->database(),
        u"SELECT receipt_no, student_id, tx_type, votehead, payment_method, reference_code, amount, "
        "term, academic_year FROM fee_transactions ORDER BY id"_s);
}

// Term 3's fees invoiced to a learner by hand, under a reference of the bursar's own, or under
// the reference a batch run gives.
bool invoiceByHand(int learner, const QString &reference = u"BILL-T3-010"_s) {
    FeeTransactionRecord earlier;
    earlier.student_id = learner;
    earlier.tx_type = u"INVOICE"_s;
    earlier.reference_code = reference;
    earlier.amount = Money::fromCents(1250000);
    earlier.term = u"Term 3"_s;
    earlier.academic_year = u"2026"_s;
    return DatabaseManager::instance()->recordFeeTransaction(earlier);
}

QString messageLine(const ScriptedPrompts::Message &message) {
    return message.kind + u'|' + message.title + u'|' + message.text;
}

QStringList messageLines(const ScriptedPrompts &prompts) {
    QStringList lines;
    for (const ScriptedPrompts::Message &message : prompts.messages)
        lines << messageLine(message);
    return lines;
}

QString spinFacts(const QDoubleSpinBox *spin) {
    return u"%1|%2..%3|step %4|%5"_s.arg(spin->prefix())
        .arg(spin->minimum(), 0, 'f', 2)
        .arg(spin->maximum(), 0, 'f', 2)
        .arg(spin->singleStep())
        .arg(spin->value(), 0, 'f', 2);
}

} // namespace

namespace {

// A class of the grade, so a fee line may be priced for it.
bool addClassOf(const QString &grade) {
    ClassStreamRecord stream;
    stream.grade_level = grade;
    stream.stream_name = u"East"_s;
    return DatabaseManager::instance()->saveClassStream(stream);
}

} // namespace

class FeeBillingTest : public PageTest<FinancePageFixture> {
    Q_OBJECT

private slots:
    // A votehead line as the bursar types it: stored for the chosen grade and term of the
    // school's year with the grade and votehead trimmed, and listed by the desk as soon as it
    // is saved. The form opens on the current term.
    void feeItemThroughTheDialog_data() {
        QTest::addColumn<QString>("currentTerm");
        QTest::addColumn<QString>("typedGrade");
        QTest::addColumn<QString>("chosenTerm");
        QTest::addColumn<QString>("openedOn");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("boarding, term 2")
            << u"Term 1"_s << u"Grade 4"_s << u"Term 2"_s << u"Term 1"_s
            << u"Grade 4|Term 2|2026|Boarding|12000"_s
            << QStringList{u"Grade 4"_s, u"Term 2 2026"_s, u"Boarding"_s, u"KES 12,000.00"_s};
        QTest::newRow("leading blank, opened on term 3")
            << u"Term 3"_s << u"  Grade 4 "_s << QString() << u"Term 3"_s
            << u"Grade 4|Term 3|2026|Boarding|12000"_s
            << QStringList{u"Grade 4"_s, u"Term 3 2026"_s, u"Boarding"_s, u"KES 12,000.00"_s};
        QTest::newRow("unknown current term")
            << u"Trimester 4"_s << u"Grade 4"_s << QString() << u"Term 1"_s
            << u"Grade 4|Term 1|2026|Boarding|12000"_s
            << QStringList{u"Grade 4"_s, u"Term 1 2026"_s, u"Boarding"_s, u"KES 12,000.00"_s};
        // The school's writing of the grade, however it was typed.
        QTest::newRow("grade typed short")
            << u"Term 1"_s << u"grade 4"_s << QString() << u"Term 1"_s
            << u"Grade 4|Term 1|2026|Boarding|12000"_s
            << QStringList{u"Grade 4"_s, u"Term 1 2026"_s, u"Boarding"_s, u"KES 12,000.00"_s};
    }
    void feeItemThroughTheDialog() {
        QFETCH(QString, currentTerm);
        QFETCH(QString, typedGrade);
        QFETCH(QString, chosenTerm);
        QFETCH(QString, openedOn);
        QFETCH(QString, stored);
        QFETCH(QStringList, shown);
        QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, currentTerm));
        QVERIFY(addClassOf(u"Grade 4"_s));
        const auto page = FinancePageFixture::openPage();

        QString opened, amountFacts;
        QStringList labels, terms;
        m_fixture->prompts.onDialog = fillAndSave([&](QDialog *dialog) {
            labels = formLabels(dialog);
            auto *term = dialogField<QComboBox>(dialog, "termBox");
            terms = comboTexts(term);
            opened = term->currentText();
            auto *amount = dialogField<QDoubleSpinBox>(dialog, "amountSpin");
            // Empty: the amount is typed, 1.00 only its placeholder.
            amountFacts = spinFacts(amount).section(u'|', 0, 2) + u'|' + amount->text() + u'|' +
                          amount->findChild<QLineEdit *>()->placeholderText();
            dialogField<QComboBox>(dialog, "gradeBox")->setCurrentText(typedGrade);
            if (!chosenTerm.isEmpty()) term->setCurrentText(chosenTerm);
            dialogField<QLineEdit>(dialog, "voteheadEdit")->setText(u" Boarding "_s);
            amount->setValue(12000);
        });
        buttonWithText(page.get(), u"+ Fee Item"_s)->click();

        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Add Fee Structure Votehead"_s});
        QCOMPARE(labels,
                 (QStringList{u"Grade / Class:"_s, u"Term:"_s, u"Votehead Name:"_s, u"Amount (KES):"_s}));
        QCOMPARE(terms, (QStringList{u"Term 1"_s, u"Term 2"_s, u"Term 3"_s}));
        QCOMPARE(opened, openedOn);
        QCOMPARE(amountFacts, u"|1.00..1000000.00|step 1||e.g. 1.00"_s);
        QCOMPARE(storedLines(), QStringList{stored});
        QCOMPARE(m_fixture->prompts.messages.size(), 0);
        QTableWidget *structures = page->feesTab()->structureTable();
        QCOMPARE(structures->rowCount(), 1);
        QCOMPARE(rowTexts(structures, 0), shown);
    }

    // A line typed wrong on the fee desk is corrected (the amount typed in the form) or removed,
    // each only after Yes, with its audit entry; No leaves it. The invoice already made from the
    // line stays as billed, and the register shows the change.
    // The question says what puts the invoices right: Batch Invoice bills the difference of a line
    // corrected upwards and credits that of one corrected downwards or removed.
    void feeLineCorrectedOrRemoved_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("audit");
        const QString correct = u"Change Tuition, Grade 7 (JSS), Term 1 2026 from KES 150,000.00 to KES "
                                "15,000.00?\n\nInvoices already made from this line stay as billed; Batch "
                                "Invoice credits each learner of the term the difference."_s;
        const QString raise = u"Change Tuition, Grade 7 (JSS), Term 1 2026 from KES 150,000.00 to KES "
                              "165,000.00?\n\nInvoices already made from this line stay as billed; Batch "
                              "Invoice bills each learner of the term the difference."_s;
        const QString remove = u"Remove Tuition, Grade 7 (JSS), Term 1 2026 (KES 150,000.00) from the fee "
                               "structure?\n\nInvoices already made from this line stay as billed; Batch "
                               "Invoice credits each learner of the term the difference."_s;
        const QString lunch = u"Grade 7 (JSS)|Term 1|2026|Lunch|4500"_s;
        QTest::newRow("corrected") << u"Correct Fee Line"_s << u"15000"_s << true << correct
                                   << QStringList{u"Grade 7 (JSS)|Term 1|2026|Tuition|15000"_s, lunch}
                                   << u"FEE_STRUCTURE_UPDATE|Corrected fee line Grade 7 (JSS) Term 1 2026 "
                                      "Tuition (150000.00) to 15000.00"_s;
        QTest::newRow("corrected upwards")
            << u"Correct Fee Line"_s << u"165000"_s << true << raise
            << QStringList{u"Grade 7 (JSS)|Term 1|2026|Tuition|165000"_s, lunch}
            << u"FEE_STRUCTURE_UPDATE|Corrected fee line Grade 7 (JSS) Term 1 2026 Tuition (150000.00) to "
               "165000.00"_s;
        QTest::newRow("correction declined")
            << u"Correct Fee Line"_s << u"15000"_s << false << correct
            << QStringList{u"Grade 7 (JSS)|Term 1|2026|Tuition|150000"_s, lunch} << QString();
        QTest::newRow("removed")
            << u"Remove Fee Line"_s << u"15000"_s << true << remove << QStringList{lunch}
            << u"FEE_STRUCTURE_DELETE|Removed fee line Grade 7 (JSS) Term 1 2026 Tuition "
               "(150000.00)"_s;
        QTest::newRow("removal declined")
            << u"Remove Fee Line"_s << u"15000"_s << false << remove
            << QStringList{u"Grade 7 (JSS)|Term 1|2026|Tuition|150000"_s, lunch} << QString();
    }
    void feeLineCorrectedOrRemoved() {
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QStringList, lines);
        QFETCH(QString, audit);
        QVERIFY(addStructureLine(u"Grade 7 (JSS)"_s, u"Term 1"_s, u"Tuition"_s, 15000000));
        QVERIFY(addStructureLine(u"Grade 7 (JSS)"_s, u"Term 1"_s, u"Lunch"_s, 450000));
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(learner, u"INVOICE"_s, 15450000).isEmpty());
        const QStringList ledger = storedLedger();
        const auto page = FinancePageFixture::openPage();
        QTableWidget *structures = page->feesTab()->structureTable();
        // The register lists by grade, term and votehead: Lunch, then Tuition.
        structures->setCurrentCell(1, 0);
        m_fixture->prompts.answers.enqueue(yes);
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            typeIntoBox(dialogField<QDoubleSpinBox>(dialog, "amountSpin"), typed);
            const int saved = pressSave(dialog);
            return saved == int(QDialog::Accepted) ? saved : int(QDialog::Rejected);
        };
        buttonWithText(page.get(), action)->click();

        QStringList asked;
        for (const auto &message : std::as_const(m_fixture->prompts.messages))
            if (message.kind == u"question"_s) asked << message.text;
        QCOMPARE(asked, QStringList{question});
        QCOMPARE(storedLines(), lines);
        QCOMPARE(storedLedger(), ledger);
        const QStringList entries = queryRows(
            m_fixture->db(),
            u"SELECT action || '|' || details FROM audit_logs WHERE action LIKE 'FEE_STRUCTURE%'"_s);
        QCOMPARE(entries, audit.isEmpty() ? QStringList() : QStringList{audit});
        QCOMPARE(structures->rowCount(), lines.size());
    }

    // Escape closes "Correct Fee Line" as it closes any form, and nothing is changed: untouched
    // without a question, with a figure typed once the person says Yes to discarding it; Escape
    // at its question (after Save) cancels the correction and closes the form too, the line as it
    // was.
    void escapeClosesTheCorrection_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saved");
        QTest::newRow("untouched") << QString() << false;
        QTest::newRow("a figure typed") << u"15000"_s << false;
        QTest::newRow("a figure outside the range") << u"9000000"_s << false;
        QTest::newRow("Escape at the question") << u"15000"_s << true;
    }
    void escapeClosesTheCorrection() {
        QFETCH(QString, typed);
        QFETCH(bool, saved);
        QVERIFY(addStructureLine(u"Grade 7 (JSS)"_s, u"Term 1"_s, u"Tuition"_s, 15000000));
        const QStringList lines = storedLines();
        const auto page = FinancePageFixture::openPage();
        page->feesTab()->structureTable()->setCurrentCell(0, 0);
        bool active = false, closed = false;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            active = QTest::qWaitForWindowActive(dialog);
            auto *amount = dialogField<QDoubleSpinBox>(dialog, "amountSpin");
            if (typed.isEmpty())
                amount->setFocus(Qt::TabFocusReason);
            else
                typeIntoBox(amount, typed);
            // The scripted question answers No, as Escape does.
            if (saved) {
                clickSave(dialog);
            } else {
                // What was typed is thrown away only when the person says so.
                if (!typed.isEmpty()) m_fixture->prompts.answers.enqueue(true);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            }
            closed = !dialog->isVisible() && dialog->result() == QDialog::Rejected;
            return dialog->result();
        };
        buttonWithText(page.get(), u"Correct Fee Line"_s)->click();
        QVERIFY(active);
        QVERIFY(closed);
        QCOMPARE(m_fixture->prompts.messages.size(), saved || !typed.isEmpty() ? 1 : 0);
        if (!saved && !typed.isEmpty())
            QCOMPARE(m_fixture->prompts.messages.first().title, u"Discard What Was Typed?"_s);
        QCOMPARE(storedLines(), lines);
    }

    // The correction form in both themes: kept as pictures, every text readable; a line must be
    // chosen first.
    void correctFeeLineDialogLooks() {
        QVERIFY(
            addStructureLine(u"Grade 7 (JSS)"_s, u"Term 1"_s, u"Boarding & Meals (Term 1 Levy)"_s, 3250000));
        const auto page = FinancePageFixture::openPage();
        buttonWithText(page.get(), u"Correct Fee Line"_s)->click();
        QCOMPARE(messageLines(m_fixture->prompts),
                 QStringList{u"information|Select Fee Line|Select a line of the fee structure first."_s});
        page->feesTab()->structureTable()->setCurrentCell(0, 0);
        QStringList faults;
        bool kept = true;
        m_fixture->prompts.onDialog = lookInBothThemes(u"correct-fee-line-dialog"_s, &faults, &kept);
        buttonWithText(page.get(), u"Correct Fee Line"_s)->click();
        QVERIFY(kept);
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Correct Fee Line"_s});
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }

    // What the fee-item form refuses stays typed in it with the reason said over it: a votehead
    // of blanks, and a write the database refuses. Once mended, the same form saves.
    // With the settings unreadable the desk files no fee line and bills no grade under a year
    // they did not give: nothing is stored, and the bursar is told why.
    void billingWithTheSettingsUnread_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("said");
        const QString unread =
            u"The academic year could not be read from the school's settings, so nothing was "
            "saved. Please try again."_s;
        QTest::newRow("fee item") << u"+ Fee Item"_s << u"warning|Fee Item|"_s + unread;
        QTest::newRow("batch invoice") << u"Batch Invoice"_s << u"warning|Batch Billing|"_s + unread;
    }
    void billingWithTheSettingsUnread() {
        QFETCH(QString, button);
        QFETCH(QString, said);
        QVERIFY(addLearnerIn(u"Grade 4"_s, u"ADM-001"_s, u"Achieng Otieno"_s) > 0);
        QVERIFY(addStructureLine(u"Grade 4"_s, u"Term 1"_s, u"Tuition"_s, 2000000));
        QVERIFY(addClassOf(u"Grade 4"_s));
        const QStringList lines = storedLines();
        const auto page = FinancePageFixture::openPage();
        m_fixture->prompts.onDialog = fillAndSave([](QDialog *dialog) {
            dialogField<QComboBox>(dialog, "gradeBox")->setCurrentText(u"Grade 4"_s);
            if (auto *votehead = dialog->findChild<QLineEdit *>(u"voteheadEdit"_s))
                votehead->setText(u"Boarding"_s);
            if (auto *amount = dialog->findChild<QDoubleSpinBox *>(u"amountSpin"_s)) amount->setValue(2500);
        });
        m_fixture->prompts.answers.enqueue(true);
        const QSqlDatabase db = DatabaseManager::instance()->database();
        QVERIFY(exec(db, u"ALTER TABLE school_settings RENAME TO away"_s));
        buttonWithText(page.get(), button)->click();
        QVERIFY(exec(db, u"ALTER TABLE away RENAME TO school_settings"_s));
        QCOMPARE(messageLines(m_fixture->prompts), QStringList{said});
        QCOMPARE(storedLines(), lines);
        QCOMPARE(storedLedger(), QStringList());
    }

    // A grade is billed or priced only when somebody chose it: the grade box of the fee item and
    // of the batch invoice starts with none chosen, and OK or Save with none is refused over the
    // form, which stays open, with nothing stored.
    void billingGradeStartsUnchosen_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::newRow("fee item") << u"+ Fee Item"_s << u"Fee Item"_s;
        QTest::newRow("batch invoice") << u"Batch Invoice"_s << u"Batch Billing"_s;
    }
    void billingGradeStartsUnchosen() {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QVERIFY(addLearnerIn(u"Grade 4"_s, u"ADM-001"_s, u"Achieng Otieno"_s) > 0);
        QVERIFY(addStructureLine(u"Grade 4"_s, u"Term 1"_s, u"Tuition"_s, 2000000));
        const QStringList lines = storedLines();
        const auto page = FinancePageFixture::openPage();
        QString shown;
        int result = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            shown = dialogField<QComboBox>(dialog, "gradeBox")->currentText();
            if (auto *votehead = dialog->findChild<QLineEdit *>(u"voteheadEdit"_s))
                votehead->setText(u"Lunch"_s);
            if (auto *amount = dialog->findChild<QDoubleSpinBox *>(u"amountSpin"_s)) amount->setValue(2500);
            result = pressSave(dialog);
            return result;
        };
        buttonWithText(page.get(), button)->click();
        QCOMPARE(shown, QString());
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(messageLines(m_fixture->prompts),
                 QStringList{u"warning|%1|Please choose a grade or class."_s.arg(title)});
        QCOMPARE(storedLines(), lines);
        QCOMPARE(storedLedger(), QStringList());
    }

    // A fee line is priced only for a grade of the school's classes: a grade no class holds
    // ("PP1", which the curriculum names) is refused naming the box, and nothing is stored; the
    // list offers the classes' grades alone.
    void feeItemTakesOnlyTheSchoolsGrades() {
        QVERIFY(addClassOf(u"Grade 4"_s));
        const auto page = FinancePageFixture::openPage();
        QStringList offered;
        int result = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *grade = dialogField<QComboBox>(dialog, "gradeBox");
            offered = comboTexts(grade);
            grade->setCurrentText(u"PP1"_s);
            dialogField<QLineEdit>(dialog, "voteheadEdit")->setText(u"Tuition"_s);
            dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(2500);
            result = pressSave(dialog);
            return result;
        };
        buttonWithText(page.get(), u"+ Fee Item"_s)->click();
        QCOMPARE(offered, QStringList{u"Grade 4"_s});
        QCOMPARE(result, int(QDialog::Rejected));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QVERIFY2(messageLine(m_fixture->prompts.messages.first())
                     .startsWith(
                         u"warning|Fee Item|Grade / Class \"PP1\" is not a grade of the school's classes"_s),
                 qPrintable(messageLine(m_fixture->prompts.messages.first())));
        QCOMPARE(storedLines(), QStringList());
    }

    void feeItemRefusalKeepsTheForm_data() {
        QTest::addColumn<bool>("blankVotehead");
        QTest::addColumn<QString>("said");
        QTest::newRow("votehead of blanks") << true << u"warning|Fee Item|Please enter a votehead name."_s;
        QTest::newRow("write lock held")
            << false << u"warning|Fee Item|"_s + sentenceForEngineWords(u"database is locked"_s);
    }
    void feeItemRefusalKeepsTheForm() {
        QFETCH(bool, blankVotehead);
        QFETCH(QString, said);
        QVERIFY(addClassOf(u"Grade 4"_s));
        const auto page = FinancePageFixture::openPage();
        std::unique_ptr<WriteObstacle> obstacle;
        if (!blankVotehead) {
            obstacle = m_fixture->holdWriteLock();
            QVERIFY(obstacle->ok());
        }

        int firstPress = -1;
        QStringList kept, storedMeanwhile;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *votehead = dialogField<QLineEdit>(dialog, "voteheadEdit");
            auto *amount = dialogField<QDoubleSpinBox>(dialog, "amountSpin");
            dialogField<QComboBox>(dialog, "gradeBox")->setCurrentText(u"Grade 4"_s);
            votehead->setText(blankVotehead ? u"   "_s : u"Activity Fee"_s);
            amount->setValue(2500);
            firstPress = pressSave(dialog);
            kept = {dialogField<QComboBox>(dialog, "gradeBox")->currentText(), votehead->text(),
                    QString::number(amount->value())};
            storedMeanwhile = storedLines();
            if (blankVotehead) votehead->setText(u"Activity Fee"_s);
            if (obstacle && !obstacle->lift()) return int(QDialog::Rejected);
            return pressSave(dialog);
        };
        buttonWithText(page.get(), u"+ Fee Item"_s)->click();

        QCOMPARE(firstPress, int(QDialog::Rejected));
        QCOMPARE(kept, (QStringList{u"Grade 4"_s, blankVotehead ? u"   "_s : u"Activity Fee"_s, u"2500"_s}));
        QCOMPARE(storedMeanwhile, QStringList());
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QVERIFY2(messageLine(m_fixture->prompts.messages.first()).startsWith(said),
                 qPrintable(messageLine(m_fixture->prompts.messages.first())));
        QCOMPARE(storedLines(), QStringList{u"Grade 4|Term 1|2026|Activity Fee|2500"_s});
        QCOMPARE(page->feesTab()->structureTable()->rowCount(), 1);
    }

    // A grade billed for a term: one invoice of the sum of its lines for each active learner of
    // the grade, none for the inactive or another grade's, and nobody twice: the second run's box
    // bills nobody and says that both learners already hold an invoice of the term. A grade with
    // no lines, a leading blank included (the grade goes as typed), is warned and nothing posted;
    // one whose learners would all go unbilled says how many.
    void batchInvoice_data() {
        QTest::addColumn<QString>("typedGrade");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<int>("invoices");
        const LocalizationManager *money = LocalizationManager::instance();
        const QString asked =
            u"question|Batch Invoice|Bill Grade 4 for Term 1 2026?\n\nLearners to bill: %1\n"
            "Amount each: %2\nTotal: %3"_s;
        QTest::newRow("grade 4, twice")
            << u"Grade 4"_s
            << QStringList{asked.arg(u"2"_s, money->formatCurrency(Money::fromCents(2500000)),
                                     money->formatCurrency(Money::fromCents(5000000))),
                           u"information|Batch Billing Complete|Generated invoices for 2 active learners in Grade 4."_s,
                           asked.arg(u"0"_s, money->formatCurrency(Money::fromCents(2500000)),
                                     money->formatCurrency(Money())) +
                               u"\n\n2 learner(s) already hold an invoice for Term 1 2026 and are not "
                               u"counted "
                               "above: 2 from this term's batch billing, not billed again."_s,
                           u"information|Batch Billing Complete|Generated invoices for 0 active learners in Grade 4."_s}
            << 2;
        QTest::newRow("no lines for the grade")
            << u"Grade 7"_s
            << QStringList{u"warning|Batch Billing|No fee structure items found for Grade 7 (Term 1 2026)."_s,
                           u"warning|Batch Billing|No fee structure items found for Grade 7 (Term 1 2026)."_s}
            << 0;
        QTest::newRow("a grade of learners without lines")
            << u"Grade 5"_s
            << QStringList(
                   2, u"warning|Batch Billing|No fee structure items found for Grade 5 (Term 1 2026).\n\n"
                      "Not invoiced, no fee lines for Term 1 2026: Grade 5 (1 learner)"_s)
            << 0;
        QTest::newRow("leading blank")
            << u" Grade 4"_s
            << QStringList{u"warning|Batch Billing|No fee structure items found for  Grade 4 (Term 1 2026)."_s,
                           u"warning|Batch Billing|No fee structure items found for  Grade 4 (Term 1 2026)."_s}
            << 0;
    }
    void batchInvoice() {
        QFETCH(QString, typedGrade);
        QFETCH(QStringList, said);
        QFETCH(int, invoices);
        const int achieng = addLearnerIn(u"Grade 4"_s, u"ADM-001"_s, u"Achieng Otieno"_s);
        const int brian = addLearnerIn(u"Grade 4"_s, u"ADM-002"_s, u"Brian Kamau"_s);
        QVERIFY(achieng > 0 && brian > 0);
        QVERIFY(addLearnerIn(u"Grade 4"_s, u"ADM-003"_s, u"Chebet Left"_s, u"Inactive"_s) > 0);
        QVERIFY(addLearnerIn(u"Grade 5"_s, u"ADM-004"_s, u"Daudi Other"_s) > 0);
        QVERIFY(addStructureLine(u"Grade 4"_s, u"Term 1"_s, u"Tuition"_s, 2000000));
        QVERIFY(addStructureLine(u"Grade 4"_s, u"Term 1"_s, u"Activity"_s, 500000));
        QVERIFY(addStructureLine(u"Grade 4"_s, u"Term 2"_s, u"Tuition"_s, 900000));
        QVERIFY(addStructureLine(u"Grade 7"_s, u"Term 2"_s, u"Tuition"_s, 900000));
        const auto page = FinancePageFixture::openPage();

        QStringList labels;
        m_fixture->prompts.onDialog = fillAndSave([&](QDialog *dialog) {
            labels = formLabels(dialog);
            dialogField<QComboBox>(dialog, "gradeBox")->setCurrentText(typedGrade);
        });
        for (int run = 0; run < 2; ++run) {
            m_fixture->prompts.answers.enqueue(true);
            buttonWithText(page.get(), u"Batch Invoice"_s)->click();
        }

        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList(2, u"Batch Invoice Grade / Class Level"_s));
        QCOMPARE(labels, (QStringList{u"Grade / Class:"_s, u"Term:"_s}));
        QCOMPARE(messageLines(m_fixture->prompts), said);
        const QList<std::pair<int, QString>> billed = {{achieng, u"ADM-001"_s}, {brian, u"ADM-002"_s}};
        QStringList expected;
        for (int n = 0; n < invoices; ++n)
            expected
                << u"INV-2026-000%1|%2|INVOICE|Term 1 Consolidated Fee Invoice|Invoice|BATCH-Term1-%3|25000|"
                   "Term 1|2026"_s.arg(QString::number(n + 1), QString::number(billed.at(n).first),
                                       billed.at(n).second);
        QCOMPARE(storedLedger(), expected);
        QCOMPARE(page->feesTab()->ledgerRows().size(), invoices);
    }

    // A grade billed for the term, then its tuition corrected: upwards (1,600 typed for 16,000),
    // Batch Invoice's box says who is billed the difference and what it comes to, the run bills
    // each learner the 14,400 once under a votehead that says so, and its result names it;
    // downwards (14,000 corrected to 13,500), the box says who is credited the difference, the
    // run credits each learner the 500 once by a credit note under the batch's reference, and
    // its result says so. The box of a second run bills and credits nobody. The first box is
    // looked at in both themes.
    void batchInvoiceCorrectsTheDifference_data() {
        QTest::addColumn<qint64>("billedCents");
        QTest::addColumn<qint64>("correctedCents");
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QStringList>("written"); // %1, %2: the two learners' ids
        QTest::addColumn<QString>("picture");
        const LocalizationManager *money = LocalizationManager::instance();
        const QString none = money->formatCurrency(Money());
        const QString asked = u"question|Batch Invoice|Bill Grade 8 for Term 1 2026?\n\nLearners to bill: 0\n"
                              "Amount each: %1\n"_s;
        const QString held = u"\n\n2 learner(s) already hold an invoice for Term 1 2026 and are not counted "
                             "above: 2 from this term's batch billing, not billed again."_s;
        const QString nobody =
            u"information|Batch Billing Complete|Generated invoices for 0 active learners in "
            "Grade 8."_s;

        const QString raised = money->formatCurrency(Money::fromCents(1600000));
        const QString differences = money->formatCurrency(Money::fromCents(2 * 1440000));
        QTest::newRow("corrected upwards")
            << qint64(160000) << qint64(1600000)
            << QStringList{asked.arg(raised) + u"Billed short before, to be billed the difference: 2 "
                                               "learner(s), %1\nTotal: %1"_s.arg(differences),
                           u"information|Batch Billing Complete|Generated invoices for 2 active learners in "
                           "Grade 8.\n\n2 of them bill only the difference to the term's total, %1 in all, "
                           "for "
                           "learners billed short before."_s.arg(differences),
                           asked.arg(raised) + u"Total: "_s + none + held, nobody}
            << QStringList{u"INV-2026-0003|%1|INVOICE|Term 1 Consolidated Fee Invoice (difference)|Invoice|"
                           "BATCH-Term1-ADM-001|14400|Term 1|2026"_s,
                           u"INV-2026-0004|%2|INVOICE|Term 1 Consolidated Fee Invoice (difference)|Invoice|"
                           "BATCH-Term1-ADM-002|14400|Term 1|2026"_s}
            << u"batch-invoice-difference"_s;

        const QString lowered = money->formatCurrency(Money::fromCents(1350000));
        const QString credits = money->formatCurrency(Money::fromCents(2 * 50000));
        QTest::newRow("corrected downwards")
            << qint64(1400000) << qint64(1350000)
            << QStringList{asked.arg(lowered) +
                               u"Total: %1\n\nBilled more before, to be credited the "
                               "difference: 2 learner(s), %2 in all, as credit notes."_s.arg(none, credits) +
                               held,
                           nobody +
                               u"\n\nCredited 2 learner(s) billed more before the difference to the term's "
                               "total, %1 in all, as credit notes."_s.arg(credits),
                           asked.arg(lowered) + u"Total: "_s + none + held, nobody}
            << QStringList{u"CRN-2026-0003|%1|CREDIT_NOTE|Term 1 Consolidated Fee Invoice "
                           u"(difference)|Credit "
                           "Note|BATCH-Term1-ADM-001|500|Term 1|2026"_s,
                           u"CRN-2026-0004|%2|CREDIT_NOTE|Term 1 Consolidated Fee Invoice "
                           u"(difference)|Credit "
                           "Note|BATCH-Term1-ADM-002|500|Term 1|2026"_s}
            << u"batch-invoice-credit"_s;
    }
    void batchInvoiceCorrectsTheDifference() {
        QFETCH(qint64, billedCents);
        QFETCH(qint64, correctedCents);
        QFETCH(QStringList, said);
        QFETCH(QStringList, written);
        QFETCH(QString, picture);
        DatabaseManager *dbm = DatabaseManager::instance();
        const int achieng = addLearnerIn(u"Grade 8"_s, u"ADM-001"_s, u"Achieng Otieno"_s);
        const int brian = addLearnerIn(u"Grade 8"_s, u"ADM-002"_s, u"Brian Kamau"_s);
        QVERIFY(achieng > 0 && brian > 0);
        QVERIFY(addStructureLine(u"Grade 8"_s, u"Term 1"_s, u"Tuition"_s, billedCents));
        QCOMPARE(dbm->batchInvoiceTerm(u"Grade 8"_s, u"Term 1"_s, u"2026"_s), 2);
        const int line = dbm->fetchFeeStructures(u"Grade 8"_s).value().first().id;
        QVERIFY(dbm->feeBilling().updateFeeStructureAmount(line, Money::fromCents(correctedCents)));
        const QStringList billed = storedLedger();
        const auto page = FinancePageFixture::openPage();

        m_fixture->prompts.onDialog = fillAndSave([](QDialog *dialog) {
            dialogField<QComboBox>(dialog, "gradeBox")->setCurrentText(u"Grade 8"_s);
        });
        for (int run = 0; run < 2; ++run) {
            m_fixture->prompts.answers.enqueue(true);
            buttonWithText(page.get(), u"Batch Invoice"_s)->click();
        }
        QCOMPARE(messageLines(m_fixture->prompts), said);
        for (QString &row : written)
            row.replace(u"%1"_s, QString::number(achieng)).replace(u"%2"_s, QString::number(brian));
        QCOMPARE(storedLedger().mid(billed.size()), written);
        QCOMPARE(dbm->fetchStudentById(brian).value().balance, Money::fromCents(correctedCents));

        QStringList faults;
        bool kept = true;
        QMessageBox box(QMessageBox::Question, u"Batch Invoice"_s, said.first().section(u'|', 2),
                        QMessageBox::Yes | QMessageBox::No, page.get());
        box.setTextFormat(Qt::PlainText);
        lookInBothThemes(picture, &faults, &kept)(&box);
        QVERIFY(kept);
        QCOMPARE(faults, QStringList());
    }

    // A whole grade is billed only after a Yes/No box has said how many learners, how much each
    // and in all. Every learner who already holds an invoice of the term and year is counted,
    // whatever made it: one billed by an earlier batch run (never billed again) and one invoiced by
    // hand ("BILL-T3-010"), who is skipped unless a second box is answered Yes. The total of the
    // box that decided is what is then billed; the summary says how many were skipped. No writes
    // nothing.
    void batchInvoiceAsksFirst_data() {
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QStringList>("billed");
        QTest::addColumn<QString>("summary");
        QTest::newRow("no") << QList<bool>{false} << 1 << QStringList() << QString();
        QTest::newRow("yes, skip those invoiced")
            << QList<bool>{true, false} << 2 << QStringList{u"ADM-2026-009"_s}
            << u"Generated invoices for 1 active learners in Grade 4.\n\nSkipped 1 learner(s) who already "
               u"hold "
               "an invoice for Term 3 2026."_s;
        QTest::newRow("yes, bill them too")
            << QList<bool>{true, true} << 2 << QStringList{u"ADM-2026-009"_s, u"ADM-2026-010"_s}
            << u"Generated invoices for 2 active learners in Grade 4."_s;
    }
    void batchInvoiceAsksFirst() {
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        QFETCH(QStringList, billed);
        QFETCH(QString, summary);
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"current_term"_s, u"Term 3"_s));
        QVERIFY(addLearnerIn(u"Grade 4"_s, u"ADM-2026-009"_s, u"Achieng Otieno"_s) > 0);
        const int brian = addLearnerIn(u"Grade 4"_s, u"ADM-2026-010"_s, u"Brian Kamau"_s);
        const int chebet = addLearnerIn(u"Grade 4"_s, u"ADM-2026-011"_s, u"Chebet Kiprop"_s);
        QVERIFY(addStructureLine(u"Grade 4"_s, u"Term 3"_s, u"Tuition"_s, 1250000));
        QVERIFY(invoiceByHand(brian));
        QVERIFY(invoiceByHand(chebet, u"BATCH-Term3-ADM-2026-011"_s));
        const auto page = FinancePageFixture::openPage();

        m_fixture->prompts.onDialog = fillAndSave([](QDialog *dialog) {
            dialogField<QComboBox>(dialog, "gradeBox")->setCurrentText(u"Grade 4"_s);
        });
        for (const bool answer : answers)
            m_fixture->prompts.answers.enqueue(answer);
        buttonWithText(page.get(), u"Batch Invoice"_s)->click();

        const LocalizationManager *money = LocalizationManager::instance();
        const QString each = money->formatCurrency(Money::fromCents(1250000));
        const QString skipTotal = money->formatCurrency(Money::fromCents(1250000));
        const QString billTooTotal = money->formatCurrency(Money::fromCents(2500000));
        const QStringList said = messageLines(m_fixture->prompts);
        QCOMPARE(said.value(0),
                 u"question|Batch Invoice|Bill Grade 4 for Term 3 2026?\n\nLearners to bill: 1\n"
                 "Amount each: %1\nTotal: %2\n\n2 learner(s) already hold an invoice for Term 3 2026 and are "
                 "not counted above: 1 from this term's batch billing, not billed again; 1 made another way, "
                 "skipped unless you choose to bill them too."_s.arg(each, skipTotal));
        if (questions > 1)
            QCOMPARE(
                said.value(1),
                u"question|Batch Invoice|1 learner(s) already hold an invoice for Term 3 2026 made another "
                "way.\n\nBill them %1 each as well? The total then comes to %2.\n\nYes bills them too; No "
                "skips them."_s.arg(each, billTooTotal));
        QCOMPARE(said.mid(questions), summary.isEmpty()
                                          ? QStringList()
                                          : QStringList{u"information|Batch Billing Complete|"_s + summary});
        QStringList batch;
        Money billedNow;
        for (const StudentRecord &learner : dbm->fetchStudents(QString(), QString(), QString()).value())
            for (const FeeTransactionRecord &row : dbm->fetchLearnerFeeTransactions(learner.id).value())
                if (row.reference_code.startsWith(u"BATCH-"_s) && learner.id != chebet) {
                    batch << learner.admission_no;
                    billedNow += row.amount;
                }
        QCOMPARE(batch, billed);
        // What the box that decided said it would come to is what was billed.
        if (!billed.isEmpty())
            QCOMPARE(money->formatCurrency(billedNow), billed.size() == 2 ? billTooTotal : skipTotal);
        QCOMPARE(dbm->fetchStudentById(brian).value().balance,
                 Money::fromCents(billed.size() == 2 ? 2500000 : 1250000));
    }

    // Another desk's closing moves the school to 2027 while the bursar is asked about billing Term 3
    // 2026: nothing is billed into the year just closed, and the desk says so.
    void batchInvoiceYearMovedWhileAsked() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"current_term"_s, u"Term 3"_s));
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(addLearnerIn(u"Grade 4"_s, u"ADM-2026-009"_s, u"Achieng Otieno"_s) > 0);
        QVERIFY(addStructureLine(u"Grade 4"_s, u"Term 3"_s, u"Tuition"_s, 1250000));
        const auto page = FinancePageFixture::openPage();
        SettingMovedWhileAsked closing(m_fixture->prompts, m_fixture->db().databaseName(), u"academic_year"_s,
                                       u"2027"_s);
        QVERIFY(closing.ready());
        m_fixture->prompts.onDialog = fillAndSave([](QDialog *dialog) {
            dialogField<QComboBox>(dialog, "gradeBox")->setCurrentText(u"Grade 4"_s);
        });
        m_fixture->prompts.answers.enqueue(true);
        buttonWithText(page.get(), u"Batch Invoice"_s)->click();
        QVERIFY(closing.moved());
        QCOMPARE(scalar(m_fixture->db(),
                        u"SELECT COUNT(*) FROM fee_transactions WHERE reference_code LIKE 'BATCH-%'"_s)
                     .toInt(),
                 0);
        const QStringList said = messageLines(m_fixture->prompts);
        QCOMPARE(said.size(), 2);
        QVERIFY2(
            said.at(1).startsWith(u"warning|Batch Billing|The school moved to the academic year 2027"_s) &&
                said.at(1).contains(u"nothing was billed"_s),
            qPrintable(said.at(1)));
    }

    // The two boxes of a batch run as the desktop shows them, in both themes: pictures kept,
    // every text readable.
    void batchInvoiceConfirmationLooks() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"current_term"_s, u"Term 3"_s));
        int tenth = 0;
        for (int n = 1; n <= 38; ++n) {
            const int id = addLearnerIn(u"Grade 4"_s, u"ADM-2026-%1"_s.arg(n, 3, 10, QLatin1Char('0')),
                                        u"Learner %1"_s.arg(n));
            QVERIFY(id > 0);
            if (n == 10) tenth = id;
        }
        QVERIFY(addStructureLine(u"Grade 4"_s, u"Term 3"_s, u"Tuition"_s, 1250000));
        QVERIFY(invoiceByHand(tenth));
        const auto page = FinancePageFixture::openPage();
        m_fixture->prompts.onDialog = fillAndSave([](QDialog *dialog) {
            dialogField<QComboBox>(dialog, "gradeBox")->setCurrentText(u"Grade 4"_s);
        });
        m_fixture->prompts.answers.enqueue(false);
        buttonWithText(page.get(), u"Batch Invoice"_s)->click();
        const ScriptedPrompts::Message asked = m_fixture->prompts.messages.value(0);
        QCOMPARE(asked.kind, u"question"_s);
        const QString second =
            u"1 learner(s) already hold an invoice for Term 3 2026 made another way.\n\nBill them %1 each as "
            "well? The total then comes to %2.\n\nYes bills them too; No skips them."_s.arg(
                LocalizationManager::instance()->formatCurrency(Money::fromCents(1250000)),
                LocalizationManager::instance()->formatCurrency(Money::fromCents(38 * 1250000)));
        QStringList faults;
        bool kept = true;
        int n = 0;
        for (const QString &text : {asked.text, second}) {
            QMessageBox box(QMessageBox::Question, asked.title, text, QMessageBox::Yes | QMessageBox::No,
                            page.get());
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::No);
            lookInBothThemes(u"batch-invoice-confirm-%1"_s.arg(++n), &faults, &kept)(&box);
        }
        QVERIFY(kept);
        QCOMPARE(faults, QStringList());
    }

    // A credit note lowers what the learner owes, heads the ledger in the charge ink with its
    // approval reference, takes its number from the ledger's counter (never reused, even when
    // the newest rows are gone) and is confirmed in the school's currency. The reason is the one
    // chosen, or typed, as the votehead it is booked to; none is chosen for the bursar.
    void creditNoteThroughTheDialog_data() {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("votehead");
        QTest::addColumn<QString>("confirmed");
        QTest::newRow("waiver, shillings") << u"KES"_s << u"KES"_s << u"Scholarship / Staff Child Waiver"_s
                                           << u"Scholarship / Staff Child Waiver"_s
                                           << u"Credit note CRN-2026-0042 recorded for KES 2,500.00."_s;
        QTest::newRow("typed reason, another currency")
            << u"UGX"_s << u"USh"_s << u"  Bus withdrawn "_s << u"Bus withdrawn"_s
            << u"Credit note CRN-2026-0042 recorded for USh 2,500.00."_s;
    }
    void creditNoteThroughTheDialog() {
        QFETCH(QString, currency);
        QFETCH(QString, symbol);
        QFETCH(QString, reason);
        QFETCH(QString, votehead);
        QFETCH(QString, confirmed);
        LocalizationManager::instance()->setCurrency(currency, symbol);
        const auto restore =
            qScopeGuard([] { LocalizationManager::instance()->setCurrency(u"KES"_s, u"KES"_s); });
        const int achieng = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        const int brian = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(achieng, u"INVOICE"_s, 1000000).isEmpty());
        QVERIFY(!FinancePageFixture::addLedgerRow(brian, u"INVOICE"_s, 50).isEmpty());
        // The newest rows have gone since; their numbers up to 41 were printed all the same.
        QVERIFY(
            exec(m_fixture->db(), u"UPDATE sqlite_sequence SET seq = 41 WHERE name = 'fee_transactions'"_s));
        const auto page = FinancePageFixture::openPage();

        QStringList learners, reasons, labels;
        QString amountFacts, saveText;
        bool reasonTyped = false;
        m_fixture->prompts.onDialog = fillAndSave([&](QDialog *dialog) {
            auto *learner = dialogField<QComboBox>(dialog, "learnerBox");
            learners = comboTexts(learner);
            chooseLearnerOf(dialog, u"ADM-001"_s);
            auto *reasonBox = dialogField<QComboBox>(dialog, "reasonBox");
            reasons = comboTexts(reasonBox);
            reasonTyped = reasonBox->isEditable();
            labels = formLabels(dialog);
            auto *amount = dialogField<QDoubleSpinBox>(dialog, "amountSpin");
            // Empty but for the currency: 1,000.00 is the placeholder, never the amount.
            amountFacts = spinFacts(amount).section(u'|', 0, 2) + u'|' + amount->text() + u'|' +
                          amount->findChild<QLineEdit *>()->placeholderText();
            saveText = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save)->text();
            reasonBox->setCurrentText(reason);
            amount->setValue(2500);
            dialogField<QLineEdit>(dialog, "approvalEdit")->setText(u" BOM/2026/14 "_s);
        });
        buttonWithText(page.get(), u"Credit Note / Waiver"_s)->click();

        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Issue Credit Note / Fee Waiver"_s});
        QCOMPARE(learners, (QStringList{u"Achieng Otieno (ADM-001) — Bal: 10,000.00"_s,
                                        u"Brian Kamau (ADM-002) — Bal: 0.50"_s}));
        QCOMPARE(reasons,
                 (QStringList{u"Term Billing Correction"_s, u"Scholarship / Staff Child Waiver"_s,
                              u"Transport / Boarding Withdrawal Credit"_s, u"BOM Approved Fee Remission"_s}));
        QVERIFY(reasonTyped);
        QCOMPARE(labels, (QStringList{u"Learner:"_s, u"Waiver / Credit Reason:"_s, u"Credit Amount:"_s,
                                      u"Approval Reference:"_s}));
        QCOMPARE(amountFacts, symbol + u" |1.00..10000000.00|step 1|"_s + symbol + u" |e.g. 1,000.00"_s);
        QCOMPARE(saveText, u"Issue Credit Note"_s);
        QCOMPARE(messageLines(m_fixture->prompts),
                 QStringList{u"information|Credit Note Issued|"_s + confirmed});

        QCOMPARE(
            storedLedger().last(),
            u"CRN-2026-0042|%1|CREDIT_NOTE|%2|Credit Note|BOM/2026/14|2500|Term 1|2026"_s.arg(achieng).arg(
                votehead));
        QCOMPARE(DatabaseManager::instance()->fetchStudentById(achieng).value().balance,
                 Money::fromCents(750000));
        QCOMPARE(DatabaseManager::instance()->fetchStudentById(brian).value().balance, Money::fromCents(50));
        QTableWidget *ledger = page->feesTab()->ledgerTable();
        QCOMPARE(rowTexts(ledger, 0).mid(0, 1), QStringList{u"CRN-2026-0042"_s});
        QCOMPARE(rowTexts(ledger, 0).mid(4, 3),
                 (QStringList{u"CREDIT_NOTE"_s, u"Credit Note (BOM/2026/14)"_s, votehead}));
        QCOMPARE(inkFaults(QColor(u"#0284c7"_s),
                           [&] {
                               page->feesTab()->refresh();
                               return cellInk(ledger, 0, 4);
                           }),
                 QStringList());
    }

    // The amount box holds the note between 1 and 10,000,000 whatever is typed.
    void creditAmountLimits_data() {
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("held");
        QTest::newRow("below one") << 0.5 << 1.0;
        QTest::newRow("one") << 1.0 << 1.0;
        QTest::newRow("ten million") << 10000000.0 << 10000000.0;
        QTest::newRow("above ten million") << 10000000.01 << 10000000.0;
    }
    void creditAmountLimits() {
        QFETCH(double, typed);
        QFETCH(double, held);
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s) > 0);
        const auto page = FinancePageFixture::openPage();
        double value = -1;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *amount = dialogField<QDoubleSpinBox>(dialog, "amountSpin");
            amount->setValue(typed);
            value = amount->value();
            return int(QDialog::Rejected);
        };
        buttonWithText(page.get(), u"Credit Note / Waiver"_s)->click();
        QCOMPARE(value, held);
        QCOMPARE(storedLedger(), QStringList());
    }

    // The learner box finds as the payment desk's does: an admission number typed whole, in any
    // case, is that learner (never "Aïsha" for "ADM-2026-0005", nor "15" for "5"); a name typed
    // finds by name. The note goes to the learner found, whether the keys went to the closed box
    // or to its list dropped down by a click. A text no learner has chooses nobody: Save says so
    // and no note is issued.
    void creditNoteTypedByAdmissionNumber_data() {
        QTest::addColumn<LearnerTyping>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("learner");
        for (const auto &[way, how] :
             {std::pair{"", LearnerTyping::Closed}, std::pair{", list open", LearnerTyping::OpenList}}) {
            QTest::addRow("admission number%s", way) << how << u"ADM-2026-0005"_s << u"ADM-2026-0005"_s;
            QTest::addRow("admission number, lower case%s", way)
                << how << u"adm-2026-0005"_s << u"ADM-2026-0005"_s;
            QTest::addRow("number held in a longer one%s", way) << how << u"5"_s << u"5"_s;
            QTest::addRow("name%s", way) << how << u"kariuki"_s << u"ADM-2026-0008"_s;
            QTest::addRow("no such learner%s", way) << how << u"ADM-2026-0999"_s << QString();
        }
    }
    void creditNoteTypedByAdmissionNumber() {
        QFETCH(LearnerTyping, how);
        QFETCH(QString, typed);
        QFETCH(QString, learner);
        QHash<QString, int> ids;
        for (const auto &[number, name] :
             {std::pair{u"15"_s, u"Chebet Korir"_s}, std::pair{u"5"_s, u"Daudi Omondi"_s},
              std::pair{u"ADM-2026-0005"_s, u"Baraka Mwangi"_s},
              std::pair{u"ADM-2026-0008"_s, u"Aïsha Achieng Kariuki"_s}})
            ids.insert(number, WelfarePageFixture::addLearner(number, name));
        const auto page = FinancePageFixture::openPage();
        QString chosen;
        m_fixture->prompts.onDialog = fillAndSave([&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return;
            auto *box = dialogField<QComboBox>(dialog, "learnerBox");
            typeLearner(box, typed, how);
            chosen = box->currentText();
            dialogField<QComboBox>(dialog, "reasonBox")->setCurrentText(u"Term Billing Correction"_s);
            dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(1000);
        });
        buttonWithText(page.get(), u"Credit Note / Waiver"_s)->click();
        if (learner.isEmpty()) {
            QCOMPARE(chosen, QString());
            QCOMPARE(storedLedger(), QStringList());
            QCOMPARE(
                messageLines(m_fixture->prompts),
                QStringList{u"warning|No Learner Chosen|No learner has the admission number or name "
                            "\"ADM-2026-0999\": type it again or choose the learner from the list. Nothing "
                            "was saved."_s});
            return;
        }
        QVERIFY2(chosen.contains(u"(%1)"_s.arg(learner)), qPrintable(chosen));
        QCOMPARE(storedLedger().size(), 1);
        QVERIFY2(
            storedLedger().first().startsWith(u"CRN-2026-0001|%1|CREDIT_NOTE|"_s.arg(ids.value(learner))),
            qPrintable(storedLedger().first()));
    }

    // However long a learner's name, the list shows the admission number and balance that tell
    // two learners apart: the form opens wide enough for its widest entry.
    void longestLearnerShownWhole() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Ali"_s) > 0);
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-2026-0417"_s,
                                               u"Achieng Wanjiru Nyambura Otieno-Kamau"_s) > 0);
        const auto page = FinancePageFixture::openPage();
        int room = 0, needed = 0;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            auto *learner = dialogField<QComboBox>(dialog, "learnerBox");
            learner->setCurrentIndex(1);
            QStyleOptionComboBox option;
            option.initFrom(learner);
            room = learner->style()
                       ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, learner)
                       .width();
            needed = learner->fontMetrics().horizontalAdvance(learner->currentText());
            return int(QDialog::Rejected);
        };
        buttonWithText(page.get(), u"Credit Note / Waiver"_s)->click();
        QVERIFY2(needed > 0 && room >= needed, qPrintable(u"%1 px for %2 px"_s.arg(room).arg(needed)));
    }

    // With nobody on the register there is no one to credit: the bursar is told, no form opens.
    void creditNoteWithoutLearners() {
        const auto page = FinancePageFixture::openPage();
        buttonWithText(page.get(), u"Credit Note / Waiver"_s)->click();
        QCOMPARE(messageLines(m_fixture->prompts),
                 QStringList{u"information|No Students|No enrolled learners found."_s});
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
    }

    // A note the database refuses leaves the form as typed with the driver's reason said over
    // it; nothing is stored or confirmed until the same form saves.
    void refusedCreditNoteKeepsTheForm_data() { addRefusedWriteRows(); }
    void refusedCreditNoteKeepsTheForm() {
        QFETCH(QString, kind);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(learner > 0);
        const auto page = FinancePageFixture::openPage();
        const auto obstacle = m_fixture->obstructWrites(kind);
        QVERIFY(obstacle->ok());

        int firstPress = -1;
        QStringList kept, storedMeanwhile, saidMeanwhile;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            chooseLearnerOf(dialog, u"ADM-001"_s);
            dialogField<QComboBox>(dialog, "reasonBox")->setCurrentText(u"Bus withdrawn"_s);
            dialogField<QDoubleSpinBox>(dialog, "amountSpin")->setValue(1750.25);
            dialogField<QLineEdit>(dialog, "approvalEdit")->setText(u"MEMO-9"_s);
            firstPress = pressSave(dialog);
            kept = {dialogField<QComboBox>(dialog, "reasonBox")->currentText(),
                    QString::number(dialogField<QDoubleSpinBox>(dialog, "amountSpin")->value()),
                    dialogField<QLineEdit>(dialog, "approvalEdit")->text()};
            storedMeanwhile = storedLedger();
            saidMeanwhile = messageLines(m_fixture->prompts);
            if (!obstacle->lift()) return int(QDialog::Rejected);
            return pressSave(dialog);
        };
        buttonWithText(page.get(), u"Credit Note / Waiver"_s)->click();

        QCOMPARE(firstPress, int(QDialog::Rejected));
        QCOMPARE(kept, (QStringList{u"Bus withdrawn"_s, u"1750.25"_s, u"MEMO-9"_s}));
        QCOMPARE(storedMeanwhile, QStringList());
        QCOMPARE(saidMeanwhile.size(), 1);
        QVERIFY2(saidMeanwhile.first().startsWith(u"warning|Credit Note Failed|"_s) &&
                     saidMeanwhile.first().contains(obstacle->shownReason()),
                 qPrintable(saidMeanwhile.first()));
        QCOMPARE(
            storedLedger(),
            QStringList{
                u"CRN-2026-0001|%1|CREDIT_NOTE|Bus withdrawn|Credit Note|MEMO-9|1750.25|Term 1|2026"_s.arg(
                    learner)});
        QCOMPARE(m_fixture->prompts.messages.last().title, u"Credit Note Issued"_s);
    }

    // The policy as first opened on a school that never saved it: enforced at 5,000.
    void policyOpensOnTheDefaults() {
        const auto page = FinancePageFixture::openPage();
        bool checked = false;
        QString facts, status;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            auto *enforced = dialogField<QCheckBox>(dialog, "lockEnabledCheck");
            checked = enforced->isChecked();
            status = enforced->text();
            facts = spinFacts(dialogField<QDoubleSpinBox>(dialog, "thresholdSpin"));
            return int(QDialog::Rejected);
        };
        buttonWithText(page.get(), u"Fee Lock Policy"_s)->click();
        QCOMPARE(m_fixture->prompts.dialogTitles,
                 QStringList{u"Fee Balance Threshold & Report Card Lock Policy"_s});
        QVERIFY(checked);
        QCOMPARE(status, u"Enforce Automated Fee Lock Policy"_s);
        QCOMPARE(facts, u"KES |0.00..500000.00|step 500|5000.00"_s);
        QCOMPARE(storedSetting(u"fee_lock_enabled"_s), u"<missing>"_s);
        QCOMPARE(storedSetting(u"fee_lock_threshold"_s), u"<missing>"_s);
    }

    // With the settings unreadable neither the policy form nor the notices open: the form would
    // save the defaults over the school's own policy, the notices pick learners by a threshold
    // the school never set. Readable again, both open on the stored policy.
    void unreadPolicyOpensNothing_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("fee lock policy") << 0 << u"Fee Balance Threshold & Report Card Lock Policy"_s;
        QTest::newRow("fee notices") << 1 << u"Multi-Up Printable Fee Reminder Notices & Broadcast"_s;
    }
    void unreadPolicyOpensNothing() {
        QFETCH(int, action);
        QFETCH(QString, dialog);
        QVERIFY(DatabaseManager::instance()->setFeeLockThreshold(Money::fromCents(1250000)));
        QVERIFY(DatabaseManager::instance()->setFeeLockEnabled(false));
        const auto page = FinancePageFixture::openPage();
        FeeCollectionTab *fees = page->feesTab();
        const std::function<void()> actions[] = {[fees] { fees->onConfigureFeeLockPolicy(); },
                                                 [fees] { fees->onPrintFeeNotices(); }};
        QStringList shown;
        m_fixture->prompts.onDialog = [&shown](QDialog *opened) {
            if (auto *threshold = opened->findChild<QDoubleSpinBox *>(u"thresholdSpin"_s))
                shown << spinFacts(threshold) +
                             (dialogField<QCheckBox>(opened, "lockEnabledCheck")->isChecked() ? u" on"_s
                                                                                              : u" off"_s);
            if (auto *target = opened->findChild<QComboBox *>(u"targetBox"_s)) shown << target->itemText(1);
            return int(QDialog::Rejected);
        };
        m_fixture->prompts.messages.clear();

        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE school_settings RENAME TO away"_s));
        actions[action]();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO school_settings"_s));
        QCOMPARE(messageLines(m_fixture->prompts),
                 QStringList{u"warning|Records Not Read|The fee lock policy could not be read (the school's "
                             "records could not be read or updated). Please try again."_s});
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList());

        actions[action]();
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{dialog});
        QCOMPARE(shown, QStringList{action == 0
                                        ? u"KES |0.00..500000.00|step 500|12500.00 off"_s
                                        : u"Students Exceeding Fee Lock Policy (Balance > KES 12,500.00)"_s});
    }

    // What a saved policy stores and whom it then locks. Balances are compared to the
    // threshold in cents; a threshold of 0 locks nobody by balance; a learner's own lock holds
    // whatever the policy, and saving never writes a learner's own flag.
    void policySavedDecidesTheLocks_data() {
        QTest::addColumn<bool>("enforce");
        QTest::addColumn<double>("threshold");
        QTest::addColumn<QString>("storedEnabled");
        QTest::addColumn<QString>("storedThreshold");
        QTest::addColumn<QString>("confirmed");
        // ADM-001 owes 7,500.50, ADM-002 7,500.49, ADM-003 20,000, ADM-004 nothing but is held.
        QTest::addColumn<QString>("locked");
        QTest::newRow("off at 12,500")
            << false << 12500.0 << u"0"_s << u"12500.00"_s
            << u"Fee lock policy updated. Threshold set to KES 12,500.00."_s << u"ADM-004"_s;
        QTest::newRow("on at the cent")
            << true << 7500.50 << u"1"_s << u"7500.50"_s
            << u"Fee lock policy updated. Threshold set to KES 7,500.50."_s << u"ADM-001 ADM-003 ADM-004"_s;
        QTest::newRow("on at 0") << true << 0.0 << u"1"_s << u"0.00"_s
                                 << u"Fee lock policy updated. Threshold set to KES 0.00."_s << u"ADM-004"_s;
    }
    void policySavedDecidesTheLocks() {
        QFETCH(bool, enforce);
        QFETCH(double, threshold);
        QFETCH(QString, storedEnabled);
        QFETCH(QString, storedThreshold);
        QFETCH(QString, confirmed);
        QFETCH(QString, locked);
        QList<int> ids;
        for (const auto &[admission, cents] :
             {std::pair{u"ADM-001"_s, 750050}, std::pair{u"ADM-002"_s, 750049},
              std::pair{u"ADM-003"_s, 2000000}, std::pair{u"ADM-004"_s, 0}}) {
            ids << WelfarePageFixture::addLearner(admission, u"Learner "_s + admission);
            QVERIFY(ids.last() > 0);
            if (cents) QVERIFY(!FinancePageFixture::addLedgerRow(ids.last(), u"INVOICE"_s, cents).isEmpty());
        }
        QVERIFY(
            exec(m_fixture->db(), u"UPDATE students SET fee_locked = 1 WHERE admission_no = 'ADM-004'"_s));
        const QString flagsBefore =
            queryRows(m_fixture->db(), u"SELECT admission_no, fee_locked FROM students"_s).join(u' ');
        const auto page = FinancePageFixture::openPage();

        m_fixture->prompts.onDialog = fillAndSave([&](QDialog *dialog) {
            dialogField<QCheckBox>(dialog, "lockEnabledCheck")->setChecked(enforce);
            dialogField<QDoubleSpinBox>(dialog, "thresholdSpin")->setValue(threshold);
        });
        buttonWithText(page.get(), u"Fee Lock Policy"_s)->click();

        QCOMPARE(messageLines(m_fixture->prompts), QStringList{u"information|Policy Saved|"_s + confirmed});
        QCOMPARE(storedSetting(u"fee_lock_enabled"_s), storedEnabled);
        QCOMPARE(storedSetting(u"fee_lock_threshold"_s), storedThreshold);
        QStringList lockedNow;
        for (const StudentRecord &learner :
             DatabaseManager::instance()->fetchStudents(QString(), QString(), QString()).value())
            if (DatabaseManager::instance()->isStudentFeeLocked(learner.id).value())
                lockedNow << learner.admission_no;
        QCOMPARE(lockedNow.join(u' '), locked);
        QCOMPARE(queryRows(m_fixture->db(), u"SELECT admission_no, fee_locked FROM students"_s).join(u' '),
                 flagsBefore);
    }

    // A policy the database will not take is not announced as saved: the form stays open with
    // the choice made and says why, and the settings are as they were, both of them, even when
    // only the threshold was refused.
    void refusedPolicyIsNotSaved_data() {
        QTest::addColumn<bool>("thresholdOnly");
        QTest::newRow("write lock held elsewhere") << false;
        QTest::newRow("threshold refused alone") << true;
    }

    void refusedPolicyIsNotSaved() {
        QFETCH(bool, thresholdOnly);
        const auto page = FinancePageFixture::openPage();
        std::unique_ptr<WriteObstacle> obstacle;
        QString reason = u"the threshold is refused"_s;
        if (thresholdOnly) {
            QVERIFY(exec(m_fixture->db(),
                         u"CREATE TRIGGER refuse_threshold BEFORE INSERT ON school_settings WHEN NEW.key = "
                         "'fee_lock_threshold' BEGIN SELECT RAISE(ABORT, '%1'); END"_s.arg(reason)));
            // The trigger's words go to the log; the desk reads the records not updated.
            reason = engineSentence(EngineTrouble::Other);
        } else {
            obstacle = m_fixture->holdWriteLock();
            QVERIFY(obstacle->ok());
            reason = obstacle->shownReason();
        }
        int press = -1;
        QString kept;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialogField<QCheckBox>(dialog, "lockEnabledCheck")->setChecked(false);
            dialogField<QDoubleSpinBox>(dialog, "thresholdSpin")->setValue(12500);
            press = pressSave(dialog);
            kept = spinFacts(dialogField<QDoubleSpinBox>(dialog, "thresholdSpin")) +
                   (dialogField<QCheckBox>(dialog, "lockEnabledCheck")->isChecked() ? u" on"_s : u" off"_s);
            return int(QDialog::Rejected);
        };
        buttonWithText(page.get(), u"Fee Lock Policy"_s)->click();
        QVERIFY(thresholdOnly ? exec(m_fixture->db(), u"DROP TRIGGER refuse_threshold"_s) : obstacle->lift());

        QCOMPARE(press, int(QDialog::Rejected));
        QCOMPARE(kept, u"KES |0.00..500000.00|step 500|12500.00 off"_s);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Policy Not Saved"_s);
        QVERIFY2(m_fixture->prompts.messages.first().text.contains(reason),
                 qPrintable(m_fixture->prompts.messages.first().text));
        QCOMPARE(storedSetting(u"fee_lock_enabled"_s), u"<missing>"_s);
        QCOMPARE(storedSetting(u"fee_lock_threshold"_s), u"<missing>"_s);
    }

    // However a store-only role reaches them (a menu, a link, the slot itself), the four
    // actions refuse it before any form opens, and nothing is written.
    void storeOnlyRoleIsRefused_data() {
        QTest::addColumn<int>("action");
        QTest::newRow("batch invoice") << 0;
        QTest::newRow("fee item") << 1;
        QTest::newRow("credit note") << 2;
        QTest::newRow("fee lock policy") << 3;
    }
    void storeOnlyRoleIsRefused() {
        QFETCH(int, action);
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s) > 0);
        QVERIFY(addStructureLine(u"Grade 8 (JSS)"_s, u"Term 1"_s, u"Tuition"_s, 100000));
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"Storekeeper"_s, u"store"_s, u"Store Keeper"_s));
        const auto page = FinancePageFixture::openPage();
        m_fixture->prompts.onDialog = [](QDialog *dialog) { return pressSave(dialog); };
        FeeCollectionTab *fees = page->feesTab();
        const std::function<void()> actions[] = {
            [fees] { fees->onBatchInvoiceGrade(); }, [fees] { fees->onAddFeeStructureItem(); },
            [fees] { fees->onRecordCreditNote(); }, [fees] { fees->onConfigureFeeLockPolicy(); }};
        actions[action]();
        QCOMPARE(messageLines(m_fixture->prompts),
                 QStringList{u"warning|Access Restricted|"_s + AccessPolicy::feesRefusal(u"Storekeeper"_s)});
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QCOMPARE(storedLedger(), QStringList());
        QCOMPARE(storedLines().size(), 1);
        QCOMPARE(storedSetting(u"fee_lock_enabled"_s), u"<missing>"_s);
    }

    // The fee-item, term-invoicing, credit-note and policy dialogs in both themes on a laptop:
    // pictures kept, every text readable.
    void dialogsInBothThemes_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("picture");
        QTest::newRow("fee item") << u"+ Fee Item"_s << u"fee-item-dialog"_s;
        QTest::newRow("batch invoice") << u"Batch Invoice"_s << u"batch-invoice-dialog"_s;
        QTest::newRow("credit note") << u"Credit Note / Waiver"_s << u"credit-note-dialog"_s;
        QTest::newRow("fee lock policy") << u"Fee Lock Policy"_s << u"fee-lock-policy-dialog"_s;
    }
    void dialogsInBothThemes() {
        QFETCH(QString, button);
        QFETCH(QString, picture);
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-2026-0417"_s, u"Achieng Wanjiru Otieno-Kamau"_s) > 0);
        const auto page = FinancePageFixture::openPage();
        QStringList faults;
        bool kept = true;
        m_fixture->prompts.onDialog = lookInBothThemes(picture, &faults, &kept);
        buttonWithText(page.get(), button)->click();
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 1);
        QVERIFY(kept);
        QCOMPARE(faults, QStringList());
    }
};

QTEST_MAIN(FeeBillingTest)
#include "tst_feebilling.moc"
