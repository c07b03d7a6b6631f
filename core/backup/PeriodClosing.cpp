#include "core/academics/AcademicRecords.h"
#include "core/academics/ClassHistory.h"
#include "core/academics/ClassStore.h"
#include "core/accounts/ActingUser.h"
#include "core/audit/AuditTrail.h"
#include "core/backup/BackupSteps.h"
#include "core/backup/BackupTarget.h"
#include "core/backup/LongWork.h"
#include "core/backup/PeriodClose.h"
#include "core/backup/SafetyClaims.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/EngineWords.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/FeeBillingStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/gatepasses/GatePassStore.h"
#include "core/learners/ClassCells.h"
#include "core/security/AccessPolicy.h"
#include "core/security/Vault.h"
#include "core/util/Clock.h"
#include "core/util/Files.h"
#include "core/util/Money.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <functional>
#include <optional>

namespace quellora {

namespace {

const QLatin1String kPeriodClose("PERIOD_CLOSE_DELTA");

// The only settings a package carries; anything else it names (a pairing token, a provider
// address) is no business of a term's set-up and is never stored from it.
const QStringList &packageSettingKeys() {
    static const QStringList keys = {
        QStringLiteral("report_next_term_opens"), QStringLiteral("report_closing_date"),
        QStringLiteral("report_next_term_fees"),  QStringLiteral("payment_instructions"),
        QStringLiteral("curriculum_type"),        QStringLiteral("curriculum_types")};
    return keys;
}

// A package is a term's set-up, tens or hundreds of rows; one claiming far more is refused
// whole rather than applied for minutes under the write lock.
constexpr qsizetype kMostPackageMembers = 10000;
// So many members at their largest fit well within this; a file claiming more is refused
// before more than this is read of it.
constexpr qint64 kLargestPackagePayload = qint64(16) << 20;

bool fail(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}

const QString kNothingClosed = QStringLiteral("Nothing was closed.");
const QString kClosingCancelled = QStringLiteral("The closing was cancelled, so nothing was closed.");
const QString kApplyCancelled =
    QStringLiteral("Applying the package was cancelled, so nothing of it was applied.");
// The share of a closing's or a package's progress its safety backup takes: it copies and seals
// the whole school, where the rest changes a few rows per learner.
constexpr int kSafetyBackupShare = 80;
const QString kNothingApplied = QStringLiteral("Nothing of the Period-Closing Package was applied.");

// Runs a closing or a package's apply whole where the long work runs, on that thread's own
// connection, for the session that asked for it: change(part, done, why) answers whether it
// committed, which it does only while that session stands as the file holds it at the commit.
// What it did goes to result; why it did not to error, told that nothing was done when the
// database stopped it.
bool runPeriodChange(const LongWork *longWork, const ActingSession &session, const QString &nothingDone,
                     PeriodCloseResult *result, QString *error,
                     const std::function<bool(const LongWork &, PeriodCloseResult *, QString *)> &change) {
    const LongWork inPlace;
    const LongWork &work = longWork ? *longWork : inPlace;
    QString why;
    PeriodCloseResult done;
    bool changed = false;
    work.run([&] {
        const ActingUserScope acting(session);
        const FailureWatch watch;
        changed = change(work.within(0, 100), &done, &why);
        if (!changed) sayNothingDone(&why, watch, nothingDone);
    });
    if (!changed) return fail(error, why);
    if (result) *result = done;
    return true;
}

// The commit is the point of no return: until it, a Cancel takes the whole change back.
bool commitUnlessCancelled(const LongWork &part, TransactionGuard &transaction, SqliteCommitFence &fence,
                           const QString &cancelled, QString *why) {
    if (part.cancelled()) return fail(why, cancelled);
    fence.allowCommit();
    if (!transaction.commit(why)) return false;
    reachBackupStep("period-committed");
    return true;
}

bool sameText(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct SourcePeriod {
    QString year;
    QString term;
};

// The period the school is on, as stored. Read under a write lock, it stays so until that
// transaction ends: no other closing can move the school meanwhile. A failure when it could not
// be read: an empty period would pass every check made against it, and a closing or package
// would move the school on a second time.
Fetched<SourcePeriod> storedPeriod(const SettingsStore &store, const QString &nothingDone) {
    const Fetched<QString> year = store.read(QStringLiteral("academic_year"));
    if (!year.ok())
        return Fetched<SourcePeriod>::failed(unreadSettingText(QStringLiteral("academic year"), nothingDone));
    const Fetched<QString> term = store.read(QStringLiteral("current_term"));
    if (!term.ok())
        return Fetched<SourcePeriod>::failed(unreadSettingText(QStringLiteral("current term"), nothingDone));
    return Fetched<SourcePeriod>::rows({year.value().trimmed(), term.value().trimmed()});
}

const QString kPeriodNotClosed = QStringLiteral("the period was not closed");
const QString kPackageNotApplied = QStringLiteral("the package was not applied");

// Whether the school is on the period a closing or a package was prepared on. A part the
// school never stored, or the caller did not name, is not held against it.
bool stillOn(const SourcePeriod &now, const QString &year, const QString &term) {
    const auto same = [](const QString &expected, const QString &own) {
        return expected.trimmed().isEmpty() || own.isEmpty() ||
               sameText(expected.simplified(), own.simplified());
    };
    return same(year, now.year) && same(term, now.term);
}

// Why a package cannot be applied to a school on the period now, or nothing when it can:
// one the school is on already, or one made from a period the school is no longer on, would
// promote every learner and bill a term once more.
QString packageRefusal(const SourcePeriod &now, const SourcePeriod &source, const QString &targetYear,
                       const QString &targetTerm) {
    if (!targetYear.isEmpty() && !targetTerm.isEmpty() && sameText(targetYear, now.year) &&
        sameText(targetTerm, now.term))
        return QStringLiteral(
                   "This school is already on %1 %2. Period-Closing Package was not applied again.")
            .arg(targetTerm, targetYear);
    if (!stillOn(now, source.year, source.term))
        return QStringLiteral(
                   "This package closes %1 %2, but this school is on %3 %4. Period-Closing Package "
                   "was not applied.")
            .arg(source.term, source.year, now.term, now.year);
    return {};
}

// What an operation could not carry, the first few named: past them a longer list tells the
// reader no more than its count.
class NamedRefusals {
public:
    void add(const QString &what) {
        if (++m_count <= kNamed) m_named << what;
    }
    bool isEmpty() const { return m_count == 0; }
    QString text() const {
        QStringList named = m_named;
        if (m_count > kNamed) named << QStringLiteral("and %1 more").arg(m_count - kNamed);
        return named.join(QLatin1Char('\n'));
    }

private:
    static constexpr qsizetype kNamed = 10;
    QStringList m_named;
    qsizetype m_count = 0;
};

// The period being closed: the one named, else the school's current one, else the target. A
// failure when the school's could not be read: the target is no stand-in for it.
Fetched<SourcePeriod> resolveSource(const DatabaseManager &dbm, const PeriodCloseOptions &options,
                                    const QString &targetYear, const QString &targetTerm,
                                    const QString &nothingDone) {
    SourcePeriod source{options.source_year.trimmed(), options.source_term.trimmed()};
    const auto fill = [&dbm](QString *part, const QString &key, const QString &fallback) {
        if (!part->isEmpty()) return true;
        const Fetched<QString> read = dbm.readSetting(key, fallback);
        if (read.ok()) *part = read.value();
        return read.ok();
    };
    if (!fill(&source.year, QStringLiteral("academic_year"), targetYear))
        return Fetched<SourcePeriod>::failed(unreadSettingText(QStringLiteral("academic year"), nothingDone));
    if (!fill(&source.term, QStringLiteral("current_term"), targetTerm))
        return Fetched<SourcePeriod>::failed(unreadSettingText(QStringLiteral("current term"), nothingDone));
    return Fetched<SourcePeriod>::rows(source);
}

// The period a preview counts from: only shown, and the closing itself reads it again and
// refuses when it cannot, so a failed read previews as closing the target.
SourcePeriod previewSource(const DatabaseManager &dbm, const PeriodCloseOptions &options,
                           const QString &targetYear, const QString &targetTerm) {
    const Fetched<SourcePeriod> source = resolveSource(dbm, options, targetYear, targetTerm, QString());
    return source.ok() ? source.value() : SourcePeriod{targetYear, targetTerm};
}

bool isPeriod(const FeeStructureRecord &line, const QString &term, const QString &year) {
    return sameText(line.term, term) && sameText(line.academic_year, year);
}

// Adds the lines to the fee structure. A line the structure refuses stops the whole closing,
// with every such line named: the new term would otherwise be invoiced without it, each
// learner billed short, and no later run mends an invoice already written.
bool addFeeLines(FeeBillingStore &billing, const QList<FeeStructureRecord> &lines, const QString &targetTerm,
                 const QString &targetYear, QString *error) {
    NamedRefusals refused;
    for (const FeeStructureRecord &line : lines) {
        QString why;
        if (!billing.addFeeStructure(line, &why))
            refused.add(QStringLiteral("%1, %2: %3").arg(line.grade_level, line.votehead, why));
    }
    if (refused.isEmpty()) return true;
    return fail(error, QStringLiteral("These fee structure lines could not be carried into %1 %2, so the "
                                      "period was not closed:\n%3")
                           .arg(targetTerm, targetYear, refused.text()));
}

QString textMember(const QJsonObject &object, const char *key) {
    return object.value(QLatin1String(key)).toString();
}

int intMember(const QJsonObject &object, const char *key, int fallback) {
    return object.value(QLatin1String(key)).toInt(fallback);
}

// Where promotion takes one active learner: into a class of the next grade of the learner's own
// curriculum's ladder, or out of school from its last grade.
struct LearnerStep {
    int id = 0;
    QString grade; // as stored
    QString next_grade;
    QString next_stream;
    bool graduates = false;
};

// Each active learner's step up the ladder of their curriculum, and who stays where they are.
struct Promotion {
    QList<LearnerStep> steps;
    QList<KeptBackLearner> kept;
};

// The text before a grade's bracketed note: "Grade 6" of "Grade 6 (KPSEA)".
QString gradeBase(const QString &grade) {
    const qsizetype open = grade.indexOf(QLatin1Char('('));
    const QString base = (open < 0 ? grade : grade.left(open)).trimmed();
    return base.isEmpty() ? grade : base;
}

// How closely two spellings name one grade, read as an import reads a class cell: written the
// same; one naming the other ("Grade 6" and "Grade 6 (KPSEA)", "Gr 7" and "Grade 7 (JSS)"); or
// so with their stages in brackets aside ("Grade 9 (JSS)" and "Grade 9 (KJSEA)").
enum class GradeMatch { None, Base, Named, Same };

GradeMatch gradeMatch(const QString &a, const QString &b) {
    if (sameText(a.simplified(), b.simplified())) return GradeMatch::Same;
    const auto names = [](const QString &cell, const QString &grade) {
        return !classesNamedBy(cell, {LearnerClass{grade, QString()}}).isEmpty();
    };
    if (names(a, b) || names(b, a)) return GradeMatch::Named;
    if (names(gradeBase(a), gradeBase(b)) || names(gradeBase(b), gradeBase(a))) return GradeMatch::Base;
    return GradeMatch::None;
}

// Of candidates, the indexes of those naming grade most closely, however closely that is.
QList<qsizetype> closestGrades(const QString &grade, const QStringList &candidates) {
    QList<qsizetype> found;
    GradeMatch best = GradeMatch::None;
    for (qsizetype at = 0; at < candidates.size(); ++at) {
        const GradeMatch match = gradeMatch(grade, candidates.at(at));
        if (match == GradeMatch::None || match < best) continue;
        if (match > best) found.clear();
        best = match;
        found << at;
    }
    return found;
}

// The rung of the ladder a grade stands on, read as closestGrades reads it; -1 when none, or
// more than one.
qsizetype rungOf(const QString &grade, const QStringList &ladder) {
    const QList<qsizetype> found = closestGrades(grade, ladder);
    return found.size() == 1 ? found.first() : -1;
}

bool sameStreamName(const QString &a, const QString &b) {
    return sameText(a.simplified(), b.simplified());
}

// Where one learner of a class goes, worked out once for every learner written the same way.
struct Placement {
    bool graduates = false;
    QString grade;
    QString stream;
    QString why; // kept back when set
};

Placement placeLearner(const QString &grade, const QString &stream, const QStringList &ladder,
                       const QList<LearnerClass> &schoolClasses) {
    // A school that keeps no class list has nothing to hold the ladder to, and climbs it as written.
    if (schoolClasses.isEmpty()) {
        const qsizetype rung = rungOf(grade, ladder);
        if (rung < 0)
            return {.why =
                        QStringLiteral("%1 is not a grade of the promotion ladder").arg(grade.simplified())};
        if (rung + 1 >= ladder.size()) return {.graduates = true};
        return {.grade = ladder.at(rung + 1), .stream = stream};
    }
    // The class the record names, read as an import reads its class cells; a stream the school
    // does not hold in the grade leaves the grade read all the same, so the learner still goes
    // into a class that exists.
    const QList<LearnerClass> named =
        stream.trimmed().isEmpty() ? QList<LearnerClass>() : classesNamedBy(grade, stream, schoolClasses);
    QString currentGrade = grade;
    QString currentStream = stream;
    if (named.size() == 1) {
        currentGrade = named.first().grade;
        currentStream = named.first().stream;
    } else if (const QList<LearnerClass> ofGrade = classesNamedBy(grade, schoolClasses);
               !ofGrade.isEmpty() &&
               std::all_of(ofGrade.cbegin(), ofGrade.cend(),
                           [&](const LearnerClass &c) { return c.grade == ofGrade.first().grade; })) {
        currentGrade = ofGrade.first().grade;
    }
    const qsizetype rung = rungOf(currentGrade, ladder);
    if (rung < 0)
        return {
            .why =
                QStringLiteral("%1 is not a grade of the promotion ladder").arg(currentGrade.simplified())};
    // Leaving from the last grade needs no class to go to.
    if (rung + 1 >= ladder.size()) return {.graduates = true};
    const QString nextRung = ladder.at(rung + 1);
    QStringList grades;
    for (const LearnerClass &held : schoolClasses)
        grades << held.grade;
    // The classes of the one grade that names the rung most closely: a school's classes of two
    // grades that each name it ("Grade 6 (KPSEA)" and "Grade 6 (Middle School)") are not one grade.
    QList<LearnerClass> next;
    for (const qsizetype at : closestGrades(nextRung, grades))
        if (next.isEmpty() || sameText(next.first().grade.simplified(), grades.at(at).simplified()))
            next << schoolClasses.at(at);
    if (next.isEmpty()) return {.why = QStringLiteral("the school has no class in %1").arg(nextRung)};
    for (const LearnerClass &held : next)
        if (sameStreamName(held.stream, currentStream)) return {.grade = held.grade, .stream = held.stream};
    // A stream written shorter ("E" for East) is the same stream.
    if (const QList<LearnerClass> same = classesNamedBy(next.first().grade, currentStream, next);
        same.size() == 1)
        return {.grade = same.first().grade, .stream = same.first().stream};
    // A grade of one class takes the whole grade below it, whatever its streams.
    if (next.size() == 1) return {.grade = next.first().grade, .stream = next.first().stream};
    QStringList streams;
    for (const LearnerClass &held : next)
        streams << held.stream.simplified();
    if (currentStream.trimmed().isEmpty())
        return {.why = QStringLiteral("the record names no stream, and %1 has %2")
                           .arg(next.first().grade.simplified(), streams.join(QStringLiteral(", ")))};
    return {.why = QStringLiteral("%1 has no %2 stream, only %3")
                       .arg(next.first().grade.simplified(), currentStream.simplified(),
                            streams.join(QStringLiteral(", ")))};
}

// In order of the grades, as the unbilled grades are named.
QList<UnbilledGrade> namedGrades(const QHash<QString, int> &learnersByGrade) {
    QList<UnbilledGrade> grades;
    for (auto grade = learnersByGrade.cbegin(); grade != learnersByGrade.cend(); ++grade)
        grades.append({grade.key(), grade.value()});
    QCollator order;
    order.setNumericMode(true);
    std::sort(grades.begin(), grades.end(), [&](const UnbilledGrade &a, const UnbilledGrade &b) {
        return order.compare(a.grade, b.grade) < 0;
    });
    return grades;
}

Fetched<Promotion> promotionSteps(const QSqlDatabase &db) {
    struct Learner {
        int id;
        QString curriculum;
        QString grade;
        QString stream;
        QString name;
        QString admission;
    };
    QList<Learner> learners;
    {
        SqlQuery active(db, QStringLiteral("SELECT id, curriculum_id, grade_level, stream, full_name, "
                                           "admission_no FROM students WHERE status = 'Active' ORDER BY "
                                           "admission_no"));
        const auto keep = [&learners](const SqlQuery &row) {
            learners.append({row.integer("id"), row.text("curriculum_id"), row.text("grade_level"),
                             row.text("stream"), row.text("full_name"), row.text("admission_no")});
        };
        // A read that stopped part-way would promote part of the school under a closing told done.
        if (const Fetched<qsizetype> walked = forEachRow(active, keep); !walked.ok())
            return failedAs<Promotion>(walked);
    }
    // Learners are promoted only into a class the school holds, spelled as the class spells it:
    // the curricula's ladders name grades ("Grade 6 (KPSEA)") a school may write otherwise.
    QHash<QString, QList<LearnerClass>> classesByCurriculum;
    QList<LearnerClass> allClasses;
    {
        SqlQuery classes(db, QStringLiteral("SELECT curriculum_id, grade_level, stream_name FROM "
                                            "classes_and_streams ORDER BY id"));
        const auto keep = [&](const SqlQuery &row) {
            if (row.text("grade_level").trimmed().isEmpty()) return;
            const LearnerClass held{row.text("grade_level"), row.text("stream_name")};
            allClasses << held;
            classesByCurriculum[row.text("curriculum_id")] << held;
        };
        if (const Fetched<qsizetype> walked = forEachRow(classes, keep); !walked.ok())
            return failedAs<Promotion>(walked);
    }
    Promotion promotion;
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    QHash<QString, QStringList> ladders;
    // A school's learners are written in a few ways, each placed once.
    QHash<QString, Placement> placed;
    for (const Learner &learner : learners) {
        const QString curriculum = registry->normalizeCurriculumId(learner.curriculum, learner.grade);
        const QString key = curriculum + u'\n' + learner.grade + u'\n' + learner.stream;
        auto placement = placed.constFind(key);
        if (placement == placed.constEnd()) {
            auto ladder = ladders.constFind(curriculum);
            if (ladder == ladders.constEnd())
                ladder = ladders.insert(curriculum, registry->gradeLevelsFor(curriculum));
            // The classes of the learner's own curriculum, where the school files any under it.
            const auto own = classesByCurriculum.constFind(curriculum);
            placement =
                placed.insert(key, placeLearner(learner.grade, learner.stream, *ladder,
                                                own != classesByCurriculum.constEnd() ? *own : allClasses));
        }
        if (!placement->why.isEmpty()) {
            promotion.kept.append({learner.name.simplified(), learner.admission,
                                   classText({learner.grade, learner.stream}), placement->why});
            continue;
        }
        promotion.steps.append(
            {learner.id, learner.grade, placement->grade, placement->stream, placement->graduates});
    }
    return Fetched<Promotion>::rows(std::move(promotion));
}

// The active learners of each grade, the grade as stored: the invoicing finds a grade's learners
// by that exact text.
Fetched<QHash<QString, int>> activeLearnersByGrade(const QSqlDatabase &db) {
    SqlQuery grades(db,
                    QStringLiteral("SELECT grade_level, COUNT(*) AS learners FROM students WHERE status = "
                                   "'Active' GROUP BY grade_level"));
    QHash<QString, int> byGrade;
    const Fetched<qsizetype> walked = forEachRow(grades, [&](const SqlQuery &row) {
        byGrade.insert(row.text("grade_level"), row.integer("learners"));
    });
    if (!walked.ok()) return failedAs<QHash<QString, int>>(walked);
    return Fetched<QHash<QString, int>>::rows(std::move(byGrade));
}

// The lines a closing copies into the target term when it holds none yet: the source term's
// of the source year, else the source term's of every year, relabelled. None when the target
// has lines of its own.
QList<FeeStructureRecord> rolledOverLines(const QList<FeeStructureRecord> &lines, const SourcePeriod &source,
                                          const QString &targetTerm, const QString &targetYear) {
    const bool targetHasLines = std::any_of(lines.cbegin(), lines.cend(), [&](const auto &line) {
        return isPeriod(line, targetTerm, targetYear);
    });
    if (targetHasLines) return {};
    const bool sourceYearHasLines = std::any_of(lines.cbegin(), lines.cend(), [&](const auto &line) {
        return isPeriod(line, source.term, source.year);
    });
    QList<FeeStructureRecord> copies;
    for (const FeeStructureRecord &line : lines) {
        if (!sameText(line.term, source.term)) continue;
        if (sourceYearHasLines && !sameText(line.academic_year, source.year)) continue;
        FeeStructureRecord copy = line;
        copy.term = targetTerm;
        copy.academic_year = targetYear;
        copies << copy;
    }
    return copies;
}

// The grades the closing invoices: each one a line of the target term names.
QSet<QString> billedGrades(const QList<FeeStructureRecord> &lines, const QString &targetTerm,
                           const QString &targetYear) {
    QSet<QString> grades;
    for (const FeeStructureRecord &line : lines)
        if (isPeriod(line, targetTerm, targetYear) && !line.grade_level.trimmed().isEmpty())
            grades.insert(line.grade_level.trimmed());
    return grades;
}

// What the grade's lines of the period come to, matched as the batch invoice finds them.
Money billedTotal(const QList<FeeStructureRecord> &lines, const QString &grade, const QString &term,
                  const QString &year) {
    Money total;
    for (const FeeStructureRecord &line : lines)
        if (line.grade_level == grade && line.term == term && line.academic_year == year)
            total += line.amount;
    return total;
}

// The grades holding learners that no billed grade reaches, by name. A grade invoiced by a
// line for all grades reaches every learner.
QList<UnbilledGrade> unbilledGrades(const QHash<QString, int> &learnersByGrade, const QSet<QString> &billed) {
    if (std::any_of(billed.cbegin(), billed.cend(),
                    [](const QString &grade) { return !gradeFilterSet(grade); }))
        return {};
    QHash<QString, int> unbilled;
    for (auto grade = learnersByGrade.cbegin(); grade != learnersByGrade.cend(); ++grade)
        if (grade.value() > 0 && !billed.contains(grade.key())) unbilled.insert(grade.key(), grade.value());
    return namedGrades(unbilled);
}

// What a closing with the options would do to the school as it is now, the fee lines given
// being those it would find: the same promotion ladder, roll-over and grades to invoice as the
// closing's own, so the question asked before it names what its result will. A read that failed
// fails the count: a figure not read is no zero, and nobody is asked to agree to a closing of
// "0 learners".
Fetched<PeriodClosePreview> countClosing(const QSqlDatabase &db, const PeriodCloseOptions &options,
                                         const SourcePeriod &source,
                                         const Fetched<QList<FeeStructureRecord>> &read) {
    PeriodClosePreview preview;
    preview.target_term = options.target_term.trimmed();
    preview.target_year = options.target_year.trimmed();
    QString firstUnread;
    const auto unread = [&firstUnread](const QString &why) {
        if (firstUnread.isEmpty())
            firstUnread = why.isEmpty() ? QStringLiteral("The records could not be read.") : why;
        return false;
    };
    const Fetched<QHash<QString, int>> learners = activeLearnersByGrade(db);
    const bool learnersRead = learners.ok() || unread(learners.why());
    QHash<QString, int> byGrade = learners.ok() ? learners.value() : QHash<QString, int>();
    const Fetched<Promotion> promotion =
        options.promote_classes ? promotionSteps(db) : Fetched<Promotion>::rows({});
    if (!promotion.ok()) unread(promotion.why());
    if (options.promote_classes && promotion.ok()) {
        preview.kept_back = promotion.value().kept;
        for (const LearnerStep &learner : promotion.value().steps) {
            ++(learner.graduates ? preview.to_graduate : preview.to_promote);
            --byGrade[learner.grade];
            if (!learner.graduates) ++byGrade[learner.next_grade];
        }
    }
    SqlQuery counts(db,
                    QStringLiteral("SELECT (SELECT COUNT(*) FROM classes_and_streams) AS classes, "
                                   "(SELECT COUNT(*) FROM students WHERE status = 'Active') AS active, "
                                   "(SELECT COUNT(*) FROM gate_passes WHERE status = 'ACTIVE') AS passes"));
    QString why;
    if (counts.exec(&why) && counts.next()) {
        preview.classes = counts.integer("classes");
        if (options.batch_invoice_new_term)
            preview.learners_to_invoice = counts.integer("active") - preview.to_graduate;
        if (options.close_active_gate_passes) preview.gate_passes = counts.integer("passes");
    } else {
        unread(why.isEmpty() ? counts.errorText() : why);
    }
    if (options.batch_invoice_new_term && !read.ok()) unread(read.why());
    if (options.batch_invoice_new_term && learnersRead && read.ok()) {
        QList<FeeStructureRecord> lines = read.value();
        lines += rolledOverLines(lines, source, preview.target_term, preview.target_year);
        preview.unbilled_grades =
            unbilledGrades(byGrade, billedGrades(lines, preview.target_term, preview.target_year));
    }
    if (!firstUnread.isEmpty()) return Fetched<PeriodClosePreview>::failed(firstUnread);
    return Fetched<PeriodClosePreview>::rows(std::move(preview));
}

// A name for a safety backup that no other file holds: path itself, else path with "_2", "_3"
// and on before its extension, claimed (core/backup/SafetyClaims.h) so that two closings at once
// never take one name. A link or other non-file at a name is left to the writer, which refuses
// it with its own words, as it does a folder it cannot create in.
constexpr int kMostSafetyNames = 1000;

bool claimFreeName(const QString &path, SafetyNameClaim *claim, QString *name, QString *error) {
    const QString suffix = QFileInfo(path).suffix();
    const QString stem = suffix.isEmpty() ? path : path.chopped(suffix.size() + 1);
    for (int n = 1; n <= kMostSafetyNames; ++n) {
        const QString candidate =
            n == 1 ? path
                   : stem + QStringLiteral("_%1").arg(n) + (suffix.isEmpty() ? QString() : u'.' + suffix);
        const QFileInfo there(candidate);
        if (claim->claim(candidate) || !there.isFile() || there.isSymLink()) {
            *name = candidate;
            return true;
        }
    }
    return fail(error, QStringLiteral("No free name for the safety backup was found beside %1.").arg(path));
}

} // namespace

QString keptBackText(const QList<KeptBackLearner> &kept, qsizetype named) {
    QStringList reasons;
    QHash<QString, QList<const KeptBackLearner *>> byReason;
    for (const KeptBackLearner &learner : kept) {
        if (!byReason.contains(learner.why)) reasons << learner.why;
        byReason[learner.why] << &learner;
    }
    QStringList lines;
    qsizetype left = named > 0 ? named : kept.size();
    for (const QString &why : reasons) {
        const QList<const KeptBackLearner *> &group = byReason.value(why);
        QStringList names;
        for (const KeptBackLearner *learner : group) {
            if (left <= 0) break;
            --left;
            names << QStringLiteral("%1 (%2, %3)").arg(learner->name, learner->admission, learner->from);
        }
        if (names.size() < group.size())
            names << QStringLiteral("and %1 more").arg(QString::number(group.size() - names.size()));
        QString reason = why;
        if (!reason.isEmpty()) reason[0] = reason.at(0).toUpper();
        lines << QStringLiteral("%1: %2").arg(reason, names.join(QStringLiteral(", ")));
    }
    return lines.join(u'\n');
}

bool DatabaseManager::writeSafetyBackup(const QString &path, const QString &password, QString *written,
                                        QString *error, QString *unrecordedAt, const LongWork &work) {
    // Refused as the backup refuses it, not moved to a free name beside the school's own file.
    if (refuseSchoolFileAsTarget(path, m_databasePath, m_primaryDatabasePath, error)) return false;
    SafetyNameClaim claim;
    QString name;
    if (!claimFreeName(path, &claim, &name, error)) return false;
    if (!writeBackup(name, password, unrecordedAt, error, work)) {
        // The claim, still empty, goes; a file the backup did not replace is no backup.
        claim.dropIfEmpty();
        return false;
    }
    if (isSandboxOpen()) ++m_sandboxSafetyCopies;
    *written = name;
    return true;
}

Fetched<PeriodClosePreview> DatabaseManager::previewPeriodClose(const PeriodCloseOptions &options) const {
    const SourcePeriod source =
        previewSource(*this, options, options.target_year.trimmed(), options.target_term.trimmed());
    return countClosing(database(), options, source, feeBilling().fetchFeeStructures(QString()));
}

bool DatabaseManager::closePeriodInTransaction(const PeriodCloseOptions &options, PeriodCloseResult *done,
                                               QString *error) {
    const QString targetYear = options.target_year.trimmed();
    const QString targetTerm = options.target_term.trimmed();
    const Fetched<SourcePeriod> resolved =
        resolveSource(*this, options, targetYear, targetTerm, kPeriodNotClosed);
    if (!resolved.ok()) return fail(error, resolved.why());
    const SourcePeriod &source = resolved.value();
    const QSqlDatabase db = database();

    // Read under the closing's own write lock: a second closing, started in another window or
    // program before this one committed, finds the school already moved on here and stops,
    // rather than promoting every learner once more and billing another term.
    const Fetched<SourcePeriod> stored = storedPeriod(settings(), kPeriodNotClosed);
    if (!stored.ok()) return fail(error, stored.why());
    const SourcePeriod &now = stored.value();
    if (sameText(now.year, targetYear) && sameText(now.term, targetTerm))
        return fail(error, QStringLiteral("This school is already on %1 %2. The period was not closed again.")
                               .arg(targetTerm, targetYear));
    if (!stillOn(now, options.source_year, options.source_term))
        return fail(error, QStringLiteral("This school has moved on to %1 %2 since this closing of %3 %4 was "
                                          "asked for. The period was not closed.")
                               .arg(now.term, now.year, source.term.simplified(), source.year.simplified()));

    // A single update may fail and go uncounted, but one the database itself refused (a full
    // disk) has taken the whole closing back with it.
    QString fault;
    const auto applied = [&fault](SqlQuery &update) {
        QString why;
        if (update.exec(&why)) return true;
        if (update.databaseFault() && fault.isEmpty()) fault = why;
        return false;
    };

    if (options.close_active_gate_passes) {
        const int returned = gatePasses().markActiveGatePassesReturned(
            Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        if (returned > 0) done->gate_passes_closed = returned;
    }
    reachBackupStep("period-gate-passes");

    if (options.promote_classes) {
        // Filed before anyone moves: last year's cards and broadsheets name the class the
        // learner was in then, not the one this closing moves them to.
        if (!ClassHistory(db, actingUser()).keepClasses(source.term, source.year, error)) return false;
        const Fetched<Promotion> promotion = promotionSteps(db);
        if (!promotion.ok()) return fail(error, promotion.why());
        done->kept_back = promotion.value().kept;
        for (const LearnerStep &learner : promotion.value().steps) {
            if (learner.graduates) {
                SqlQuery graduate(db,
                                  QStringLiteral("UPDATE students SET status = 'Graduated' WHERE id = ?"));
                graduate.add(learner.id);
                if (applied(graduate)) ++done->graduated;
            } else {
                SqlQuery promote(
                    db, QStringLiteral("UPDATE students SET grade_level = ?, stream = ? WHERE id = ?"));
                promote.add(learner.next_grade).add(learner.next_stream).add(learner.id);
                if (applied(promote)) ++done->promoted;
            }
            if (!fault.isEmpty()) return fail(error, fault);
        }
        SqlQuery move(db, QStringLiteral("UPDATE classes_and_streams SET academic_year = ?"));
        move.add(targetYear);
        if (!applied(move) && !fault.isEmpty()) return fail(error, fault);
    }
    reachBackupStep("period-promoted");

    SettingsStore store = settings();
    if (!store.setValue(QStringLiteral("academic_year"), targetYear, error) ||
        !store.setValue(QStringLiteral("current_term"), targetTerm, error) ||
        !store.setValue(QStringLiteral("last_period_closed_at"),
                        Clock::currentDateTime().toString(Qt::ISODate), error))
        return false;
    reachBackupStep("period-settings");

    if (options.batch_invoice_new_term) {
        FeeBillingStore billing = feeBilling();
        // Fee lines that could not be read would roll nothing over and bill nobody, under a
        // closing told done.
        Fetched<QList<FeeStructureRecord>> read = billing.fetchFeeStructures(QString());
        if (!read.ok()) return fail(error, read.why());
        QList<FeeStructureRecord> lines = std::move(read).value();
        const QList<FeeStructureRecord> copies = rolledOverLines(lines, source, targetTerm, targetYear);
        if (!copies.isEmpty()) {
            if (!addFeeLines(billing, copies, targetTerm, targetYear, error)) return false;
            read = billing.fetchFeeStructures(QString());
            if (!read.ok()) return fail(error, read.why());
            lines = std::move(read).value();
        }
        const QSet<QString> grades = billedGrades(lines, targetTerm, targetYear);
        for (const QString &grade : grades) {
            // A grade with something to bill that billed nobody and says why could not be read
            // or written: the closing fails rather than be told done with its invoices short.
            QString unbilled;
            const int billed = billing.batchInvoiceTerm(grade, targetTerm, targetYear, &unbilled);
            if (billed == 0 && !unbilled.isEmpty() &&
                billedTotal(lines, grade, targetTerm, targetYear).isPositive())
                return fail(error, unbilled);
            done->invoices_generated += billed;
        }
        // Read from the learners as this closing left them: whoever the invoicing could not
        // reach is named, not left out of a count that looks complete.
        const Fetched<QHash<QString, int>> byGrade = activeLearnersByGrade(db);
        if (!byGrade.ok()) return fail(error, byGrade.why());
        done->unbilled_grades = unbilledGrades(byGrade.value(), grades);
        done->target_term = targetTerm;
        done->target_year = targetYear;
    }
    reachBackupStep("period-invoiced");

    // The writers above skip what fails; if the database took the transaction back meanwhile,
    // what they counted never happened, and the entry must not say it did.
    if (!TransactionGuard::inTransaction(db))
        return fail(error, QStringLiteral("The database stopped the period closing (is the disk full?), so "
                                          "nothing was changed."));
    // Appended inside the closing's transaction only: it lands with the closing or not at all.
    if (!AuditAppender(db, auditTrail())
             .append(QStringLiteral("PERIOD_CLOSED"),
                     QStringLiteral("Closed %1 %2 -> %3 %4 | Promoted: %5 | Graduated: %6 | Invoices: %7 | "
                                    "Gate passes closed: %8")
                             .arg(source.term, source.year, targetTerm, targetYear,
                                  QString::number(done->promoted), QString::number(done->graduated),
                                  QString::number(done->invoices_generated),
                                  QString::number(done->gate_passes_closed)) +
                         // Every learner kept back is on record, however many the result shows.
                         (done->kept_back.isEmpty()
                              ? QString()
                              : QStringLiteral(" | Kept back: ") +
                                    keptBackText(done->kept_back).replace(u'\n', QStringLiteral("; ")))))
        return fail(error, QStringLiteral("The period closing's audit entry could not be written, so nothing "
                                          "was closed."));
    reachBackupStep("period-audited");
    return true;
}

bool DatabaseManager::closeAcademicPeriod(const PeriodCloseOptions &options, PeriodCloseResult *result,
                                          QString *error, const LongWork *longWork) {
    if (options.target_year.trimmed().isEmpty() || options.target_term.trimmed().isEmpty())
        return fail(error, QStringLiteral("Target academic year and term cannot be empty."));
    // Asked here, where the desk's session is watched: the work's own connection is not.
    if (const QString signedOut = checkDeskSession(); !signedOut.isEmpty()) return fail(error, signedOut);
    if (!AccessPolicy::mayBackUpSchool(actingUser().role, error)) return false;
    // Read here, on the thread whose connection the school's key is read from, when a safety
    // backup needs it.
    std::optional<VaultKeyHold> key;
    if (!options.pre_close_backup_path.trimmed().isEmpty()) {
        key.emplace();
        if (!key->ok()) return fail(error, key->why());
    }
    // The safety backup, the promotion and the new term's invoices take seconds at a large school.
    const auto close = [&](const LongWork &part, PeriodCloseResult *done, QString *why) {
        QString backupPath = options.pre_close_backup_path.trimmed();
        if (!backupPath.isEmpty() && !writeSafetyBackup(backupPath, options.backup_password, &backupPath, why,
                                                        nullptr, part.within(0, kSafetyBackupShare)))
            return part.cancelled() ? fail(why, kClosingCancelled) : false;
        reachBackupStep("period-backup-written");
        if (part.cancelled()) return fail(why, kClosingCancelled);
        part.reach(kSafetyBackupShare, QStringLiteral("Promoting the learners and opening the new term…"));

        TransactionGuard transaction(database());
        if (!transaction.isOpen()) return fail(why, transaction.openError());
        SqliteCommitFence fence(database());
        if (!closePeriodInTransaction(options, done, why) ||
            !commitUnlessCancelled(part, transaction, fence, kClosingCancelled, why))
            return false;
        part.reach(100, QStringLiteral("The period is closed."));
        done->safety_backup_path = backupPath;
        return true;
    };
    return runPeriodChange(longWork, actingSession(), kNothingClosed, result, error, close);
}

bool DatabaseManager::exportPeriodClosingPackage(const QString &targetPath, const PeriodCloseOptions &options,
                                                 const QString &password, QString *error,
                                                 const LongWork *longWork) {
    const QString targetYear = options.target_year.trimmed();
    const QString targetTerm = options.target_term.trimmed();
    if (targetYear.isEmpty() || targetTerm.isEmpty())
        return fail(error, QStringLiteral("Target year and term are required for a Period-Closing Package."));
    // Asked here, where the desk's session is watched: the work's own connection is not.
    if (const QString signedOut = checkDeskSession(); !signedOut.isEmpty()) return fail(error, signedOut);
    if (!AccessPolicy::mayBackUpSchool(actingUser().role, error)) return false;
    if (refuseSchoolFileAsTarget(targetPath, m_databasePath, m_primaryDatabasePath, error)) return false;
    // Read here, on the thread whose connection the school's key is read from: the package is
    // sealed with it.
    const VaultKeyHold key;
    if (!key.ok()) return fail(error, key.why());
    const LongWork inPlace;
    const LongWork &work = longWork ? *longWork : inPlace;
    // The school's classes, subjects, fee lines and learners are read and sealed where the long
    // work runs, on that thread's own connection: at a large school that takes half a second.
    const ActingSession session = actingSession();
    bool written = false;
    QString why;
    work.run([&] {
        const ActingUserScope acting(session);
        const FailureWatch watch;
        written = writePeriodClosingPackage(targetPath, options, password, &why, work.within(0, 100));
        if (!written) sayNothingDone(&why, watch, QStringLiteral("No package was written."));
    });
    if (!written) return fail(error, why);
    return true;
}

bool DatabaseManager::writePeriodClosingPackage(const QString &targetPath, const PeriodCloseOptions &options,
                                                const QString &password, QString *error,
                                                const LongWork &work) {
    const QString targetYear = options.target_year.trimmed();
    const QString targetTerm = options.target_term.trimmed();
    const QString noPackage = QStringLiteral("no package was written");
    work.reach(0, QStringLiteral("Reading the school's classes, subjects and fee lines…"));
    const Fetched<SourcePeriod> resolved = resolveSource(*this, options, targetYear, targetTerm, noPackage);
    if (!resolved.ok()) return fail(error, resolved.why());
    const SourcePeriod &source = resolved.value();
    // The receiving school checks the package against its own name: a name that could not be
    // read is not sent as none, which that check would let through.
    const Fetched<QString> schoolName = readSetting(QStringLiteral("school_name"));
    const Fetched<QString> campus = readSetting(QStringLiteral("campus_name"), QStringLiteral("Main Campus"));
    if (!schoolName.ok() || !campus.ok())
        return fail(error, unreadSettingText(QStringLiteral("school's name"), noPackage));

    QJsonObject root;
    root.insert(QLatin1String("school_name"), textOrEmpty(schoolName.value()));
    root.insert(QLatin1String("campus_name"), campus.value());
    root.insert(QLatin1String("source_year"), source.year);
    root.insert(QLatin1String("source_term"), source.term);
    root.insert(QLatin1String("target_year"), targetYear);
    root.insert(QLatin1String("target_term"), targetTerm);
    root.insert(QLatin1String("promote_classes"), options.promote_classes);
    root.insert(QLatin1String("batch_invoice_new_term"), options.batch_invoice_new_term);
    root.insert(QLatin1String("close_active_gate_passes"), options.close_active_gate_passes);

    // Unlike the closing's roll-over, the export takes a source line of no year as the
    // source year's own.
    const Fetched<QList<FeeStructureRecord>> read = fetchFeeStructures(QString());
    if (!read.ok()) return fail(error, read.why());
    const QList<FeeStructureRecord> &lines = read.value();
    const bool targetHasLines = std::any_of(lines.cbegin(), lines.cend(), [&](const auto &line) {
        return isPeriod(line, targetTerm, targetYear);
    });
    QJsonArray fees;
    for (const FeeStructureRecord &line : lines) {
        const bool carried =
            targetHasLines ? isPeriod(line, targetTerm, targetYear)
                           : sameText(line.term, source.term) &&
                                 (sameText(line.academic_year, source.year) || line.academic_year.isEmpty());
        if (!carried) continue;
        fees.append(QJsonObject{{QLatin1String("grade_level"), line.grade_level},
                                {QLatin1String("term"), targetTerm},
                                {QLatin1String("academic_year"), targetYear},
                                {QLatin1String("votehead"), line.votehead},
                                {QLatin1String("amount"), line.amount.toDouble()}});
    }
    root.insert(QLatin1String("fee_structures"), fees);

    const auto curriculumOf = [](const QString &id) {
        return id.isEmpty() ? QStringLiteral("kenyan_cbc") : id;
    };
    // Classes that could not be read are no school without classes: no package is written.
    const Fetched<QList<ClassStreamRecord>> heldClasses = fetchClassStreams(QString(), QString());
    if (!heldClasses.ok()) return fail(error, heldClasses.why());
    QJsonArray classes;
    for (const ClassStreamRecord &stream : heldClasses.value())
        classes.append(QJsonObject{{QLatin1String("curriculum_id"), curriculumOf(stream.curriculum_id)},
                                   {QLatin1String("grade_level"), stream.grade_level},
                                   {QLatin1String("stream_name"), stream.stream_name},
                                   {QLatin1String("room"), stream.room},
                                   {QLatin1String("capacity"), stream.capacity},
                                   {QLatin1String("academic_year"), targetYear}});
    root.insert(QLatin1String("classes"), classes);

    // A catalogue that could not be read is no school without subjects: no package is written.
    const Fetched<QList<SubjectRecord>> catalogue = fetchSubjects(QString(), QString(), QString(), QString());
    if (!catalogue.ok()) return fail(error, catalogue.why());
    QJsonArray subjects;
    for (const SubjectRecord &subject : catalogue.value())
        subjects.append(QJsonObject{{QLatin1String("curriculum_id"), curriculumOf(subject.curriculum_id)},
                                    {QLatin1String("code"), subject.code},
                                    {QLatin1String("name"), subject.name},
                                    {QLatin1String("department"), subject.department},
                                    {QLatin1String("category"), subject.category},
                                    {QLatin1String("applicable_grades"), subject.applicable_grades},
                                    {QLatin1String("weekly_lessons"), subject.weekly_lessons},
                                    {QLatin1String("status"), subject.status},
                                    {QLatin1String("sort_order"), subject.sort_order}});
    root.insert(QLatin1String("subjects"), subjects);

    QJsonObject carriedSettings;
    for (const QString &key : packageSettingKeys()) {
        // A setting that could not be read would go missing from the package without a word.
        const Fetched<QString> value = readSetting(key);
        if (!value.ok())
            return fail(error, unreadSettingText(QStringLiteral("school's settings"), noPackage));
        if (!value.value().isEmpty()) carriedSettings.insert(key, value.value());
    }
    root.insert(QLatin1String("settings"), carriedSettings);

    VaultHeader header;
    header.format = QStringLiteral("QLAVLT2");
    header.package_kind = kPeriodClose;
    header.school_name = schoolName.value().isNull() ? QStringLiteral("Your School") : schoolName.value();
    header.campus_name = campus.value();
    header.academic_year = targetYear;
    header.current_term = targetTerm;
    const Fetched<int> learners = countActiveStudents();
    if (!learners.ok()) return fail(error, learners.why());
    header.student_count = learners.value();
    header.created_at = Clock::currentDateTime().toString(Qt::ISODate);
    header.app_version = programVersion();
    header.password_protected = !password.trimmed().isEmpty();
    reachBackupStep("package-read");
    // Nothing is written until here, so a Cancel leaves any earlier file as it was.
    if (work.cancelled())
        return fail(error, QStringLiteral("The export was cancelled, so no package was written."));
    work.reach(60, QStringLiteral("Sealing the package…"));
    if (!writeEncryptedVault(QJsonDocument(root).toJson(QJsonDocument::Compact), header, targetPath, password,
                             error))
        return false;
    work.reach(100, QStringLiteral("The package is written."));
    if (isSandboxOpen()) ++m_sandboxPackages;
    logAudit(QStringLiteral("PERIOD_PACKAGE_EXPORT"),
             QStringLiteral("Exported Period-Closing Package (%1 -> %2 %3): %4")
                 .arg(source.term, targetTerm, targetYear, QFileInfo(targetPath).fileName()));
    return true;
}

namespace {

// What a package file carries, read and shaped into the school's records, not yet held
// against the school.
struct ClosingPackage {
    QString schoolName;
    SourcePeriod source;
    QString targetYear;
    QString targetTerm;
    bool promote = false;
    bool batchInvoice = true;
    bool closeGatePasses = true;
    QList<FeeStructureRecord> feeLines;
    QList<ClassStreamRecord> classes;
    QList<SubjectRecord> subjects;
    QJsonObject settings;
};

// A package's list of members read into records; a member its reader gives nothing for is passed
// over.
template <typename Record, typename Read>
QList<Record> packageRecords(const QJsonArray &members, const Read &read) {
    QList<Record> records;
    for (const QJsonValue &value : members)
        if (std::optional<Record> record = read(value.toObject())) records << *record;
    return records;
}

// A line without a grade or a votehead bills nobody and is passed over. Whatever its figure,
// the structure's own rule judges it when it is added; one it refuses is named then.
std::optional<FeeStructureRecord> packageFeeLine(const QJsonObject &member) {
    FeeStructureRecord line;
    line.grade_level = textMember(member, "grade_level").trimmed();
    line.term = textMember(member, "term").trimmed();
    line.academic_year = textMember(member, "academic_year").trimmed();
    line.votehead = textMember(member, "votehead").trimmed();
    if (line.grade_level.isEmpty() || line.votehead.isEmpty()) return std::nullopt;
    line.amount = Money::fromDouble(member.value(QLatin1String("amount")).toDouble(0));
    return line;
}

// Classes are filed under the year the package opens.
std::optional<ClassStreamRecord> packageClass(const QJsonObject &member, const QString &targetYear) {
    ClassStreamRecord stream;
    stream.curriculum_id = textMember(member, "curriculum_id");
    stream.grade_level = textMember(member, "grade_level").trimmed();
    stream.stream_name = textMember(member, "stream_name").trimmed();
    stream.room = textMember(member, "room").trimmed();
    stream.capacity = intMember(member, "capacity", 45);
    stream.academic_year = targetYear;
    if (stream.grade_level.isEmpty() || stream.stream_name.isEmpty()) return std::nullopt;
    return stream;
}

std::optional<SubjectRecord> packageSubject(const QJsonObject &member) {
    SubjectRecord subject;
    subject.curriculum_id = textMember(member, "curriculum_id");
    subject.code = textMember(member, "code").trimmed();
    subject.name = textMember(member, "name").trimmed();
    subject.department = textMember(member, "department").trimmed();
    subject.category = member.value(QLatin1String("category")).toString(QStringLiteral("Compulsory"));
    subject.applicable_grades =
        member.value(QLatin1String("applicable_grades")).toString(QStringLiteral("All Grades"));
    subject.weekly_lessons = intMember(member, "weekly_lessons", 5);
    subject.status = member.value(QLatin1String("status")).toString(QStringLiteral("Active"));
    subject.sort_order = intMember(member, "sort_order", 0);
    if (subject.name.isEmpty()) return std::nullopt;
    return subject;
}

// Opens the package and reads what it carries, or why it is no package, cannot be opened, or is
// not the shape the export writes.
Fetched<ClosingPackage> readClosingPackage(const QString &path, const QString &password) {
    const auto refused = [](const QString &why) { return Fetched<ClosingPackage>::failed(why); };
    const QString corrupted = QStringLiteral("Corrupted Period-Closing Package payload.");
    const Fetched<bool> vault = isEncryptedVaultFile(path);
    if (!vault.ok()) return refused(vault.why());
    if (!vault.value())
        return refused(
            QStringLiteral("Only encrypted Quellora Period-Closing (.qlaclose) packages can be applied."));
    const Fetched<OpenedVault> opened = openEncryptedVault(path, password, kLargestPackagePayload);
    if (!opened.ok()) return refused(opened.why() == vaultTooLargeText() ? corrupted : opened.why());
    const auto &[payload, header] = opened.value();
    if (header.package_kind != kPeriodClose)
        return refused(
            QStringLiteral("This is a full school backup (.qlabackup), not a Period-Closing Package "
                           "(.qlaclose). Use 'Restore' or 'Consultant Sandbox' instead."));
    if (writtenByNewerProgram(header.app_version))
        return refused(
            QStringLiteral("This package was written by a newer version of Quellora (%1) than this one "
                           "(%2), so this computer cannot read all of it. Update Quellora here first. "
                           "Period-Closing Package was not applied.")
                .arg(header.app_version.trimmed(), programVersion()));
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    if (!document.isObject()) return refused(corrupted);
    const QJsonObject root = document.object();
    const QJsonArray fees = root.value(QLatin1String("fee_structures")).toArray();
    const QJsonArray classes = root.value(QLatin1String("classes")).toArray();
    const QJsonArray subjects = root.value(QLatin1String("subjects")).toArray();
    if (fees.size() > kMostPackageMembers || classes.size() > kMostPackageMembers ||
        subjects.size() > kMostPackageMembers)
        return refused(corrupted);

    ClosingPackage package;
    package.schoolName = textMember(root, "school_name").trimmed();
    // Every package the export writes names the period it closes, so one that does not is made
    // by hand and cannot be checked against the school's.
    package.source = {textMember(root, "source_year").simplified(),
                      textMember(root, "source_term").simplified()};
    package.targetYear = textMember(root, "target_year").trimmed();
    package.targetTerm = textMember(root, "target_term").trimmed();
    package.promote = root.value(QLatin1String("promote_classes")).toBool(false);
    package.batchInvoice = root.value(QLatin1String("batch_invoice_new_term")).toBool(true);
    package.closeGatePasses = root.value(QLatin1String("close_active_gate_passes")).toBool(true);
    package.feeLines = packageRecords<FeeStructureRecord>(fees, packageFeeLine);
    package.classes = packageRecords<ClassStreamRecord>(
        classes, [&](const QJsonObject &member) { return packageClass(member, package.targetYear); });
    package.subjects = packageRecords<SubjectRecord>(subjects, packageSubject);
    package.settings = root.value(QLatin1String("settings")).toObject();
    return Fetched<ClosingPackage>::rows(std::move(package));
}

// Why this school does not take the package, or nothing when it does: another school's, one
// for a period the school is not on, or one that names no period or no target.
QString schoolRefusal(const ClosingPackage &package, const SettingsStore &store,
                      const SourcePeriod &current) {
    // A name or registration that could not be read is no reason to take another school's package.
    const Fetched<QString> ownRead = store.read(QStringLiteral("school_name"));
    const Fetched<QString> registered = store.read(QStringLiteral("school_registered"));
    if (!ownRead.ok() || !registered.ok())
        return unreadSettingText(QStringLiteral("school's name"), kPackageNotApplied);
    const QString ownSchool = ownRead.value().trimmed();
    if (registered.value() == QLatin1String("1") && !package.schoolName.isEmpty() && !ownSchool.isEmpty() &&
        !sameText(package.schoolName, ownSchool))
        return QStringLiteral("School mismatch: this package belongs to '%1', while this installation is "
                              "registered to '%2'.")
            .arg(package.schoolName, ownSchool);
    if (const QString refusal =
            packageRefusal(current, package.source, package.targetYear, package.targetTerm);
        !refusal.isEmpty())
        return refusal;
    if (package.source.year.isEmpty() || package.source.term.isEmpty())
        return QStringLiteral("This package does not name the period it closes, so it cannot be checked "
                              "against this school's. Period-Closing Package was not applied.");
    if (package.targetYear.isEmpty() || package.targetTerm.isEmpty())
        return QStringLiteral("Target academic year and term cannot be empty.");
    return {};
}

// The closing the package asks for, from the period the school is on.
PeriodCloseOptions packageClosing(const ClosingPackage &package, const SourcePeriod &current) {
    PeriodCloseOptions options;
    options.source_year = current.year.isEmpty() ? package.source.year : current.year;
    options.source_term = current.term.isEmpty() ? package.source.term : current.term;
    options.target_year = package.targetYear;
    options.target_term = package.targetTerm;
    options.promote_classes = package.promote;
    options.batch_invoice_new_term = package.batchInvoice;
    options.close_active_gate_passes = package.closeGatePasses;
    return options;
}

// The safety backup's place: the database's own folder, under a name made of the period it
// keeps, which comes from the package and is kept to one name inside that folder.
QString preCloseBackupPath(const QString &databasePath, const PeriodCloseOptions &options) {
    const QString term = options.source_term.simplified().remove(QLatin1Char(' '));
    return QFileInfo(databasePath).absolutePath() +
           QStringLiteral("/PreClose_%1_%2.qlabackup")
               .arg(fileNamePart(options.source_year), fileNamePart(term));
}

// The package's lines the school does not hold yet, by grade, period and votehead.
QList<FeeStructureRecord> newFeeLines(const QList<FeeStructureRecord> &held,
                                      const QList<FeeStructureRecord> &carried) {
    QList<FeeStructureRecord> added;
    for (const FeeStructureRecord &line : carried) {
        const bool known = std::any_of(held.cbegin(), held.cend(), [&](const auto &old) {
            return sameText(old.grade_level, line.grade_level) &&
                   isPeriod(old, line.term, line.academic_year) && sameText(old.votehead, line.votehead);
        });
        if (!known) added << line;
    }
    return added;
}

bool sameClassName(const ClassStreamRecord &a, const ClassStreamRecord &b) {
    return sameText(a.grade_level, b.grade_level) && sameText(a.stream_name, b.stream_name);
}

// Adds the classes the school does not hold, naming each it cannot take. What the school holds,
// and what this package added already: a class named twice in one package is added once.
void addPackageClasses(ClassStore &store, const QList<ClassStreamRecord> &classes, NamedRefusals *notAdded) {
    Fetched<QList<ClassStreamRecord>> held = store.fetchClassStreams(QString(), QString());
    if (!held.ok()) {
        notAdded->add(QStringLiteral("The school's classes could not be read (%1)").arg(held.why()));
        return;
    }
    QList<ClassStreamRecord> known = std::move(held).value();
    for (const ClassStreamRecord &stream : classes) {
        if (std::any_of(known.cbegin(), known.cend(), [&](const auto &old) {
                return sameText(old.curriculum_id, stream.curriculum_id) && sameClassName(old, stream);
            }))
            continue;
        QString why;
        if (store.saveClassStream(stream, &why)) {
            known << stream;
            continue;
        }
        // The store files the class under its curriculum's own id; the school may hold a class
        // of the name there already, which the package names otherwise.
        const QString filedUnder =
            CurriculumRegistry::instance()->normalizeCurriculumId(stream.curriculum_id, stream.grade_level);
        const auto clash = std::find_if(known.cbegin(), known.cend(), [&](const auto &old) {
            return old.curriculum_id == filedUnder && sameClassName(old, stream);
        });
        if (clash != known.cend())
            why = QStringLiteral("the school has a class of this name under %1").arg(clash->curriculum_id);
        notAdded->add(QStringLiteral("Class %1 %2: %3").arg(stream.grade_level, stream.stream_name, why));
    }
}

// Adds the subjects the school does not hold. A subject the school holds under the package's
// code, by another name or under another curriculum, was changed on one side: it is named, not
// added twice.
void addPackageSubjects(ClassStore &store, const QList<SubjectRecord> &subjects, NamedRefusals *notAdded) {
    Fetched<QList<SubjectRecord>> held = store.fetchSubjects(QString(), QString(), QString(), QString());
    if (!held.ok()) {
        notAdded->add(QStringLiteral("The school's subjects could not be read (%1)").arg(held.why()));
        return;
    }
    QList<SubjectRecord> known = std::move(held).value();
    for (const SubjectRecord &subject : subjects) {
        if (std::any_of(known.cbegin(), known.cend(), [&](const auto &old) {
                return sameText(old.curriculum_id, subject.curriculum_id) && sameText(old.name, subject.name);
            }))
            continue;
        QString why;
        if (store.saveSubject(subject, &why)) {
            known << subject;
            continue;
        }
        const auto holder = std::find_if(known.cbegin(), known.cend(), [&](const auto &old) {
            return !subject.code.isEmpty() && sameText(old.code.trimmed(), subject.code);
        });
        if (holder != known.cend())
            why = sameText(holder->name, subject.name)
                      ? QStringLiteral("the school files subject %1 under %2")
                            .arg(holder->code, holder->curriculum_id)
                      : QStringLiteral("the school's subject %1 is named %2").arg(holder->code, holder->name);
        notAdded->add(QStringLiteral("Subject %1 (%2): %3").arg(subject.name, subject.code, why));
    }
}

// Stores the settings the package carries, of the keys a package may carry only.
bool storePackageSettings(SettingsStore &store, const QJsonObject &carried, QString *error) {
    for (const QString &key : packageSettingKeys()) {
        const QString value = carried.value(key).toString();
        if (!value.isEmpty() && !store.setValue(key, value, error)) return false;
    }
    return true;
}

// A package the school takes, and the closing it asks for.
struct AcceptedPackage {
    ClosingPackage package;
    PeriodCloseOptions options;
};

// Reads the package and holds it against the school as it is now: the closing it asks for, or
// the reason the school does not take it.
Fetched<AcceptedPackage> acceptPackage(const QString &path, const QString &password,
                                       const SettingsStore &store) {
    Fetched<ClosingPackage> read = readClosingPackage(path, password);
    if (!read.ok()) return failedAs<AcceptedPackage>(read);
    AcceptedPackage accepted;
    accepted.package = std::move(read).value();
    const Fetched<SourcePeriod> current = storedPeriod(store, kPackageNotApplied);
    if (!current.ok()) return failedAs<AcceptedPackage>(current);
    const QString refusal = schoolRefusal(accepted.package, store, current.value());
    if (!refusal.isEmpty()) return Fetched<AcceptedPackage>::failed(refusal);
    accepted.options = packageClosing(accepted.package, current.value());
    return Fetched<AcceptedPackage>::rows(std::move(accepted));
}

} // namespace

Fetched<PeriodClosePreview> DatabaseManager::previewPeriodClosingPackage(const QString &packagePath,
                                                                         const QString &password) const {
    const Fetched<AcceptedPackage> accepted = acceptPackage(packagePath, password, settings());
    if (!accepted.ok()) return failedAs<PeriodClosePreview>(accepted);
    const auto &[package, options] = accepted.value();
    const Fetched<QList<FeeStructureRecord>> read = feeBilling().fetchFeeStructures(QString());
    if (!read.ok()) return failedAs<PeriodClosePreview>(read);
    QList<FeeStructureRecord> lines = read.value();
    lines += newFeeLines(lines, package.feeLines);
    return countClosing(database(), options,
                        previewSource(*this, options, package.targetYear, package.targetTerm),
                        Fetched<QList<FeeStructureRecord>>::rows(std::move(lines)));
}

bool DatabaseManager::applyPeriodClosingPackage(const QString &packagePath, const QString &password,
                                                PeriodCloseResult *result, QString *error,
                                                const LongWork *longWork) {
    // Asked here, where the desk's session is watched: the work's own connection is not.
    if (const QString signedOut = checkDeskSession(); !signedOut.isEmpty()) return fail(error, signedOut);
    if (!AccessPolicy::mayBackUpSchool(actingUser().role, error)) return false;
    // Read here, on the thread whose connection the school's key is read from: the package and
    // its safety backup need it.
    const VaultKeyHold key;
    if (!key.ok()) return fail(error, key.why());
    const auto apply = [&](const LongWork &part, PeriodCloseResult *done, QString *why) {
        const Fetched<AcceptedPackage> accepted = acceptPackage(packagePath, password, settings());
        if (!accepted.ok()) return fail(why, accepted.why());
        const auto &[package, options] = accepted.value();

        // The safety backup comes before any row of the package, so restoring it gives the school
        // exactly as it was. It is recorded as the school's last backup only with the package, in its
        // transaction: a package refused from here on, under another desk's write lock too, leaves
        // the record as it was, naming a backup that is still there.
        const Fetched<QString> lastBackupAt = readSetting(QStringLiteral("last_backup_at"));
        const Fetched<QString> lastBackupPath = readSetting(QStringLiteral("last_backup_path"));
        QString backupPath;
        QString backupAt;
        if (!m_databasePath.isEmpty() &&
            !writeSafetyBackup(preCloseBackupPath(m_databasePath, options), QString(), &backupPath, why,
                               &backupAt, part.within(0, kSafetyBackupShare)))
            return part.cancelled() ? fail(why, kApplyCancelled) : false;
        // A package refused from here on changed nothing, so its copy of the school goes: each retry
        // would otherwise leave one more passwordless copy of the whole school beside it. The name
        // was claimed free for this copy, so no other file is removed.
        bool applied = false;
        const auto dropOwnCopy = qScopeGuard([&] {
            if (!applied && !backupPath.isEmpty()) QFile::remove(backupPath);
        });
        reachBackupStep("period-backup-written");
        if (part.cancelled()) return fail(why, kApplyCancelled);
        part.reach(kSafetyBackupShare, QStringLiteral("Adding the package and opening the new term…"));

        TransactionGuard transaction(database());
        if (!transaction.isOpen()) return fail(why, transaction.openError());
        SqliteCommitFence fence(database());
        // Asked again under the write lock: a closing or another package that committed since the
        // question above has moved the school on, and this one would close a period a second time.
        const Fetched<SourcePeriod> now = storedPeriod(settings(), kPackageNotApplied);
        if (!now.ok()) return fail(why, now.why());
        if (const QString refusal =
                packageRefusal(now.value(), package.source, package.targetYear, package.targetTerm);
            !refusal.isEmpty())
            return fail(why, refusal);
        if (!backupPath.isEmpty()) {
            // The record names the newest backup: this copy, unless a backup recorded since it was
            // begun (at another desk) is newer still.
            const Fetched<QString> namedAt = readSetting(QStringLiteral("last_backup_at"));
            const Fetched<QString> named = readSetting(QStringLiteral("last_backup_path"));
            if (!namedAt.ok() || !named.ok())
                return fail(
                    why, unreadSettingText(QStringLiteral("record of the last backup"), kPackageNotApplied));
            const bool newerRecorded =
                lastBackupAt.ok() && lastBackupPath.ok() &&
                (namedAt.value() != lastBackupAt.value() || named.value() != lastBackupPath.value());
            if (!recordBackup(backupPath, backupAt, !newerRecorded, why)) return false;
        }

        FeeBillingStore billing = feeBilling();
        // Lines that could not be read would all count as new, and be added a second time.
        const Fetched<QList<FeeStructureRecord>> held = billing.fetchFeeStructures(QString());
        if (!held.ok()) return fail(why, held.why());
        if (!addFeeLines(billing, newFeeLines(held.value(), package.feeLines), package.targetTerm,
                         package.targetYear, why))
            return false;
        // A class or subject the school cannot take is named, and the package applies whole or not
        // at all: a term opened without a class its learners were meant to sit in is found only
        // when nobody can say any more what the package held.
        NamedRefusals notAdded;
        ClassStore classStore = classes();
        addPackageClasses(classStore, package.classes, &notAdded);
        addPackageSubjects(classStore, package.subjects, &notAdded);
        if (!notAdded.isEmpty())
            return fail(why,
                        QStringLiteral("These classes and subjects could not be added, so Period-Closing "
                                       "Package was not applied:\n%1")
                            .arg(notAdded.text()));
        SettingsStore store = settings();
        if (!storePackageSettings(store, package.settings, why)) return false;
        reachBackupStep("period-package-rows");

        if (!closePeriodInTransaction(options, done, why) ||
            !commitUnlessCancelled(part, transaction, fence, kApplyCancelled, why))
            return false;
        applied = true;
        part.reach(100, QStringLiteral("The package is applied."));
        done->safety_backup_path = backupPath;
        return true;
    };
    if (!runPeriodChange(longWork, actingSession(), kNothingApplied, result, error, apply)) return false;
    // The curricula the package set are the window's to load, on its own thread.
    CurriculumRegistry::instance()->loadCurriculumSettings();
    return true;
}

} // namespace quellora
