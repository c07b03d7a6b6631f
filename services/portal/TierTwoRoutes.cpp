// Co-curricular and boarding records over the portal: CBC projects, clubs and their members,
// the asset register and the learners' pocket-money wallets.

#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/security/AccessPolicy.h"
#include "core/welfare/ClubAssetStore.h"
#include "core/welfare/PocketMoneyStore.h"
#include "core/welfare/WelfareRecords.h"
#include "services/portal/LanBodyFields.h"
#include "services/portal/LearnerAccess.h"
#include "services/portal/PortalRouteSets.h"
#include "services/portal/SchoolLanServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <optional>

namespace quellora {

namespace {

// Answers one combined read of projects, clubs, memberships, assets and wallets, and four separate
// writes. The read first learns which learners the caller reaches, then fetches all its lists, and
// only then builds JSON, dropping rows of learners out of reach. Writes that concern a learner ask
// the same question before they store anything. Each write fills a record from the body, checks
// it, calls the database under a FailureWatch and turns a failure into a refusal. Any helper that
// has sent a refusal ends the handler.
void refuse(LanExchange &exchange, const QString &error) {
    replyJson(exchange, 400, "Bad Request", lanFailure(error));
}

using lanbody::amountInRange;

// Kept once for the two routes that take money, assets and wallets, so both refuse with the same
// words.
const QString kAmountOutOfRange = lanbody::amountOutOfRangeText();

// Builds one reply out of six lists. Nothing is sent until all of them are read, and the rows are
// then filtered and totalled in memory.
void readTierTwo(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    // A list that could not be read is no school without projects, clubs or wallets.
    const Fetched<std::optional<QSet<int>>> reachRead = learnersReached(exchange.caller);
    if (!reachRead.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    const std::optional<QSet<int>> &reach = reachRead.value();
    // No set at all means every learner is reached, while an empty set means none is. Treating the
    // two alike would either show a caller without learners the whole school or hide it from one
    // who may see all.
    const auto reached = [&reach](int learnerId) { return !reach || reach->contains(learnerId); };
    // Projects are asked for by the caller's user, and their loop below applies no reached test.
    // Swapping this for a fetch without the user would need that test added there.
    const Fetched<QList<CbcProjectRecord>> projectsRead =
        db->fetchCbcProjectsForUser(exchange.caller.user, 0, QString());
    const Fetched<QList<ClubRecord>> clubsRead = db->fetchClubs();
    const Fetched<QList<ClubMembershipRecord>> membershipsRead = db->fetchClubMemberships(0, 0);
    const Fetched<QList<SchoolAssetRecord>> assetsRead = db->fetchAssets(QString());
    const Fetched<QList<PocketMoneyBalanceRecord>> walletsRead = db->fetchPocketMoneyBalances();
    const Fetched<QList<PocketMoneyTxRecord>> walletLedgerRead = db->fetchPocketMoneyLedger(0);
    // One list unread fails the whole answer: a phone shown the rest would take the gap for none.
    if (!projectsRead.ok() || !clubsRead.ok() || !membershipsRead.ok() || !assetsRead.ok() ||
        !walletsRead.ok() || !walletLedgerRead.ok()) {
        replyUnreadRecords(exchange);
        return;
    }
    QJsonArray projects;
    for (const CbcProjectRecord &p : projectsRead.value())
        projects.append(QJsonObject{{QStringLiteral("id"), p.id},
                                    {QStringLiteral("student_id"), p.student_id},
                                    {QStringLiteral("student_name"), p.full_name},
                                    {QStringLiteral("admission_no"), p.admission_no},
                                    {QStringLiteral("grade_level"), p.grade_level},
                                    {QStringLiteral("subject"), p.subject},
                                    {QStringLiteral("project_title"), p.project_title},
                                    {QStringLiteral("strand_substrand"), p.strand_substrand},
                                    {QStringLiteral("evidence_type"), p.evidence_type},
                                    {QStringLiteral("score"), p.score},
                                    {QStringLiteral("max_score"), p.max_score},
                                    {QStringLiteral("rubric_level"), p.rubric_level},
                                    {QStringLiteral("facilitator_remarks"), p.facilitator_remarks}});
    QJsonArray clubs;
    // Clubs belong to no learner and are listed whole. The member count is taken from the club's
    // record, not from the memberships listed below, so a caller who reaches few learners can see
    // a count of 30 beside 4 names.
    for (const ClubRecord &c : clubsRead.value())
        clubs.append(QJsonObject{{QStringLiteral("id"), c.id},
                                 {QStringLiteral("club_name"), c.club_name},
                                 {QStringLiteral("category"), c.category},
                                 {QStringLiteral("patron_name"), c.patron_name},
                                 {QStringLiteral("meeting_day"), c.meeting_day},
                                 {QStringLiteral("member_count"), c.members}});
    QJsonArray memberships;
    for (const ClubMembershipRecord &m : membershipsRead.value()) {
        // The row carries a learner's name and grade, so it is dropped before any of it reaches
        // the reply.
        if (!reached(m.student_id)) continue;
        memberships.append(QJsonObject{{QStringLiteral("id"), m.id},
                                       {QStringLiteral("club_id"), m.club_id},
                                       {QStringLiteral("club_name"), m.club_name},
                                       {QStringLiteral("student_id"), m.student_id},
                                       {QStringLiteral("student_name"), m.student_name},
                                       {QStringLiteral("grade_level"), m.grade_level},
                                       {QStringLiteral("role_in_club"), m.role_in_club},
                                       {QStringLiteral("achievement"), m.achievement}});
    }
    // Totals are added in cents: summed as doubles, many small amounts drift off the cent.
    Money assetValue;
    QJsonArray assets;
    for (const SchoolAssetRecord &a : assetsRead.value()) {
        // Assets have no learner to filter by, so the total covers every asset in the reply. It is
        // turned into a double only once, when the body is built.
        assetValue += a.purchase_value;
        assets.append(QJsonObject{{QStringLiteral("id"), a.id},
                                  {QStringLiteral("asset_tag"), a.asset_tag},
                                  {QStringLiteral("asset_name"), a.asset_name},
                                  {QStringLiteral("category"), a.category},
                                  {QStringLiteral("serial_or_reg_no"), a.serial_or_reg_no},
                                  {QStringLiteral("location"), a.location},
                                  {QStringLiteral("purchase_value"), a.purchase_value.toDouble()},
                                  {QStringLiteral("condition"), a.condition_status},
                                  {QStringLiteral("custodian"), a.custodian}});
    }
    Money walletsHeld;
    QJsonArray balances;
    for (const PocketMoneyBalanceRecord &w : walletsRead.value()) {
        // The test comes before the sum, so the total held matches the wallets shown: with 150.00
        // and 200.00 in reach and 500.00 outside it, the caller sees 350.00. Adding first would
        // give away the balance of the others.
        if (!reached(w.student_id)) continue;
        walletsHeld += w.balance;
        balances.append(QJsonObject{{QStringLiteral("student_id"), w.student_id},
                                    {QStringLiteral("admission_no"), w.admission_no},
                                    {QStringLiteral("student_name"), w.student_name},
                                    {QStringLiteral("grade_level"), w.grade_level},
                                    {QStringLiteral("total_deposits"), w.deposits.toDouble()},
                                    {QStringLiteral("total_withdrawals"), w.withdrawals.toDouble()},
                                    {QStringLiteral("balance"), w.balance.toDouble()}});
    }
    QJsonArray ledger;
    for (const PocketMoneyTxRecord &t : walletLedgerRead.value()) {
        // The ledger needs its own test: its rows name learner and amount, and would show what the
        // filtered balances hide.
        if (!reached(t.student_id)) continue;
        ledger.append(QJsonObject{{QStringLiteral("id"), t.id},
                                  {QStringLiteral("receipt_no"), t.receipt_no},
                                  {QStringLiteral("student_id"), t.student_id},
                                  {QStringLiteral("student_name"), t.student_name},
                                  {QStringLiteral("tx_type"), t.tx_type},
                                  {QStringLiteral("amount"), t.amount.toDouble()},
                                  {QStringLiteral("payment_mode"), t.payment_mode},
                                  {QStringLiteral("ref_code"), t.ref_code},
                                  {QStringLiteral("description"), t.description},
                                  {QStringLiteral("tx_date"), t.tx_date}});
    }
    const QJsonObject body{{QStringLiteral("ok"), true},
                           {QStringLiteral("projects"), projects},
                           {QStringLiteral("clubs"), clubs},
                           {QStringLiteral("memberships"), memberships},
                           {QStringLiteral("assets"), assets},
                           {QStringLiteral("total_asset_value"), assetValue.toDouble()},
                           {QStringLiteral("wallet_balances"), balances},
                           {QStringLiteral("wallet_ledger"), ledger},
                           {QStringLiteral("total_wallet_held"), walletsHeld.toDouble()}};
    replyJson(exchange, 200, "OK", lanJson(body));
}

// Stores a learner's marked project. The score is checked first, then the caller's reach, then the
// school's period, and only then is the project written, so none of these refusals leaves a row
// behind.
void saveProject(LanExchange &exchange) {
    const QJsonObject body = exchange.request.jsonBody();
    CbcProjectRecord project;
    project.student_id = lanbody::integer(body, "student_id");
    project.subject = lanbody::trimmedText(body, "subject");
    project.project_title = lanbody::trimmedText(body, "project_title");
    project.strand_substrand = lanbody::trimmedText(body, "strand_substrand");
    project.evidence_type = lanbody::trimmedText(body, "evidence_type");
    project.facilitator_remarks = lanbody::trimmedText(body, "facilitator_remarks");
    // Without a score the project is marked 0, and without a maximum it is marked out of 20; a
    // body sending only a score of 15 is stored as 15 out of 20.
    project.score = lanbody::number(body, "score", 0.0);
    project.max_score = lanbody::number(body, "max_score", 20.0);
    // Term and year are left blank on purpose and not taken from the body, so a phone cannot file
    // a project under a period of its choosing.
    project.term.clear();
    project.academic_year.clear();
    // The range test is the one used for money, applied here to plain marks. It runs on both
    // numbers before the maximum is compared with zero.
    if (!amountInRange(project.score) || !amountInRange(project.max_score)) {
        refuse(exchange, QStringLiteral("Score is out of range."));
        return;
    }
    // An absent maximum is out of 20; one sent at zero or below marks nothing out of anything.
    if (project.max_score <= 0.0) {
        refuse(exchange, QStringLiteral("max_score must be greater than 0."));
        return;
    }
    // A teacher writes only for the learners of their classes, as they read only those.
    if (refusedOutsideReach(exchange, project.student_id)) return;
    // Asked first, an unread period is told as the school's failure it is; the store files the
    // project under the period it reads itself.
    if (const Fetched<SchoolPeriod> period = DatabaseManager::instance()->settings().readPeriod();
        !period.ok()) {
        replySchoolFailure(exchange, period.failure());
        return;
    }
    QString error;
    if (const FailureWatch writing; !DatabaseManager::instance()->saveCbcProject(project, &error)) {
        replyRefusedWrite(exchange, writing.failure(error), {learnerReference(project.student_id)});
        return;
    }
    replyJson(exchange, 200, "OK", QByteArrayLiteral(R"({"ok":true,"message":"CBC project rubric saved."})"));
}

// Either enrols a learner in an existing club or creates a club, with a first member if one is
// named. The checks run from reach to missing input to the school's period, and the database is
// written to last.
void enrollInClub(LanExchange &exchange) {
    DatabaseManager *db = DatabaseManager::instance();
    const QJsonObject body = exchange.request.jsonBody();
    // These bodies are sent as they stand, without passing through lanJson, so an edit has to keep
    // them valid JSON.
    const QByteArray noClub = QByteArrayLiteral(R"({"ok":false,"message":"Provide club or club name."})");
    const QByteArray updated = QByteArrayLiteral(R"({"ok":true,"message":"Club roster updated."})");
    const int clubId = lanbody::integer(body, "club_id");
    const QString newClubName = lanbody::trimmedText(body, "new_club_name");
    const int studentId = lanbody::integer(body, "student_id");
    // Role and achievement fall back to Member and Active, and go to the store the same way
    // whether the club is new or not.
    const QString role = lanbody::textOr(body, "role_in_club", QStringLiteral("Member"));
    const QString achievement = lanbody::textOr(body, "achievement", QStringLiteral("Active"));
    // Before anything is stored: a refused enrolment leaves nothing behind.
    if (refusedOutsideReach(exchange, studentId)) return;
    // A club id wins over a name: with id 3 and the name Chess the learner joins club 3 and no
    // club is created. The name counts only when the id is zero or below.
    const bool creates = clubId <= 0 && !newClubName.isEmpty();
    // Creating a club needs no learner, but joining one needs both ids. Club 5 with learner 0 is
    // told that the learner was not found; club 0 without a name is told to provide a club.
    if (!creates && (clubId <= 0 || studentId <= 0)) {
        if (clubId > 0)
            // Naming a club and nobody to enrol in it changes no roster.
            refuse(exchange, QStringLiteral("Learner not found."));
        else
            replyJson(exchange, 400, "Bad Request", noClub);
        return;
    }
    // The ledger of memberships is filed by period: one that cannot be read is the school's
    // failure, told before the club or the membership is stored.
    if (studentId > 0) {
        // Asked only when a learner is named: a new club without a member files no membership, so
        // an unreadable period need not stop it.
        if (const Fetched<SchoolPeriod> period = db->settings().readPeriod(); !period.ok()) {
            replySchoolFailure(exchange, period.failure());
            return;
        }
    }
    // Built once for both writes below, so a refusal that comes from the learner is told the same
    // way in either.
    const LanReference learner = learnerReference(studentId);
    QString error;
    // This branch ends in a return on both outcomes; falling through would go on to enrol with a
    // club id of zero or below.
    if (creates) {
        ClubRecord club;
        club.club_name = newClubName;
        club.category = lanbody::textOr(body, "category", QStringLiteral("Academic Club"));
        club.patron_name = lanbody::textOr(body, "patron_name", QString());
        // The club and its first member are one write: a membership refused takes the club with it.
        if (const FailureWatch writing;
            !db->clubsAndAssets().addClubWithMember(club, studentId, role, achievement, nullptr, &error)) {
            replyRefusedWrite(exchange, writing.failure(error), {learner},
                              QStringLiteral("A club named %1 already exists.").arg(newClubName));
            return;
        }
        replyJson(exchange, 200, "OK", updated);
        return;
    }
    if (const FailureWatch writing; !db->addClubMembership(studentId, clubId, role, achievement, &error)) {
        // Two references can fail here, the club and the learner, so both are handed over. The
        // creating branch hands over the learner alone, since its club does not exist yet.
        replyRefusedWrite(exchange, writing.failure(error),
                          {{"cocurricular_clubs", clubId, "Club not found."}, learner});
        return;
    }
    replyJson(exchange, 200, "OK", updated);
}

// Registers an asset from the body. No id is read from it, so this route offers no way to edit an
// asset already on the register. A blank tag or name is not caught here but left to the store.
void registerAsset(LanExchange &exchange) {
    const QJsonObject body = exchange.request.jsonBody();
    SchoolAssetRecord asset;
    asset.asset_tag = lanbody::trimmedText(body, "asset_tag");
    asset.asset_name = lanbody::trimmedText(body, "asset_name");
    asset.serial_or_reg_no = lanbody::trimmedText(body, "serial_or_reg_no");
    asset.location = lanbody::trimmedText(body, "location");
    asset.custodian = lanbody::trimmedText(body, "custodian");
    asset.category = lanbody::textOr(body, "category", QStringLiteral("Furniture"));
    asset.condition_status = lanbody::textOr(body, "condition", QStringLiteral("Good"));
    // The amount is read apart from the record because it may be absent as a value: dereferencing
    // it before the test below would be undefined behaviour.
    const std::optional<Money> value = lanbody::amount(body, "purchase_value");
    if (!value) {
        refuse(exchange, kAmountOutOfRange);
        return;
    }
    asset.purchase_value = *value;
    QString error;
    if (const FailureWatch writing; !DatabaseManager::instance()->saveSchoolAsset(asset, &error)) {
        // No reference is passed, as an asset points to no learner or club here. The last text is
        // for a tag already taken and quotes the tag that was sent.
        replyRefusedWrite(exchange, writing.failure(error), {},
                          QStringLiteral("An asset with tag %1 already exists.").arg(asset.asset_tag));
        return;
    }
    replyJson(exchange, 200, "OK", QByteArrayLiteral(R"({"ok":true,"message":"BOM asset registered."})"));
}

// Records a deposit into or withdrawal from a learner's wallet and answers with the receipt
// number. Whether the balance allows it is not looked at here; a refusal of that kind would have
// to come from recordPocketMoney.
void recordWalletMovement(LanExchange &exchange) {
    const QJsonObject body = exchange.request.jsonBody();
    PocketMoneyTxRecord movement;
    movement.student_id = lanbody::integer(body, "student_id");
    QString wrongType;
    // The type is read here but judged further down, after amount and reach. Until that test,
    // tx_type may be empty, with the reason waiting in wrongType.
    movement.tx_type = lanbody::word(body, "tx_type", pocketMoneyTypes(), &wrongType);
    movement.payment_mode = lanbody::textOr(body, "payment_mode", QStringLiteral("Cash"));
    movement.ref_code = lanbody::trimmedText(body, "ref_code");
    movement.description = lanbody::trimmedText(body, "description");
    // The recorder is the signed-in caller and not a member of the body, so a phone cannot enter a
    // movement in another person's name.
    movement.recorded_by = exchange.caller.userName;
    const std::optional<Money> amount = lanbody::amount(body, "amount");
    if (!amount) {
        refuse(exchange, kAmountOutOfRange);
        return;
    }
    // Comes before the type is judged, so a caller outside the learner's reach is refused for that
    // first, whatever type was sent.
    if (refusedOutsideReach(exchange, movement.student_id)) return;
    if (movement.tx_type.isEmpty()) {
        refuse(exchange, wrongType);
        return;
    }
    movement.amount = *amount;
    // The receipt number is filled by the store during the write, so it can be used only after
    // success. The reply gives it twice, as a member of its own and inside the message.
    QString receiptNo, error;
    if (const FailureWatch writing;
        !DatabaseManager::instance()->recordPocketMoney(movement, &receiptNo, &error)) {
        replyRefusedWrite(exchange, writing.failure(error), {learnerReference(movement.student_id)});
        return;
    }
    const QJsonObject answer{
        {QStringLiteral("ok"), true},
        {QStringLiteral("receipt_no"), receiptNo},
        {QStringLiteral("message"), QStringLiteral("Wallet receipt %1 recorded.").arg(receiptNo)}};
    replyJson(exchange, 200, "OK", lanJson(answer));
}

} // namespace

// Ties each path and method to its handler. The handlers are local to this file, so a new one
// stays unreachable until it is added here.
void attachTierTwoRoutes() {
    setLanRouteHandler("/api/tier2", "GET", readTierTwo);
    setLanRouteHandler("/api/projects", "POST", saveProject);
    setLanRouteHandler("/api/clubs/enroll", "POST", enrollInClub);
    setLanRouteHandler("/api/assets", "POST", registerAsset);
    setLanRouteHandler("/api/pocket-money/tx", "POST", recordWalletMovement);
}

} // namespace quellora
