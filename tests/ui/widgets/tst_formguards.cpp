// A form's number boxes as a person leaves them: every key typed stays on screen, a figure above
// the maximum, a minus sign or a letter as much as a figure below the minimum, whether Save is
// clicked (the box loses the focus first) or Enter pressed in the box; a figure outside the range
// is refused with a message naming the range and the form stays open, saving nothing; a figure
// inside the range is saved exactly as typed.

#include "support/DialogScript.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/RecordTables.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

enum class Kind { Whole, Count, Decimal, Money };

// The box of a row: whole copies 1 to 500 from 1, a count 0 to 1,000,000 from 12, an amount 100
// to 5,000,000 from 15,000, or a credit of KES 1 to 10,000,000 from 1,000.
QAbstractSpinBox *makeBox(Kind kind, QWidget *parent) {
    if (kind == Kind::Whole || kind == Kind::Count) {
        auto *box = new CheckedSpinBox(parent);
        box->setRange(kind == Kind::Whole ? 1 : 0, kind == Kind::Whole ? 500 : 1000000);
        box->setValue(kind == Kind::Whole ? 1 : 12);
        return box;
    }
    auto *box = new CheckedDoubleSpinBox(parent);
    box->setDecimals(2);
    if (kind == Kind::Decimal) {
        box->setRange(100, 5000000);
        box->setValue(15000);
    } else {
        box->setPrefix(u"KES "_s);
        box->setRange(1, 10000000);
        box->setValue(1000);
    }
    return box;
}

double valueOf(const QAbstractSpinBox *box) {
    if (const auto *whole = qobject_cast<const QSpinBox *>(box)) return whole->value();
    return qobject_cast<const QDoubleSpinBox *>(box)->value();
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class FormGuardsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void typedFigureIsPostedOrRefused_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<double>("saved");
        const QString amount = u"Amount Paid (KES) takes a figure from 100.00 to 5,000,000.00; "_s;
        QTest::newRow("below the minimum, Save clicked")
            << Kind::Decimal << u"50"_s << false
            << amount + u"\"50\" is outside that range. Nothing was saved."_s << -1.0;
        QTest::newRow("below the minimum, Enter pressed")
            << Kind::Decimal << u"50"_s << true
            << amount + u"\"50\" is outside that range. Nothing was saved."_s << -1.0;
        QTest::newRow("emptied") << Kind::Decimal << QString() << false
                                 << amount + u"the box is empty. Nothing was saved."_s << -1.0;
        QTest::newRow("whole count below")
            << Kind::Whole << u"0"_s << false
            << u"Total Copies takes a figure from 1 to 500; \"0\" is outside that range. Nothing was saved."_s
            << -1.0;
        QTest::newRow("currency prefix") << Kind::Money << u"0.5"_s << true
                                         << u"Amount Paid (KES) takes a figure from KES 1.00 to KES "
                                            u"10,000,000.00; \"0.5\" is outside that "
                                            "range. Nothing was saved."_s
                                         << -1.0;
        QTest::newRow("inside, grouped, Save clicked")
            << Kind::Decimal << u"2,345.67"_s << false << QString() << 2345.67;
        QTest::newRow("inside, Enter pressed") << Kind::Money << u"2345.67"_s << true << QString() << 2345.67;
        // Every key typed stays on screen, whether or not the box could take it, and is refused.
        QTest::newRow("above the maximum, Save clicked")
            << Kind::Decimal << u"6000000"_s << false
            << amount + u"\"6000000\" is outside that range. Nothing was saved."_s << -1.0;
        QTest::newRow("above the maximum, Enter pressed")
            << Kind::Money << u"25000000"_s << true
            << u"Amount Paid (KES) takes a figure from KES 1.00 to KES 10,000,000.00; \"25000000\" is "
               u"outside "
               "that range. Nothing was saved."_s
            << -1.0;
        QTest::newRow("minus sign, whole")
            << Kind::Count << u"-5"_s << false
            << u"Total Copies takes a figure from 0 to 1,000,000; \"-5\" is outside that range. Nothing was saved."_s
            << -1.0;
        QTest::newRow("minus sign, decimal")
            << Kind::Decimal << u"-500"_s << false
            << amount + u"\"-500\" is outside that range. Nothing was saved."_s << -1.0;
        QTest::newRow("whole count above")
            << Kind::Whole << u"5000"_s << true
            << u"Total Copies takes a figure from 1 to 500; \"5000\" is outside that range. Nothing was saved."_s
            << -1.0;
        QTest::newRow("a letter") << Kind::Decimal << u"12o0"_s << false
                                  << amount + u"\"12o0\" is outside that range. Nothing was saved."_s << -1.0;
        QTest::newRow("whole count inside") << Kind::Count << u"200000"_s << false << QString() << 200000.0;
    }
    void typedFigureIsPostedOrRefused() {
        QFETCH(Kind, kind);
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QString, refusal);
        QFETCH(double, saved);
        ScriptedPrompts prompts;
        QWidget page;
        const FormDialog form = makeFormDialog(&page, u"Record Payment"_s, 420, 200, 300, 150);
        QAbstractSpinBox *box = makeBox(kind, form.dialog);
        form.form->addRow(
            kind == Kind::Whole || kind == Kind::Count ? u"Total Copies:"_s : u"Amount Paid (KES):"_s, box);
        addSaveCancel(form);

        bool shown = false, openAfter = false;
        QString left;
        prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            shown = QTest::qWaitForWindowActive(dialog);
            typeIntoBox(box, typed);
            if (byEnter)
                QTest::keyClick(box, Qt::Key_Return);
            else
                clickSave(dialog);
            openAfter = dialog->isVisible();
            left = box->text();
            return dialog->result();
        };
        std::optional<double> posted;
        const bool accepted = runFormDialog(form, [&] {
            posted = valueOf(box);
            return true;
        });

        QVERIFY(shown);
        if (!refusal.isEmpty()) {
            QVERIFY(!accepted);
            QVERIFY(openAfter);
            QVERIFY(!posted.has_value());
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(prompts.messages.first().kind, u"warning"_s);
            QCOMPARE(prompts.messages.first().text, refusal);
            // What was typed is still what the box shows, and the box has the focus to mend it.
            QCOMPARE(left.mid(kind == Kind::Money ? 4 : 0), typed);
            QVERIFY(box->hasFocus());
            return;
        }
        QVERIFY(accepted);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(posted.has_value());
        QCOMPARE(*posted, saved);
    }

    // A form whose boxes carry no row label names the box by its accessible name, as the captioned
    // fields of the larger forms set it; a box in a hidden row is not checked.
    void namesAndHiddenRows() {
        ScriptedPrompts prompts;
        QWidget form;
        auto *layout = new QFormLayout(&form);
        auto *capacity = new CheckedSpinBox(&form);
        capacity->setRange(1, 150);
        capacity->setValue(45);
        capacity->setAccessibleName(u"Seating Capacity *"_s);
        auto *hidden = new CheckedSpinBox(&form);
        hidden->setRange(1, 12);
        hidden->setValue(5);
        layout->addRow(capacity);
        layout->addRow(u"Third paper:"_s, hidden);
        layout->setRowVisible(1, false);
        hidden->findChild<QLineEdit *>()->setText(u"0"_s);
        QVERIFY(checkTypedFigures(&form));

        capacity->findChild<QLineEdit *>()->setText(QString());
        QVERIFY(!checkTypedFigures(&form));
        QCOMPARE(prompts.messages.value(0).text,
                 u"Seating Capacity takes a figure from 1 to 150; the box is empty. Nothing was saved."_s);
    }
};

QTEST_MAIN(FormGuardsTest)
#include "tst_formguards.moc"
