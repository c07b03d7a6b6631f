/*
 * Stores, lists, retires and removes members of staff, and settles their logins and class teacher
 * entries along with the row. A save runs through saveStaff, which opens its own transaction;
 * removal and leaving each pass a lambda to changeMember, which locks, checks the acting head,
 * reads the member and commits. UserStore does the account side on the same connection, so its
 * changes stand or fall with the staff row. Lists come from refreshStaff, where readStaff turns a
 * row into a record and readsAs tells whether a held record is still current. Failures reach the
 * caller as text in error or inside a Fetched.
 */
#include "core/staff/StaffStore.h"

#include "core/academics/ClassStore.h"
#include "core/accounts/LookAlikeUsernames.h"
#include "core/accounts/UserStore.h"
#include "core/database/DataHelpers.h"
#include "core/database/KeptRows.h"
#include "core/database/OneRow.h"
#include "core/database/SqlQuery.h"
#include "core/database/TransactionGuard.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Amounts.h"
#include "core/util/Phones.h"

namespace quellora {

namespace {

// Columns are looked up by name, so a SELECT handed to this reader has to supply each of these
// fourteen under exactly these names. The single-member query and the list query both do; a new
// field needs adding to both, here and in readsAs.
StaffRecord readStaff(const SqlQuery &q) {
    StaffRecord r;
    r.id = q.integer("id");
    r.staff_no = q.text("staff_no");
    r.full_name = q.text("full_name");
    r.tsc_number = q.text("tsc_number");
    r.role_department = q.text("role_department");
    r.phone = q.text("phone");
    r.email = q.text("email");
    r.qualification = q.text("qualification");
    r.tpad_score = q.real("tpad_score");
    r.basic_salary = q.money("basic_salary");
    r.status = q.text("status");
    r.assigned_class = q.text("assigned_class");
    r.network_username = q.text("network_username");
    r.teaching_subjects = q.text("teaching_subjects");
    return r;
}

// Whether the row reads as the member already held, every field readStaff reads.
bool readsAs(const SqlQuery &q, const StaffRecord &held) {
    // A field left out of this comparison would let a changed row pass as unchanged, and the list
    // on screen would go on showing the old value. The id is compared first, so a different member
    // on the same row is told apart at once.
    return held.id == q.integer("id") && q.textEquals("staff_no", held.staff_no) &&
           q.textEquals("full_name", held.full_name) && q.textEquals("tsc_number", held.tsc_number) &&
           q.textEquals("role_department", held.role_department) && q.textEquals("phone", held.phone) &&
           q.textEquals("email", held.email) && q.textEquals("qualification", held.qualification) &&
           held.tpad_score == q.real("tpad_score") && held.basic_salary == q.money("basic_salary") &&
           q.textEquals("status", held.status) && q.textEquals("assigned_class", held.assigned_class) &&
           q.textEquals("network_username", held.network_username) &&
           q.textEquals("teaching_subjects", held.teaching_subjects);
}

} // namespace

// Falls through three sources in order: a typed " JDoe " gives "jdoe"; with nothing typed the full
// name decides; and when the name yields nothing, a staff number "T14" gives "t14". It touches no
// database, so the result is a suggestion that says nothing about whether the name is already
// taken.
QString StaffStore::loginNameFor(const StaffRecord &record) {
    const QString typed = record.network_username.trimmed().toLower();
    if (!typed.isEmpty()) return typed;
    const QString fromName = loginFromName(record.full_name);
    return fromName.isEmpty() ? record.staff_no.toLower() : fromName;
}

// Works in a fixed order: check the input, lock, check the acting head, find the login the row
// stood for, write the row, settle the login, settle the class teacher, then audit and commit. Any
// early return after the guard is opened leaves the transaction uncommitted, so a half-done save
// is not kept.
bool StaffStore::saveStaff(const StaffRecord &record, QString *error, int *newId, StaffLoginSaved *login) {
    if (!m_db.isOpen()) return refuse(error, QStringLiteral("Database not open."));
    // The payroll computes deductions from it: a salary of 1e308 would give a PAYE in the trillions.
    const QString refusal =
        amountRefusal(record.basic_salary, AmountSign::NotNegative, QStringLiteral("The basic salary"));
    // Salary and phone are judged before the transaction opens, so plain input mistakes are
    // answered without taking the write lock. The phone that gets stored is the form phoneToStore
    // hands back, not the text as typed.
    if (!refusal.isEmpty()) return refuse(error, refusal);
    QString phone;
    if (!phoneToStore(QStringLiteral("Official Contact Phone"), record.phone, &phone, error)) return false;
    const bool isNew = record.id <= 0;
    // The row and its login are one change: a login refused (another person's) stores no row,
    // and a row stored always names the login it stands for.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    UserStore accounts(m_db, m_actor);
    // Asked inside the transaction, so the acting user's standing cannot change between this check
    // and the commit.
    if (!accounts.checkActingHead(error, AccessPolicy::staffRegistryRefusal)) return false;
    // The login the stored row stands for: the one it names, or for a row of a file from before
    // rows named their logins, the one the binding gave it, so no second login is made for a
    // member who has one.
    QString former;
    // The homeroom as stored: a save that leaves it moves no class teacher.
    std::optional<QString> storedHomeroom;
    if (!isNew) {
        SqlQuery stored(m_db, QStringLiteral("SELECT network_username, COALESCE(assigned_class, '') AS "
                                             "assigned_class FROM staff WHERE id = ?"));
        stored.add(record.id);
        const Fetched<std::optional<std::pair<QString, QString>>> named =
            fetchOneRow(stored, [](const SqlQuery &row) {
                return std::pair{row.text("network_username"), row.text("assigned_class")};
            });
        // A read that failed stops the save here. Going on would treat the member as having no
        // login and no homeroom, and the steps below would act on that.
        if (!named.ok()) return refuse(error, named.why());
        // Only the id and the stored login name are filled in, because the question is what the
        // row stands for now; the edited name or user name in record must not influence the
        // answer.
        StaffRecord asStored;
        asStored.id = record.id;
        if (named.value()) {
            asStored.network_username = named.value()->first;
            storedHomeroom = named.value()->second.trimmed();
        }
        // For a new member this block is skipped and former stays empty, which tells
        // settleStaffLogin that no earlier login belongs to the row.
        const Fetched<QString> standsFor = accounts.loginNamedBy(asStored);
        if (!standsFor.ok()) return refuse(error, standsFor.why());
        former = standsFor.value();
    }
    // Read before anything is written, so a password setting that cannot be read ends the save
    // while there is still nothing to roll back.
    const Fetched<QString> defaultPassword = accounts.defaultStaffPassword();
    if (!defaultPassword.ok()) return refuse(error, defaultPassword.why());

    // The row first, under its former login name, so that the login is settled against the row
    // as it will stand (whose it is, by the binding of accounts to rows); a login refused rolls
    // the row back with it.
    SqlQuery save(m_db,
                  isNew ? QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, "
                                         "role_department, phone, email, qualification, tpad_score, "
                                         "basic_salary, status, assigned_class, network_username, "
                                         "teaching_subjects) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                        : QStringLiteral("UPDATE staff SET staff_no=?, full_name=?, tsc_number=?, "
                                         "role_department=?, phone=?, email=?, qualification=?, "
                                         "tpad_score=?, basic_salary=?, status=?, assigned_class=?, "
                                         "network_username=?, teaching_subjects=? WHERE id=?"));
    // Unlike the status, a blank qualification becomes "B.Ed" on an edit too, so clearing the
    // field does not store an empty text.
    const QString qualification = record.qualification.trimmed();
    // The values are bound by position. INSERT and UPDATE name the same thirteen columns in the
    // same order, so one chain serves both; a column added to one statement has to be added at the
    // same place in the other and here.
    save.add(textOrEmpty(record.staff_no.trimmed()))
        .add(textOrEmpty(record.full_name.trimmed()))
        .add(textOrEmpty(record.tsc_number.trimmed()))
        .add(textOrEmpty(record.role_department.trimmed()))
        .add(textOrEmpty(phone))
        .add(textOrEmpty(record.email.trimmed()))
        .add(qualification.isEmpty() ? QStringLiteral("B.Ed") : qualification)
        .add(record.tpad_score)
        .add(record.basic_salary.toDouble())
        // Only a new member is given a status; an edit stores what it is given.
        .add(textOrEmpty(isNew && record.status.isEmpty() ? QStringLiteral("Active") : record.status))
        .add(textOrEmpty(record.assigned_class.trimmed()))
        .add(textOrEmpty(former))
        .add(textOrEmpty(record.teaching_subjects.trimmed()));
    // The UPDATE has a fourteenth placeholder, the id in its WHERE, which must be bound last.
    if (!isNew) save.add(record.id);
    if (!save.exec(error)) return false;
    // A new row has its id only from here on, and the login and class steps below need it to tie
    // their rows to the member.
    const int id = isNew ? save.lastInsertId().toInt() : record.id;

    // The copy carries the real id and the user name as typed, trimmed and in lower case, but not
    // defaulted: an empty name stays empty, so settleStaffLogin can see that nothing was typed.
    StaffRecord typed = record;
    typed.id = id;
    typed.network_username = record.network_username.trimmed().toLower();
    StaffLoginSaved saved;
    if (!accounts.settleStaffLogin(typed, former, defaultPassword.value(), &saved, error)) return false;
    // The row was written with former, so a second UPDATE is needed only when the login was
    // settled under another name. For a new member former is empty, so a login given now is
    // written here.
    if (saved.username != former) {
        SqlQuery name(m_db, QStringLiteral("UPDATE staff SET network_username = ? WHERE id = ?"));
        name.add(textOrEmpty(saved.username)).add(id);
        if (!name.exec(error)) return false;
    }
    // "None" as the homeroom takes the member off the class too, or the class list (which the
    // teacher's scope reads first) would still give them its learners.
    bool classesChanged = false;
    const QString homeroom = record.assigned_class.trimmed();
    // An empty optional equals no text, not even an empty one. A new member therefore takes the
    // other branch even without a homeroom, while an edit from "" to "" stays in this one. The
    // stored value was trimmed as well, so stray blanks do not count as a move.
    if (storedHomeroom == homeroom) {
        // The class the member teaches keeps them; only the name it shows follows a rename.
        SqlQuery renamed(m_db, QStringLiteral("UPDATE classes_and_streams SET class_teacher_name = ? "
                                              "WHERE class_teacher_id = ? AND class_teacher_name IS NOT ?"));
        const QString name = textOrEmpty(record.full_name.trimmed());
        // IS NOT compares NULL as a plain value, so a class with no teacher name yet is filled in,
        // while one that already shows the name is not written again.
        renamed.add(name).add(id).add(name);
        if (!renamed.exec(error)) return false;
    } else if (!settleClassTeacher(m_db, id, record.full_name, record.assigned_class, error,
                                   &classesChanged)) {
        return false;
    }
    // The entry is written before the commit, and failing to write it fails the save, so a class
    // teacher change is not committed without its audit entry.
    if (classesChanged &&
        !audit().append(
            QStringLiteral("CLASS_TEACHER_SET"),
            homeroom.isEmpty()
                ? QStringLiteral("%1 is class teacher of no class").arg(record.full_name.trimmed())
                : QStringLiteral("%1 is class teacher of %2").arg(record.full_name.trimmed(), homeroom),
            error))
        return false;
    if (!transaction.commit(error)) return false;
    // The outputs are filled only after the commit, so a caller whose save failed keeps its own
    // values and never holds the id of a row that was rolled back.
    if (newId) *newId = id;
    if (login) *login = saved;
    return true;
}

namespace {

// Has to name the columns readStaff asks for, as it is the query behind readMember.
const QString kMemberColumns = QStringLiteral(
    "SELECT id, staff_no, full_name, tsc_number, role_department, phone, email, qualification, "
    "tpad_score, basic_salary, status, assigned_class, network_username, teaching_subjects "
    "FROM staff WHERE id = ?");

// The member of that id, read under the caller's transaction; nothing when there is none.
Fetched<std::optional<StaffRecord>> readMember(const QSqlDatabase &db, int id) {
    SqlQuery member(db, kMemberColumns);
    member.add(id);
    return fetchOneRow(member, readStaff);
}

// Runs change(member, found) on the member of that id under one write lock, so the member read
// is the one changed, and commits only when the change went through.
// The acting user must be a head as the file holds them now, asked under the same lock.
template <typename Change>
bool changeMember(const QSqlDatabase &db, const UserRecord &actor, int id, QString *error, Change change) {
    // Stores the reason and returns false in one step; error may be null, in which case only the
    // false reaches the caller.
    const auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    if (!db.isOpen()) return fail(QStringLiteral("The school's database is not open."));
    TransactionGuard transaction(db);
    if (!transaction.isOpen()) return fail(transaction.openError());
    if (!UserStore(db, actor).checkActingHead(error, AccessPolicy::staffRegistryRefusal)) return false;
    // Three outcomes have to be kept apart: a failed read ends here, a missing member goes to
    // change with found false, and an existing one goes with its record.
    const Fetched<std::optional<StaffRecord>> member = readMember(db, id);
    if (!member.ok()) return fail(member.why());
    const std::optional<StaffRecord> &found = member.value();
    // When found is false the member passed is a default StaffRecord with id 0, so change must
    // test found before using it. A change that returns false is expected to have set error
    // itself, since nothing is added here.
    if (!change(found.value_or(StaffRecord()), found.has_value())) return false;
    return transaction.commit(error);
}

} // namespace

// The texts go into one arg call, which replaces all the markers in a single pass, so a name that
// happens to contain "%2" is left as it is. A count of 1 reads "1 payslip", a count of 3 "3
// payslips".
QString StaffStore::payslipsKeptText(const StaffRecord &member, int payslips) {
    return QStringLiteral("%1 (Staff No: %2) has %3 on record. Removing the staff member would delete "
                          "those payslips too, so the record cannot be removed.")
        .arg(member.full_name, member.staff_no,
             payslips == 1 ? QStringLiteral("1 payslip") : QStringLiteral("%1 payslips").arg(payslips));
}

// COUNT gives one row even for a member without payslips, so a missing row is reported as a
// failure and not as 0. That matters to deleteStaff, which takes 0 as leave to remove the member.
Fetched<int> StaffStore::countPayslips(int id) const {
    SqlQuery count(m_db, QStringLiteral("SELECT COUNT(*) AS n FROM staff_payslips WHERE staff_id = ?"));
    count.add(id);
    if (!count.exec()) return Fetched<int>::failed(count.failure());
    if (!count.next()) return Fetched<int>::failed(count.failure());
    return Fetched<int>::rows(count.integer("n"));
}

namespace {

// Two names u1 and u2 become "u1", "u2", each in its own quotation marks, so it stays clear where
// a name begins and ends.
QString quotedNames(const QStringList &names) {
    QStringList quoted;
    for (const QString &name : names)
        quoted.append(QStringLiteral("\"%1\"").arg(name));
    return quoted.join(QStringLiteral(", "));
}

// The short wording for the audit entry, where loginFateText has the long one for the desk. With
// u1 switched off and u2 shared it gives "login u1 switched off; login u2 kept active for another
// staff record".
QString loginFateEntry(const StaffLoginFate &fate) {
    QStringList parts;
    if (!fate.switchedOff.isEmpty())
        parts.append(
            QStringLiteral("login %1 switched off").arg(fate.switchedOff.join(QStringLiteral(", "))));
    if (!fate.keptAsHeads.isEmpty())
        parts.append(
            QStringLiteral("head's login %1 kept active").arg(fate.keptAsHeads.join(QStringLiteral(", "))));
    if (!fate.keptShared.isEmpty())
        parts.append(QStringLiteral("login %1 kept active for another staff record")
                         .arg(fate.keptShared.join(QStringLiteral(", "))));
    return parts.isEmpty() ? QStringLiteral("no active login") : parts.join(QStringLiteral("; "));
}

} // namespace

// A member can have logins in more than one of the three lists, so each non-empty list adds its
// own line, and the closing sentence appears only when all three are empty.
QString StaffStore::loginFateText(const StaffLoginFate &fate) {
    QStringList lines;
    if (!fate.switchedOff.isEmpty())
        lines.append(
            QStringLiteral("Their login %1 will be switched off.").arg(quotedNames(fate.switchedOff)));
    if (!fate.keptAsHeads.isEmpty())
        lines.append(
            QStringLiteral("The login %1 is a principal's or administrator's account and stays active. "
                           "A head leaves by making another account a principal or administrator "
                           "first (File → User Accounts…), then disabling this one there.")
                .arg(quotedNames(fate.keptAsHeads)));
    if (!fate.keptShared.isEmpty())
        lines.append(
            QStringLiteral("The login %1 is also the login of another staff record and stays active.")
                .arg(quotedNames(fate.keptShared)));
    if (lines.isEmpty()) return QStringLiteral("They have no active login to switch off.");
    return lines.join(QLatin1Char('\n'));
}

bool StaffStore::deleteStaff(int id, QString *error) {
    return changeMember(m_db, m_actor, id, error, [&](const StaffRecord &record, bool found) {
        // A member who is already gone counts as removed: the call succeeds and writes no audit
        // entry.
        if (!found) return true;
        // Counted under the same lock as the delete, so no payslip can be added between the count
        // and the removal. A refusal here comes before the login is touched.
        const Fetched<int> payslips = countPayslips(id);
        if (!payslips.ok()) return refuse(error, payslips.why());
        if (payslips.value() > 0) return refuse(error, payslipsKeptText(record, payslips.value()));
        StaffLoginFate fate;
        // The login goes first, while the record still says whose it is; should the delete below
        // fail, the rollback restores it. What was done to it lands in fate for the audit entry.
        if (!UserStore(m_db, m_actor).deactivateStaffLogin(record, &fate, error)) return false;
        SqlQuery remove(m_db, QStringLiteral("DELETE FROM staff WHERE id = ?"));
        remove.add(id);
        if (!remove.exec(error)) return false;
        return audit().append(QStringLiteral("STAFF_REMOVED"),
                              QStringLiteral("Removed %1 (%2) from the staff registry; %3")
                                  .arg(record.full_name, record.staff_no, loginFateEntry(fate)),
                              error);
    });
}

bool StaffStore::markStaffLeft(int id, QString *error) {
    return changeMember(m_db, m_actor, id, error, [&](const StaffRecord &record, bool found) {
        // Here a missing member is an error, unlike in deleteStaff, because there is no row left
        // to carry the leaver's status.
        if (!found) return refuse(error, QStringLiteral("The staff member is no longer on the registry."));
        StaffLoginFate fate;
        if (!UserStore(m_db, m_actor).deactivateStaffLogin(record, &fate, error)) return false;
        const QString status = QLatin1String(kStaffLeftStatus);
        // Only the status is written; the other fields, homeroom and user name among them, stay in
        // the row as they were.
        SqlQuery mark(m_db, QStringLiteral("UPDATE staff SET status = ? WHERE id = ?"));
        mark.add(status).add(id);
        if (!mark.exec(error)) return false;
        return audit().append(QStringLiteral("STAFF_LEFT"),
                              QStringLiteral("Marked %1 (%2) as %3; payslips kept, %4")
                                  .arg(record.full_name, record.staff_no, status, loginFateEntry(fate)),
                              error);
    });
}

// Starts refreshStaff with an empty list, so a first load and a later refresh share one query and
// one order.
Fetched<QList<StaffRecord>> StaffStore::fetchStaff(const QString &search) const {
    QList<StaffRecord> staff;
    const Fetched<bool> read = refreshStaff(&staff, search);
    if (!read.ok()) return failedAs<QList<StaffRecord>>(read);
    return Fetched<QList<StaffRecord>>::rows(std::move(staff));
}

Fetched<bool> StaffStore::refreshStaff(QList<StaffRecord> *staff, const QString &search) const {
    if (!m_db.isOpen()) {
        // Clears the list as a failed read does, so the caller does not go on showing members of a
        // database that is closed.
        staff->clear();
        return Fetched<bool>::failed(QStringLiteral("The database is not open."));
    }
    const QString needle = search.trimmed();
    // COALESCE turns a NULL in the last three columns into an empty text. The ORDER BY is added
    // after the optional WHERE, since SQL takes them only in that order.
    QString sql = QStringLiteral("SELECT id, staff_no, full_name, tsc_number, role_department, phone, email, "
                                 "qualification, tpad_score, basic_salary, status, "
                                 "COALESCE(assigned_class, '') AS assigned_class, "
                                 "COALESCE(network_username, '') AS network_username, "
                                 "COALESCE(teaching_subjects, '') AS teaching_subjects FROM staff");
    if (!needle.isEmpty())
        sql +=
            QLatin1String(" WHERE full_name LIKE :s OR staff_no LIKE :s OR tsc_number LIKE :s OR "
                          "role_department LIKE :s OR assigned_class LIKE :s OR teaching_subjects LIKE :s");
    sql += QLatin1String(" ORDER BY staff_no ASC");
    SqlQuery query(m_db, sql);
    // The one name :s stands in six places and is bound once. In "%%1%" only the middle %1 is the
    // marker, so the search "math" becomes "%math%" and matches anywhere in a column. Without a
    // search there is no :s in the query, so nothing may be bound.
    if (!needle.isEmpty()) query.bind(QStringLiteral(":s"), QStringLiteral("%%1%").arg(needle));
    return readRowsKeepingOrder(query, staff, readStaff, readsAs);
}

} // namespace quellora
