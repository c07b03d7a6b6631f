#include "ui/widgets/LearnerChoiceBox.h"

#include "core/database/DatabaseManager.h"
#include "core/learners/StudentStore.h"
#include "core/learners/TeacherScopes.h"
#include "core/util/Csv.h"
#include "core/util/References.h"
#include "documents/reportcards/StudentIdCards.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/ColumnFit.h"

#include "ui/widgets/FormGuards.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/UnreadRecords.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFocusEvent>
#include <QHash>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <functional>

namespace quellora {

namespace {

// How many of the widest texts by estimate are shaped to find the widest: the sum of their
// characters' advances ranks texts as their shaped widths do, and the few widest hold the widest
// in any school. Shaping every one of a school's thousands of learners would cost the form more
// than reading them did, and ranking by length would miss a name of wide letters.
constexpr int kMeasured = 5;
// The fewest rows the list keeps when it moves above the box to stay clear of the fields below:
// a short list that scrolls to the learner typed serves a form high on the screen better than a
// long one over the field the clerk clicks next, where the click would take a learner.
constexpr int kRowsAbove = 1;
// What every learner card's QR begins with.
const QLatin1String kCardPrefix(kLearnerCardQrPrefix);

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

// The widest of the texts as the metrics shape them, shaping only the few widest by estimate.
int widestOfLongest(const QFontMetrics &metrics, const QList<LearnerChoice> &learners,
                    const std::function<QString(const LearnerChoice &)> &textOf) {
    QHash<char16_t, int> advances;
    const auto estimate = [&](const QString &text) {
        qint64 width = 0;
        for (const QChar c : text) {
            auto known = advances.constFind(c.unicode());
            if (known == advances.cend()) known = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            width += *known;
        }
        return width;
    };
    QList<std::pair<qint64, QString>> widest;
    for (const LearnerChoice &learner : learners) {
        QString text = textOf(learner);
        const qint64 width = estimate(text);
        if (widest.size() == kMeasured && width <= widest.last().first) continue;
        const auto at =
            std::upper_bound(widest.begin(), widest.end(), width,
                             [](qint64 w, const std::pair<qint64, QString> &kept) { return w > kept.first; });
        widest.insert(at, {width, std::move(text)});
        if (widest.size() > kMeasured) widest.removeLast();
    }
    // Whole pixels rounded up: a text whose width is cut short by its fraction is ended in "…".
    const QFontMetricsF exact(metrics);
    int shaped = 0;
    for (const auto &[estimated, text] : std::as_const(widest))
        shaped = std::max(shaped, int(std::ceil(exact.horizontalAdvance(text))));
    return shaped;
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
    // Ahead of the list's own handling, which takes Enter as the row highlighted.
    view()->installEventFilter(this);
    setNoneChosenRefusal(noLearnerChosenTitle(), QString());
    // A learner chosen from the list by hand (a click, the arrow keys) stands for itself, not
    // for what was typed before: the next key begins a new text.
    connect(this, &QComboBox::activated, this, [this] {
        m_search.clear();
        m_freshSearch = true;
        setPlaceholderText(QString());
    });
}

void LearnerChoiceBox::setLearners(QList<LearnerChoice> learners) {
    const bool listedBefore = count() > 0;
    const int chosen = currentLearnerId();
    m_codes.clear();
    m_codes.reserve(learners.size());
    for (const LearnerChoice &learner : std::as_const(learners))
        m_codes << normalizedCode(learner.admission_no);
    static_cast<LearnerChoiceModel *>(model())->setLearners(std::move(learners));
    // Nobody is chosen for the user: a box listing its first learners chooses nobody, and a
    // refresh keeps the learner the user chose, or nobody.
    if (!listedBefore) setPlaceholderText(QString());
    setCurrentIndex(chosen > 0 ? findData(chosen) : -1);
    m_measured = false;
    view()->setMinimumWidth(
        widestOfLongest(view()->fontMetrics(), this->learners(),
                        [](const LearnerChoice &l) -> QString { return l.head + l.full_name + l.tail; }) +
        48);
    updateGeometry();
    // The box often stands in a row of its own inside a wrapping row of fields (a label and the
    // box): that row keeps the width it was laid out with while the box had no learners unless it
    // too is told its size changed.
    if (QWidget *row = parentWidget(); row && !row->isWindow()) row->updateGeometry();
}

const QList<LearnerChoice> &LearnerChoiceBox::learners() const {
    return static_cast<const LearnerChoiceModel *>(model())->learners();
}

int LearnerChoiceBox::currentLearnerId() const {
    const int row = currentIndex();
    return row >= 0 && row < learners().size() ? learners().at(row).id : 0;
}

void LearnerChoiceBox::setOutsideScope(const QStringList &admissionNumbers) {
    m_outsideScope.clear();
    for (const QString &number : admissionNumbers)
        m_outsideScope.insert(normalizedCode(number));
}

bool LearnerChoiceBox::chooseLearner(int id) {
    const int row = findData(id);
    if (row < 0) return false;
    m_search.clear();
    m_freshSearch = true;
    setPlaceholderText(QString());
    setCurrentIndex(row);
    return true;
}

void LearnerChoiceBox::setLearnerCards(const QList<StudentRecord> &learners) {
    m_cardCodes.clear();
    m_cardCodes.reserve(learners.size());
    for (const StudentRecord &learner : learners)
        m_cardCodes.insert(normalizedCode(idCardBarcodeText(learner)), learner.id);
    m_cardTexts = m_cardCodes.keys();
    m_cardTexts.sort();
}

bool LearnerChoiceBox::beginsCardBarcode(const QString &text) const {
    if (text.isEmpty()) return false;
    // Compared as the keys come, blanks included: a blank begins no card.
    const QString typed = withoutFormatCharacters(text).normalized(QString::NormalizationForm_KC).toUpper();
    const auto next = std::lower_bound(m_cardTexts.cbegin(), m_cardTexts.cend(), typed);
    if (next != m_cardTexts.cend() && next->startsWith(typed)) return true;
    // A card of a learner the user may not reach is read whole too, to be refused.
    if (!outsideCardAdmission(typed).isEmpty()) return true;
    // The number itself, before the dash that ends it.
    for (const QString &number : m_outsideScope)
        if (number.startsWith(typed)) return true;
    return false;
}

bool LearnerChoiceBox::isCardReading(const QString &text) const {
    const QString code = normalizedCode(text);
    return (code.startsWith(kCardPrefix) && code.size() > kCardPrefix.size()) || m_cardCodes.contains(code) ||
           !outsideCardAdmission(code).isEmpty();
}

QString LearnerChoiceBox::outsideCardAdmission(const QString &code) const {
    for (qsizetype dash = code.indexOf(QLatin1Char('-')); dash > 0;
         dash = code.indexOf(QLatin1Char('-'), dash + 1))
        if (m_outsideScope.contains(code.left(dash))) return code.left(dash);
    return QString();
}

void LearnerChoiceBox::readCard(const QString &card) {
    // An open list closes on the card, never on what was typed into it before.
    m_typedInList = false;
    if (view()->isVisible()) hidePopup();
    m_search = card;
    endText(hasFocus());
}

int LearnerChoiceBox::findTyped(const QString &typed) const {
    const QString code = normalizedCode(typed);
    if (code.isEmpty()) return -1;
    // A whole admission number is that learner, never one whose number merely holds it.
    const qsizetype whole = m_codes.indexOf(code);
    if (whole >= 0) return int(whole);
    // A learner's card read by a scanner types what its codes hold: the QR's
    // "QUELLORA|ID|<admission>|<UPI>|<year>", or the barcode's "<admission>-<UPI>". Either is
    // that learner whole, or nobody.
    if (code.startsWith(kCardPrefix))
        return int(m_codes.indexOf(normalizedCode(idCardQrAdmissionNumber(code))));
    if (const auto carded = m_cardCodes.constFind(code); carded != m_cardCodes.cend())
        return findData(carded.value());
    const QString needle = typed.trimmed();
    const QList<LearnerChoice> &listed = learners();
    for (int row = 0; row < listed.size(); ++row)
        if (listed.at(row).full_name.contains(needle, Qt::CaseInsensitive)) return row;
    for (int row = 0; row < listed.size(); ++row)
        if (listed.at(row).admission_no.contains(needle, Qt::CaseInsensitive)) return row;
    return -1;
}

void LearnerChoiceBox::setNoneChosenRefusal(const QString &title, const QString &text) {
    m_refusalTitle = title;
    m_refusalText = text;
}

QString LearnerChoiceBox::refusalOf(const QString &typedText) const {
    const QString typed = typedText.trimmed();
    // A card's QR is spoken of by the admission number it holds.
    const QString carded = idCardQrAdmissionNumber(typed);
    QString number = carded.isEmpty() ? outsideCardAdmission(normalizedCode(typed)) : carded;
    if (number.isEmpty()) number = typed;
    if (m_outsideScope.contains(normalizedCode(number)))
        return QStringLiteral("The learner with the admission number \"%1\" is not in a class you teach: "
                              "choose one of your own learners from the list.")
            .arg(number);
    if (!carded.isEmpty())
        return QStringLiteral("The card read names the admission number \"%1\", which no learner in "
                              "the list has: choose the learner from the list.")
            .arg(number);
    return QStringLiteral("No learner has the admission number or name \"%1\": type it again or choose the "
                          "learner from the list.")
        .arg(typed);
}

std::pair<QString, QString> LearnerChoiceBox::noneChosenRefusal() const {
    if (!m_refusalText.isEmpty()) return {m_refusalTitle, m_refusalText};
    const QString typed = placeholderText().trimmed();
    if (typed.isEmpty()) return {m_refusalTitle, noLearnerChosenText()};
    return {m_refusalTitle, refusalOf(typed) + QStringLiteral(" Nothing was saved.")};
}

int LearnerChoiceBox::widthFor(int nameLength) const {
    const QFontMetrics metrics = fontMetrics();
    const QList<LearnerChoice> &listed = learners();
    const int parts =
        widestOfLongest(metrics, listed, [](const LearnerChoice &l) { return l.head; }) +
        widestOfLongest(metrics, listed,
                        [nameLength](const LearnerChoice &l) { return l.full_name.left(nameLength); }) +
        widestOfLongest(metrics, listed, [](const LearnerChoice &l) { return l.tail; });
    // An entry shaped whole is a pixel or two wider than its parts shaped apart: the widest
    // entries are measured whole too, or the box ends the widest in "…" for want of them.
    const int texts = std::max(parts, widestOfLongest(metrics, listed, [nameLength](const LearnerChoice &l) {
                                   return QString(l.head + l.full_name.left(nameLength) + l.tail);
                               }));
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

void LearnerChoiceBox::endText(bool moveOn) {
    const QString typed = m_search;
    if (!typed.isEmpty()) chooseFound(findTyped(typed), typed);
    // A scanner ends each card with Enter: the next card is a text of its own, never joined to
    // this one, whose learner the joined text would still find.
    m_search.clear();
    m_freshSearch = true;
    if (!typed.isEmpty() && currentLearnerId() == 0) {
        // A card or text of nobody the user reaches chooses nobody and says so where the clerk
        // looks; the focus stays for the next card.
        QToolTip::showText(mapToGlobal(QPoint(0, height())), refusalOf(typed), this);
        return;
    }
    // Moves on as Tab does, so the figure typed next goes to the next box, brought into view.
    if (moveOn) focusNextChild();
}

bool LearnerChoiceBox::takeTypedKey(const QKeyEvent *event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (event->matches(QKeySequence::Paste)) {
        // A pasted number is a text of its own, its line breaks and outer blanks aside.
        const QClipboard *clipboard = QGuiApplication::clipboard();
        m_search = clipboard ? clipboard->text().simplified() : QString();
    } else if (event->key() == Qt::Key_Backspace && !modifiers) {
        // Takes back the last key of the text kept, whenever it was typed.
        if (m_search.isEmpty()) return false;
        m_search.chop(1);
    } else {
        const QString typed = event->text();
        if (typed.isEmpty() || !typed.at(0).isPrint() || modifiers) return false;
        if (m_freshSearch) m_search.clear();
        m_search += typed;
        // A card read into a box that held a text begins a text of its own where its code begins.
        if (const qsizetype card = m_search.lastIndexOf(kCardPrefix, -1, Qt::CaseInsensitive); card > 0)
            m_search.remove(0, card);
    }
    m_freshSearch = false;
    return true;
}

void LearnerChoiceBox::chooseFound(int row, const QString &typed) {
    // Shown in place of a learner when it finds nobody, so the box never shows a learner it has
    // not chosen, nor goes blank over what was typed.
    setPlaceholderText(row < 0 ? typed : QString());
    setCurrentIndex(row);
    update();
}

void LearnerChoiceBox::keyPressEvent(QKeyEvent *event) {
    if (view()->isVisible()) {
        // The list is open but the keys came to the box: as if typed into the list.
        if (eventFilter(view(), event)) return;
        QComboBox::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (key == Qt::Key_Enter || key == Qt::Key_Return) {
        // The box already chose what the text finds; Enter here is never the form's Save.
        event->accept();
        m_enterTaken = false;
        endText();
        return;
    }
    if (!takeTypedKey(event)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    chooseFound(m_search.isEmpty() ? -1 : findTyped(m_search), m_search);
    event->accept();
}

void LearnerChoiceBox::focusInEvent(QFocusEvent *event) {
    // The focus coming back from the box's own list, or with its window, is no new visit.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        m_freshSearch = true;
    ElidedComboBox::focusInEvent(event);
}

void LearnerChoiceBox::closeListOnKey() {
    if (!m_typedInList && m_movedByKeys) {
        // Moved through with the arrow keys: the row highlighted is the learner chosen, as a click
        // on it. A highlight the pointer left in passing chooses nobody.
        const QModelIndex highlighted = view()->currentIndex();
        if (highlighted.isValid() && highlighted.row() != currentIndex()) {
            hidePopup();
            setCurrentIndex(highlighted.row());
            emit activated(highlighted.row());
            return;
        }
    }
    hidePopup();
}

bool LearnerChoiceBox::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type type = event->type();
    if (watched != view() || (type != QEvent::KeyPress && type != QEvent::ShortcutOverride))
        return ElidedComboBox::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool enter = key->key() == Qt::Key_Enter || key->key() == Qt::Key_Return;
    if (enter) {
        // The list takes Enter as the row highlighted while the key is still a shortcut to be
        // claimed, and again as it is pressed: both are the learner typed, once.
        if (type == QEvent::KeyPress && m_enterTaken) {
            m_enterTaken = false;
            endText();
            return true;
        }
        if (!m_typedInList && m_movedByKeys && view()->currentIndex().isValid()) return false;
        // The learner typed (hidePopup takes it), or, with nothing typed and nothing highlighted,
        // the learner chosen before.
        if (!m_typedInList) m_search.clear();
        hidePopup();
        key->accept();
        // The press that follows the claim ends the text, wherever it lands: moving on now would
        // hand it to the next field.
        m_enterTaken = type == QEvent::ShortcutOverride;
        if (!m_enterTaken) endText();
        return true;
    }
    if (type != QEvent::KeyPress) return false;
    switch (key->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Moving through the list by hand: closing it then takes the row moved to.
        m_typedInList = false;
        m_movedByKeys = true;
        m_search.clear();
        return false;
    case Qt::Key_Escape:
        // Closes the list on what the text found, never on the learner chosen before the text.
        hidePopup();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: {
        closeListOnKey();
        focusNextPrevChild(key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
        return true;
    }
    default:
        break;
    }
    if (!takeTypedKey(key)) return false;
    m_typedInList = true;
    const int row = m_search.isEmpty() ? -1 : findTyped(m_search);
    if (row >= 0) {
        const QModelIndex found = model()->index(row, modelColumn());
        view()->setCurrentIndex(found);
        view()->scrollTo(found);
    } else {
        view()->setCurrentIndex(QModelIndex());
    }
    return true;
}

void LearnerChoiceBox::showPopup() {
    m_freshSearch = true;
    m_typedInList = false;
    m_movedByKeys = false;
    m_enterTaken = false;
    // With nobody chosen the list opens with no row highlighted: a list taking the focus would
    // otherwise highlight its first learner, and Enter or Tab take them though nobody chose them.
    if (currentIndex() < 0) view()->setCurrentIndex(QModelIndex());
    ElidedComboBox::showPopup();
    placeListClearOfFields();
}

void LearnerChoiceBox::hidePopup() {
    const bool typed = m_typedInList;
    m_typedInList = false;
    ElidedComboBox::hidePopup();
    // However the list closes (Enter, Tab, Escape, a click beside it, the form losing the
    // focus), what was typed into it is the learner chosen; a click on a row then chooses that
    // row after this.
    if (typed) chooseFound(m_search.isEmpty() ? -1 : findTyped(m_search), m_search);
}

void LearnerChoiceBox::placeListClearOfFields() {
    QWidget *list = view()->window();
    if (!list || list == window() || !list->isVisible() || !screen()) return;
    const QRect room = screen()->availableGeometry();
    const QPoint boxTop = mapToGlobal(QPoint(0, 0));
    const QRect shown = list->geometry();
    // Already clear of everything below the box.
    if (shown.bottom() < boxTop.y()) return;
    const int rowHeight = std::max(1, view()->sizeHintForRow(0));
    const int above = boxTop.y() - room.top();
    const int frame = shown.height() - view()->viewport()->height();
    const int fewest = std::min(shown.height(), frame + kRowsAbove * rowHeight);
    if (above < fewest) return;
    const int height = std::min(shown.height(), above);
    list->setGeometry(shown.left(), boxTop.y() - height, shown.width(), height);
    if (view()->currentIndex().isValid()) view()->scrollTo(view()->currentIndex());
}

bool checkLearnersChosen(QWidget *form) {
    if (!form) return true;
    for (LearnerChoiceBox *box : form->findChildren<LearnerChoiceBox *>()) {
        if (!box->isVisibleTo(form) || !box->isEnabled() || box->count() == 0) continue;
        if (box->currentLearnerId() > 0) continue;
        const auto [title, text] = box->noneChosenRefusal();
        Prompts::instance()->warning(form, title, text);
        box->setFocus(Qt::OtherFocusReason);
        bringIntoView(box);
        return false;
    }
    return true;
}

Fetched<OfferedLearners> readOfferedLearners(const QString &status) {
    DatabaseManager *dbm = DatabaseManager::instance();
    return readOfferedLearners(dbm->database(), dbm->currentUser(), status);
}

std::optional<OfferedLearners> learnersForForm(QWidget *parent, const QString &enrolFirst,
                                               const QString &status) {
    Fetched<OfferedLearners> read = readOfferedLearners(status);
    if (unreadWarned(parent, read, QStringLiteral("learner register"))) return std::nullopt;
    OfferedLearners learners = std::move(read).value();
    if (learners.learners.isEmpty()) {
        Prompts::instance()->information(parent, QStringLiteral("No Learners"),
                                         noLearnerOfferedText(!learners.outsideScope.isEmpty(), enrolFirst));
        return std::nullopt;
    }
    return learners;
}

} // namespace quellora
