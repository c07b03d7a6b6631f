#include "ui/widgets/TypedSearch.h"

#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceStore.h"
#include "documents/reportcards/StudentIdCards.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace quellora {

namespace {

// Long enough to take a word typed at any pace as one search, short enough to feel immediate.
constexpr int kTypingPauseMs = 250;

// Marks a search box that reads cards.
constexpr char kReadsCards[] = "quelloraSearchReadsCards";

// In a form, Enter moves on as Tab does, a scan's too; on a page it presses nothing.
void moveOnInForm(QLineEdit *search) {
    if (!qobject_cast<QDialog *>(search->window())) return;
    for (QWidget *next = search->nextInFocusChain(); next && next != search;
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled() &&
            next->window() == search->window()) {
            next->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

// Only a text that is a card's whole text is replaced: a name or a number being typed stays as
// typed. A barcode that could not be looked up stays as scanned and finds nothing, as any
// unknown text does.
void readScannedCard(QLineEdit *search) {
    const QString admission = admissionOfCard(search->text());
    if (!admission.isEmpty() && admission != search->text()) search->setText(admission);
}

class ScannedCardReader : public QObject {
public:
    explicit ScannedCardReader(QLineEdit *search) : QObject(search), m_search(search) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched != m_search || event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        readScannedCard(m_search);
        moveOnInForm(m_search);
        return true;
    }

private:
    QLineEdit *m_search;
};

} // namespace

QString admissionOfCard(const QString &card) {
    const QString typed = card.trimmed();
    QString admission = idCardQrAdmissionNumber(typed);
    if (admission.isEmpty() && typed.contains(QLatin1Char('-')) && !typed.contains(QLatin1Char(' '))) {
        const Fetched<std::optional<QString>> owner =
            DatabaseManager::instance()->devices().findAdmissionByCardBarcode(typed);
        if (owner.ok() && owner.value()) admission = *owner.value();
    }
    return admission;
}

QLineEdit *cardSearch(QWidget *widget) {
    auto *search = qobject_cast<QLineEdit *>(widget);
    return search && search->property(kReadsCards).toBool() ? search : nullptr;
}

void readCardIntoSearch(QLineEdit *search, const QString &admission) {
    if (admission != search->text()) search->setText(admission);
    moveOnInForm(search);
}

void searchScannedCards(QLineEdit *search) {
    if (!search) return;
    search->setProperty(kReadsCards, true);
    auto *reader = new ScannedCardReader(search);
    search->installEventFilter(reader);
    // A card's text left by moving on (Tab, a click elsewhere) is read as well.
    QObject::connect(search, &QLineEdit::editingFinished, reader, [search] { readScannedCard(search); });
}

QTimer *searchWhenTypingPauses(QLineEdit *edit, QObject *context, const std::function<void()> &search) {
    auto *pause = new QTimer(context);
    pause->setSingleShot(true);
    pause->setInterval(kTypingPauseMs);
    QObject::connect(pause, &QTimer::timeout, context, search);
    // A keystroke reports textEdited before textChanged: the running pause marks the change as
    // typed, and only a change made by the program finds none running.
    QObject::connect(edit, &QLineEdit::textEdited, pause, qOverload<>(&QTimer::start));
    QObject::connect(edit, &QLineEdit::textChanged, context, [pause, search] {
        if (!pause->isActive()) search();
    });
    return pause;
}

} // namespace quellora
