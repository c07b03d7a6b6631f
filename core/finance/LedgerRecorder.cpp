#include "core/finance/LedgerRecorder.h"

#include "core/database/DataHelpers.h"
#include "core/database/SettingsStore.h"
#include "core/util/Amounts.h"
#include "core/util/Clock.h"
#include "core/util/References.h"

namespace quellora {

QString ledgerDocumentNumber(const QString &prefix, const QString &year, qint64 sequence) {
    return prefix + QLatin1Char('-') + year + QLatin1Char('-') +
           QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0'));
}

QString ledgerPrefixForType(const QString &txType) {
    if (txType == QLatin1String("INVOICE")) return QStringLiteral("INV");
    if (txType == QLatin1String("CREDIT_NOTE")) return QStringLiteral("CRN");
    return QStringLiteral("RCT");
}

LedgerRecorder::LedgerRecorder(QSqlDatabase db, UserRecord actor)
    : m_db(db), m_actor(std::move(actor)),
      m_insert(db,
               QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                              "payment_method, reference_code, reference_key, amount, term, academic_year, "
                              "tx_date, recorded_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
      m_audit(db, AuditTrail(db, m_actor.username)) {}

Fetched<qint64> LedgerRecorder::nextSequence() {
    if (m_nextId == 0) {
        const Fetched<qint64> next = nextRowId(m_db, QStringLiteral("fee_transactions"));
        if (!next.ok()) return next;
        m_nextId = next.value();
    }
    return Fetched<qint64>::rows(m_nextId);
}

LedgerWrite LedgerRecorder::failure(const SqlQuery &statement) const {
    // A constraint refuses this row alone; anything else is the database's trouble, and a
    // statement that failed that way may have taken the caller's whole transaction with it.
    return (statement.lastError().nativeErrorCode().toInt() & 0xff) == 19 ? LedgerWrite::Refused
                                                                          : LedgerWrite::Failed;
}

LedgerWrite LedgerRecorder::record(FeeTransactionRecord &record, QString *error) {
    if (record.receipt_no.trimmed().isEmpty()) {
        const Fetched<qint64> sequence = nextSequence();
        if (!sequence.ok()) {
            if (error) *error = sequence.why();
            return LedgerWrite::Failed;
        }
        record.receipt_no =
            ledgerDocumentNumber(ledgerPrefixForType(record.tx_type),
                                 Clock::currentDate().toString(QStringLiteral("yyyy")), sequence.value());
    }
    if (record.recorded_by.isEmpty())
        record.recorded_by = m_actor.fullName.isEmpty() ? QStringLiteral("Bursar") : m_actor.fullName;
    if (record.tx_date.isEmpty()) record.tx_date = Clock::currentDate().toString(Qt::ISODate);

    // The school's own currency, read once for the batch this recorder writes; its audit entry is
    // never written in a currency that could not be read.
    if (m_currency.isEmpty()) {
        const Fetched<QString> currency = SettingsStore(m_db).currencyCode();
        if (!currency.ok()) {
            if (error) *error = unreadSettingText(QStringLiteral("school's currency"));
            return LedgerWrite::Failed;
        }
        m_currency = currency.value();
    }
    const int previousId = record.id;
    const LedgerWrite written = insert(record, error);
    if (written != LedgerWrite::Written) return written;
    const QString details =
        QStringLiteral("%1 %2 %3 (%4)")
            .arg(record.receipt_no, m_currency, record.amount.toFixed(2), textOrEmpty(record.payment_method));
    if (!m_audit.append(QStringLiteral("FINANCE_") + record.tx_type, details, error)) {
        record.id = previousId;
        return LedgerWrite::Failed;
    }
    return LedgerWrite::Written;
}

int LedgerRecorder::recordEach(QList<FeeTransactionRecord> &rows, QString *error, QString *refused) {
    int written = 0;
    for (FeeTransactionRecord &row : rows) {
        QString reason;
        switch (record(row, &reason)) {
        case LedgerWrite::Written:
            ++written;
            break;
        case LedgerWrite::Refused:
            if (refused) *refused = reason;
            break;
        case LedgerWrite::Failed:
            if (error) *error = reason;
            return -1;
        }
    }
    return written;
}

LedgerWrite LedgerRecorder::insert(FeeTransactionRecord &record, QString *error) {
    // Whoever writes the row (a form, the portal, a statement, a batch), the ledger keeps only
    // amounts its balances can add up: a payment of 1e308 would saturate and break every later
    // sum of the learner's rows.
    QString refusal = amountRefusal(record.amount, AmountSign::Positive, QStringLiteral("The amount"));
    // Every road onto the ledger passes here, so a reference that would compare as another
    // payment's look-alike is refused whoever typed it.
    if (refusal.isEmpty()) refusal = referenceRefusal(record.reference_code);
    if (!refusal.isEmpty()) {
        if (error) *error = refusal;
        return LedgerWrite::Refused;
    }
    // Only an unset votehead or method takes the default; one the caller set to empty text is
    // stored empty.
    const QString votehead = record.votehead.isNull() ? QStringLiteral("Tuition") : record.votehead;
    QString method = record.payment_method;
    if (method.isNull())
        method = record.tx_type == QLatin1String("INVOICE") ? QStringLiteral("System Billing")
                                                            : QStringLiteral("Cash");
    m_insert.add(textOrEmpty(record.receipt_no))
        .add(record.student_id)
        .add(textOrEmpty(record.tx_type))
        .add(votehead)
        .add(method)
        .add(textOrEmpty(record.reference_code))
        .add(referenceKey(record.reference_code))
        .add(record.amount.toDouble())
        .add(textOrEmpty(record.term))
        .add(textOrEmpty(record.academic_year))
        .add(textOrEmpty(record.tx_date))
        .add(textOrEmpty(record.recorded_by));
    if (!m_insert.exec(error)) return failure(m_insert);
    const qint64 id = m_insert.lastInsertId().toLongLong();
    record.id = int(id);
    m_nextId = id + 1;
    return LedgerWrite::Written;
}

} // namespace quellora
