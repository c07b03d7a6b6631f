#include "ui/widgets/LearnerChoiceBox.h"

#include "core/util/Csv.h"
#include "ui/widgets/ColumnFit.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <functional>

namespace quellora {

namespace {

// How many of the longest texts are shaped to find the widest: lengths in characters stand in
// for widths, and the few longest hold the widest in any school. Shaping every one of a school's
// thousands of learners would cost the form more than reading them did.
constexpr int kMeasured = 5;
// Keys typed within this many milliseconds of the last make one search, as in a list.
constexpr int kTypingPauseMs = 1500;

// The learners behind the box, one row each: no item is made for each of thousands of learners.
class LearnerChoiceModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setLearners(QList<LearnerChoice> learners) {
        beginResetModel();
        m_learners = std::move(learners);
        endResetModel();
    }
    const QList<LearnerChoice> &learners() const { return m_learners; }

    int rowCount(const QModelIndex &parent = {}) const override {
        return parent.isValid() ? 0 : int(m_learners.size());
    }
    QVariant data(const QModelIndex &index, int role) const override {
        if (!index.isValid() || index.row() >= m_learners.size()) return {};
        const LearnerChoice &learner = m_learners.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
            return QString(learner.head + learner.full_name + learner.tail);
        case Qt::UserRole:
            return learner.id;
        case ElidedNameRole:
            return learner.full_name;
        default:
            return {};
        }
    }

private:
    QList<LearnerChoice> m_learners;
};

// The widest of the texts as the metrics shape them, measuring only the few longest.
int widestOfLongest(const QFontMetrics &metrics, const QList<LearnerChoice> &learners,
                    const std::function<QString(const LearnerChoice &)> &textOf) {
    QStringList longest;
    for (const LearnerChoice &learner : learners) {
        QString text = textOf(learner);
        if (longest.size() == kMeasured && text.size() <= longest.last().size()) continue;
        const auto at =
            std::upper_bound(longest.begin(), longest.end(), text.size(),
                             [](qsizetype length, const QString &kept) { return length > kept.size(); });
        longest.insert(at, std::move(text));
        if (longest.size() > kMeasured) longest.removeLast();
    }
    int widest = 0;
    for (const QString &text : std::as_const(longest))
        widest = std::max(widest, metrics.horizontalAdvance(text));
    return widest;
}

} // namespace

LearnerChoiceBox::LearnerChoiceBox(QWidget *parent) : ElidedComboBox(parent) {
    setModel(new LearnerChoiceModel(this));
    // Sized by what stands around the names rather than the longest entry, so one long name does
    // not widen the form; the name gives way when the box is narrow.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(kShortestNameLength);
    // The list opens as wide as its longest entries, so a long name never hides what tells two
    // learners of one name apart.
    view()->setTextElideMode(Qt::ElideNone);
}

void LearnerChoiceBox::setLearners(QList<LearnerChoice> learners) {
    m_codes.clear();
    m_codes.reserve(learners.size());
    for (const LearnerChoice &learner : std::as_const(learners))
        m_codes << normalizedCode(learner.admission_no);
    static_cast<LearnerChoiceModel *>(model())->setLearners(std::move(learners));
    setCurrentIndex(count() > 0 ? 0 : -1);
    m_measured = false;
    view()->setMinimumWidth(
        widestOfLongest(view()->fontMetrics(), this->learners(),
                        [](const LearnerChoice &l) -> QString { return l.head + l.full_name + l.tail; }) +
        48);
    updateGeometry();
}

const QList<LearnerChoice> &LearnerChoiceBox::learners() const {
    return static_cast<const LearnerChoiceModel *>(model())->learners();
}

int LearnerChoiceBox::currentLearnerId() const {
    const int row = currentIndex();
    return row >= 0 && row < learners().size() ? learners().at(row).id : 0;
}

bool LearnerChoiceBox::chooseLearner(int id) {
    const int row = findData(id);
    if (row < 0) return false;
    setCurrentIndex(row);
    return true;
}

int LearnerChoiceBox::findTyped(const QString &typed) const {
    const QString code = normalizedCode(typed);
    if (code.isEmpty()) return -1;
    // A whole admission number is that learner, never one whose number merely holds it.
    const qsizetype whole = m_codes.indexOf(code);
    if (whole >= 0) return int(whole);
    const QString needle = typed.trimmed();
    const QList<LearnerChoice> &listed = learners();
    for (int row = 0; row < listed.size(); ++row)
        if (listed.at(row).full_name.contains(needle, Qt::CaseInsensitive)) return row;
    for (int row = 0; row < listed.size(); ++row)
        if (listed.at(row).admission_no.contains(needle, Qt::CaseInsensitive)) return row;
    return -1;
}

int LearnerChoiceBox::widthFor(int nameLength) const {
    const QFontMetrics metrics = fontMetrics();
    const QList<LearnerChoice> &listed = learners();
    const int texts =
        widestOfLongest(metrics, listed, [](const LearnerChoice &l) { return l.head; }) +
        widestOfLongest(metrics, listed,
                        [nameLength](const LearnerChoice &l) { return l.full_name.left(nameLength); }) +
        widestOfLongest(metrics, listed, [](const LearnerChoice &l) { return l.tail; });
    // Measured as the box draws its text (see ElidedComboBox): in its edit field, a few pixels
    // inside, the field as narrow as it is with the focus's wider edge.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, 1000, QComboBox::minimumSizeHint().height());
    option.state |= QStyle::State_HasFocus;
    const int frame =
        1000 -
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
    return texts + frame + kElidedTextInset;
}

void LearnerChoiceBox::measure() const {
    if (m_measured) return;
    m_measured = true;
    m_shortestWidth = widthFor(kShortestNameLength);
    m_wholeWidth = widthFor(kWholeNameLength);
}

QSize LearnerChoiceBox::minimumSizeHint() const {
    measure();
    const QSize base = QComboBox::minimumSizeHint();
    return {std::max(base.width(), m_shortestWidth), base.height()};
}

QSize LearnerChoiceBox::sizeHint() const {
    measure();
    const QSize base = QComboBox::sizeHint();
    return {std::max(base.width(), m_wholeWidth), base.height()};
}

void LearnerChoiceBox::showEvent(QShowEvent *event) {
    QComboBox::showEvent(event);
    auto *form = qobject_cast<QDialog *>(window());
    if (!form || !form->layout()) return;
    const int needed = form->layout()->totalSizeHint().width();
    const int room = form->screen() ? form->screen()->availableGeometry().width() : needed;
    if (needed > form->width()) form->resize(std::min(needed, room), form->height());
}

void LearnerChoiceBox::changeEvent(QEvent *event) {
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) m_measured = false;
    ElidedComboBox::changeEvent(event);
}

void LearnerChoiceBox::keyPressEvent(QKeyEvent *event) {
    const QString typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint() || (event->modifiers() & ~Qt::ShiftModifier)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    if (!m_typing.isValid() || m_typing.elapsed() > kTypingPauseMs) m_search.clear();
    m_typing.restart();
    m_search += typed;
    if (const int row = findTyped(m_search); row >= 0) setCurrentIndex(row);
    event->accept();
}

} // namespace quellora
