// What the school's leaders and finance staff do from a phone: the daily digest, pulling the
// attendance terminal's punches, the finance overview, expense vouchers, bursaries and credit
// notes.

#include "core/accounts/ActingUser.h"
#include "core/dashboards/DashboardSummary.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/finance/ExpenseRecords.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "devices/biometrics/BiometricDeviceManager.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/portal/LanBodyFields.h"
#include "services/portal/PortalRouteSets.h"
#include "services/portal/SchoolLanServer.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quellora {

namespace {

const QByteArray kInvalidLearnerOrAmount =
    QByteArrayLiteral(R"({"ok":false,"message":"Valid learner and positive amount required."})");

void refuse(LanExchange &exchange, const QString &message) {
    replyJson(exchange, 400, "Bad Request", lanFailure(message));
}

// An amount member as the ledger keeps it; false when it is a number no whole cents hold.
bool readAmount(const QJsonObject &body, Money *amount) {
    const std::optional<Money> read = lanbody::amount(body, "amount");
    if (!read) return false;
    *amount = *read;
    return true;
}

// What a digest that did not go out by SMS did: queued in the message log for a channel without
// its credentials says so, since the phone would otherwise take nothing for done.
QString unsentDigestText(const DigestDelivery &delivery) {
    const auto queued = [](DigestWay way) { return way == DigestWay::Queued; };
    if (queued(delivery.whatsApp) && queued(delivery.sms))
        return QStringLiteral(
            "Digest not sent: no SMS or WhatsApp gateway is configured, so it was queued in "
            "the message log until one is configured in Settings -> Gateways.");
    if (queued(delivery.sms))
        return delivery.whatsApp == DigestWay::Sent
                   ? QStringLiteral("Digest sent by WhatsApp; its SMS was queued in the message log until an "
                                    "SMS gateway is configured in Settings -> Gateways.")
                   : QStringLiteral("Digest not sent: its WhatsApp message failed, and its SMS was queued in "
                                    "the message log until an SMS gateway is configured in Settings -> "
                                    "Gateways.");
    if (queued(delivery.whatsApp))
        return QStringLiteral("Digest not sent: its SMS failed, and its WhatsApp message was queued in the "
                              "message log until a WhatsApp gateway is configured in Settings -> Gateways.");
    return QStringLiteral("Digest dispatch failed or gateway credentials needed.");
}

void replyDigest(LanExchange &exchange, const CommunicationGatewayManager::ComposedDigest &composed) {
    QString digest, error;
    DigestDelivery delivery;
    const bool sent =
        CommunicationGatewayManager::instance()->deliverExecutiveDigest(composed, &digest, &error, &delivery);
    // Only a digest that went out is news for the desktop.
    if (sent)
        announceLanAction(
            exchange, QStringLiteral("Executive Operations Digest sent by %1").arg(exchange.caller.userName));
    QString message = QStringLiteral("Daily Executive Operations Digest sent to Admin phone.");
    if (!sent)
        message = QStringList{adminPhoneUnconfiguredText(), digestTotalsUnreadText(),
                              digestFiguresUnreadText(), alertSettingsUnreadText()}
                          .contains(error)
                      ? error
                      : unsentDigestText(delivery);
    const QJsonObject reply{{QStringLiteral("ok"), sent},
                            {QStringLiteral("message"), message},
                            {QStringLiteral("summary"), digest}};
    replyJson(exchange, 200, "OK", lanJson(reply));
}

// The route is the window's, as the gateways that send the digest are; the school-wide figures it
// carries are read on a worker first, so the window never waits on the file for them.
void sendDigest(LanExchange &exchange) {
    exchange.deferred = true;
    SchoolLanServer *server = exchange.server;
    server->runOffTheWindow([server, later = exchange] {
        CommunicationGatewayManager::ComposedDigest composed;
        {
            const ActingUserScope acting(later.caller.user);
            composed = CommunicationGatewayManager::composeExecutiveDigest();
        }
        server->handToWindow([server, later, composed](const std::function<void()> &done) {
            server->finishDeferred(later,
                                   [&composed](LanExchange &exchange) { replyDigest(exchange, composed); });
            done();
        });
    });
}

void syncTerminal(LanExchange &exchange) {
    // A terminal may take its whole deadline to answer, or never answer: the phone's reply waits
    // for it, and nothing else does (the desk and other phones go on meanwhile).
    exchange.deferred = true;
    BiometricDeviceManager::instance()->syncConfiguredTerminalInBackground(
        exchange.caller.user, exchange.server, [later = exchange](int taken, const QString &summary) {
            announceLanAction(later, summary);
            later.server->answerLater(later, 200, "OK",
                                      lanJson(QJsonObject{{QStringLiteral("ok"), taken > 0},
                                                          {QStringLiteral("message"), summary}}));
        });
}

QJsonObject expenseObject(const ExpenseRecord &e) {
    return QJsonObject{{QStringLiteral("id"), e.id},
                       {QStringLiteral("voucher_no"), e.voucher_no},
                       {QStringLiteral("expense_date"), e.expense_date},
                       {QStringLiteral("category"), e.category},
                       {QStringLiteral("amount"), e.amount.toDouble()},
                       {QStringLiteral("payee"), e.payee},
                       {QStringLiteral("payment_mode"), e.payment_mode},
                       {QStringLiteral("ref_code"), e.ref_code},
                       {QStringLiteral("approved_by"), e.approved_by},
                       {QStringLiteral("status"), e.status},
                       {QStringLiteral("notes"), e.notes}};
}

void financeOverview(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    const DashboardSummary summary = db->fetchDashboardSummary();
    // Vouchers that could not be read are a failure, never a school that spent nothing.
    const Fetched<QList<ExpenseRecord>> vouchers = db->fetchExpenses(QString());
    if (!vouchers.ok()) {
        replyUnreadTotals(exchange);
        return;
    }
    QJsonArray expenses;
    for (const ExpenseRecord &expense : vouchers.value())
        expenses.append(expenseObject(expense));
    // The cashbook is worked out in cents, then shown; a total that could not be read is no
    // cashbook with nothing taken or spent. The database's own text stays in the desk's log.
    const Fetched<Money> spentRead = db->totalExpenses();
    if (!spentRead.ok() || !summary.fees.ok()) {
        replyUnreadTotals(exchange);
        return;
    }
    const Money spent = spentRead.value();
    const FeeSummary &fees = summary.fees.value();
    QJsonObject reply{{QStringLiteral("ok"), true},
                      {QStringLiteral("expenses"), expenses},
                      {QStringLiteral("total_expenses_ytd"), spent.toDouble()},
                      {QStringLiteral("total_collected"), fees.collected.toDouble()},
                      {QStringLiteral("total_invoiced"), fees.billed.toDouble()},
                      {QStringLiteral("net_cashbook"), (fees.collected - spent).toDouble()}};
    replyWithSchoolInfo(exchange, reply);
}

void recordExpense(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    const QJsonObject body = exchange.request.jsonBody();
    // Left without a number: the store numbers the voucher under its own write lock, so no
    // other writer is given the same number and none is guessed when it cannot be read.
    ExpenseRecord expense;
    expense.expense_date = Clock::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    expense.category = lanbody::trimmedText(body, "category");
    if (expense.category.isEmpty()) expense.category = QStringLiteral("Food & Dining");
    expense.payee = lanbody::trimmedText(body, "payee");
    expense.payment_mode = lanbody::trimmedText(body, "payment_mode");
    if (expense.payment_mode.isEmpty()) expense.payment_mode = QStringLiteral("M-Pesa B2C");
    expense.ref_code = lanbody::trimmedText(body, "ref_code");
    expense.notes = lanbody::trimmedText(body, "notes");
    expense.approved_by = exchange.caller.userName;
    expense.status = QStringLiteral("Disbursed");
    if (!readAmount(body, &expense.amount)) {
        refuse(exchange, lanbody::amountOutOfRangeText());
        return;
    }
    if (!expense.amount.isPositive() || expense.payee.isEmpty()) {
        refuse(exchange, QStringLiteral("Payee and positive amount are required."));
        return;
    }
    QString error;
    if (const FailureWatch writing; !db->recordExpense(expense, &error, &expense.voucher_no)) {
        replyRefusedWrite(exchange, writing.failure(error));
        return;
    }
    announceLanAction(exchange, QStringLiteral("Expense %1 recorded via Mobile App by %2")
                                    .arg(expense.voucher_no, exchange.caller.userName));
    const QJsonObject reply{
        {QStringLiteral("ok"), true},
        {QStringLiteral("voucher_no"), expense.voucher_no},
        {QStringLiteral("message"), QStringLiteral("Voucher %1 recorded.").arg(expense.voucher_no)}};
    replyJson(exchange, 200, "OK", lanJson(reply));
}

void postBursary(LanExchange &exchange, const QJsonObject &body, int studentId, Money amount) {
    QString sponsor = lanbody::trimmedText(body, "sponsor_or_reason");
    if (sponsor.isEmpty()) sponsor = QStringLiteral("NG-CDF Bursary");
    QString votehead = lanbody::trimmedText(body, "votehead");
    if (votehead.isEmpty()) votehead = QStringLiteral("Tuition & School Fees");
    // The ledger refuses a period it cannot read too; asked first, the phone is told it as the
    // failure it is.
    if (const Fetched<SchoolPeriod> period = DatabaseManager::instance()->settings().readPeriod();
        !period.ok()) {
        replySchoolFailure(exchange, period.failure());
        return;
    }
    const ActingUserScope naming(recordingCaller(exchange.caller));
    QString error;
    const FailureWatch posting;
    const int posted = DatabaseManager::instance()->allocateBursaryBatch(
        sponsor, lanbody::trimmedText(body, "ref_code"), votehead, {BursaryAllocation{studentId, amount}},
        &error);
    if (posted < 1) {
        if (error.isEmpty())
            refuse(exchange, QStringLiteral("Failed to post bursary."));
        else
            replyRefusedWrite(exchange, posting.failure(error), {learnerReference(studentId)});
        return;
    }
    announceLanAction(exchange, QStringLiteral("Bursary posted for learner #%1 via Mobile App by %2")
                                    .arg(QString::number(studentId), exchange.caller.userName));
    replyJson(exchange, 200, "OK",
              lanJson(QJsonObject{{QStringLiteral("ok"), true},
                                  {QStringLiteral("message"), QStringLiteral("Bursary receipt posted.")}}));
}

void issueCreditNote(LanExchange &exchange, const QJsonObject &body, int studentId, Money amount) {
    FeeTransactionRecord note;
    note.student_id = studentId;
    note.amount = amount;
    note.tx_type = QStringLiteral("CREDIT_NOTE");
    note.votehead = lanbody::trimmedText(body, "sponsor_or_reason");
    if (note.votehead.isEmpty()) note.votehead = QStringLiteral("Fee Waiver / Credit Note");
    note.payment_method = QStringLiteral("Credit Note");
    note.reference_code = lanbody::trimmedText(body, "ref_code");
    const Fetched<SchoolPeriod> period = DatabaseManager::instance()->settings().readPeriod();
    if (!period.ok()) {
        replySchoolFailure(exchange, period.failure());
        return;
    }
    note.term = period.value().term;
    note.academic_year = period.value().year;
    note.recorded_by = exchange.caller.userName;
    QString error;
    if (const FailureWatch writing; !DatabaseManager::instance()->recordFeeTransaction(note, &error)) {
        replyRefusedWrite(exchange, writing.failure(error), {learnerReference(studentId)});
        return;
    }
    announceLanAction(exchange, QStringLiteral("Credit Note %1 issued via Mobile App by %2")
                                    .arg(note.receipt_no, exchange.caller.userName));
    const QJsonObject reply{
        {QStringLiteral("ok"), true},
        {QStringLiteral("receipt_no"), note.receipt_no},
        {QStringLiteral("message"), QStringLiteral("Credit Note %1 issued.").arg(note.receipt_no)}};
    replyJson(exchange, 200, "OK", lanJson(reply));
}

void recordBursaryOrCredit(LanExchange &exchange) {
    const QJsonObject body = exchange.request.jsonBody();
    // A mistyped or missing mode is not taken for a credit note: that would give money away
    // unasked.
    static const WordTable modes(
        {QStringLiteral("bursary"), QStringLiteral("credit"), QStringLiteral("waiver")});
    QString wrongMode;
    const QString mode = lanbody::word(body, "mode", modes, &wrongMode);
    const int studentId = lanbody::integer(body, "student_id");
    Money amount;
    if (!readAmount(body, &amount)) {
        refuse(exchange, lanbody::amountOutOfRangeText());
        return;
    }
    if (studentId < 1 || !amount.isPositive()) {
        replyJson(exchange, 400, "Bad Request", kInvalidLearnerOrAmount);
        return;
    }
    // A learner who is not on the register would get a receipt no statement ever shows; one who
    // could not be read is no learner missing from it.
    const Fetched<StudentRecord> learner = DatabaseManager::instance()->fetchStudentById(studentId);
    if (!learner.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    if (learner.value().id != studentId) {
        replyJson(exchange, 400, "Bad Request", kInvalidLearnerOrAmount);
        return;
    }
    if (mode.isEmpty()) {
        refuse(exchange, wrongMode);
        return;
    }
    if (mode == QLatin1String("bursary")) {
        postBursary(exchange, body, studentId, amount);
        return;
    }
    issueCreditNote(exchange, body, studentId, amount);
}

} // namespace

void attachFinanceRoutes() {
    setLanRouteHandler("/api/send-digest", "POST", sendDigest);
    setLanRouteHandler("/api/sync-zkteco", "POST", syncTerminal);
    // The gateways and the terminal's manager are the desk's objects: these two start their work
    // there, and neither holds the desk while it waits (the sync answers later).
    keepLanRouteOnWindow("/api/send-digest", "POST");
    keepLanRouteOnWindow("/api/sync-zkteco", "POST");
    setLanRouteHandler("/api/finance-ops", "GET", financeOverview);
    setLanRouteHandler("/api/record-expense", "POST", recordExpense);
    setLanRouteHandler("/api/record-bursary-or-credit", "POST", recordBursaryOrCredit);
}

} // namespace quellora
