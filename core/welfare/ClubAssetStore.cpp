/*
 * Keeps clubs, their members and the asset register in the database, with a refusal text in error
 * when a write is turned down. A club write checks the name and stores the row inside one guard; a
 * membership is always stored under a term and year read beforehand from the settings. Asset saves
 * run through the audited path, while club writes and asset deletion are plain statements. The
 * club and membership reads first work out which learners the actor reaches and put that condition
 * into their SQL. Asset reads have no learner in them, so they are narrowed by category alone.
 */
#include "core/welfare/ClubAssetStore.h"

#include "core/database/AuditedChange.h"
#include "core/database/PagedRead.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Amounts.h"
#include "core/welfare/WelfareRows.h"
#include "core/welfare/WelfareText.h"

namespace quellora {

using welfare::orDefault;

// Keeps the last six digits of the epoch seconds and pads them with zeros: 1700000123 gives 123,
// so the tag is "BOM-000123". The padding also makes made tags sort by number in the asset lists,
// which order asset_tag as text; unpadded, "BOM-99" would come after "BOM-123".
QString madeAssetTag(const QDateTime &instant) {
    return QStringLiteral("BOM-%1").arg(instant.toSecsSinceEpoch() % 1000000, 6, 10, QLatin1Char('0'));
}

// Goes through the same write as addClubWithMember but passes no place for the new id, so a caller
// that needs the id of the club it made has to use addClubWithMember.
bool ClubAssetStore::saveClub(const ClubRecord &record, QString *error) {
    return writeClub(record, nullptr, error);
}

// Shared by saveClub, where the guard below is the only one, and by addClubWithMember, which
// already holds a guard when it calls this. The final word on whether a new club stays then lies
// with the outer commit.
bool ClubAssetStore::writeClub(const ClubRecord &record, qint64 *newId, QString *error) {
    const QString name = trimmedOrEmpty(record.club_name);
    if (name.isEmpty()) return refuse(error, QStringLiteral("Club or sports team name is required."));
    const bool isNew = record.id < 1;
    // Checked and written under one lock.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    // An edit hands over its own id so that a club saved under its present name is not refused for
    // clashing with itself; a new club has no row to except and passes 0.
    if (!welfare::nameIsFree(m_db, QLatin1StringView("cocurricular_clubs"), QLatin1StringView("club_name"),
                             name, isNew ? 0 : record.id, QStringLiteral("A club named %1 already exists."),
                             error))
        return false;
    // Both statements take name, category, patron and meeting day in the same order, so one chain
    // of add calls serves both. A column added to one has to be added to the other at the same
    // place, and the UPDATE's id must stay last.
    SqlQuery save(m_db, isNew ? QStringLiteral("INSERT INTO cocurricular_clubs (club_name, category, "
                                               "patron_name, meeting_day) VALUES (?, ?, ?, ?)")
                              : QStringLiteral("UPDATE cocurricular_clubs SET club_name = ?, category = ?, "
                                               "patron_name = ?, meeting_day = ? WHERE id = ?"));
    // A blank category or meeting day is replaced by its default on an edit too, so clearing one
    // in the form does not store an empty value. A blank patron is stored as empty.
    save.add(name)
        .add(orDefault(record.category, QStringLiteral("Academic Club")))
        .add(trimmedOrEmpty(record.patron_name))
        .add(orDefault(record.meeting_day, QStringLiteral("Thursday 3:30 PM")));
    if (!isNew) save.add(record.id);
    if (!save.exec(error)) return false;
    // The id is taken straight after the insert, before another statement on the connection can
    // change what the last insert was. After an update newId is left untouched.
    if (isNew && newId) *newId = save.lastInsertId().toLongLong();
    return transaction.commit(error);
}

// Runs its checks from the cheapest on: the ids, then whether the actor may write for this
// learner, then the period. The row is written only when all three have passed.
bool ClubAssetStore::addClubMembership(int studentId, int clubId, const QString &role,
                                       const QString &achievement, QString *error) {
    if (studentId < 1 || clubId < 1)
        return refuse(error, QStringLiteral("Valid learner and club are required."));
    if (!mayWriteForLearner(m_db, m_actor, studentId, AccessPolicy::clubScopeRefusal, error)) return false;
    // No term or year is asked for, so the period comes from the settings. addClubWithMember calls
    // this with the same arguments, which keeps both ways of enrolling in the same term; change
    // them together.
    const Fetched<SchoolPeriod> period =
        settings().readPeriod(QString(), QString(), QStringLiteral("Term 3"));
    if (!period.ok()) return refuse(error, period.why());
    return writeMembership(studentId, clubId, role, achievement, period.value().term, period.value().year,
                           error);
}

// Makes the club and enrols its first member as one unit. Every early return below leaves without
// the outer commit, and that is what keeps a half-done pair out of the database.
bool ClubAssetStore::addClubWithMember(const ClubRecord &club, int studentId, const QString &role,
                                       const QString &achievement, int *clubId, QString *error) {
    // An id above 0 names an existing club. Without this refusal writeClub would take the update
    // path, leave made at 0 and the membership would be filed under club 0.
    if (club.id > 0) return refuse(error, QStringLiteral("Valid learner and club are required."));
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SchoolPeriod period;
    // The period matters only to a membership, so a club made alone does not fail because the
    // settings could not be read.
    if (studentId > 0) {
        const Fetched<SchoolPeriod> read =
            settings().readPeriod(QString(), QString(), QStringLiteral("Term 3"));
        if (!read.ok()) return refuse(error, read.why());
        period = read.value();
    }
    // writeClub fills this with the inserted id, which is the club the membership below has to
    // point to.
    qint64 made = 0;
    if (!writeClub(club, &made, error)) return false;
    if (studentId > 0 &&
        !writeMembership(studentId, int(made), role, achievement, period.term, period.year, error))
        return false;
    if (!transaction.commit(error)) return false;
    // Handed out only after the commit, so a caller never receives the id of a club that was
    // rolled back.
    if (clubId) *clubId = int(made);
    return true;
}

bool ClubAssetStore::writeMembership(int studentId, int clubId, const QString &role,
                                     const QString &achievement, const QString &term, const QString &year,
                                     QString *error) {
    // OR REPLACE removes the row that clashes with a unique key and inserts a fresh one, so
    // nothing of the old membership survives, its id included. The new id puts a renewed
    // membership at the top of fetchClubMemberships, which lists by id descending.
    SqlQuery enrol(m_db,
                   QStringLiteral("INSERT OR REPLACE INTO club_memberships (club_id, student_id, "
                                  "role_in_club, achievement, term, academic_year) VALUES (?, ?, ?, ?, ?, "
                                  "?)"));
    // Blank role and achievement become "Member" and "Active". Since the row is replaced whole,
    // enrolling a "Captain" again with a blank role makes them a "Member" in that term.
    enrol.add(clubId)
        .add(studentId)
        .add(orDefault(role, QStringLiteral("Member")))
        .add(orDefault(achievement, QStringLiteral("Active")))
        .add(term)
        .add(year);
    return enrol.exec(error);
}

Fetched<QList<ClubRecord>> ClubAssetStore::fetchClubs() const {
    // The counts beside a narrowed membership register are of the same learners as its rows.
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<QList<ClubRecord>>(reach);
    // The alias m belongs to the counting subquery below, where this text replaces %1. Placed
    // there and not on the outer query, it narrows the count but not the list: a club with 30
    // members of whom the actor reaches 4 shows 4, and one with none reached still appears with 0.
    const QString reached = reach.value().clause(QStringLiteral(" AND "), QStringLiteral("m.student_id"));
    SqlQuery query(m_db,
                   QStringLiteral("SELECT c.id, c.club_name, c.category, c.patron_name, c.meeting_day, "
                                  "COALESCE((SELECT COUNT(*) FROM club_memberships m WHERE m.club_id = "
                                  "c.id%1), 0) AS members FROM cocurricular_clubs c ORDER BY c.club_name "
                                  "ASC")
                       .arg(reached));
    // The clause is only text; the values it refers to are bound here, so the two calls on reach
    // belong together.
    reach.value().bind(query);
    const auto read = [](const SqlQuery &q) {
        ClubRecord r;
        r.id = q.integer("id");
        r.club_name = q.text("club_name");
        r.category = q.text("category");
        r.patron_name = q.text("patron_name");
        r.meeting_day = q.text("meeting_day");
        r.members = q.integer("members");
        return r;
    };
    return fetchRows(query, read);
}

Fetched<QList<ClubMembershipRecord>> ClubAssetStore::fetchClubMemberships(int clubId, int studentId) const {
    const Fetched<LearnerReach> reach = LearnerReach::of(m_db, m_actor);
    if (!reach.ok()) return failedAs<QList<ClubMembershipRecord>>(reach);
    const QString reached = reach.value().clause(QStringLiteral(" AND "), QStringLiteral("m.student_id"));
    // WHERE 1=1 lets each filter below begin with AND, whichever of them are present. The inner
    // joins leave out a membership whose club or learner row no longer exists.
    QString sql =
        QStringLiteral("SELECT m.id, m.club_id, c.club_name, s.id AS student_id, s.admission_no, "
                       "s.full_name, s.grade_level, m.role_in_club, m.achievement, m.term, "
                       "m.academic_year FROM club_memberships m JOIN cocurricular_clubs c ON c.id = "
                       "m.club_id JOIN students s ON s.id = m.student_id WHERE 1=1");
    if (clubId > 0) sql += QLatin1String(" AND m.club_id = :cid");
    if (studentId > 0) sql += QLatin1String(" AND m.student_id = :sid");
    sql += reached;
    // The limit is applied after the filters, so asking for one club gives up to 300 rows of that
    // club and not its share of the newest 300 overall.
    sql += QLatin1String(" ORDER BY m.id DESC LIMIT 300");
    SqlQuery query(m_db, sql);
    // These conditions repeat the ones that built the text: a placeholder is bound exactly when it
    // was written into the SQL.
    if (clubId > 0) query.bind(QStringLiteral(":cid"), clubId);
    if (studentId > 0) query.bind(QStringLiteral(":sid"), studentId);
    reach.value().bind(query);
    const auto read = [](const SqlQuery &q) {
        ClubMembershipRecord r;
        r.id = q.integer("id");
        r.club_id = q.integer("club_id");
        r.club_name = q.text("club_name");
        welfare::readLearnerColumns(q, r);
        r.role_in_club = q.text("role_in_club");
        r.achievement = q.text("achievement");
        r.term = q.text("term");
        r.academic_year = q.text("academic_year");
        return r;
    };
    return fetchRows(query, read);
}

// Checks the name and the value, fills in a tag, then inserts or updates through the audited path.
// A record id below 1 means a new asset.
bool ClubAssetStore::saveSchoolAsset(const SchoolAssetRecord &record, QString *error) {
    if (trimmedOrEmpty(record.asset_name).isEmpty())
        return refuse(error, QStringLiteral("Asset description is required."));
    // A donated asset may be valued at 0; a value below it is refused, not quietly made 0.
    const QString refusal =
        amountRefusal(record.purchase_value, AmountSign::NotNegative, QStringLiteral("The purchase value"));
    if (!refusal.isEmpty()) return refuse(error, refusal);
    QString tag = trimmedOrEmpty(record.asset_tag);
    // Applies to an edit as well: an asset saved with its tag cleared gets a newly made tag, not
    // the one stored before.
    if (tag.isEmpty()) tag = madeAssetTag(Clock::currentDateTimeUtc());
    const bool isNew = record.id < 1;
    // The order follows the placeholders of both statements below. The ten shared values come
    // first, and an update appends the id as the eleventh for its WHERE.
    QVariantList values = {tag,
                           trimmedOrEmpty(record.asset_name),
                           orDefault(record.category, QStringLiteral("Furniture")),
                           trimmedOrEmpty(record.serial_or_reg_no),
                           trimmedOrEmpty(record.location),
                           orDefault(record.acquisition_date, welfare::isoToday()),
                           record.purchase_value.toDouble(),
                           orDefault(record.condition_status, QStringLiteral("Good")),
                           trimmedOrEmpty(record.custodian),
                           trimmedOrEmpty(record.notes)};
    if (!isNew) values << record.id;
    // The audit detail uses the tag as completed above, so an asset saved without one is still
    // named in full, as in "Desk (BOM-000123)".
    return runAuditedChange(
        m_db, audit(),
        isNew
            ? QStringLiteral(
                  "INSERT INTO school_assets (asset_tag, asset_name, category, serial_or_reg_no, "
                  "location, acquisition_date, purchase_value, condition_status, custodian, notes) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            : QStringLiteral("UPDATE school_assets SET asset_tag = ?, asset_name = ?, category = ?, "
                             "serial_or_reg_no = ?, location = ?, acquisition_date = ?, purchase_value = ?, "
                             "condition_status = ?, custodian = ?, notes = ? WHERE id = ?"),
        values, QStringLiteral("BOM_ASSET_SAVE"), QStringLiteral("%1 (%2)").arg(record.asset_name, tag),
        error);
}

// Success means the statement ran, not that a row went: an id that names no asset deletes nothing
// and is no failure.
bool ClubAssetStore::deleteSchoolAsset(int id, QString *error) {
    SqlQuery remove(m_db, QStringLiteral("DELETE FROM school_assets WHERE id = ?"));
    remove.add(id);
    return remove.exec(error);
}

namespace {

// The common start of the full list and the paged list. readAsset looks the columns up by these
// names, so a column renamed or dropped here has to change there too.
const QString kAssetColumns = QStringLiteral(
    "SELECT id, asset_tag, asset_name, category, serial_or_reg_no, location, acquisition_date, "
    "purchase_value, condition_status, custodian, notes FROM school_assets");

SchoolAssetRecord readAsset(const SqlQuery &q) {
    SchoolAssetRecord r;
    r.id = q.integer("id");
    r.asset_tag = q.text("asset_tag");
    r.asset_name = q.text("asset_name");
    r.category = q.text("category");
    r.serial_or_reg_no = q.text("serial_or_reg_no");
    r.location = q.text("location");
    r.acquisition_date = q.text("acquisition_date");
    r.purchase_value = q.money("purchase_value");
    r.condition_status = q.text("condition_status");
    r.custodian = q.text("custodian");
    r.notes = q.text("notes");
    return r;
}

// The comparison is exact: "all categories" in lower case would be searched for as a category of
// that name and not lift the filter.
bool narrowsCategory(const QString &category) {
    return !category.isEmpty() && category != QLatin1String("All Categories");
}

} // namespace

Fetched<QList<SchoolAssetRecord>> ClubAssetStore::fetchAssets(const QString &category) const {
    const bool narrowed = narrowsCategory(category);
    // The category is bound and never joined into the SQL, so a quote in its name cannot change
    // the statement.
    SqlQuery query(m_db, kAssetColumns +
                             (narrowed ? QLatin1String(" WHERE category = :cat") : QLatin1String("")) +
                             QLatin1String(" ORDER BY asset_tag ASC"));
    if (narrowed) query.bind(QStringLiteral(":cat"), category);
    return fetchRows(query, readAsset);
}

// The totals query and the page query share the same WHERE and the same bound category, so the
// count and valuation describe the list being paged. The category's placeholder stands before
// LIMIT and OFFSET, which take their values from window.
Fetched<SchoolAssetPage> ClubAssetStore::fetchAssetPage(const QString &category, PageWindow window) const {
    const bool narrowed = narrowsCategory(category);
    const QString where = narrowed ? QStringLiteral(" WHERE category = ?") : QString();
    // Each value rounded to cents before it is added, as the register's amounts are.
    return fetchPageWithTotals<SchoolAssetPage>(
        m_db,
        QStringLiteral("SELECT COUNT(*) AS total, ") + centsTotalSql(QStringLiteral("purchase_value")) +
            QLatin1String(" AS valuation_cents FROM school_assets") + where,
        kAssetColumns + where + QStringLiteral(" ORDER BY asset_tag ASC LIMIT ? OFFSET ?"),
        narrowed ? QVariantList{category} : QVariantList{}, window, readAsset,
        [](const SqlQuery &totals, SchoolAssetPage &page) {
            // The sum arrives in whole cents: two assets of 1250.50 give 250100, which is a
            // valuation of 2501.00.
            page.valuation = totals.centsTotal("valuation_cents");
        });
}

} // namespace quellora
