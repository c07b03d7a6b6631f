// Save is pressed only by the person. A card scanner types its text and ends with Enter, and a
// hurried clerk presses Enter to move on: in neither case may a form save. The demonstration
// school is opened page by page as the principal, each form that writes is opened through its own
// button, filled as far as a click on Save would store it, and Enter is pressed in a field: nothing
// is written, nothing is refused (Save was not pressed at all), and the form stays open. A click on
// Save then stores the form, so Enter found a form that would have saved. Every other form that
// writes gets Enter in each of its fields in turn, untouched.

#include "DeskForms.h"
#include "ui/pages/settings/FeatureRequestDialog.h"
#include "ui/pages/settings/InstitutionalSetupWizard.h"
#include "ui/pages/timetable/LessonSlotDialog.h"
#include "ui/shell/AccountDialogs.h"
#include "ui/shell/SchoolRegistrationDialog.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <utility>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Fills "name=text" pairs: a number box is typed into, a list chooses the entry, a line takes the
// text, a tick is ticked ("yes") or cleared.
QStringList fillFields(QDialog *dialog, const QStringList &fills) {
    QStringList missing;
    for (const QString &fill : fills) {
        const QString name = fill.section(u'=', 0, 0);
        const QString text = fill.section(u'=', 1);
        auto *field = dialog->findChild<QWidget *>(name);
        if (auto *box = qobject_cast<QAbstractSpinBox *>(field))
            typeIntoBox(box, text);
        else if (auto *list = qobject_cast<QComboBox *>(field))
            list->isEditable() ? list->setEditText(text) : list->setCurrentIndex(list->findText(text));
        else if (auto *line = qobject_cast<QLineEdit *>(field))
            line->setText(text);
        else if (auto *tick = qobject_cast<QCheckBox *>(field))
            tick->setChecked(text == u"yes"_s);
        else
            missing << name;
    }
    return missing;
}

// The fields of the form a person can type into or choose in, in the form's Tab order.
QList<QWidget *> typingFields(QDialog *dialog) {
    QList<QWidget *> fields;
    for (QWidget *at = dialog->nextInFocusChain(); at && at != dialog; at = at->nextInFocusChain()) {
        if (!at->isVisibleTo(dialog) || !at->isEnabled() || !(at->focusPolicy() & Qt::TabFocus)) continue;
        const bool part = qobject_cast<QAbstractSpinBox *>(at->parentWidget()) ||
                          qobject_cast<QComboBox *>(at->parentWidget());
        if (part) continue;
        if (qobject_cast<QLineEdit *>(at) || qobject_cast<QComboBox *>(at) ||
            qobject_cast<QAbstractSpinBox *>(at) || qobject_cast<QPlainTextEdit *>(at) ||
            qobject_cast<QTextEdit *>(at))
            if (!fields.contains(at)) fields << at;
    }
    return fields;
}

} // namespace

class EnterKeysTest : public DeskFormTest {
    Q_OBJECT

    // Presses Enter in field of the open form, after typing typed there as a scanner does; what
    // went wrong, if anything.
    QStringList enterIn(QDialog *dialog, QWidget *field, const QString &typed) {
        const qint64 changes = totalChanges();
        const qsizetype told = m_fixture->prompts.messages.size();
        field->setFocus(Qt::TabFocusReason);
        // Sent to the field itself, as the keys reach it in the window that has them.
        if (!typed.isEmpty()) QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        const QString name = field->objectName().isEmpty()
                                 ? QString::fromLatin1(field->metaObject()->className())
                                 : field->objectName();
        QStringList faults;
        // A multi-line box takes Enter as a new line; a learner box as the choice of the learner
        // its text finds.
        const bool keepsEnter = qobject_cast<QPlainTextEdit *>(field) || qobject_cast<QTextEdit *>(field) ||
                                dynamic_cast<LearnerChoiceBox *>(field);
        QWidget *focus = dialog->focusWidget();
        if (!keepsEnter && dialog->isVisible() && (!focus || focus == field || field->isAncestorOf(focus)))
            faults << u"%1: Enter did not move on"_s.arg(name);
        // On Cancel the next Enter would throw away everything typed.
        if (auto *button = qobject_cast<QAbstractButton *>(focus); button && !keepsEnter) {
            const auto *box = qobject_cast<const QDialogButtonBox *>(button->parentWidget());
            if (button->property("role").toString() == u"modalCancel"_s ||
                (box && box->buttonRole(button) == QDialogButtonBox::RejectRole))
                faults << u"%1: Enter moved onto %2"_s.arg(name, button->text());
        }
        if (!dialog->isVisible() || dialog->result() == QDialog::Accepted)
            faults << u"%1: Enter closed the form"_s.arg(name);
        if (totalChanges() != changes) faults << u"%1: Enter wrote to the file"_s.arg(name);
        if (m_fixture->prompts.messages.size() > told)
            faults << u"%1: Enter pressed Save (told \"%2\")"_s.arg(name,
                                                                    m_fixture->prompts.messages.last().title);
        return faults;
    }

private slots:
    // The forms the desk fills from a scanner or in a hurry, filled so that a click on Save stores
    // them, with the field Enter is pressed in and what is typed there first.
    void enterInAFilledFormStoresNothing_data() {
        addFormColumns();
        QTest::addColumn<QStringList>("fills");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        const auto row = [](const char *name, int page, int tab, const char *button, bool chooseRow,
                            const QStringList &fills, const char *field, const QString &typed) {
            QTest::newRow(name) << page << tab << QString::fromUtf8(button) << QString() << QString()
                                << chooseRow << fills << QString::fromLatin1(field) << typed;
        };
        const QString card = u"ADM-2026-0007"_s;
        row("payment, card scanned into the reference", FinancePageIndex, 0, "+ Record Payment", false,
            {u"amountSpin=15000"_s}, "referenceEdit", card);
        row("payment, method focused", FinancePageIndex, 0, "+ Record Payment", false,
            {u"amountSpin=15000"_s}, "methodBox", QString());
        row("credit note, card scanned into the approval", FinancePageIndex, 0, "Credit Note / Waiver", true,
            {u"amountSpin=1000"_s, u"reasonBox=Term Billing Correction"_s}, "approvalEdit", card);
        row("expense voucher, payee typed", FinancePageIndex, 1, "+ Record Expense Voucher", false,
            {u"amountSpin=5000"_s, u"categoryBox=Utilities"_s}, "payeeEdit", u"Unga Millers"_s);
        row("gate pass, card scanned into the reason", AttendancePageIndex, 1, "+ Issue Gate Pass / Exeat",
            false,
            {u"authorizedEdit=Deputy Principal"_s, u"guardianPhoneEdit=0712345678"_s,
             u"passTypeBox=Medical / Hospital"_s, u"expectedReturnEdit=2026-03-02 17:00"_s, u"smsBox=no"_s},
            "reasonEdit", card);
        row("enrolment, name typed", StudentsPageIndex, -1, "+ Enroll New Student", false,
            {u"genderCombo=Female"_s, u"residencyCombo=Day Scholar"_s, u"gradeCombo=Grade 7"_s,
             u"streamCombo=West"_s, u"dobEdit=2013-05-14"_s},
            "fullNameEdit", u"Achieng Wanjiru Otieno"_s);
        row("staff member, portal username", StaffPageIndex, 2, "+ Add Staff / Teacher", false,
            {u"fullNameEdit=Grace Wanjiru Mwangi"_s, u"phoneEdit=0712345678"_s, u"salarySpin=45000"_s},
            "usernameEdit", u"gmwangi"_s);
    }
    void enterInAFilledFormStoresNothing() {
        QFETCH(QStringList, fills);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QStringList faults;
        bool looked = false, saved = false;
        const QStringList forms = openForm([&](QDialog *dialog) {
            // A receipt's preview or a notice that follows a save is not the form under test.
            if (looked) return;
            looked = true;
            chooseFirstLearners(dialog);
            faults += fillFields(dialog, fills);
            auto *at = dialog->findChild<QWidget *>(field);
            if (!at) {
                faults << u"no field "_s + field;
                return;
            }
            faults += enterIn(dialog, at, typed);
            if (!faults.isEmpty() || !dialog->isVisible()) return;
            const qint64 changes = totalChanges();
            if (!clickSave(dialog) && !clickDefault(dialog)) faults << u"no Save"_s;
            saved = totalChanges() != changes;
        });
        QVERIFY2(looked, qPrintable(u"forms: %1; told: %2"_s.arg(forms.join(u", "_s),
                                                                 toldTitles(m_fixture->prompts))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        QVERIFY2(saved, qPrintable(u"a click on Save stored nothing; told: "_s +
                                   (m_fixture->prompts.messages.isEmpty()
                                        ? QString()
                                        : m_fixture->prompts.messages.last().text)));
    }

    // A money or mark figure, or a stock count, starts empty on every form that writes one: its old
    // starting figure is only the placeholder, and Save with the box still empty (everything else
    // chosen) is refused by the box's own name, with the form open and nothing written.
    void moneyAndMarksStartEmpty_data() {
        addFormColumns();
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ready");
        const auto row = [](const char *what, int page, int tab, const char *button, const char *inner,
                            bool chooseRow, const char *box, const char *name, const char *ready = "") {
            QTest::newRow(what) << page << tab << QString::fromUtf8(button) << QString::fromUtf8(inner)
                                << QString() << chooseRow << QString::fromLatin1(box)
                                << QString::fromUtf8(name) << QString::fromUtf8(ready);
        };
        row("payment", FinancePageIndex, 0, "+ Record Payment", "", false, "amountSpin", "Amount Paid (KES)");
        row("credit note", FinancePageIndex, 0, "Credit Note / Waiver", "", true, "amountSpin",
            "Credit Amount");
        row("bursary lump sum", FinancePageIndex, 0, "NG-CDF / Bursary Split", "", false, "lumpSumBox",
            "Cheque Lump-Sum", "Check Balance > 0");
        row("expense voucher", FinancePageIndex, 1, "+ Record Expense Voucher", "", false, "amountSpin",
            "Amount (KES)");
        row("pocket money", WelfarePageIndex, 5, "+ Deposit / Canteen Withdrawal", "", true, "amountSpin",
            "Amount");
        row("new member's salary", StaffPageIndex, 2, "+ Add Staff / Teacher", "", false, "salarySpin",
            "Basic Monthly Salary");
        row("mark", AssessmentsPageIndex, -1, "+ Record Assessment", "", false, "scoreBox",
            "Score (0 - 100%)");
        row("paper mark", AssessmentsPageIndex, -1, "Multi-Paper / SBA Entry", "", false, "paperScore1",
            "Paper 1 (Theory)");
        row("project score", AssessmentsPageIndex, -1, "CBC Projects && Portfolios",
            "+ Record Project / Portfolio", false, "scoreBox", "Obtained Score");
        row("fee item", FinancePageIndex, 0, "+ Fee Item", "", false, "amountSpin", "Amount (KES)");
        row("new route's fee", WelfarePageIndex, 1, "+ Add Bus Route", "", false, "termFeeSpin", "Term Fee");
        row("asset value", WelfarePageIndex, 4, "+ Register BOM Asset", "", false, "valueSpin",
            "Purchase Value");
        row("house points", WelfarePageIndex, 0, "Award House Points", "", true, "pointsSpin",
            "Points (+/-)");
        // A movement needs nothing else typed, so a preset count alone would post it.
        row("store restock count", FinancePageIndex, 2, "Restock (+ Goods Received)", "", true,
            "movementQuantitySpin", "Quantity (Boxes)");
        row("store issue count", FinancePageIndex, 2, "Issue Ration / Uniform (-)", "", true,
            "movementQuantitySpin", "Quantity (Boxes)");
    }
    void moneyAndMarksStartEmpty() {
        QFETCH(QString, box);
        QFETCH(QString, name);
        QFETCH(QString, ready);
        QStringList faults;
        QString shown, placeholder, told;
        bool looked = false;
        const QStringList forms = openForm([&](QDialog *dialog) {
            if (looked) return;
            looked = true;
            auto *figure = dialog->findChild<QAbstractSpinBox *>(box);
            if (!figure) {
                faults << u"no box "_s + box;
                return;
            }
            const auto *line = figure->findChild<QLineEdit *>();
            shown = line->text().trimmed();
            placeholder = line->placeholderText();
            chooseFirstLearners(dialog);
            if (!ready.isEmpty()) {
                if (QAbstractButton *button = shownButton(dialog, ready)) button->click();
            }
            const qint64 changes = totalChanges();
            const qsizetype before = m_fixture->prompts.messages.size();
            if (!clickSave(dialog) && !clickDefault(dialog)) faults << u"no Save"_s;
            if (!dialog->isVisible() || dialog->result() == QDialog::Accepted) faults << u"the form closed"_s;
            if (totalChanges() != changes) faults << u"Save wrote to the file"_s;
            if (m_fixture->prompts.messages.size() > before) told = m_fixture->prompts.messages.last().text;
        });
        QVERIFY2(looked, qPrintable(u"forms: %1; told: %2"_s.arg(forms.join(u", "_s),
                                                                 toldTitles(m_fixture->prompts))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        // Nothing but a currency before the figure nobody typed.
        QVERIFY2(shown.isEmpty() || shown == u"KES"_s, qPrintable(shown));
        QVERIFY2(placeholder.startsWith(u"e.g. "_s), qPrintable(placeholder));
        QVERIFY2(told.startsWith(name + u" takes a figure from "_s) && told.contains(u"the box is empty."_s),
                 qPrintable(told));
    }

    // Every form that writes, untouched, gets Enter in each of its fields in turn: none is saved,
    // refused or closed by it, and none moves onto Cancel, whose next Enter discards the form.
    void enterInEveryFieldPressesNothing_data() {
        addSavingFormRows();
        QTest::newRow("gate pass") << int(AttendancePageIndex) << 1 << u"+ Issue Gate Pass / Exeat"_s
                                   << QString() << QString() << false;
        QTest::newRow("enrolment") << int(StudentsPageIndex) << -1 << u"+ Enroll New Student"_s << QString()
                                   << QString() << false;
    }
    void enterInEveryFieldPressesNothing() {
        QStringList faults;
        int fields = 0;
        bool looked = false;
        const QStringList forms = openForm([&](QDialog *dialog) {
            if (looked) return;
            looked = true;
            for (QWidget *field : typingFields(dialog)) {
                ++fields;
                faults += enterIn(dialog, field, QString());
                if (!dialog->isVisible()) return;
            }
        });
        QVERIFY2(fields > 0, qPrintable(u"forms: %1; told: %2"_s.arg(forms.join(u", "_s),
                                                                     toldTitles(m_fixture->prompts))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

    // A form that holds typing asks before Cancel, Escape or the window's close discards it: the
    // question's No, what Enter answers, keeps the form open with the typing in it, and Yes closes
    // it. An untouched form closes without a question. Enter once walked onto Cancel and the next
    // Enter threw the typed form away.
    void typedFormAsksBeforeDiscarding_data() {
        addFormColumns();
        QTest::addColumn<QString>("way");
        const struct {
            const char *name;
            int page, tab;
            const char *button;
            bool chooseRow = false;
            const char *first = "";
        } forms[] = {
            {"enrolment", StudentsPageIndex, -1, "+ Enroll New Student"},
            {"staff member", StaffPageIndex, 2, "+ Add Staff / Teacher"},
            {"dormitory", WelfarePageIndex, 0, "+ Add Dormitory / House"},
            {"mark", AssessmentsPageIndex, -1, "+ Record Assessment"},
            {"weighted marks", AssessmentsPageIndex, -1, "Multi-Paper / SBA Entry"},
            {"marksheet import", AssessmentsPageIndex, -1, "Import Marks CSV"},
            {"bursary split", FinancePageIndex, 0, "NG-CDF / Bursary Split"},
            {"statement reconciler", FinancePageIndex, 0, "⚡ M-Pesa Statement Reconciler"},
            {"learner import", StudentsPageIndex, -1, "Import Students CSV"},
            {"senior pathway", StudentsPageIndex, -1, "Senior School Pathway"},
            {"occurrence book", TimetablePageIndex, 1, "Log Occurrence Book (OB) Entry", true},
            {"salary paid", StaffPageIndex, 3, "Mark Selected Paid", true, "Generate Monthly Payroll"},
        };
        for (const auto &form : forms)
            for (const char *way : {"cancel", "escape", "close"})
                QTest::addRow("%s, %s", form.name, way)
                    << form.page << form.tab << QString::fromUtf8(form.button) << QString()
                    << QString::fromUtf8(form.first) << form.chooseRow << QString::fromUtf8(way);
    }
    void typedFormAsksBeforeDiscarding() {
        QFETCH(QString, way);
        QStringList faults;
        bool looked = false;
        QStringList forms = openForm([&](QDialog *dialog) {
            if (!std::exchange(looked, true)) faults += typedAsksBeforeDiscarding(dialog, way);
        });
        QVERIFY2(looked, qPrintable(u"forms: %1; told: %2"_s.arg(forms.join(u", "_s),
                                                                 toldTitles(m_fixture->prompts))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));

        m_fixture->prompts.messages.clear();
        looked = false;
        forms = openForm([&](QDialog *dialog) {
            if (!std::exchange(looked, true)) faults += untouchedClosesUnasked(dialog, way);
        });
        QVERIFY2(looked, qPrintable(forms.join(u", "_s)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

    // The same of the forms opened from the window's menus and the sign-in window, which are
    // dialogs of their own: the lesson slot, the set-up wizard, the school's registration, a
    // password change and the request form.
    void typedDialogAsksBeforeDiscarding_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("way");
        for (const char *dialog : {"lesson slot", "set-up wizard", "registration", "password", "request"})
            for (const char *way : {"cancel", "escape", "close"})
                QTest::addRow("%s, %s", dialog, way) << QString::fromUtf8(dialog) << QString::fromUtf8(way);
    }
    void typedDialogAsksBeforeDiscarding() {
        QFETCH(QString, dialog);
        QFETCH(QString, way);
        const auto make = [&]() -> std::unique_ptr<QDialog> {
            if (dialog == u"lesson slot"_s) return std::make_unique<LessonSlotDialog>(u"Grade 7"_s, nullptr);
            if (dialog == u"set-up wizard"_s) return std::make_unique<InstitutionalSetupWizard>(nullptr);
            if (dialog == u"registration"_s) return std::make_unique<SchoolRegistrationDialog>(nullptr);
            if (dialog == u"password"_s)
                return std::make_unique<ChangePasswordDialog>(ChangePasswordDialog::Purpose::Own, u"wkamau"_s,
                                                              nullptr);
            return std::make_unique<FeatureRequestDialog>(nullptr);
        };
        QStringList faults;
        for (const bool typing : {true, false}) {
            std::unique_ptr<QDialog> form = make();
            QVERIFY2(form, "the form could not be made");
            m_fixture->prompts.messages.clear();
            bool looked = false;
            m_fixture->prompts.onDialog = [&](QDialog *shown) {
                shown->show();
                looked = true;
                faults += typing ? typedAsksBeforeDiscarding(shown, way) : untouchedClosesUnasked(shown, way);
                return shown->result();
            };
            Prompts::instance()->exec(form.get());
            m_fixture->prompts.onDialog = nullptr;
            QVERIFY(looked);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

private:
    // Presses the form's Cancel, Escape in field or the window's close; false when the form has no
    // Cancel.
    static bool discard(QDialog *dialog, QWidget *field, const QString &way) {
        if (way == u"escape"_s) {
            QTest::keyClick(field, Qt::Key_Escape);
        } else if (way == u"close"_s) {
            dialog->close();
        } else {
            QAbstractButton *cancel = nullptr;
            for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
                if (button->text().remove(u'&') == u"Cancel"_s && button->isVisible()) cancel = button;
            if (!cancel) return false;
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
        QApplication::processEvents();
        return true;
    }

    int discardQuestions() const {
        int asked = 0;
        for (const ScriptedPrompts::Message &message : m_fixture->prompts.messages)
            asked += message.kind == u"question"_s && message.title == u"Discard What Was Typed?"_s;
        return asked;
    }

    // Types a name into the first empty field of the form that takes text (a line, a box that also
    // takes typing, a page of text) as a person does, or over the text of the first line when every
    // field is filled (the set-up wizard opens on the school's settings); what the field then shows,
    // read by shows.
    static QWidget *typeInto(QDialog *dialog, const QString &typed, std::function<QString()> *shows) {
        for (const bool over : {false, true})
            if (QWidget *field = typeInto(dialog, typed, shows, over)) return field;
        return nullptr;
    }
    static QWidget *typeInto(QDialog *dialog, const QString &typed, std::function<QString()> *shows,
                             bool over) {
        for (QWidget *field : typingFields(dialog)) {
            // A learner box searches what is typed and opens its list over the form.
            if (dynamic_cast<LearnerChoiceBox *>(field)) continue;
            QLineEdit *line = qobject_cast<QLineEdit *>(field);
            if (auto *box = qobject_cast<QComboBox *>(field); box && box->isEditable())
                line = box->lineEdit();
            if (line && !line->isReadOnly() && (over || line->text().isEmpty())) {
                line->setFocus(Qt::TabFocusReason);
                QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(line, typed);
                *shows = [line] { return line->text(); };
            } else if (auto *page = qobject_cast<QPlainTextEdit *>(field);
                       page && !page->isReadOnly() && page->toPlainText().isEmpty()) {
                page->setFocus(Qt::TabFocusReason);
                QTest::keyClicks(page, typed);
                *shows = [page] { return page->toPlainText(); };
            } else if (auto *text = qobject_cast<QTextEdit *>(field);
                       text && !text->isReadOnly() && text->toPlainText().isEmpty()) {
                text->setFocus(Qt::TabFocusReason);
                QTest::keyClicks(text, typed);
                *shows = [text] { return text->toPlainText(); };
            } else {
                continue;
            }
            if ((*shows)() == typed) return field->focusWidget() ? field->focusWidget() : field;
        }
        return nullptr;
    }

    // Typing in the open form, then discard asks; No keeps the form with its typing, Yes closes it.
    QStringList typedAsksBeforeDiscarding(QDialog *dialog, const QString &way) {
        const QString typed = u"Wanjiku"_s;
        std::function<QString()> shows;
        QWidget *field = typeInto(dialog, typed, &shows);
        if (!field) return {u"no field took typing"_s};
        QStringList faults;
        if (!discard(dialog, field, way)) return {u"no Cancel"_s};
        if (discardQuestions() != 1)
            faults << u"asked %1 times before discarding typing"_s.arg(discardQuestions());
        if (!dialog->isVisible() || shows() != typed)
            faults << u"the question's No did not keep the typed form"_s;
        m_fixture->prompts.answers.enqueue(true);
        discard(dialog, field, way);
        if (dialog->isVisible()) faults << u"Yes did not discard the form"_s;
        return faults;
    }

    // An untouched form closes at once, asking nothing.
    QStringList untouchedClosesUnasked(QDialog *dialog, const QString &way) {
        const QList<QWidget *> fields = typingFields(dialog);
        if (fields.isEmpty()) return {u"no field"_s};
        fields.first()->setFocus(Qt::TabFocusReason);
        if (!discard(dialog, fields.first(), way)) return {u"no Cancel"_s};
        QStringList faults;
        if (discardQuestions() != 0) faults << u"an untouched form asked before closing"_s;
        if (dialog->isVisible()) faults << u"an untouched form stayed open"_s;
        return faults;
    }
};

QTEST_MAIN(EnterKeysTest)
#include "tst_enterkeys.moc"
