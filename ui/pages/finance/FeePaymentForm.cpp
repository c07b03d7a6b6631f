#include "ui/pages/finance/FeePaymentForm.h"

#include "core/curriculum/LocalizationManager.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/ElidedComboBox.h"
#include "ui/widgets/FormGuards.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QStyleOptionComboBox>

#include <algorithm>

namespace quellora {

namespace {

// What follows an item's name (ElidedNameRole): the admission number and the balance.
constexpr int kTailRole = Qt::UserRole + 2;

// The learner list of the payment form. Closed, it shows the chosen learner with the name cut
// first, so the admission number and the balance owed stay in view however long the name; and
// typing part of a name or an admission number chooses the first learner whose entry holds it,
// where a plain list only matches the first letters of the whole entry.
class LearnerChoiceBox : public ElidedComboBox {
public:
    using ElidedComboBox::ElidedComboBox;

    // Room for the widest admission number and balance beside a typical name whole (a name's
    // first kShortestNameLength characters, as a register keeps them), in the box's own style:
    // with long admission numbers the form is wider than usual rather than cutting them, and a
    // learner is not cut to "Amani Wa…" on a screen with room for more.
    QSize minimumSizeHint() const override {
        const QSize base = QComboBox::minimumSizeHint();
        if (m_measuredItems != count() || m_measuredFont != font()) {
            m_measuredItems = count();
            m_measuredFont = font();
            m_widestTail = 0;
            m_widestName = 0;
            const QFontMetrics metrics = fontMetrics();
            for (int i = 0; i < count(); ++i) {
                m_widestTail =
                    std::max(m_widestTail, metrics.horizontalAdvance(itemData(i, kTailRole).toString()));
                m_widestName = std::max(
                    m_widestName, metrics.horizontalAdvance(
                                      itemData(i, ElidedNameRole).toString().left(kShortestNameLength)));
            }
        }
        // Measured as the box draws its text (see ElidedComboBox): in its edit field, a few
        // pixels inside, the field as narrow as it is with the focus's wider edge.
        QStyleOptionComboBox option;
        initStyleOption(&option);
        option.rect = QRect(0, 0, 1000, base.height());
        option.state |= QStyle::State_HasFocus;
        const int frame =
            1000 -
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
        return {std::max(base.width(), m_widestTail + m_widestName + frame + kElidedTextInset),
                base.height()};
    }
    QSize sizeHint() const override { return QComboBox::sizeHint().expandedTo(minimumSizeHint()); }

protected:
    // The form opens at its usual size, which a school's long admission numbers may not fit:
    // shown in its style, it grows as far as the screen allows so the balance is not cut.
    void showEvent(QShowEvent *event) override {
        QComboBox::showEvent(event);
        QWidget *form = window();
        if (!form || !form->layout()) return;
        const int needed = form->layout()->totalMinimumSize().width();
        const int room = form->screen() ? form->screen()->availableGeometry().width() : needed;
        if (needed > form->width()) form->resize(std::min(needed, room), form->height());
    }

    void keyPressEvent(QKeyEvent *event) override {
        const QString typed = event->text();
        if (typed.isEmpty() || !typed.at(0).isPrint() || (event->modifiers() & ~Qt::ShiftModifier)) {
            QComboBox::keyPressEvent(event);
            return;
        }
        // Keys typed in quick succession make one search, as in a list.
        if (!m_typing.isValid() || m_typing.elapsed() > 1500) m_search.clear();
        m_typing.restart();
        m_search += typed;
        for (int i = 0; i < count(); ++i) {
            if (!itemText(i).contains(m_search, Qt::CaseInsensitive)) continue;
            setCurrentIndex(i);
            break;
        }
        event->accept();
    }

private:
    QString m_search;
    QElapsedTimer m_typing;
    mutable int m_measuredItems = -1;
    mutable QFont m_measuredFont;
    mutable int m_widestTail = 0;
    mutable int m_widestName = 0;
};

} // namespace

FeePaymentForm makeFeePaymentForm(QWidget *parent, const QList<StudentRecord> &learners,
                                  const QString &term) {
    const LocalizationManager *money = LocalizationManager::instance();
    FeePaymentForm payment;
    payment.form = makeFormDialog(parent, QStringLiteral("Record Student Fee Payment"), 480, 340, 360, 260);
    QWidget *dialog = payment.form.dialog;

    payment.learner = new LearnerChoiceBox(dialog);
    payment.learner->setObjectName(QStringLiteral("learnerBox"));
    // Sized by the admission numbers and balances rather than the longest entry, so one long name
    // does not widen the form; the name gives way when the box is narrow.
    payment.learner->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    payment.learner->setMinimumContentsLength(24);
    QString longest;
    for (const StudentRecord &learner : learners) {
        const QString tail = QStringLiteral(" (%1) — Bal: %2")
                                 .arg(learner.admission_no, money->formatCurrency(learner.balance));
        const QString item = learner.full_name + tail;
        if (item.size() > longest.size()) longest = item;
        payment.learner->addItem(item, learner.id);
        payment.learner->setItemData(payment.learner->count() - 1, learner.full_name, ElidedNameRole);
        payment.learner->setItemData(payment.learner->count() - 1, tail, kTailRole);
    }
    // The list opens as wide as its longest entry, so a long name never hides the admission
    // number and the balance that tell two learners of one name apart.
    QAbstractItemView *list = payment.learner->view();
    list->setTextElideMode(Qt::ElideNone);
    list->setMinimumWidth(list->fontMetrics().horizontalAdvance(longest) + 48);

    payment.method = new QComboBox(dialog);
    payment.method->setObjectName(QStringLiteral("methodBox"));
    payment.method->addItems({QStringLiteral("Mobile Money"), QStringLiteral("Bank Transfer"),
                              QStringLiteral("Cheque"), QStringLiteral("Cash")});

    payment.reference = makeFormLine(QStringLiteral("referenceEdit"),
                                     QStringLiteral("Enter payment or receipt reference"), dialog);
    payment.votehead = makeFormLine(QStringLiteral("voteheadEdit"), QString(), dialog);
    payment.votehead->setText(QStringLiteral("%1 Tuition & Fees").arg(term));

    payment.amount = new CheckedDoubleSpinBox(dialog);
    payment.amount->setObjectName(QStringLiteral("amountSpin"));
    payment.amount->setDecimals(2);
    payment.amount->setRange(100, 5000000);
    payment.amount->setSingleStep(1000);
    payment.amount->setValue(15000);

    QFormLayout *rows = payment.form.form;
    rows->addRow(QStringLiteral("Select Learner:"), payment.learner);
    rows->addRow(QStringLiteral("Payment Method:"), payment.method);
    rows->addRow(QStringLiteral("Transaction Reference:"), payment.reference);
    rows->addRow(QStringLiteral("Votehead / Description:"), payment.votehead);
    rows->addRow(QStringLiteral("Amount Paid (%1):").arg(money->currencyCode()), payment.amount);
    addSaveCancel(payment.form);
    return payment;
}

FeeTransactionRecord paymentFromForm(const FeePaymentForm &form, const QString &term, const QString &year) {
    FeeTransactionRecord payment;
    payment.student_id = form.learner->currentData().toInt();
    payment.tx_type = QStringLiteral("PAYMENT");
    payment.payment_method = form.method->currentText();
    payment.reference_code = form.reference->text().trimmed();
    const QString votehead = form.votehead->text().trimmed();
    if (!votehead.isEmpty()) payment.votehead = votehead;
    payment.amount = Money::fromDouble(form.amount->value());
    payment.term = term;
    payment.academic_year = year;
    return payment;
}

QString paymentAlertText(const FeeTransactionRecord &payment, const StudentRecord &learner) {
    const LocalizationManager *money = LocalizationManager::instance();
    // One pass over all seven values: a reference holding "%3" stays as typed.
    return QStringLiteral(
               "Fee payment of %1 received for %2 (%3) via %4 [Ref: %5, Votehead: %6]. New Bal: %7")
        .arg(money->formatCurrency(payment.amount), learner.full_name, learner.admission_no,
             payment.payment_method, payment.reference_code, payment.votehead,
             money->formatCurrency(learner.balance));
}

} // namespace quellora
