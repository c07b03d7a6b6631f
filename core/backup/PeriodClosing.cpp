#include "core/academics/AcademicRecords.h"
#include "core/academics/ClassStore.h"
#include "core/audit/AuditTrail.h"
#include "core/backup/BackupSteps.h"
#include "core/backup/BackupTarget.h"
#include "core/backup/PeriodClose.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"
#include "core/finance/FeeBillingStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/gatepasses/GatePassStore.h"
#include "core/security/Vault.h"
#include "core/util/Clock.h"
#include "core/util/Files.h"
#include "core/util/Money.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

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

bool sameText(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct SourcePeriod {
    QString year;
    QString term;
};

// The period the school is on, as stored. Read under a write lock, it stays so until that
// transaction ends: no other closing can move the school meanwhile.
SourcePeriod storedPeriod(const SettingsStore &store) {
    return {store.value(QStringLiteral("academic_year")).trimmed(),
            store.value(QStringLiteral("current_term")).trimmed()};
}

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

// The period being closed: the one named, else the school's current one, else the target.
SourcePeriod resolveSource(const DatabaseManager &dbm, const PeriodCloseOptions &options,
                           const QString &targetYear, const QString &targetTerm) {
    SourcePeriod source{options.source_year.trimmed(), options.source_term.trimmed()};
    if (source.year.isEmpty()) source.year = dbm.getSetting(QStringLiteral("academic_year"), targetYear);
    if (source.term.isEmpty()) source.term = dbm.getSetting(QStringLiteral("current_term"), targetTerm);
    return source;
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

// Where promotion takes one active learner: the next grade of the learner's own curriculum's
// ladder, or out of school from its last grade. Learners off their ladder stay as they are, and
// are counted in offLadder.
struct LearnerStep {
    int id = 0;
    QString next_grade;
    bool graduates = false;
};

bool promotionSteps(const QSqlDatabase &db, QList<LearnerStep> *steps, int *offLadder, QString *error) {
    struct Learner {
        int id;
        QString curriculum;
        QString grade;
    };
    QList<Learner> learners;
    {
        SqlQuery active(db, QStringLiteral("SELECT id, curriculum_id, grade_level FROM students WHERE "
                                           "status = 'Active' ORDER BY admission_no"));
        if (!active.exec(error)) return false;
        while (active.next())
            learners.append({active.integer("id"), active.text("curriculum_id"), active.text("grade_level")});
    }
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    QHash<QString, QStringList> ladders;
    for (const Learner &learner : learners) {
        const QString curriculum = registry->normalizeCurriculumId(learner.curriculum, learner.grade);
        auto ladder = ladders.constFind(curriculum);
        if (ladder == ladders.constEnd())
            ladder = ladders.insert(curriculum, registry->gradeLevelsFor(curriculum));
        const QString grade = learner.grade.trimmed();
        const auto match = std::find_if(ladder->cbegin(), ladder->cend(),
                                        [&](const QString &entry) { return sameText(entry, grade); });
        if (match == ladder->cend()) {
            ++*offLadder;
            continue;
        }
        const qsizetype step = match - ladder->cbegin();
        const bool last = step + 1 >= ladder->size();
        steps->append({learner.id, last ? QString() : ladder->at(step + 1), last});
    }
    return true;
}

} // namespace

PeriodClosePreview DatabaseManager::previewPeriodClose(const PeriodCloseOptions &options) const {
    PeriodClosePreview preview;
    const QSqlDatabase db = database();
    QList<LearnerStep> steps;
    if (options.promote_classes && promotionSteps(db, &steps, &preview.off_ladder, nullptr)) {
        for (const LearnerStep &learner : std::as_const(steps))
            ++(learner.graduates ? preview.to_graduate : preview.to_promote);
    }
    SqlQuery counts(db,
                    QStringLiteral("SELECT (SELECT COUNT(*) FROM classes_and_streams) AS classes, "
                                   "(SELECT COUNT(*) FROM students WHERE status = 'Active') AS active, "
                                   "(SELECT COUNT(*) FROM gate_passes WHERE status = 'ACTIVE') AS passes"));
    if (counts.exec() && counts.next()) {
        preview.classes = counts.integer("classes");
        if (options.batch_invoice_new_term)
            preview.learners_to_invoice = counts.integer("active") - preview.to_graduate;
        if (options.close_active_gate_passes) preview.gate_passes = counts.integer("passes");
    }
    return preview;
}

bool DatabaseManager::closePeriodInTransaction(const PeriodCloseOptions &options, PeriodCloseResult *done,
                                               QString *error) {
    const QString targetYear = options.target_year.trimmed();
    const QString targetTerm = options.target_term.trimmed();
    const SourcePeriod source = resolveSource(*this, options, targetYear, targetTerm);
    const QSqlDatabase db = database();

    // Read under the closing's own write lock: a second closing, started in another window or
    // program before this one committed, finds the school already moved on here and stops,
    // rather than promoting every learner once more and billing another term.
    const SourcePeriod now = storedPeriod(settings());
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
        QList<LearnerStep> steps;
        if (!promotionSteps(db, &steps, &done->off_ladder, error)) return false;
        for (const LearnerStep &learner : std::as_const(steps)) {
            if (learner.graduates) {
                SqlQuery graduate(db,
                                  QStringLiteral("UPDATE students SET status = 'Graduated' WHERE id = ?"));
                graduate.add(learner.id);
                if (applied(graduate)) ++done->graduated;
            } else {
                SqlQuery promote(db, QStringLiteral("UPDATE students SET grade_level = ? WHERE id = ?"));
                promote.add(learner.next_grade).add(learner.id);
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
        QList<FeeStructureRecord> lines = billing.fetchFeeStructures(QString());
        const auto inTarget = [&](const FeeStructureRecord &line) {
            return isPeriod(line, targetTerm, targetYear);
        };
        if (std::none_of(lines.cbegin(), lines.cend(), inTarget)) {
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
            if (!addFeeLines(billing, copies, targetTerm, targetYear, error)) return false;
            lines = billing.fetchFeeStructures(QString());
        }
        QSet<QString> grades;
        for (const FeeStructureRecord &line : lines)
            if (inTarget(line) && !line.grade_level.trimmed().isEmpty())
                grades.insert(line.grade_level.trimmed());
        for (const QString &grade : grades)
            done->invoices_generated += billing.batchInvoiceTerm(grade, targetTerm, targetYear);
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
                              QString::number(done->gate_passes_closed))))
        return fail(error, QStringLiteral("The period closing's audit entry could not be written."));
    reachBackupStep("period-audited");
    return true;
}

bool DatabaseManager::closeAcademicPeriod(const PeriodCloseOptions &options, PeriodCloseResult *result,
                                          QString *error) {
    if (options.target_year.trimmed().isEmpty() || options.target_term.trimmed().isEmpty())
        return fail(error, QStringLiteral("Target academic year and term cannot be empty."));
    const QString backupPath = options.pre_close_backup_path.trimmed();
    if (!backupPath.isEmpty()) {
        if (!createEncryptedBackup(backupPath, options.backup_password, error)) return false;
        if (isSandboxOpen()) ++m_sandboxSafetyCopies;
    }
    reachBackupStep("period-backup-written");

    TransactionGuard transaction(database());
    if (!transaction.isOpen()) return fail(error, transaction.openError());
    SqliteCommitFence fence(database());
    PeriodCloseResult done;
    if (!closePeriodInTransaction(options, &done, error)) return false;
    fence.allowCommit();
    if (!transaction.commit(error)) return false;
    reachBackupStep("period-committed");
    done.safety_backup_path = backupPath;
    if (result) *result = done;
    return true;
}

bool DatabaseManager::exportPeriodClosingPackage(const QString &targetPath, const PeriodCloseOptions &options,
                                                 const QString &password, QString *error) {
    const QString targetYear = options.target_year.trimmed();
    const QString targetTerm = options.target_term.trimmed();
    if (targetYear.isEmpty() || targetTerm.isEmpty())
        return fail(error, QStringLiteral("Target year and term are required for a Period-Closing Package."));
    if (refuseSchoolFileAsTarget(targetPath, m_databasePath, m_primaryDatabasePath, error)) return false;
    const SourcePeriod source = resolveSource(*this, options, targetYear, targetTerm);

    QJsonObject root;
    root.insert(QLatin1String("school_name"), getSetting(QStringLiteral("school_name")));
    root.insert(QLatin1String("campus_name"), campusName());
    root.insert(QLatin1String("source_year"), source.year);
    root.insert(QLatin1String("source_term"), source.term);
    root.insert(QLatin1String("target_year"), targetYear);
    root.insert(QLatin1String("target_term"), targetTerm);
    root.insert(QLatin1String("promote_classes"), options.promote_classes);
    root.insert(QLatin1String("batch_invoice_new_term"), options.batch_invoice_new_term);
    root.insert(QLatin1String("close_active_gate_passes"), options.close_active_gate_passes);

    // Unlike the closing's roll-over, the export takes a source line of no year as the
    // source year's own.
    const QList<FeeStructureRecord> lines = fetchFeeStructures(QString());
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
    QJsonArray classes;
    for (const ClassStreamRecord &stream : fetchClassStreams(QString(), QString()))
        classes.append(QJsonObject{{QLatin1String("curriculum_id"), curriculumOf(stream.curriculum_id)},
                                   {QLatin1String("grade_level"), stream.grade_level},
                                   {QLatin1String("stream_name"), stream.stream_name},
                                   {QLatin1String("room"), stream.room},
                                   {QLatin1String("capacity"), stream.capacity},
                                   {QLatin1String("academic_year"), targetYear}});
    root.insert(QLatin1String("classes"), classes);

    QJsonArray subjects;
    for (const SubjectRecord &subject : fetchSubjects(QString(), QString(), QString(), QString()))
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
        const QString value = getSetting(key);
        if (!value.isEmpty()) carriedSettings.insert(key, value);
    }
    root.insert(QLatin1String("settings"), carriedSettings);

    VaultHeader header;
    header.format = QStringLiteral("QLAVLT2");
    header.package_kind = kPeriodClose;
    header.school_name = getSetting(QStringLiteral("school_name"), QStringLiteral("Your School"));
    header.campus_name = campusName();
    header.academic_year = targetYear;
    header.current_term = targetTerm;
    header.student_count = countActiveStudents();
    header.created_at = Clock::currentDateTime().toString(Qt::ISODate);
    header.app_version = QStringLiteral("1.0.0");
    header.password_protected = !password.trimmed().isEmpty();
    if (!writeEncryptedVault(QJsonDocument(root).toJson(QJsonDocument::Compact), header, targetPath, password,
                             error))
        return false;
    logAudit(QStringLiteral("PERIOD_PACKAGE_EXPORT"),
             QStringLiteral("Exported Period-Closing Package (%1 -> %2 %3): %4")
                 .arg(source.term, targetTerm, targetYear, QFileInfo(targetPath).fileName()));
    return true;
}

bool DatabaseManager::applyPeriodClosingPackage(const QString &packagePath, const QString &password,
                                                PeriodCloseResult *result, QString *error) {
    const QString corrupted = QStringLiteral("Corrupted Period-Closing Package payload.");
    if (!isEncryptedVaultFile(packagePath))
        return fail(
            error,
            QStringLiteral("Only encrypted Quellora Period-Closing (.qlaclose) packages can be applied."));
    QByteArray payload;
    VaultHeader header;
    if (!openEncryptedVault(packagePath, password, &payload, &header, error, kLargestPackagePayload)) {
        if (error && *error == vaultTooLargeText()) *error = corrupted;
        return false;
    }
    if (header.package_kind != kPeriodClose)
        return fail(error,
                    QStringLiteral("This is a full school backup (.qlabackup), not a Period-Closing Package "
                                   "(.qlaclose). Use 'Restore' or 'Consultant Sandbox' instead."));
    const QJsonDocument document = QJsonDocument::fromJson(payload);
    if (!document.isObject()) return fail(error, corrupted);
    const QJsonObject package = document.object();
    const QJsonArray fees = package.value(QLatin1String("fee_structures")).toArray();
    const QJsonArray classes = package.value(QLatin1String("classes")).toArray();
    const QJsonArray subjects = package.value(QLatin1String("subjects")).toArray();
    if (fees.size() > kMostPackageMembers || classes.size() > kMostPackageMembers ||
        subjects.size() > kMostPackageMembers)
        return fail(error, corrupted);

    const QString packageSchool = textMember(package, "school_name").trimmed();
    const QString ownSchool = getSetting(QStringLiteral("school_name")).trimmed();
    if (getSetting(QStringLiteral("school_registered")) == QLatin1String("1") && !packageSchool.isEmpty() &&
        !ownSchool.isEmpty() && !sameText(packageSchool, ownSchool))
        return fail(error,
                    QStringLiteral("School mismatch: this package belongs to '%1', while this installation "
                                   "is registered to '%2'.")
                        .arg(packageSchool, ownSchool));

    const QString targetYear = textMember(package, "target_year").trimmed();
    const QString targetTerm = textMember(package, "target_term").trimmed();
    // Every package the export writes names the period it closes, so one that does not is made
    // by hand and cannot be checked against the school's.
    const SourcePeriod source{textMember(package, "source_year").simplified(),
                              textMember(package, "source_term").simplified()};
    const SourcePeriod current = storedPeriod(settings());
    if (const QString refusal = packageRefusal(current, source, targetYear, targetTerm); !refusal.isEmpty())
        return fail(error, refusal);
    if (source.year.isEmpty() || source.term.isEmpty())
        return fail(error, QStringLiteral("This package does not name the period it closes, so it cannot be "
                                          "checked against this school's. Period-Closing Package was not "
                                          "applied."));

    PeriodCloseOptions options;
    options.source_year = current.year.isEmpty() ? source.year : current.year;
    options.source_term = current.term.isEmpty() ? source.term : current.term;
    options.target_year = targetYear;
    options.target_term = targetTerm;
    options.promote_classes = package.value(QLatin1String("promote_classes")).toBool(false);
    options.batch_invoice_new_term = package.value(QLatin1String("batch_invoice_new_term")).toBool(true);
    options.close_active_gate_passes = package.value(QLatin1String("close_active_gate_passes")).toBool(true);
    if (targetYear.isEmpty() || targetTerm.isEmpty())
        return fail(error, QStringLiteral("Target academic year and term cannot be empty."));

    // The safety backup comes before any row of the package, so restoring it gives the school
    // exactly as it was; the year and term come from the package and are kept to one name
    // inside the database's folder.
    QString backupPath;
    if (!m_databasePath.isEmpty()) {
        const QString term = options.source_term.simplified().remove(QLatin1Char(' '));
        backupPath = QFileInfo(m_databasePath).absolutePath() +
                     QStringLiteral("/PreClose_%1_%2.qlabackup")
                         .arg(fileNamePart(options.source_year), fileNamePart(term));
        if (!createEncryptedBackup(backupPath, QString(), error)) return false;
        if (isSandboxOpen()) ++m_sandboxSafetyCopies;
    }
    reachBackupStep("period-backup-written");

    TransactionGuard transaction(database());
    if (!transaction.isOpen()) return fail(error, transaction.openError());
    SqliteCommitFence fence(database());
    // Asked again under the write lock: a closing or another package that committed since the
    // question above has moved the school on, and this one would close a period a second time.
    if (const QString refusal = packageRefusal(storedPeriod(settings()), source, targetYear, targetTerm);
        !refusal.isEmpty())
        return fail(error, refusal);

    FeeBillingStore billing = feeBilling();
    const QList<FeeStructureRecord> existingLines = billing.fetchFeeStructures(QString());
    QList<FeeStructureRecord> newLines;
    for (const QJsonValue &value : fees) {
        const QJsonObject member = value.toObject();
        FeeStructureRecord line;
        line.grade_level = textMember(member, "grade_level").trimmed();
        line.term = textMember(member, "term").trimmed();
        line.academic_year = textMember(member, "academic_year").trimmed();
        line.votehead = textMember(member, "votehead").trimmed();
        if (line.grade_level.isEmpty() || line.votehead.isEmpty()) continue;
        // Whatever the figure, the structure's own rule judges it; one it refuses is named.
        line.amount = Money::fromDouble(member.value(QLatin1String("amount")).toDouble(0));
        const bool known = std::any_of(existingLines.cbegin(), existingLines.cend(), [&](const auto &old) {
            return sameText(old.grade_level, line.grade_level) &&
                   isPeriod(old, line.term, line.academic_year) && sameText(old.votehead, line.votehead);
        });
        if (!known) newLines << line;
    }
    if (!addFeeLines(billing, newLines, targetTerm, targetYear, error)) return false;

    // A class or subject the school cannot take is named, and the package applies whole or not
    // at all: a term opened without a class its learners were meant to sit in is found only
    // when nobody can say any more what the package held.
    NamedRefusals notAdded;
    ClassStore classStore = this->classes();
    // What the school holds, and what this package added already: a class named twice in one
    // package is added once.
    QList<ClassStreamRecord> knownClasses = classStore.fetchClassStreams(QString(), QString());
    for (const QJsonValue &value : classes) {
        const QJsonObject member = value.toObject();
        ClassStreamRecord stream;
        stream.curriculum_id = textMember(member, "curriculum_id");
        stream.grade_level = textMember(member, "grade_level").trimmed();
        stream.stream_name = textMember(member, "stream_name").trimmed();
        stream.room = textMember(member, "room").trimmed();
        stream.capacity = intMember(member, "capacity", 45);
        stream.academic_year = targetYear;
        if (stream.grade_level.isEmpty() || stream.stream_name.isEmpty()) continue;
        const auto sameName = [&](const ClassStreamRecord &old) {
            return sameText(old.grade_level, stream.grade_level) &&
                   sameText(old.stream_name, stream.stream_name);
        };
        const bool known = std::any_of(knownClasses.cbegin(), knownClasses.cend(), [&](const auto &old) {
            return sameText(old.curriculum_id, stream.curriculum_id) && sameName(old);
        });
        if (known) continue;
        QString why;
        if (classStore.saveClassStream(stream, &why)) {
            knownClasses << stream;
            continue;
        }
        // The store files the class under its curriculum's own id; the school may hold a class
        // of the name there already, which the package names otherwise.
        const QString filedUnder =
            CurriculumRegistry::instance()->normalizeCurriculumId(stream.curriculum_id, stream.grade_level);
        const auto clash = std::find_if(knownClasses.cbegin(), knownClasses.cend(), [&](const auto &old) {
            return old.curriculum_id == filedUnder && sameName(old);
        });
        if (clash != knownClasses.cend())
            why = QStringLiteral("the school has a class of this name under %1").arg(clash->curriculum_id);
        notAdded.add(QStringLiteral("Class %1 %2: %3").arg(stream.grade_level, stream.stream_name, why));
    }

    // A subject the school holds under the package's code, by another name or under another
    // curriculum, was changed on one side: it is named, not added twice.
    QList<SubjectRecord> knownSubjects = classStore.fetchSubjects(QString(), QString(), QString(), QString());
    for (const QJsonValue &value : subjects) {
        const QJsonObject member = value.toObject();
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
        if (subject.name.isEmpty()) continue;
        const bool known = std::any_of(knownSubjects.cbegin(), knownSubjects.cend(), [&](const auto &old) {
            return sameText(old.curriculum_id, subject.curriculum_id) && sameText(old.name, subject.name);
        });
        if (known) continue;
        QString why;
        if (classStore.saveSubject(subject, &why)) {
            knownSubjects << subject;
            continue;
        }
        const auto holder = std::find_if(knownSubjects.cbegin(), knownSubjects.cend(), [&](const auto &old) {
            return !subject.code.isEmpty() && sameText(old.code.trimmed(), subject.code);
        });
        if (holder != knownSubjects.cend())
            why = sameText(holder->name, subject.name)
                      ? QStringLiteral("the school files subject %1 under %2")
                            .arg(holder->code, holder->curriculum_id)
                      : QStringLiteral("the school's subject %1 is named %2").arg(holder->code, holder->name);
        notAdded.add(QStringLiteral("Subject %1 (%2): %3").arg(subject.name, subject.code, why));
    }
    if (!notAdded.isEmpty())
        return fail(error, QStringLiteral("These classes and subjects could not be added, so Period-Closing "
                                          "Package was not applied:\n%1")
                               .arg(notAdded.text()));

    const QJsonObject carriedSettings = package.value(QLatin1String("settings")).toObject();
    SettingsStore store = settings();
    for (const QString &key : packageSettingKeys()) {
        const QString value = carriedSettings.value(key).toString();
        if (!value.isEmpty() && !store.setValue(key, value, error)) return false;
    }
    reachBackupStep("period-package-rows");

    PeriodCloseResult done;
    if (!closePeriodInTransaction(options, &done, error)) return false;
    fence.allowCommit();
    if (!transaction.commit(error)) return false;
    reachBackupStep("period-committed");
    CurriculumRegistry::instance()->loadCurriculumSettings();
    done.safety_backup_path = backupPath;
    if (result) *result = done;
    return true;
}

} // namespace quellora
