// A form's number boxes as a person leaves them: every key typed stays on screen, a figure above
// the maximum, a minus sign or a letter as much as a figure below the minimum, whether Save is
// clicked (the box loses the focus first) or Enter pressed in the box; a figure outside the range
// is refused with a message naming the range and the form stays open, saving nothing; a figure
// inside the range is saved exactly as typed. Text that is no figure (a letter, an exponent, a
// separator out of place, a decimal too many) is refused with a sentence saying so.

#include "core/util/Clock.h"
#include "support/DialogScript.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/RecordTables.h"

#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

#include <cmath>
#include <functional>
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

// How the date box is entered before typing: by Tab, which chooses its whole text, or by a
// double click on the year, which chooses only that.
enum class DateEntry { ByTab, YearDoubleClicked };

namespace {

// What a form made of a line edit over a date or time box did with keys a clerk typed into the box.
struct BoxTyping {
    bool shownWhole = false;
    bool openAfter = false;
    bool accepted = false;
    bool focusAfter = false;
    // Enter in the box, when pressed, left the form open with nothing saved or refused.
    bool enterPressedNothing = true;
    QString left;
    std::optional<QDateTime> posted;
};

// Fills such a form, the box made by makeBox and labelled label: the box entered by Tab (which
// chooses its whole text) or, with from at 0 or more, by a click after which the part
// [from, from + length) of its text is chosen, as a double click on a section chooses it; the keys
// typed one at a time; then Save, after Enter in the box when byEnter (Enter only moves on).
BoxTyping typeIntoBox(ScriptedPrompts &prompts, const QString &label,
                      const std::function<QDateTimeEdit *(QWidget *)> &makeBox, int from, int length,
                      const QString &typed, bool byEnter) {
    QWidget page;
    const FormDialog form = makeFormDialog(&page, u"Record"_s, 420, 200, 300, 150);
    auto *before = new QLineEdit(form.dialog);
    form.form->addRow(u"Reference:"_s, before);
    QDateTimeEdit *box = makeBox(form.dialog);
    form.form->addRow(label, box);
    addSaveCancel(form);

    BoxTyping typing;
    prompts.onDialog = [&](QDialog *dialog) {
        dialog->show();
        typing.shownWhole = QTest::qWaitForWindowActive(dialog);
        before->setFocus();
        auto *line = box->findChild<QLineEdit *>();
        if (from < 0) {
            QTest::keyClick(before, Qt::Key_Tab);
        } else {
            QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(3, line->height() / 2));
            line->setSelection(from, length);
        }
        QTest::keyClicks(box, typed);
        if (byEnter) {
            QTest::keyClick(box, Qt::Key_Return);
            typing.enterPressedNothing =
                dialog->isVisible() && prompts.messages.isEmpty() && !typing.posted.has_value();
        }
        clickSave(dialog);
        typing.openAfter = dialog->isVisible();
        typing.left = box->text();
        return dialog->result();
    };
    typing.accepted = runFormDialog(form, [&] {
        typing.posted = box->dateTime();
        return true;
    });
    typing.focusAfter = box->hasFocus();
    return typing;
}

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(DateEntry)
Q_DECLARE_METATYPE(FigureFault)

class FormGuardsTest : public QObject {
    Q_OBJECT

    // A typing the form refused (nothing posted, the form open with the text typed and the box
    // holding the focus, one warning of that title and sentence) when saved is empty; else saved
    // as the value read from what was posted.
    template <typename Value, typename Read>
    void checkTyping(const BoxTyping &typing, const ScriptedPrompts &prompts, const QString &shown,
                     const QString &title, const QString &text, const std::optional<Value> &saved,
                     Read read) {
        QVERIFY(typing.shownWhole);
        QVERIFY(typing.enterPressedNothing);
        QCOMPARE(typing.left, shown);
        if (!saved) {
            QVERIFY(!typing.accepted);
            QVERIFY(typing.openAfter);
            QVERIFY(!typing.posted.has_value());
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(prompts.messages.first().title, title);
            QCOMPARE(prompts.messages.first().text, text);
            QVERIFY(typing.focusAfter);
            return;
        }
        QVERIFY(typing.accepted);
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.value(0).text));
        QVERIFY(typing.posted.has_value());
        QCOMPARE(read(*typing.posted), *saved);
    }

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // A box started empty shows no figure, only its old starting figure as the placeholder, and is
    // as wide as a filled one; a figure the program sets (a nought too) is shown, the arrow keys
    // step from the minimum, and deleting what was typed leaves it empty after the focus leaves.
    void emptyBoxShowsNoFigure_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("shown");
        QTest::newRow("untouched") << u"untouched"_s << QString();
        QTest::newRow("set by the program") << u"set"_s << u"0.00"_s;
        QTest::newRow("arrow up") << u"up"_s << u"1,100.00"_s;
        QTest::newRow("typed, then deleted") << u"deleted"_s << QString();
    }
    void emptyBoxShowsNoFigure() {
        QFETCH(QString, how);
        QFETCH(QString, shown);
        QWidget form;
        auto *layout = new QFormLayout(&form);
        auto *filled = new CheckedDoubleSpinBox(&form);
        auto *empty = new CheckedDoubleSpinBox(&form);
        auto *next = new QLineEdit(&form);
        for (CheckedDoubleSpinBox *box : {filled, empty}) {
            box->setDecimals(2);
            box->setRange(100, 5000000);
            box->setSingleStep(1000);
            box->setGroupSeparatorShown(true);
            box->setValue(15000);
        }
        empty->setRange(0, 5000000);
        filled->setRange(0, 5000000);
        startEmpty(empty);
        layout->addRow(u"Amount Paid (KES):"_s, empty);
        layout->addRow(u"Filled:"_s, filled);
        layout->addRow(u"Reference:"_s, next);
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QCOMPARE(empty->findChild<QLineEdit *>()->placeholderText(), u"e.g. 15,000.00"_s);
        QCOMPARE(empty->sizeHint(), filled->sizeHint());
        empty->setFocus(Qt::TabFocusReason);
        if (how == u"set"_s) empty->setValue(0);
        if (how == u"up"_s) {
            empty->setSingleStep(1100);
            QTest::keyClick(empty, Qt::Key_Up);
        }
        if (how == u"deleted"_s) {
            QTest::keyClicks(empty, u"2500"_s);
            empty->selectAll();
            QTest::keyClick(empty, Qt::Key_Delete);
        }
        next->setFocus(Qt::TabFocusReason);
        QCOMPARE(empty->text(), shown);
        QCOMPARE(figureShown(empty).has_value(), !shown.isEmpty());
    }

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
        // What is no figure at all is refused for what it is, not as one outside the range: Qt's own
        // reading took "1e5" as 100,000 and dropped a comma wherever it stood.
        const QString digitsOnly = u"Type the amount in digits only: \"%1\" in Amount Paid (KES) holds a "
                                   u"letter, space or sign that is no part of a figure. Nothing was saved."_s;
        const QString loose = u"Amount Paid (KES) takes a comma only between groups of three digits, as in "
                              u"1,000,000: \"%1\" has one elsewhere. Nothing was saved."_s;
        QTest::newRow("a letter") << Kind::Decimal << u"12o0"_s << false << digitsOnly.arg(u"12o0"_s) << -1.0;
        QTest::newRow("an exponent, Enter pressed")
            << Kind::Decimal << u"1e5"_s << true << digitsOnly.arg(u"1e5"_s) << -1.0;
        QTest::newRow("an exponent, Save clicked")
            << Kind::Money << u"5e4"_s << false << digitsOnly.arg(u"5e4"_s) << -1.0;
        QTest::newRow("a loose separator")
            << Kind::Decimal << u"10,0000"_s << true << loose.arg(u"10,0000"_s) << -1.0;
        QTest::newRow("a separator before two digits")
            << Kind::Money << u"1,00"_s << false << loose.arg(u"1,00"_s) << -1.0;
        QTest::newRow("a third decimal")
            << Kind::Decimal << u"12.345"_s << true
            << u"Amount Paid (KES) takes at most 2 decimal places: \"12.345\" has more. Nothing was saved."_s
            << -1.0;
        QTest::newRow("two decimal points")
            << Kind::Decimal << u"1.2.3"_s << false
            << u"Amount Paid (KES) takes one decimal point at most: \"1.2.3\" has more than one. Nothing "
               u"was saved."_s
            << -1.0;
        QTest::newRow("a decimal in a whole count")
            << Kind::Count << u"12.5"_s << true
            << u"Total Copies takes whole numbers only: \"12.5\" has a decimal part. Nothing was saved."_s
            << -1.0;
        QTest::newRow("an exponent in a whole count")
            << Kind::Count << u"1e3"_s << false
            << u"Type the figure in digits only: \"1e3\" in Total Copies holds a letter, space or sign that "
               u"is no part of a figure. Nothing was saved."_s
            << -1.0;
        QTest::newRow("grouped by three, whole count")
            << Kind::Count << u"1,000"_s << true << QString() << 1000.0;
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

        bool shown = false, openAfter = false, enterPressedNothing = true;
        QString left;
        std::optional<double> posted;
        prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            shown = QTest::qWaitForWindowActive(dialog);
            typeIntoBox(box, typed);
            if (byEnter) {
                // Enter only moves on: the figure is saved or refused when Save is clicked.
                QTest::keyClick(box, Qt::Key_Return);
                enterPressedNothing = dialog->isVisible() && prompts.messages.isEmpty() && !posted;
            }
            clickSave(dialog);
            openAfter = dialog->isVisible();
            left = box->text();
            return dialog->result();
        };
        const bool accepted = runFormDialog(form, [&] {
            posted = valueOf(box);
            return true;
        });

        QVERIFY(shown);
        QVERIFY(enterPressedNothing);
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

    // Digits of another script and full-width forms are read as the digits they stand for, and the
    // box shows them so, key for key: a font without full-width forms drew "５００" as empty boxes
    // over the 500 it posted. Nothing typed is dropped: a full-width letter stays, and is refused.
    void otherDigitsShowAsRead_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("posted");
        QTest::newRow("full-width") << u"５００"_s << u"500"_s << 500.0;
        QTest::newRow("full-width, grouped with a point") << u"１，２３４．５０"_s << u"1,234.50"_s << 1234.5;
        QTest::newRow("Arabic-Indic") << u"٥٠٠"_s << u"500"_s << 500.0;
        QTest::newRow("full-width exponent") << u"５ｅ３"_s << u"5e3"_s << -1.0;
    }
    void otherDigitsShowAsRead() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, posted);
        ScriptedPrompts prompts;
        QWidget page;
        const FormDialog form = makeFormDialog(&page, u"Record Payment"_s, 420, 200, 300, 150);
        auto *box = new CheckedDoubleSpinBox(form.dialog);
        box->setDecimals(2);
        box->setRange(1, 5000000);
        form.form->addRow(u"Amount Paid (KES):"_s, box);
        addSaveCancel(form);
        QString left;
        prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowActive(dialog)) return int(QDialog::Rejected);
            // Key by key with its text, as an input method hands them over (keyClicks would send
            // Latin-1 only).
            typeIntoBox(box, QString());
            for (const QChar ch : typed)
                QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            left = box->text();
            return pressSave(dialog);
        };
        double saved = -1;
        runFormDialog(form, [&] {
            saved = box->value();
            return true;
        });
        QCOMPARE(left, shown);
        QCOMPARE(saved, posted);
        if (posted < 0)
            QCOMPARE(prompts.messages.value(0).text,
                     u"Type the amount in digits only: \"5e3\" in Amount Paid (KES) holds a letter, space or "
                     "sign that is no part of a figure. Nothing was saved."_s);
    }

    // The one reading of a typed figure, in a two-decimal box unless said: digits, one decimal
    // point, at most the box's decimals, group separators only between groups of three; anything
    // else is refused for what it is. The range is the box's business, so "-500" reads as -500.
    void figureTextIsReadOrRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<FigureFault>("fault");
        const auto refused = [](const char *name, const QString &text, FigureFault fault, int decimals = 2) {
            QTest::newRow(name) << text << decimals << 0.0 << fault;
        };
        const auto read = [](const char *name, const QString &text, double value, int decimals = 2) {
            QTest::newRow(name) << text << decimals << value << FigureFault::None;
        };
        refused("1e5", u"1e5"_s, FigureFault::NotDigits);
        refused("5e4", u"5e4"_s, FigureFault::NotDigits);
        refused("1e3", u"1e3"_s, FigureFault::NotDigits);
        refused("1e6", u"1e6"_s, FigureFault::NotDigits);
        refused("1E6", u"1E6"_s, FigureFault::NotDigits);
        refused("abc", u"abc"_s, FigureFault::NotDigits);
        refused("inner space", u" 1 000"_s, FigureFault::NotDigits);
        refused("plus sign", u"+5"_s, FigureFault::NotDigits);
        refused("minus alone", u"-"_s, FigureFault::NoDigits);
        refused("minus inside", u"5-0"_s, FigureFault::NotDigits);
        refused("point alone", u"."_s, FigureFault::NoDigits);
        refused("minus and point", u"-."_s, FigureFault::NoDigits);
        refused("empty", QString(), FigureFault::Empty);
        refused("blank", u"   "_s, FigureFault::Empty);
        refused("10,0000", u"10,0000"_s, FigureFault::LooseSeparator);
        refused("1,00", u"1,00"_s, FigureFault::LooseSeparator);
        refused("leading separator", u",100"_s, FigureFault::LooseSeparator);
        refused("trailing separator", u"100,"_s, FigureFault::LooseSeparator);
        refused("doubled separator", u"1,,000"_s, FigureFault::LooseSeparator);
        refused("first group of four", u"1000,000"_s, FigureFault::LooseSeparator);
        refused("separator after the point", u"1.000,5"_s, FigureFault::LooseSeparator);
        refused("12.345", u"12.345"_s, FigureFault::TooManyDecimals);
        refused("decimal in a whole box", u"12.5"_s, FigureFault::TooManyDecimals, 0);
        refused("1.2.3", u"1.2.3"_s, FigureFault::DecimalPoints);
        read("1,000.5", u"1,000.5"_s, 1000.5);
        read("1,000,000.00", u"1,000,000.00"_s, 1000000.0);
        read("-500", u"-500"_s, -500.0);
        read("minus nought", u"-0.00"_s, 0.0);
        read("outer spaces", u" 2345.67 "_s, 2345.67);
        read("point last", u"12."_s, 12.0);
        read("point first", u".5"_s, 0.5);
        read("whole", u"100,000"_s, 100000.0, 0);
        read("one decimal", u"99.5"_s, 99.5, 1);
    }
    void figureTextIsReadOrRefused() {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(FigureFault, fault);
        const FigureReading reading =
            readFigureText(text, QLocale(QLocale::English, QLocale::UnitedStates), decimals);
        QCOMPARE(reading.fault, fault);
        QCOMPARE(reading.value.has_value(), fault == FigureFault::None);
        if (!reading.value) return;
        QCOMPARE(*reading.value, value);
        QCOMPARE(std::signbit(*reading.value), std::signbit(value));
    }

    // The value a box takes from its text is that reading, never Qt's: "1e5" leaves it at the
    // last figure it held, and what shows it reads none.
    void boxValueFollowsTheReading() {
        QWidget form;
        auto *box = new CheckedDoubleSpinBox(&form);
        box->setDecimals(2);
        box->setRange(0, 10000000);
        box->setValue(4000);
        auto *line = box->findChild<QLineEdit *>();
        int changes = 0;
        onShownFigureChange(box, &form, [&changes] { ++changes; });
        line->setText(u"1e5"_s);
        QCOMPARE(box->value(), 4000.0);
        QCOMPARE(figureShown(box), std::nullopt);
        // Qt's mending of an unread text drops the comma and reads 100000.
        line->setText(u"10,0000"_s);
        box->interpretText();
        QCOMPARE(box->value(), 4000.0);
        line->setText(u"1,000.5"_s);
        QCOMPARE(box->value(), 1000.5);
        QCOMPARE(figureShown(box), std::optional<double>(1000.5));
        const int before = changes;
        line->setText(u"20000000"_s);
        QCOMPARE(changes, before + 1);
        QCOMPARE(figureShown(box), std::nullopt);
        QCOMPARE(readShownFigure(box).fault, FigureFault::OutOfRange);
    }

    // A date typed into a form's date box is the date saved, or it is refused with a sentence and
    // the form stays open with what was typed: the section editing of a plain date box saved
    // "2027-12-16" typed over a double-clicked year as 2027-12-12, "2026-11-20" as 2026-12-11, and
    // kept 2026-12-16 for "2027-12-16" typed over its whole text.
    void typedDateIsStoredOrRefused_data() {
        QTest::addColumn<DateEntry>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byEnter");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QDate>("saved");
        // What the refusal names as wrong.
        QTest::addColumn<QString>("why");
        const QDate none;
        const QString shape = u"it is not written that way"_s;
        QTest::newRow("earlier day") << DateEntry::ByTab << u"2026-12-15"_s << false << u"2026-12-15"_s
                                     << QDate(2026, 12, 15) << QString();
        QTest::newRow("next year") << DateEntry::ByTab << u"2027-12-16"_s << false << u"2027-12-16"_s
                                   << QDate(2027, 12, 16) << QString();
        QTest::newRow("other month, by Enter") << DateEntry::ByTab << u"2026-11-20"_s << true
                                               << u"2026-11-20"_s << QDate(2026, 11, 20) << QString();
        QTest::newRow("no such day") << DateEntry::ByTab << u"2026-02-30"_s << false << u"2026-02-30"_s
                                     << none << u"February 2026 has no day 30"_s;
        QTest::newRow("not finished, by Enter")
            << DateEntry::ByTab << u"2026-11-2"_s << true << u"2026-11-2"_s << none << shape;
        QTest::newRow("over the year only") << DateEntry::YearDoubleClicked << u"2027-12-16"_s << false
                                            << u"2027-12-16-12-16"_s << none << shape;
        QTest::newRow("over the year only, by Enter") << DateEntry::YearDoubleClicked << u"2026-11-20"_s
                                                      << true << u"2026-11-20-12-16"_s << none << shape;
    }
    void typedDateIsStoredOrRefused() {
        QFETCH(DateEntry, entry);
        QFETCH(QString, typed);
        QFETCH(bool, byEnter);
        QFETCH(QString, shown);
        QFETCH(QDate, saved);
        QFETCH(QString, why);
        Clock::pin(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
        ScriptedPrompts prompts;
        const bool wholeText = entry == DateEntry::ByTab;
        const BoxTyping typing = typeIntoBox(
            prompts, u"Date of Expense:"_s,
            [](QWidget *form) { return makeDateBox(QDate(2026, 12, 16), "expenseDateEdit", form); },
            wholeText ? -1 : 0, 4, typed, byEnter);
        Clock::unpin();
        checkTyping(typing, prompts, shown, u"Date Not Accepted"_s,
                    u"Date of Expense takes a date written YYYY-MM-DD, as in 2026-12-16: \"%1\" is no such "
                    "date: %2. Nothing was saved."_s.arg(shown, why),
                    saved.isValid() ? std::optional<QDate>(saved) : std::nullopt,
                    [](const QDateTime &posted) { return posted.date(); });
    }

    // A time typed into a form's time box is the time saved, whole, with or without its seconds,
    // typed over the whole text or into one section, key by key as a clerk does; a text that is
    // no time stays on screen and is refused with a sentence. The box read a bare time as a day
    // of 1900, before its own day, so every time typed was refused.
    void typedTimeIsStoredOrRefused_data() {
        QTest::addColumn<QString>("format");
        // The part of the text chosen before typing (start, length); -1: the box entered by Tab.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QTime>("saved");
        // What the refusal names as wrong.
        QTest::addColumn<QString>("why");
        const QString minutes = u"HH:mm"_s, seconds = u"HH:mm:ss"_s;
        const QTime none;
        const QString shape = u"it is not written that way"_s;
        QTest::newRow("whole, minutes")
            << minutes << -1 << 0 << u"09:05"_s << u"09:05"_s << QTime(9, 5) << QString();
        QTest::newRow("whole, seconds")
            << seconds << -1 << 0 << u"14:30:45"_s << u"14:30:45"_s << QTime(14, 30, 45) << QString();
        QTest::newRow("midnight") << minutes << -1 << 0 << u"00:00"_s << u"00:00"_s << QTime(0, 0)
                                  << QString();
        QTest::newRow("hour section")
            << minutes << 0 << 2 << u"09"_s << u"09:48"_s << QTime(9, 48) << QString();
        QTest::newRow("minute section")
            << minutes << 3 << 2 << u"05"_s << u"07:05"_s << QTime(7, 5) << QString();
        QTest::newRow("second section")
            << seconds << 6 << 2 << u"59"_s << u"07:48:59"_s << QTime(7, 48, 59) << QString();
        QTest::newRow("seconds in a box of minutes")
            << minutes << -1 << 0 << u"07:48:30"_s << u"07:48:30"_s << none << shape;
        QTest::newRow("no such hour")
            << minutes << -1 << 0 << u"25:00"_s << u"25:00"_s << none << u"there is no hour 25"_s;
        QTest::newRow("letters") << minutes << -1 << 0 << u"7x:4o"_s << u"7x:4o"_s << none << shape;
        QTest::newRow("not finished") << seconds << -1 << 0 << u"14:30"_s << u"14:30"_s << none << shape;
        // An hour of one digit is an hour, as written at any gate; the box then shows it as it
        // writes every time.
        QTest::newRow("one-digit hour")
            << minutes << -1 << 0 << u"7:45"_s << u"07:45"_s << QTime(7, 45) << QString();
        QTest::newRow("no such minute")
            << minutes << -1 << 0 << u"07:75"_s << u"07:75"_s << none << u"there is no minute 75"_s;
    }
    void typedTimeIsStoredOrRefused() {
        QFETCH(QString, format);
        QFETCH(int, from);
        QFETCH(int, length);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QTime, saved);
        QFETCH(QString, why);
        Clock::pin(QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
        ScriptedPrompts prompts;
        const BoxTyping typing = typeIntoBox(
            prompts, u"Time of Check-In:"_s,
            [&format](QWidget *form) {
                auto *box = new CheckedTimeEdit(form);
                box->setDisplayFormat(format);
                box->setTime(QTime(7, 48));
                return box;
            },
            from, length, typed, false);
        Clock::unpin();
        checkTyping(
            typing, prompts, shown, u"Time Not Accepted"_s,
            u"Time of Check-In takes a time written %1, as in %2: \"%3\" is no such time: %4. Nothing "
            "was saved."_s.arg(QString(format).replace(u"HH"_s, u"hh"_s), QTime(8, 0).toString(format), shown,
                               why),
            saved.isValid() ? std::optional<QTime>(saved) : std::nullopt,
            [](const QDateTime &posted) { return posted.time(); });
    }

    // A form whose boxes carry no row label names the box by its accessible name, as the captioned
    // fields of the larger forms set it, and so does a row of several boxes under one label (a
    // paper's mark and what it is out of); a box in a hidden row is not checked.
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
        capacity->setValue(45);

        auto *paper = new QWidget(&form);
        auto *row = new QHBoxLayout(paper);
        auto *mark = new CheckedSpinBox(paper);
        mark->setRange(0, 500);
        mark->setValue(58);
        auto *outOf = new CheckedSpinBox(paper);
        outOf->setRange(1, 500);
        outOf->setValue(80);
        outOf->setAccessibleName(u"Paper 1 (Theory) out of"_s);
        row->addWidget(mark);
        row->addWidget(outOf);
        layout->addRow(u"Paper 1 (Theory):"_s, paper);
        mark->findChild<QLineEdit *>()->setText(u"1e5"_s);
        QVERIFY(!checkTypedFigures(&form));
        QVERIFY2(prompts.messages.value(1).text.contains(u"in Paper 1 (Theory) holds"_s),
                 qPrintable(prompts.messages.value(1).text));
        mark->setValue(58);
        outOf->findChild<QLineEdit *>()->setText(u"0"_s);
        QVERIFY(!checkTypedFigures(&form));
        QCOMPARE(
            prompts.messages.value(2).text,
            u"Paper 1 (Theory) out of takes a figure from 1 to 500; \"0\" is outside that range. Nothing "
            "was saved."_s);
    }
};

QTEST_MAIN(FormGuardsTest)
#include "tst_formguards.moc"
