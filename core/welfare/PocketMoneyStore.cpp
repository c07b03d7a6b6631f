/*
 * Keeps each learner's pocket money as a ledger of deposits and withdrawals; no balance is stored,
 * it is summed from the rows whenever it is needed. Recording a movement settles permission, type
 * and reference format first, then opens a guard under which the repeated-reference check, the
 * balance check, the receipt draw and the audited insert all happen before one commit. A failed
 * read at any of these steps refuses the movement, since it proves neither an empty wallet nor an
 * unused number. The two fetches give wallet totals and single movements for the learners the
 * actor reaches.
 */
#include "core/welfare/PocketMoneyStore.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/AuditedChange.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Randomness.h"
#include "core/util/Amounts.h"
#include "core/util/References.h"
#include "core/welfare/WelfareRows.h"
#include "core/welfare/WelfareText.h"

namespace quellora {

namespace {

// Four hex digits give 65,536 numbers a day; a busy tuck shop draws a taken one now and then,
// and this many draws in a row all taken would need a day of tens of thousands of rows.
constexpr int kReceiptDraws = 32;

// Whether a receipt number is already on the ledger. A ledger that could not be searched is a
// failure, never a number taken: drawn again and again, it was told as a run of bad luck.
Fetched<bool> receiptTaken(const QSqlDatabase &db, const QString &receipt) {
    // Only the presence of a row matters, so the reader ignores its content: an empty optional
    // means the number is free, a filled one that it is taken.
    SqlQuery query(db, QStringLiteral("SELECT 1 AS taken FROM pocket_money_ledger WHERE receipt_no = ?"));
    query.add(receipt);
    const Fetched<std::optional<bool>> row = fetchOneRow(query, [](const SqlQuery &) { return true; });
    if (!row.ok()) return failedAs<bool>(row);
    return Fetched<bool>::rows(row.value().has_value());
}

} // namespace

// One shared table, built on the first call and returned by reference. A third word would need
// more than an entry here: the balance check in recordPocketMoney subtracts whatever is not a
// DEPOSIT, while fetchPocketMoneyBalances sums the two words by name and would leave it out.
const WordTable &pocketMoneyTypes() {
    static const WordTable types({QStringLiteral("DEPOSIT"), QStringLiteral("WITHDRAWAL")});
    return types;
}

bool PocketMoneyStore::recordPocketMoney(const PocketMoneyTxRecord &record, QString *receiptNo,
                                         QString *error) {
    // Only whether the amount is refused is used here, so no field name is passed; one message
    // covers both the learner and the amount.
    if (record.student_id < 1 || !amountRefusal(record.amount, AmountSign::Positive, QString()).isEmpty())
        return refuse(error, QStringLiteral("Learner and positive amount are required."));
    // The wallet is the learner's, kept at the welfare desk: its writer asks who is acting now,
    // whatever form or route brought the entry.
    if (!AccessPolicy::mayKeepPocketMoney(m_actor.role, error)) return false;
    // The role alone is not enough: the actor must also be allowed this particular learner.
    if (!mayWriteForLearner(m_db, m_actor, record.student_id, AccessPolicy::pocketMoneyScopeRefusal, error))
        return false;
    // A type the writer was not given is the deposit a desk's default is; one given is one of
    // the wallet's two words, since "debit" or "Withdraw" filed as a deposit credits the wallet.
    const QString type = record.tx_type.trimmed().isEmpty() ? QStringLiteral("DEPOSIT")
                                                            : pocketMoneyTypes().match(record.tx_type);
    // Empty here means that something was typed and it is none of the words, as blank input has
    // already become DEPOSIT. " withdrawal " matches as WITHDRAWAL; "Withdraw" is refused.
    if (type.isEmpty())
        return refuse(error, pocketMoneyTypes().refusal(QStringLiteral("The movement type"), record.tx_type));
    const bool withdrawal = type == QLatin1String("WITHDRAWAL");
    if (const QString refusal = referenceRefusal(record.ref_code); !refusal.isEmpty())
        return refuse(error, refusal);

    // Held from here to the commit so that the balance cannot change between the check and the
    // insert. With 500 in the wallet and two withdrawals of 300 at once, the second waits, finds
    // 200 and is refused; without the lock both could pass.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    // Checked under the write lock: a second tap cannot slip in between the look-up and the row.
    if (!withdrawal && !referenceNewToWallet(record.student_id, record.ref_code, error)) return false;

    // Only a withdrawal needs the balance. Deposits of 500 and 200 less a withdrawal of 150 leave
    // 550: taking exactly 550 is allowed, 550.01 is refused. A learner with no rows has 0.00.
    if (withdrawal) {
        Money balance;
        SqlQuery wallet(m_db,
                        QStringLiteral("SELECT COALESCE(SUM(CASE WHEN tx_type = 'DEPOSIT' THEN amount ELSE "
                                       "-amount END), 0.0) AS balance FROM pocket_money_ledger WHERE "
                                       "student_id = ?"));
        wallet.add(record.student_id);
        // A wallet that could not be read holds no 0.00 to refuse against.
        QString readError;
        if (!wallet.exec(&readError)) return refuse(error, readError);
        if (wallet.next()) balance = wallet.money("balance");
        if (wallet.failed()) return refuse(error, wallet.errorText());
        // Ends the read before the same connection goes on to write to the table it was reading.
        wallet.finish();
        if (record.amount > balance)
            return refuse(error, QStringLiteral("Insufficient pocket money wallet balance (Available: %1).")
                                     .arg(balance.toFixed(2)));
    }

    // A number supplied by the caller is kept as it is; one is drawn only when it is blank.
    QString receipt = trimmedOrEmpty(record.receipt_no);
    if (receipt.isEmpty()) {
        // The date gives each day its own run of numbers: on 5 March 2025 a draw could be
        // "PKT-250305-0A3F".
        const QString prefix =
            QStringLiteral("PKT-%1-").arg(Clock::currentDate().toString(QStringLiteral("yyMMdd")));
        // Stops at the first free candidate. As the guard is still open, a number found free here
        // is still free when the row is inserted.
        for (int draw = 0; draw < kReceiptDraws && receipt.isEmpty(); ++draw) {
            const QString candidate = prefix + Randomness::hex(2).toUpper();
            const Fetched<bool> taken = receiptTaken(m_db, candidate);
            // A failed search ends the recording at once and does not use up another draw.
            if (!taken.ok()) return refuse(error, taken.why());
            if (!taken.value()) receipt = candidate;
        }
        if (receipt.isEmpty())
            return refuse(error, QStringLiteral("Could not draw an unused pocket money receipt number; "
                                                "please record the transaction again."));
    }

    const QString description =
        trimmedOr(record.description, withdrawal ? QStringLiteral("Tuckshop / Canteen Withdrawal")
                                                 : QStringLiteral("Parent Pocket Money Deposit"));
    // ref_code keeps the reference as typed, for display, and ref_key its normalised form, which
    // referenceNewToWallet searches by. Both must come from the same record.ref_code or a repeated
    // payment would go unnoticed. The audit text carries the final type and receipt, including a
    // defaulted type and a drawn number.
    const bool written = runAuditedChange(
        m_db, audit(),
        QStringLiteral(
            "INSERT INTO pocket_money_ledger (receipt_no, student_id, tx_type, amount, payment_mode, "
            "ref_code, ref_key, description, tx_date, recorded_by) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {receipt, record.student_id, type, record.amount.toDouble(),
         trimmedOr(record.payment_mode, QStringLiteral("Cash")), trimmedOrEmpty(record.ref_code),
         referenceKey(record.ref_code), description, trimmedOr(record.tx_date, welfare::isoToday()),
         welfare::recorder(record.recorded_by, m_actor, QStringLiteral("Boarding Matron"))},
        QStringLiteral("POCKET_MONEY_TX"),
        QStringLiteral("Student #%1 %2 %3 (%4)")
            .arg(QString::number(record.student_id), type, record.amount.toFixed(2), receipt),
        error);
    if (!written || !transaction.commit(error)) return false;
    // Set only after the commit, so no receipt number is handed out for a movement that was not
    // stored.
    if (receiptNo) *receiptNo = receipt;
    return true;
}

// Returns true only when the ledger was read to its end without a match. A match and a failed read
// both refuse, each with its own message, so the caller just passes the false on.
bool PocketMoneyStore::referenceNewToWallet(int studentId, const QString &reference, QString *error) const {
    const QString wanted = referenceKey(reference);
    // A deposit without a reference, such as cash, has nothing to compare and may be repeated
    // freely.
    if (wanted.isEmpty()) return true;
    // Every wallet's deposits, oldest first: one M-Pesa payment credits one wallet, whichever
    // learner the code was typed for the second time. Another learner's wallet is not named.
    SqlQuery rows(
        m_db,
        QStringLiteral("SELECT student_id, receipt_no, amount, ref_code, tx_date FROM pocket_money_ledger "
                       "WHERE tx_type = 'DEPOSIT' AND ref_code <> '' AND (ref_key = ? OR ref_key IS NULL) "
                       "ORDER BY id"));
    // The query also brings in rows whose ref_key is NULL, as SQL cannot tell what their key would
    // be. The loop works the key out from ref_code for each row and lets that comparison decide.
    rows.add(wanted);
    QString unread;
    if (rows.exec(&unread)) {
        while (rows.next())
            if (referenceKey(rows.text("ref_code")) == wanted)
                return refuse(
                    error, QStringLiteral("The reference %1 is already on %2: receipt %3, %4 on %5. It was "
                                          "not posted again.")
                               .arg(rows.text("ref_code"),
                                    rows.integer("student_id") == studentId
                                        ? QStringLiteral("this learner's wallet")
                                        : QStringLiteral("another learner's wallet"),
                                    rows.text("receipt_no"),
                                    LocalizationManager::instance()->formatCurrency(rows.money("amount")),
                                    rows.text("tx_date")));
        // The loop ends in the same way at the last row and on a read error; only the former shows
        // that the reference is new. An error falls through to the refusal below, as a failed exec
        // does.
        if (!rows.failed()) return true;
        unread = rows.errorText();
    }
    return refuse(error,
                  QStringLiteral("The wallet could not be checked for the reference %1, so nothing was "
                                 "posted: %2")
                      .arg(reference.trimmed(), unread));
}

Fetched<QList<PocketMoneyBalanceRecord>> PocketMoneyStore::fetchPocketMoneyBalances() const {
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<QList<PocketMoneyBalanceRecord>>(reach);
    // Narrows on s.id and not on the ledger's student_id, which is NULL for a learner without
    // movements: the LEFT JOIN keeps such learners, and a test on that column would drop them.
    const QString reached = reach.value().clause(QStringLiteral(" AND "), QStringLiteral("s.id"));
    // Active boarders are listed even with an empty wallet, at 0 deposited and 0 withdrawn; other
    // active learners only once money has moved. The status and reach conditions act before the
    // grouping, the HAVING on the finished sums.
    SqlQuery query(
        m_db, QStringLiteral(
                  "SELECT s.id AS student_id, s.admission_no, s.full_name, s.grade_level, s.boarding_status, "
                  "COALESCE(SUM(CASE WHEN pm.tx_type = 'DEPOSIT' THEN pm.amount ELSE 0.0 END), 0.0) AS "
                  "deps, COALESCE(SUM(CASE WHEN pm.tx_type = 'WITHDRAWAL' THEN pm.amount ELSE 0.0 END), "
                  "0.0) AS wds FROM students s LEFT JOIN pocket_money_ledger pm ON pm.student_id = "
                  "s.id WHERE s.status = 'Active'") +
                  reached +
                  QLatin1String(" GROUP BY s.id HAVING deps > 0 OR wds > 0 OR s.boarding_status = 'Boarding' "
                                "ORDER BY s.full_name ASC"));
    reach.value().bind(query);
    const auto read = [](const SqlQuery &q) {
        PocketMoneyBalanceRecord r;
        welfare::readLearnerColumns(q, r);
        r.boarding_status = q.text("boarding_status");
        r.deposits = q.money("deps");
        r.withdrawals = q.money("wds");
        // Worked out from the two figures shown beside it, so the three agree in each row: 700.00
        // in and 150.00 out give 550.00.
        r.balance = r.deposits - r.withdrawals;
        return r;
    };
    return fetchRows(query, read);
}

// Lists the newest movements first, at most 300 after narrowing; a studentId of 0 or less does not
// narrow. There is no test on status, so a learner who is no longer active drops out of the
// balances but keeps their movements here.
Fetched<QList<PocketMoneyTxRecord>> PocketMoneyStore::fetchPocketMoneyLedger(int studentId) const {
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<QList<PocketMoneyTxRecord>>(reach);
    const QString reached = reach.value().clause(QStringLiteral(" AND "), QStringLiteral("pm.student_id"));
    SqlQuery query(m_db,
                   QStringLiteral("SELECT pm.id, pm.receipt_no, s.id AS student_id, s.admission_no, "
                                  "s.full_name, s.grade_level, pm.tx_type, pm.amount, pm.payment_mode, "
                                  "pm.ref_code, pm.description, pm.tx_date, pm.recorded_by FROM "
                                  "pocket_money_ledger pm JOIN students s ON s.id = pm.student_id WHERE "
                                  "1=1") +
                       (studentId > 0 ? QLatin1String(" AND pm.student_id = :sid") : QLatin1String("")) +
                       reached + QLatin1String(" ORDER BY pm.id DESC LIMIT 300"));
    // Bound under the same condition that added :sid to the text, then the values of the reach
    // clause.
    if (studentId > 0) query.bind(QStringLiteral(":sid"), studentId);
    reach.value().bind(query);
    const auto read = [](const SqlQuery &q) {
        PocketMoneyTxRecord r;
        r.id = q.integer("id");
        r.receipt_no = q.text("receipt_no");
        welfare::readLearnerColumns(q, r);
        r.tx_type = q.text("tx_type");
        r.amount = q.money("amount");
        r.payment_mode = q.text("payment_mode");
        r.ref_code = q.text("ref_code");
        r.description = q.text("description");
        r.tx_date = q.text("tx_date");
        r.recorded_by = q.text("recorded_by");
        return r;
    };
    return fetchRows(query, read);
}

} // namespace quellora
