#pragma once

#include <QSqlDatabase>
#include <QString>

namespace quellora {

struct LongWork;

// The page cache, in KiB, of work that passes once through a whole file beside the open school
// (a backup's snapshot, a restore's or a sandbox's image brought up to date): none of its pages
// is read again soon, so a cache of the school's own size would only hold memory in step with
// the school.
constexpr int kPassCacheKiB = 8192;

// Brings a file to the current schema at every open, without a stored version: creates what
// is missing, adds the columns older files lack, rebuilds the class list's key and fills in
// the learners' curriculum ids. Any step that fails for a reason other than its work being
// done already (a locked or full disk, a read-only or damaged file) stops the open, and
// error names the step and the reason, so the program never runs on a half-migrated file.
// Keying::Later leaves out the one step that takes long on an earlier version's file (settling
// every learner's balance from the ledger, keying every mark's sitting and ledger reference),
// for the caller to run with keySchoolFile where the person sees it going on.
enum class Keying { InPlace, Later };
bool applySchema(const QSqlDatabase &db, QString *error, Keying keying = Keying::InPlace);
// Whether keySchoolFile has anything to do; reads an index entry or two.
bool keyingPending(const QSqlDatabase &db, bool *pending, QString *error);
// Settles the learners' balances a file written without the ledger's balance triggers needs, and
// keys the marks' sittings and the ledgers' references an earlier version or another folding
// left, in one transaction each. work, when given, is told how far it got and its Cancel is
// heeded until the keys commit (the transaction it stops in keeps nothing).
bool keySchoolFile(const QSqlDatabase &db, QString *error, const LongWork *work = nullptr);

// What earlier versions of the program made in a school file that this one makes otherwise or no
// more, as SQLite keeps it there: an image an earlier version wrote holds them. The indexes its
// migrations drop, by name; the triggers this version makes anew at the open, and the indexes it
// keeps as they were made, as earlier versions defined them.
const QStringList &retiredIndexes();
const QStringList &earlierDefinitions();

// SQL true while the file settles each learner's balance (learner_balances) as its ledger is
// written: its balance triggers are in place and the balances were settled since they were made.
// Otherwise (another program dropped a trigger or the ledger, and the file was not opened again
// since) only the ledger itself tells what is owed.
QString balancesSettledCondition();

// The register marks neither present nor late, as the partial index of them is made: a count
// of them must use this condition word for word for SQLite to walk that index.
QString missedMarkCondition();

} // namespace quellora
