// Figures typed as a bursar and a teacher type them, slips and habits included, into every money
// and mark box of the demonstration school's forms, each opened through its own button as the desk
// opens it. Whatever the box cannot take as the very figure typed is refused at Save naming the
// box, the form stays open with the text as typed (never rounded or held to the box's range), and
// the school's file holds nothing new. A figure the box can take is read as the figure typed.
// And the keys of habit: Enter after a slip saves nothing, and every question the pages ask,
// answered as Enter answers it, writes nothing.

#include "DeskForms.h"
#include "ui/widgets/FormGuards.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <cmath>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A figure just above what box takes, as typed.
QString aboveTheMaximum(const QAbstractSpinBox *box) {
    if (const auto *whole = qobject_cast<const QSpinBox *>(box))
        return QString::number(qint64(whole->maximum()) + 1);
    return QString::number(std::floor(qobject_cast<const QDoubleSpinBox *>(box)->maximum()) + 1, 'f', 0);
}

double minimumOf(const QAbstractSpinBox *box) {
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) return whole->minimum();
    return qobject_cast<const QDoubleSpinBox *>(box)->minimum();
}

double maximumOf(const QAbstractSpinBox *box) {
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) return whole->maximum();
    return qobject_cast<const QDoubleSpinBox *>(box)->maximum();
}

// What the box shows, without its currency or percent sign.
QString cleanTextOf(const QAbstractSpinBox *box) {
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) return whole->cleanText();
    return qobject_cast<const QDoubleSpinBox *>(box)->cleanText();
}

// Types text into box over what it held, key by key with its text as a keyboard or an input
// method hands them over (keyClicks sends Latin-1 only, and full-width digits are not).
void typeAsTyped(QAbstractSpinBox *box, const QString &text) {
    typeIntoBox(box, QString());
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// What the person types, and the figure it stands for when it is one at all.
struct Typing {
    QString typed;
    std::optional<double> figure;
};

// The slips and habits of the desk: an exponent, a misplaced or doubled separator, a third
// decimal, a minus sign, blanks, nought, full-width digits, a second decimal point.
const QList<Typing> kTypings = {
    {u"1e5"_s, std::nullopt}, {u"10,0000"_s, std::nullopt}, {u"1,000.005"_s, std::nullopt},
    {u"-5"_s, -5.0},          {u"   "_s, std::nullopt},     {u"0"_s, 0.0},
    {u"１２"_s, 12.0},        {u"12.5.3"_s, std::nullopt},
};

} // namespace

// The desk's prompts, noting how many rows the school's file had written as each question was
// asked: whatever the question's default answer (No, a choice's first button) goes on to write
// comes after it.
class QuestionsAnsweredByEnter : public ScriptedPrompts {
public:
    QList<qint64> changesAtQuestion;

protected:
    bool askQuestion(QWidget *parent, const QString &title, const QString &text,
                     Qt::TextFormat format) override {
        changesAtQuestion.append(totalChanges());
        return ScriptedPrompts::askQuestion(parent, title, text, format);
    }
    int askChoice(QWidget *parent, const QString &title, const QString &text, const QStringList &buttons,
                  Qt::TextFormat format) override {
        changesAtQuestion.append(totalChanges());
        return ScriptedPrompts::askChoice(parent, title, text, buttons, format);
    }
};

class TypedFiguresTest : public DeskFormTest {
    Q_OBJECT

    // Types typed into box of the open form, presses Enter there as a hurried hand does, then
    // clicks Save; what went wrong, if anything. A text that is a figure within the box's range is
    // only read, not saved: the form stays open for the next.
    QStringList trial(QDialog *dialog, QAbstractSpinBox *box, const QString &name, const Typing &typing) {
        auto *line = box->findChild<QLineEdit *>();
        const QString was = line->text();
        typeAsTyped(box, typing.typed);
        const QString shown = line->text();
        const QString label = u"%1 \"%2\""_s.arg(name, typing.typed);
        QStringList faults;
        const bool takes =
            typing.figure && *typing.figure >= minimumOf(box) && *typing.figure <= maximumOf(box);
        if (takes) {
            // Read as the figure typed, full-width digits shown as the plain ones they are.
            if (figureShown(box) != typing.figure)
                faults << u"%1 read as %2"_s.arg(label, figureShown(box) ? QString::number(*figureShown(box))
                                                                         : u"nothing"_s);
            if (cleanTextOf(box) != QString::number(*typing.figure))
                faults << u"%1 shown as \"%2\""_s.arg(label, shown);
            line->setText(was);
            return faults;
        }
        const qint64 changes = totalChanges();
        QTest::keyClick(box, Qt::Key_Return);
        if (!dialog->isVisible() || dialog->result() == QDialog::Accepted)
            return {label + u": Enter closed the form"_s};
        if (totalChanges() != changes) faults << label + u": Enter wrote to the file"_s;
        const qsizetype told = m_fixture->prompts.messages.size();
        if (!clickSave(dialog) && !clickDefault(dialog)) return {label + u": no Save"_s};
        if (!dialog->isVisible() || dialog->result() == QDialog::Accepted)
            faults << label + u": the form closed"_s;
        if (totalChanges() != changes) faults << label + u": written to the file"_s;
        const QString text =
            m_fixture->prompts.messages.size() > told ? m_fixture->prompts.messages.last().text : QString();
        if (!text.startsWith(name + u" takes "_s) && !text.contains(u" in "_s + name + u" holds "_s))
            faults << u"%1: told \"%2\""_s.arg(label, text);
        // Left as typed for the person to mend, never put back to a figure of the box's own.
        if (line->text() != shown) faults << u"%1: the box shows \"%2\""_s.arg(label, line->text());
        line->setText(was);
        return faults;
    }

private slots:
    // The money and mark boxes of the forms that write them, by the name their refusals give.
    void slipsAreRefusedNamingTheBox_data() {
        addFormColumns();
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QStringList>("fills");
        QTest::addColumn<QString>("ready");
        const auto row = [](const char *what, int page, int tab, const char *button, const char *inner,
                            bool chooseRow, const char *first, const QStringList &boxes,
                            const QStringList &fills = {}, const char *ready = "") {
            QTest::newRow(what) << page << tab << QString::fromUtf8(button) << QString::fromUtf8(inner)
                                << QString::fromUtf8(first) << chooseRow << boxes << fills
                                << QString::fromUtf8(ready);
        };
        row("payment", FinancePageIndex, 0, "+ Record Payment", "", false, "",
            {u"amountSpin=Amount Paid (KES)"_s});
        row("credit note and waiver", FinancePageIndex, 0, "Credit Note / Waiver", "", true, "",
            {u"amountSpin=Credit Amount"_s});
        row("bursary", FinancePageIndex, 0, "NG-CDF / Bursary Split", "", false, "",
            {u"lumpSumBox=Cheque Lump-Sum"_s});
        // A learner's share typed into its cell, the learners owing ticked first.
        row("bursary share", FinancePageIndex, 0, "NG-CDF / Bursary Split", "", false, "",
            {u"bursaryAmountEditor=Bursary Amount (KES)"_s}, {u"lumpSumBox=50000"_s}, "Check Balance > 0");
        row("fee structure line", FinancePageIndex, 0, "+ Fee Item", "", false, "",
            {u"amountSpin=Amount (KES)"_s});
        row("fee line corrected", FinancePageIndex, 0, "Correct Fee Line", "", true, "",
            {u"amountSpin=Correct Amount (KES)"_s});
        row("expense", FinancePageIndex, 1, "+ Record Expense Voucher", "", false, "",
            {u"amountSpin=Amount (KES)"_s});
        row("pocket money", WelfarePageIndex, 5, "+ Deposit / Canteen Withdrawal", "", true, "",
            {u"amountSpin=Amount"_s});
        row("staff salary", StaffPageIndex, 2, "+ Add Staff / Teacher", "", false, "",
            {u"salarySpin=Basic Monthly Salary"_s});
        row("payroll adjustments", StaffPageIndex, 3, "Adjust Allowances / Deductions", "", true,
            "Generate Monthly Payroll",
            {u"basicSalarySpin=Basic Salary"_s, u"houseAllowanceSpin=House Allowance"_s,
             u"transportAllowanceSpin=Transport Allowance"_s, u"otherAllowanceSpin=Other Allowances"_s,
             u"otherDeductionSpin=SACCO / Advance / Other Deduction"_s});
        row("desk mark", AssessmentsPageIndex, -1, "+ Record Assessment", "", false, "",
            {u"scoreBox=Score (0 - 100%)"_s});
        row("multi-paper", AssessmentsPageIndex, -1, "Multi-Paper / SBA Entry", "", false, "",
            {u"paperScore1=Paper 1 (Theory)"_s, u"paperMaximum1=Paper 1 (Theory) out of"_s,
             u"paperWeight1=Paper 1 (Theory) weight"_s},
            {u"paperScore1=58"_s, u"paperScore2=60"_s, u"paperScore3=30"_s});
        row("project score", AssessmentsPageIndex, -1, "CBC Projects && Portfolios",
            "+ Record Project / Portfolio", false, "", {u"scoreBox=Obtained Score"_s});
    }
    void slipsAreRefusedNamingTheBox() {
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, fills);
        QFETCH(QString, ready);
        QStringList faults;
        int tried = 0;
        bool looked = false;
        const QStringList forms = openForm([&](QDialog *dialog) {
            if (looked) return;
            looked = true;
            // The form's other figures typed, so that only the box tried is wrong.
            for (const QString &fill : fills)
                if (auto *box = dialog->findChild<QAbstractSpinBox *>(fill.section(u'=', 0, 0)))
                    typeIntoBox(box, fill.section(u'=', 1));
            if (QAbstractButton *button = ready.isEmpty() ? nullptr : shownButton(dialog, ready))
                button->click();
            editFirstRows(dialog);
            for (const QString &entry : boxes) {
                const QString objectName = entry.section(u'=', 0, 0);
                const QString name = entry.section(u'=', 1);
                auto *box = dialog->findChild<QAbstractSpinBox *>(objectName);
                if (!box) {
                    faults << u"no box "_s + objectName;
                    continue;
                }
                QList<Typing> typings = kTypings;
                typings.append({aboveTheMaximum(box), std::nullopt});
                for (const Typing &typing : typings) {
                    ++tried;
                    faults += trial(dialog, box, name, typing);
                    if (!dialog->isVisible()) return;
                }
            }
        });
        QVERIFY2(tried > 0, qPrintable(u"forms: %1; told: %2"_s.arg(forms.join(u", "_s),
                                                                    toldTitles(m_fixture->prompts))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
    }

    // A project's score above what it is out of, in a form filled so that Save would store it:
    // refused naming the mark, nothing written, and the form stays open with the mark as typed.
    // (A multi-paper mark above its paper counts as full marks for that paper, as the school asked.)
    void markAboveItsOutOfIsRefused_data() {
        addFormColumns();
        QTest::addColumn<QStringList>("fills");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("told");
        const auto row = [](const char *what, const char *button, const char *inner, const QStringList &fills,
                            const char *box, const char *typed, const char *told) {
            QTest::newRow(what) << int(AssessmentsPageIndex) << -1 << QString::fromUtf8(button)
                                << QString::fromUtf8(inner) << QString() << false << fills
                                << QString::fromLatin1(box) << QString::fromLatin1(typed)
                                << QString::fromUtf8(told);
        };
        row("project", "CBC Projects && Portfolios", "+ Record Project / Portfolio",
            {u"titleEdit=Rainwater Harvesting Gutter"_s, u"maximumBox=20"_s}, "scoreBox", "30",
            "The obtained score (30) is above the project's maximum marks (20).");
    }
    void markAboveItsOutOfIsRefused() {
        QFETCH(QStringList, fills);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, told);
        QStringList faults;
        QString text;
        bool looked = false;
        const QStringList forms = openForm([&](QDialog *dialog) {
            if (looked) return;
            looked = true;
            chooseFirstLearners(dialog);
            if (auto *subject = dialog->findChild<QComboBox *>(u"subjectBox"_s)) subject->setCurrentIndex(0);
            for (const QString &fill : fills) {
                QWidget *field = dialog->findChild<QWidget *>(fill.section(u'=', 0, 0));
                if (auto *figure = qobject_cast<QAbstractSpinBox *>(field))
                    typeIntoBox(figure, fill.section(u'=', 1));
                else if (auto *line = qobject_cast<QLineEdit *>(field))
                    line->setText(fill.section(u'=', 1));
                else
                    faults << u"no field "_s + fill;
            }
            auto *mark = dialog->findChild<QAbstractSpinBox *>(box);
            if (!mark) {
                faults << u"no box "_s + box;
                return;
            }
            typeAsTyped(mark, typed);
            const qint64 changes = totalChanges();
            const qsizetype before = m_fixture->prompts.messages.size();
            if (!clickSave(dialog) && !clickDefault(dialog)) faults << u"no Save"_s;
            if (!dialog->isVisible() || dialog->result() == QDialog::Accepted) faults << u"the form closed"_s;
            if (totalChanges() != changes) faults << u"Save wrote to the file"_s;
            if (m_fixture->prompts.messages.size() > before) text = m_fixture->prompts.messages.last().text;
            // Still the figure typed, never held to the out-of.
            if (figureShown(mark) != QLocale::c().toDouble(typed))
                faults << u"the box shows \"%1\""_s.arg(mark->findChild<QLineEdit *>()->text());
        });
        QVERIFY2(looked, qPrintable(u"forms: %1; told: %2"_s.arg(forms.join(u", "_s),
                                                                 toldTitles(m_fixture->prompts))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        QCOMPARE(text, told);
    }

    // Every button of every page and tab of the demonstration school, with the first rows chosen,
    // pressed once: each question it asks is answered as Enter answers it (No, or a choice's first
    // button), and nothing is written after it. A question whose default answer wrote would
    // delete, post or close at a key pressed out of habit.
    void questionsAnsweredByEnterChangeNothing() {
        QuestionsAnsweredByEnter prompts;
        QStringList faults, asked;
        for (const PageEntry &entry : pageTable()) {
            Page *shown = openPage(entry.index, -1);
            QTabWidget *tabs = shown->findChild<QTabWidget *>();
            for (int tab = 0; tab < (tabs ? tabs->count() : 1); ++tab) {
                if (tabs) shown->selectTab(tab);
                QList<QPointer<QPushButton>> buttons;
                for (QPushButton *button : shown->findChildren<QPushButton *>())
                    if (button->isVisible() && button->isEnabled() && !button->text().isEmpty())
                        buttons << button;
                for (const QPointer<QPushButton> &button : buttons) {
                    if (!button || !button->isVisible() || !button->isEnabled()) continue;
                    chooseFirstRows(shown);
                    const QString text = button->text();
                    prompts.changesAtQuestion.clear();
                    const qsizetype before = prompts.messages.size();
                    button->click();
                    QApplication::processEvents();
                    if (prompts.changesAtQuestion.isEmpty()) continue;
                    for (qsizetype at = before; at < prompts.messages.size(); ++at)
                        if (prompts.messages.at(at).kind == u"question"_s ||
                            prompts.messages.at(at).kind == u"choice"_s)
                            asked << prompts.messages.at(at).title;
                    if (totalChanges() != prompts.changesAtQuestion.first())
                        faults << u"page %1 tab %2 \"%3\": written after \"%4\""_s.arg(entry.index)
                                      .arg(tab)
                                      .arg(text, prompts.messages.value(before).title);
                }
            }
        }
        QVERIFY2(!asked.isEmpty(), "no button asked a question");
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"\n"_s)));
        qInfo("questions asked: %s", qPrintable(asked.join(u", "_s)));
    }
};

QTEST_MAIN(TypedFiguresTest)
#include "tst_typedfigures.moc"
