#include "devices/scanner/BarcodeScannerService.h"

#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/devices/DeviceStore.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "devices/biometrics/PunchDirectory.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace quellora {

namespace {

constexpr int kMinBurstLength = 7;
// Far past any code a school prints: a key held down fills no more than this before the
// burst is dropped.
constexpr int kMaxBurstLength = 512;

bool looksLikeOurCode(const QString &burst) {
    if (burst.size() < kMinBurstLength) return false;
    for (const char *prefix : {"QUELLORA|", "ADM-", "RCT-", "UPI-"})
        if (burst.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) return true;
    return burst.startsWith(QLatin1String("978-"));
}

// A printed receipt's Code 128 reads "<receipt>-<admission>": one token, so no code matches it
// whole. Any of its dashes may end the receipt number; the token names that receipt only when the
// rest is the admission number of the receipt's own learner, so a made-up tail finds nothing.
Fetched<std::optional<FeeTransactionRecord>> receiptOfPrintedBarcode(const DeviceStore &devices,
                                                                     const QStringList &codes) {
    using Found = Fetched<std::optional<FeeTransactionRecord>>;
    for (const QString &code : codes) {
        for (qsizetype dash = code.indexOf(QLatin1Char('-')); dash > 0;
             dash = code.indexOf(QLatin1Char('-'), dash + 1)) {
            const QString admission = code.mid(dash + 1);
            if (admission.isEmpty()) continue;
            Found tx = devices.findTransactionByReceipt({code.left(dash)});
            if (!tx.ok()) return tx;
            if (tx.value() && tx.value()->admission_no.compare(admission, Qt::CaseInsensitive) == 0)
                return tx;
        }
    }
    return Found::rows(std::nullopt);
}

// A field that hides what is typed into it holds a secret, never a scan.
bool isSecretField(const QObject *object) {
    const auto *edit = qobject_cast<const QLineEdit *>(object);
    return edit && edit->echoMode() != QLineEdit::Normal;
}

// A dialog holds the desk's attention: a card read while one is open belongs to nobody's
// register, whatever widget inside it (a greyed field, a button) holds the focus.
bool dialogOpen(const QObject *watched) {
    if (QApplication::activeModalWidget()) return true;
    const auto *widget = qobject_cast<const QWidget *>(watched);
    return widget && qobject_cast<const QDialog *>(widget->window());
}

} // namespace

bool BarcodeScannerService::takesTypedText(const QObject *object) {
    if (const auto *edit = qobject_cast<const QLineEdit *>(object)) return !edit->isReadOnly();
    if (const auto *text = qobject_cast<const QTextEdit *>(object)) return !text->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(object)) return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox *>(object) || qobject_cast<const QComboBox *>(object);
}

BarcodeScannerService *BarcodeScannerService::instance() {
    static BarcodeScannerService *service = new BarcodeScannerService;
    return service;
}

BarcodeScannerService::BarcodeScannerService() {
    qRegisterMetaType<StudentRecord>();
    qRegisterMetaType<FeeTransactionRecord>();
    qRegisterMetaType<LibraryBookRecord>();
    setKeyClock({});
}

void BarcodeScannerService::setKeyClock(KeyClock clock) {
    if (!clock) {
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        clock = [timer] { return timer->elapsed(); };
    }
    m_clock = std::move(clock);
    m_lastKeyAt = m_clock();
    m_buffer.clear();
}

qint64 BarcodeScannerService::keyTime() const {
    return m_clock();
}

void BarcodeScannerService::attachTo(QObject *object) {
    if (object) object->installEventFilter(this);
}

bool BarcodeScannerService::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return false;
    // The application sees one key press several times: at the window, at the focused widget
    // and at each parent it propagates to. Only the widget that has the focus counts it.
    if (!watched->isWidgetType()) return false;
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != watched) return false;
    if (isSecretField(watched) || takesTypedText(watched)) {
        m_buffer.clear();
        return false;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    const qint64 now = m_clock();
    const qint64 gap = now - m_lastKeyAt;
    m_lastKeyAt = now;
    if (gap > kMaxKeyGapMs && !m_buffer.isEmpty()) m_buffer.clear();

    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (looksLikeOurCode(m_buffer)) {
            const QString burst = m_buffer;
            m_buffer.clear();
            // Inside a dialog the scan is neither looked up nor a punch, and its Return presses
            // nothing there either.
            if (!dialogOpen(watched)) processScan(burst, true);
            return true;
        }
        m_buffer.clear();
        return false;
    }
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint()) {
        m_buffer += text;
        if (m_buffer.size() > kMaxBurstLength) m_buffer.clear();
    }
    return false;
}

QString BarcodeScannerService::processScan(const QString &payload, bool recordPunch) {
    const QString text = payload.trimmed();
    if (text.isEmpty()) return QString();
    DatabaseManager *database = DatabaseManager::instance();
    const DeviceStore devices = database->devices();
    const QStringList codes = PunchDirectory::codesIn(text);
    // Only shown: one that could not be read shows as "—".
    const QString currency = shownOrDash(SettingsStore(database->database()).currencyCode());
    QString summary;
    // A look-up that could not be read is no answer that the code names nothing.
    const auto unread = [this, &text](const Failure &failure) {
        const QString said =
            QStringLiteral("Scanned Code: %1, but the school's records could not be read: %2.")
                .arg(text, failureReason(failure));
        emit barcodeNotification(said);
        return said;
    };

    const bool namesReceipt = text.contains(QLatin1String("RCT-"), Qt::CaseInsensitive) ||
                              text.contains(QLatin1String("INV-"), Qt::CaseInsensitive) ||
                              text.contains(QLatin1String("QUELLORA|RECEIPT|"), Qt::CaseInsensitive);
    if (namesReceipt) {
        Fetched<std::optional<FeeTransactionRecord>> found = devices.findTransactionByReceipt(codes);
        if (found.ok() && !found.value()) found = receiptOfPrintedBarcode(devices, codes);
        if (!found.ok()) return unread(found.failure());
        if (const std::optional<FeeTransactionRecord> &tx = found.value()) {
            emit feeReceiptScanned(*tx, text);
            summary = QStringLiteral("Scanned Receipt %1 — %2 (%3 %4 via %5)")
                          .arg(tx->receipt_no, tx->student_name, currency, tx->amount.toFixed(2),
                               tx->payment_method);
        }
    }
    if (summary.isEmpty()) {
        const Fetched<std::optional<int>> learnerId = devices.findLearnerIdByCode(codes);
        if (!learnerId.ok()) return unread(learnerId.failure());
        if (learnerId.value()) {
            const Fetched<StudentRecord> read = database->fetchStudentById(*learnerId.value());
            if (!read.ok()) {
                // A card whose learner could not be read marks nobody and says so.
                summary = QStringLiteral("Scanned a learner ID card, but the learner could not be read: %1.")
                              .arg(failureReason(read.failure()));
                emit barcodeNotification(summary);
                return summary;
            }
            const StudentRecord &learner = read.value();
            const UserRecord user = database->currentUser();
            // A teacher reaches only the learners of their classes: a card of anyone else reads
            // as a code that names nobody, so the scan tells them nothing about the learner.
            if (AccessPolicy::isScopedTeacher(user.role)) {
                const Fetched<TeacherScope> scope = TeacherScopeResolver(database->database()).resolve(user);
                if (!scope.ok()) return unread(scope.failure());
                if (!learnerInScope(learner, scope.value())) {
                    summary = QStringLiteral("Scanned Code: %1").arg(text);
                    emit barcodeNotification(summary);
                    return summary;
                }
            }
            Failure failure;
            BiometricPunchLogRecord punch;
            // Only a desk where the register is taken marks anybody present, and a teacher only
            // the learners of their own classes, as at the class register.
            if (recordPunch && AccessPolicy::mayTakeAttendance(user.role)) {
                const Fetched<TeacherScope> scope = TeacherScopeResolver(database->database()).resolve(user);
                if (scope.ok()) {
                    // A member of staff's card clocks them in as the terminal's punches do; a learner
                    // is marked only within the desk user's classes.
                    const auto inScope = [&](const QString &personType, int learnerId) {
                        if (personType != QLatin1String("STUDENT")) return true;
                        if (learnerId == learner.id) return learnerInScope(learner, scope.value());
                        const Fetched<StudentRecord> other = database->fetchStudentById(learnerId);
                        return other.ok() && learnerInScope(other.value(), scope.value());
                    };
                    const FailureWatch punching;
                    QString why;
                    punch = BiometricDeviceManager::instance()->processBiometricPunch(
                        QStringLiteral("2D QR / Barcode Scanner"), QStringLiteral("USB_HID:BARCODE_QR_WEDGE"),
                        learner.admission_no, QStringLiteral("QR_BARCODE"), Clock::currentDateTime(),
                        QString(), inScope, &why);
                    failure = punching.failure(why);
                } else {
                    failure = scope.failure();
                    punch.mapped_name = learner.full_name;
                    punch.mapped_code = learner.admission_no;
                }
            }
            emit studentCardScanned(learner, text);
            // A balance is shown only to the roles that keep the school's money.
            summary = AccessPolicy::mayHandleFees(user.role)
                          ? QStringLiteral("Scanned Learner ID Card: %1 (%2 — %3, Balance: %4 %5)")
                                .arg(learner.full_name, learner.admission_no, learner.grade_level, currency,
                                     learner.balance.toFixed(2))
                          : QStringLiteral("Scanned Learner ID Card: %1 (%2 — %3)")
                                .arg(learner.full_name, learner.admission_no, learner.grade_level);
            // The desk must see that the card was read but the learner not marked.
            if (!failure.text.isEmpty())
                summary +=
                    QStringLiteral(" — ") + BiometricDeviceManager::punchNotRecordedText(punch, failure);
            else if (punch.attendance_action == QLatin1String("OUT_OF_SCOPE"))
                summary += QStringLiteral(" — ") +
                           AccessPolicy::attendanceScopeRefusal(learner.full_name, learner.admission_no);
        }
    }
    if (summary.isEmpty()) {
        const Fetched<std::optional<LibraryBookRecord>> found = devices.findBookByIsbn(codes);
        if (!found.ok()) return unread(found.failure());
        if (const std::optional<LibraryBookRecord> &book = found.value()) {
            emit libraryBookScanned(*book, text);
            summary = QStringLiteral("Scanned Library Book: %1 (ISBN %2 — %3 copies available)")
                          .arg(book->title, book->isbn)
                          .arg(book->available_copies);
        }
    }
    if (summary.isEmpty()) summary = QStringLiteral("Scanned Code: %1").arg(text);
    emit barcodeNotification(summary);
    return summary;
}

} // namespace quellora
