// The fee-item and term-invoicing dialogs of the fee desk.

#include "ui/pages/finance/FeeBillingForms.h"

#include "core/academics/AcademicRecords.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/finance/FeeBillingStore.h"
#include "core/finance/FinanceRecords.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>

#include <limits>
#include <optional>

namespace quellora {

namespace {

// The grade and term of a billing dialog, with the year they are billed in.
struct BillingPeriod {
    QComboBox *grade = nullptr;
    QComboBox *term = nullptr;
};

// The school's year, read when the line is filed or the grade billed: a year the settings did
// not give is never filed, so nothing is, and the bursar is told.
std::optional<QString> billingYear(QWidget *parent, const QString &title) {
    const Fetched<QString> year = DatabaseManager::instance()->readAcademicYearSetting();
    if (year.ok()) return year.value();
    Prompts::instance()->warning(parent, title, year.why());
    return std::nullopt;
}

// Whether a grade was chosen or typed; when none was, the form says so over itself.
bool gradeChosen(const BillingPeriod &period, QWidget *form, const QString &title) {
    if (!period.grade->currentText().trimmed().isEmpty()) return true;
    Prompts::instance()->warning(form, title, QStringLiteral("Please choose a grade or class."));
    period.grade->setFocus(Qt::OtherFocusReason);
    return false;
}

// The grade of the school's classes chosen or typed, as the school writes it: a fee line is
// priced for a grade the school teaches. When none was chosen, or the text names no such grade,
// the form says so over itself.
std::optional<QString> schoolGradeChosen(const BillingPeriod &period, QWidget *form, const QString &title) {
    if (!gradeChosen(period, form, title)) return std::nullopt;
    const std::optional<LearnerClass> chosen =
        checkSchoolClass(period.grade, nullptr, title, QStringLiteral("Grade / Class"), form);
    if (!chosen) return std::nullopt;
    return chosen->grade;
}

BillingPeriod addBillingPeriodRows(const FormDialog &form) {
    DatabaseManager *dbm = DatabaseManager::instance();
    BillingPeriod period;

    period.grade = new QComboBox(form.dialog);
    period.grade->setObjectName(QStringLiteral("gradeBox"));
    // Typed too, as a class cell is written ("7", "grade 7"): Save takes only the school's classes.
    period.grade->setEditable(true);
    // Grades that could not be read are said so and offered none: the grade can still be typed.
    // The grades of the school's classes only, never a curriculum's names the school has no class of.
    const Fetched<QList<ClassStreamRecord>> classes = dbm->fetchClassStreams(QString(), QString());
    if (!unreadWarned(form.dialog, classes, QStringLiteral("grade list")))
        for (const ClassStreamRecord &each : classes.value())
            if (period.grade->findText(each.grade_level, Qt::MatchFixedString | Qt::MatchCaseSensitive) < 0)
                period.grade->addItem(each.grade_level);
    // None is chosen for the bursar: a grade billed or priced is one somebody chose.
    period.grade->setCurrentIndex(-1);

    period.term = new QComboBox(form.dialog);
    period.term->setObjectName(QStringLiteral("termBox"));
    period.term->addItems({QStringLiteral("Term 1"), QStringLiteral("Term 2"), QStringLiteral("Term 3")});
    // A term that could not be read chooses none for the user.
    const Fetched<QString> currentTerm = dbm->getSetting(QStringLiteral("current_term"));
    const int current = currentTerm.ok() ? period.term->findText(currentTerm.value()) : -1;
    period.term->setCurrentIndex(current >= 0 || !currentTerm.ok() ? current : 0);

    form.form->addRow(QStringLiteral("Grade / Class:"), period.grade);
    form.form->addRow(QStringLiteral("Term:"), period.term);
    return period;
}

} // namespace

QString moneyPrefix() {
    const LocalizationManager *money = LocalizationManager::instance();
    const QString symbol = money->currencySymbol();
    return (symbol.isEmpty() ? money->currencyCode() : symbol) + u' ';
}

void addFeeStructureItem(QWidget *parent, const std::function<void()> &written) {
    const FormDialog form =
        makeFormDialog(parent, QStringLiteral("Add Fee Structure Votehead"), 460, 270, 340, 220);
    const BillingPeriod period = addBillingPeriodRows(form);
    QLineEdit *votehead = makeFormLine(QStringLiteral("voteheadEdit"),
                                       QStringLiteral("e.g. Tuition, Boarding, Activity Fee"), form.dialog);
    auto *amount = new CheckedDoubleSpinBox(form.dialog);
    amount->setObjectName(QStringLiteral("amountSpin"));
    amount->setDecimals(2);
    amount->setRange(1, 1000000);
    amount->setValue(1);
    startEmpty(amount);
    form.form->addRow(QStringLiteral("Votehead Name:"), votehead);
    form.form->addRow(QStringLiteral("Amount (%1):").arg(LocalizationManager::instance()->currencyCode()),
                      amount);
    addSaveCancel(form);

    runFormDialog(form, [&] {
        Prompts *prompts = Prompts::instance();
        if (votehead->text().trimmed().isEmpty()) {
            prompts->warning(form.dialog, QStringLiteral("Fee Item"),
                             QStringLiteral("Please enter a votehead name."));
            return false;
        }
        const std::optional<QString> grade =
            schoolGradeChosen(period, form.dialog, QStringLiteral("Fee Item"));
        if (!grade) return false;
        const std::optional<QString> year = billingYear(form.dialog, QStringLiteral("Fee Item"));
        if (!year) return false;
        if (period.term->currentIndex() < 0) {
            prompts->warning(form.dialog, QStringLiteral("Fee Item"),
                             QStringLiteral("Please choose a term."));
            return false;
        }
        FeeStructureRecord line;
        line.grade_level = *grade;
        line.term = period.term->currentText();
        line.academic_year = *year;
        line.votehead = votehead->text().trimmed();
        line.amount = Money::fromDouble(amount->value());
        QString error;
        if (!DatabaseManager::instance()->addFeeStructure(line, &error)) {
            // Kept open: the line would otherwise vanish without a word.
            prompts->warning(form.dialog, QStringLiteral("Fee Item"), error);
            return false;
        }
        written();
        return true;
    });
}

namespace {

// What so many learners billed the amount each come to, with the differences billed beside them.
// Each amount is below the operations' ceiling, but a grade of thousands could still take the
// product past what cents hold; the box then shows the largest figure rather than a wrapped one.
Money billedTotal(Money amountEach, int learners, Money differences = Money()) {
    qint64 totalCents = 0;
    if (__builtin_mul_overflow(amountEach.cents(), qint64(learners), &totalCents) ||
        __builtin_add_overflow(totalCents, differences.cents(), &totalCents))
        totalCents = std::numeric_limits<qint64>::max();
    return Money::fromCents(totalCents);
}

QString batchInvoiceQuestion(const QString &grade, const QString &term, const QString &year,
                             const BatchInvoicePlan &plan) {
    const LocalizationManager *money = LocalizationManager::instance();
    // Learners billed short by an earlier run (a fee line corrected upwards since) are billed
    // what is missing; the bursar sees how many and what it comes to before anything is written.
    const QString differences =
        plan.shortBilled > 0
            ? QStringLiteral("\nBilled short before, to be billed the difference: %1 learner(s), %2")
                  .arg(QString::number(plan.shortBilled), money->formatCurrency(plan.differenceTotal))
            : QString();
    QString text =
        QStringLiteral("Bill %1 for %2 %3?\n\nLearners to bill: %4\nAmount each: %5%6\nTotal: %7")
            .arg(grade, term, year, QString::number(plan.learners), money->formatCurrency(plan.amountEach),
                 differences,
                 money->formatCurrency(billedTotal(plan.amountEach, plan.learners, plan.differenceTotal)));
    // Learners billed more by an earlier run (a fee line corrected downwards since) are credited
    // what is over, once, by a credit note under the batch's reference.
    if (plan.overBilled > 0)
        text += QStringLiteral("\n\nBilled more before, to be credited the difference: %1 learner(s), %2 in "
                               "all, as credit notes.")
                    .arg(QString::number(plan.overBilled), money->formatCurrency(plan.creditTotal));
    if (plan.alreadyInvoiced > 0) {
        QStringList held;
        const int batchBilled = plan.alreadyInvoiced - plan.billableToo;
        if (batchBilled > 0)
            held << QStringLiteral("%1 from this term's batch billing, not billed again")
                        .arg(QString::number(batchBilled));
        if (plan.billableToo > 0)
            held << QStringLiteral("%1 made another way, skipped unless you choose to bill them too")
                        .arg(QString::number(plan.billableToo));
        text += QStringLiteral("\n\n%1 learner(s) already hold an invoice for %2 %3 and are not counted "
                               "above: %4.")
                    .arg(QString::number(plan.alreadyInvoiced), term, year, held.join(QStringLiteral("; ")));
    }
    return text;
}

QString billInvoicedTooQuestion(const QString &term, const QString &year, const BatchInvoicePlan &plan) {
    const LocalizationManager *money = LocalizationManager::instance();
    return QStringLiteral("%1 learner(s) already hold an invoice for %2 %3 made another way.\n\nBill them %4 "
                          "each as well? The total then comes to %5.\n\nYes bills them too; No skips them.")
        .arg(QString::number(plan.billableToo), term, year, money->formatCurrency(plan.amountEach),
             money->formatCurrency(
                 billedTotal(plan.amountEach, plan.learners + plan.billableToo, plan.differenceTotal)));
}

} // namespace

void batchInvoiceGrade(QWidget *parent, const std::function<void()> &written) {
    // Closed by a sign-out, the second question answers No, which here still bills the others.
    const DeskSessionMark session;
    const FormDialog form =
        makeFormDialog(parent, QStringLiteral("Batch Invoice Grade / Class Level"), 440, 220, 340, 180);
    const BillingPeriod period = addBillingPeriodRows(form);
    addOkCancel(form);
    if (!runFormDialog(form,
                       [&] { return gradeChosen(period, form.dialog, QStringLiteral("Batch Billing")); }))
        return;

    // As typed: the fee structure's lines are found by the grade exactly as stored.
    const QString grade = period.grade->currentText();
    const QString term = period.term->currentText();
    const std::optional<QString> billingPeriodYear = billingYear(parent, QStringLiteral("Batch Billing"));
    if (!billingPeriodYear) return;
    if (term.isEmpty()) {
        Prompts::instance()->warning(parent, QStringLiteral("Batch Billing"),
                                     QStringLiteral("Please choose a term."));
        return;
    }
    const QString year = *billingPeriodYear;
    DatabaseManager *dbm = DatabaseManager::instance();
    Prompts *prompts = Prompts::instance();
    const Fetched<BatchInvoicePlan> planned = dbm->planBatchInvoice(grade, term, year);
    if (!planned.ok()) {
        prompts->warning(parent, QStringLiteral("Batch Billing"), planned.why());
        return;
    }
    const BatchInvoicePlan &plan = planned.value();
    if (!plan.amountEach.isPositive()) {
        // Said with how many learners go unbilled, so a grade left out is not taken for one
        // that has nobody in it.
        const QString unbilled = notInvoicedText(term, year, plan.unbilled);
        prompts->warning(parent, QStringLiteral("Batch Billing"),
                         unbilled.isEmpty() ? plan.nothingToBill
                                            : plan.nothingToBill + QStringLiteral("\n\n") + unbilled);
        return;
    }
    // A whole grade is billed at once: the bursar sees what it comes to before anything is
    // written, and learners already invoiced for the term some other way are not billed again
    // unless asked for.
    if (!prompts->question(parent, QStringLiteral("Batch Invoice"),
                           batchInvoiceQuestion(grade, term, year, plan)))
        return;
    AlreadyInvoiced others = AlreadyInvoiced::Skip;
    if (plan.billableToo > 0 &&
        prompts->question(parent, QStringLiteral("Batch Invoice"), billInvoicedTooQuestion(term, year, plan)))
        others = AlreadyInvoiced::Bill;
    if (!session.live()) return;

    QString error;
    BatchInvoiceDone done;
    // The year asked about must still be the school's when the run bills.
    const int billed = dbm->feeBilling().batchInvoiceTerm(grade, term, year, &error, others, &done, true);
    if (billed == 0 && !error.isEmpty()) {
        prompts->warning(parent, QStringLiteral("Batch Billing"), error);
        return;
    }
    written();
    QString summary = QStringLiteral("Generated invoices for %1 active learners in %2.")
                          .arg(QString::number(billed), grade);
    if (done.differences > 0)
        summary += QStringLiteral("\n\n%1 of them bill only the difference to the term's total, %2 in all, "
                                  "for learners billed short before.")
                       .arg(QString::number(done.differences),
                            LocalizationManager::instance()->formatCurrency(done.differenceTotal));
    if (done.credits > 0)
        summary +=
            QStringLiteral("\n\nCredited %1 learner(s) billed more before the difference to the term's "
                           "total, %2 in all, as credit notes.")
                .arg(QString::number(done.credits),
                     LocalizationManager::instance()->formatCurrency(done.creditTotal));
    if (done.skipped > 0)
        summary += QStringLiteral("\n\nSkipped %1 learner(s) who already hold an invoice for %2 %3.")
                       .arg(QString::number(done.skipped), term, year);
    prompts->information(parent, QStringLiteral("Batch Billing Complete"), summary);
}

} // namespace quellora
