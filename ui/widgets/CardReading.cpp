#include "ui/widgets/CardReading.h"

#include "core/util/References.h"
#include "devices/scanner/BarcodeScannerService.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/TypedSearch.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolTip>

#include <memory>
#include <vector>

namespace quellora {

namespace {

constexpr char kReaderName[] = "quelloraCardReader";
constexpr qint64 kMaxKeyGapMs = BarcodeScannerService::kMaxKeyGapMs;
// Far past any card a school prints: a key held down holds back no more than this.
constexpr qsizetype kMaxCardLength = 512;

QString qrPrefix() {
    return QString::fromLatin1(kLearnerCardQrPrefix);
}

// Whether the keys so far begin a card's QR (or are one being read).
bool beginsQr(const QString &keys) {
    const QString prefix = qrPrefix();
    return keys.size() <= prefix.size() ? prefix.startsWith(keys, Qt::CaseInsensitive)
                                        : keys.startsWith(prefix, Qt::CaseInsensitive);
}

bool isQr(const QString &keys) {
    return keys.size() > qrPrefix().size() && beginsQr(keys);
}

// The learner box a card read at field chooses: the box itself, or the first the form offers
// learners in. A page's learner box (a filter) reads only the cards read into it.
LearnerChoiceBox *learnerBoxFor(QWidget *field) {
    if (auto *box = dynamic_cast<LearnerChoiceBox *>(field)) return box;
    auto *form = qobject_cast<QDialog *>(field->window());
    if (!form) return nullptr;
    for (LearnerChoiceBox *box : form->findChildren<LearnerChoiceBox *>())
        if (box->isVisibleTo(form) && box->isEnabled() && box->count() > 0) return box;
    return nullptr;
}

bool printable(const QKeyEvent *key) {
    const QString text = key->text();
    return !text.isEmpty() && text.at(0).isPrint() &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

bool isSecret(const QWidget *field) {
    const auto *line = qobject_cast<const QLineEdit *>(field);
    return line && line->echoMode() != QLineEdit::Normal;
}

class CardReader : public QObject {
public:
    explicit CardReader(QObject *parent) : QObject(parent) {
        m_pause.setSingleShot(true);
        m_pause.setInterval(int(kMaxKeyGapMs) + 1);
        // No key came at a scanner's pace: what was held back was typed by a person.
        connect(&m_pause, &QTimer::timeout, this, [this] {
            if (BarcodeScannerService::instance()->keyTime() - m_lastAt > kMaxKeyGapMs)
                release();
            else
                m_pause.start();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (m_replaying) return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            release();
            return false;
        }
        if (type != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto *field = static_cast<QWidget *>(watched);
        // A key is seen again by each parent it goes on to: only the focused field counts it. An
        // open list reads its own keys.
        if (field != QApplication::focusWidget() || QApplication::activePopupWidget()) return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const qint64 now = BarcodeScannerService::instance()->keyTime();
        if (!m_keys.isEmpty() && (m_field != field || now - m_lastAt > kMaxKeyGapMs)) release();
        if (isSecret(field)) {
            release();
            return false;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (!m_keys.isEmpty() && read(field)) {
                forget();
                key->accept();
                return true;
            }
            release();
            return false;
        }
        if (!printable(key)) {
            release();
            return false;
        }
        const QString text = key->text();
        if (!m_keys.isEmpty()) {
            const Keys next = begins(field, m_keys + text);
            if (next != Keys::Ignored) {
                // Keys held as a QR's that the field reads as they come (a search's barcode) go on.
                if (next == Keys::Followed && m_holding) releaseHeld();
                take(key, text, now);
                return m_holding;
            }
            release();
        }
        const Keys first = begins(field, text);
        if (first == Keys::Ignored) return false;
        m_field = field;
        m_holding = first == Keys::Held;
        take(key, text, now);
        return m_holding;
    }

private:
    // What the keys so far are to the field: no card's beginning; a card's that the field reads
    // as they come (a learner box, a search box's barcode), so they go on to it and are only
    // followed; or a card's the field must not get, so they are held back.
    enum class Keys { Ignored, Followed, Held };

    static Keys begins(QWidget *field, const QString &keys) {
        const bool box = dynamic_cast<LearnerChoiceBox *>(field);
        if (beginsQr(keys)) return box ? Keys::Followed : Keys::Held;
        if (LearnerChoiceBox *learners = learnerBoxFor(field); learners && learners->beginsCardBarcode(keys))
            return box ? Keys::Followed : Keys::Held;
        if (cardSearch(field) && !keys.contains(QLatin1Char(' '))) return Keys::Followed;
        return Keys::Ignored;
    }

    void take(const QKeyEvent *key, const QString &text, qint64 now) {
        m_keys += text;
        m_lastAt = now;
        if (m_holding) {
            m_held.emplace_back(key->clone());
            m_pause.start();
        }
        if (m_keys.size() > kMaxCardLength) release();
    }

    // The card the keys read, ended by Return at field: true when it was read as one event.
    bool read(QWidget *field) {
        const QString card = m_keys;
        if (LearnerChoiceBox *box = learnerBoxFor(field)) {
            if (!box->isCardReading(card)) return false;
            forget();
            box->readCard(card);
            return true;
        }
        if (QLineEdit *search = cardSearch(field)) {
            const QString admission = admissionOfCard(card);
            if (admission.isEmpty()) return false;
            forget();
            readCardIntoSearch(search, admission);
            return true;
        }
        if (!isQr(card)) return false;
        // Nothing here reads a card: in a form, or in a box that takes typing, it is no text.
        // Elsewhere the desk's scanner punches or refuses it as any scan.
        if (!qobject_cast<QDialog *>(field->window()) && !BarcodeScannerService::takesTypedText(field))
            return false;
        forget();
        QToolTip::showText(
            field->mapToGlobal(QPoint(0, field->height())),
            QStringLiteral("A learner's card was read, but nothing here takes a card: it was "
                           "not typed into the field. Scan it into a learner box or a search."),
            field);
        return true;
    }

    // Hands the keys held back to their field, in the order they came, and follows no more.
    void release() {
        QPointer<QWidget> field = m_field;
        std::vector<std::unique_ptr<QKeyEvent>> held = std::move(m_held);
        forget();
        replay(field, held);
    }
    // Hands them on but goes on following the keys.
    void releaseHeld() {
        std::vector<std::unique_ptr<QKeyEvent>> held = std::move(m_held);
        m_held.clear();
        m_holding = false;
        m_pause.stop();
        replay(m_field, held);
    }
    void replay(const QPointer<QWidget> &field, const std::vector<std::unique_ptr<QKeyEvent>> &held) {
        m_replaying = true;
        for (const std::unique_ptr<QKeyEvent> &key : held) {
            if (!field) break;
            QCoreApplication::sendEvent(field, key.get());
        }
        m_replaying = false;
    }
    void forget() {
        m_pause.stop();
        m_held.clear();
        m_keys.clear();
        m_holding = false;
        m_field = nullptr;
    }

    QPointer<QWidget> m_field;
    QString m_keys;
    bool m_holding = false;
    std::vector<std::unique_ptr<QKeyEvent>> m_held;
    qint64 m_lastAt = 0;
    bool m_replaying = false;
    QTimer m_pause;
};

} // namespace

void readCardsAsOneEvent(QApplication *app) {
    if (!app) return;
    QObject *reader = app->findChild<QObject *>(QLatin1String(kReaderName), Qt::FindDirectChildrenOnly);
    if (!reader) {
        reader = new CardReader(app);
        reader->setObjectName(QLatin1String(kReaderName));
    }
    // Installed again, a filter is asked first: ahead of the scanner's and the Enter guard's.
    app->installEventFilter(reader);
}

} // namespace quellora
