// Closing a term or year and the package that carries one: what a closing changes, that it
// commits whole or not at all, and that a package from outside is checked before anything of
// it is stored.

#include "core/academics/ReportCardStore.h"
#include "core/backup/BackupCounts.h"
#include "core/backup/BackupSteps.h"
#include "core/backup/LongWork.h"
#include "core/backup/PeriodClose.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FeeBillingStore.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/StudentStore.h"
#include "core/security/Vault.h"
#include "core/util/Clock.h"
#include "core/util/DiskFaults.h"
#include "support/EngineSentence.h"
#include "support/InterruptedReads.h"
#include "support/OtherConnection.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/UnreadableColumn.h"
#include "support/WriteObstacle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QStringList kSchoolTables = {
    u"students"_s,       u"classes_and_streams"_s, u"school_subjects"_s,      u"gate_passes"_s,
    u"fee_structures"_s, u"fee_transactions"_s,    u"learner_class_history"_s};

DatabaseManager *dbm() {
    return DatabaseManager::instance();
}

QSqlDatabase db() {
    return dbm()->database();
}

// Everything a closing or an apply may touch, the records of the backups and restores (and the
// mark an opening leaves of its one-off migration) left out.
QString schoolDump() {
    QString dump = dumpTables(db(), kSchoolTables);
    dump += queryRows(db(), u"SELECT action, details FROM audit_logs WHERE action NOT IN ('DB_BACKUP', "
                            "'DB_RESTORE') ORDER BY id"_s)
                .join(u'\n');
    dump += queryRows(db(), u"SELECT key, value FROM school_settings WHERE key NOT LIKE 'last_backup%' "
                            "AND key <> 'learner_curriculum_ids_filled_through' ORDER BY key"_s)
                .join(u'\n');
    return dump;
}

// The school's file and its log, byte for byte.
QByteArray liveFile(const QString &path) {
    return readFileBytes(path) + readFileBytes(path + u"-wal"_s);
}

bool addLearner(const QString &admission, const QString &curriculum, const QString &grade,
                const QString &status = u"Active"_s) {
    QSqlQuery insert(db());
    insert.prepare(u"INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, "
                   "stream, pathway, boarding_status, guardian_name, guardian_phone, guardian_email, status, "
                   "created_at, curriculum_id) VALUES (?, ?, 'F', '2014-01-01', '', ?, 'East', '', "
                   "'Boarder', '', '', '', ?, '2026-01-01', ?)"_s);
    insert.addBindValue(admission);
    insert.addBindValue(QString(u"Learner "_s + admission));
    insert.addBindValue(grade);
    insert.addBindValue(status);
    insert.addBindValue(curriculum);
    return insert.exec();
}

bool addFeeLine(const QString &grade, const QString &term, const QString &year, const QString &votehead,
                double amount) {
    QSqlQuery insert(db());
    insert.prepare(u"INSERT INTO fee_structures (grade_level, term, academic_year, votehead, amount) "
                   "VALUES (?, ?, ?, ?, ?)"_s);
    for (const QVariant &value : QVariantList{grade, term, year, votehead, amount})
        insert.addBindValue(value);
    return insert.exec();
}

bool addGatePass(const QString &status) {
    return exec(db(),
                u"INSERT INTO gate_passes (student_id, admission_no, student_name, grade_level, stream, "
                "pass_type, reason, authorized_by, departure_time, expected_return_time, status, "
                "created_at) SELECT id, admission_no, full_name, grade_level, stream, 'Home', 'Visit', "
                "'Principal', '2026-02-27 08:00', '2026-03-02 17:00', '%1', '2026-02-27' FROM students "
                "ORDER BY id LIMIT 1"_s.arg(status));
}

// "admission|grade|status" of every learner, by admission number.
QStringList learners() {
    return queryRows(db(), u"SELECT admission_no, grade_level, status FROM students ORDER BY admission_no"_s);
}

// "grade|term|year|votehead|amount" of every fee line, by id.
QStringList feeLines() {
    return queryRows(db(), u"SELECT grade_level, term, academic_year, votehead, printf('%.2f', amount) FROM "
                           "fee_structures ORDER BY id"_s);
}

QString lastEntry(const QString &action) {
    return scalar(db(), u"SELECT details FROM audit_logs WHERE action = '%1' ORDER BY id DESC LIMIT 1"_s.arg(
                            action))
        .toString();
}

PeriodCloseOptions toTerm2(bool promote = true) {
    PeriodCloseOptions options;
    options.target_year = u" 2026 "_s;
    options.target_term = u"Term 2"_s;
    options.promote_classes = promote;
    options.batch_invoice_new_term = true;
    options.close_active_gate_passes = true;
    return options;
}

// A package written as the export writes one, with the payload given.
bool writePackage(const QString &path, const QByteArray &payload,
                  const QString &kind = u"PERIOD_CLOSE_DELTA"_s, const QString &appVersion = QString()) {
    VaultHeader header;
    header.package_kind = kind;
    header.app_version = appVersion;
    header.school_name = u"Hill School"_s;
    return writeEncryptedVault(payload, header, path, QString());
}

QByteArray packagePayload(const QJsonObject &changes) {
    QJsonObject root{{u"school_name"_s, u"Hill School"_s},
                     {u"source_year"_s, u"2026"_s},
                     {u"source_term"_s, u"Term 1"_s},
                     {u"target_year"_s, u"2026"_s},
                     {u"target_term"_s, u"Term 2"_s}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        root.insert(it.key(), it.value());
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// Exports a package under the password "pw" and reads its payload and header back, or why
// either step failed.
Fetched<OpenedVault> exportAndOpen(const QString &path, const PeriodCloseOptions &options) {
    QString error;
    if (!dbm()->exportPeriodClosingPackage(path, options, u"pw"_s, &error))
        return Fetched<OpenedVault>::failed(error);
    return openEncryptedVault(path, u"pw"_s);
}

// One mark of the learner, stored as the marks desk stores it.
bool addMark(const QString &admission, const QString &subject, double score, const QString &term,
             const QString &year) {
    QSqlQuery insert(db());
    insert.prepare(
        u"INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
        "score, rubric_level, points, competency_summary, teacher_remarks, assessed_at) SELECT id, "
        "'kenyan_cbc', ?, ?, ?, 'End-Term Exam', ?, 'ME', 3, '', '', '2026-03-01' FROM students "
        "WHERE admission_no = ?"_s);
    for (const QVariant &value : QVariantList{subject, term, year, score, admission})
        insert.addBindValue(value);
    return insert.exec() && insert.numRowsAffected() == 1;
}

// "known|grade|stream" of the class the learner's card of the period names.
QString cardClass(const QString &admission, const QString &term, const QString &year) {
    const int id =
        scalar(db(), u"SELECT id FROM students WHERE admission_no = '%1'"_s.arg(admission)).toInt();
    const Fetched<ReportCardAnswer> card = dbm()->reportCards().fetchReportCard(id, term, year);
    if (!card.ok()) return u"unread: "_s + card.why();
    if (!card.value().isReleased()) return u"refused"_s;
    const PeriodClass &held = card.value().card().periodClass;
    return QStringList{held.known ? u"known"_s : u"unknown"_s, held.grade_level, held.stream}.join(u'|');
}

// "admission|stream|mean" of each learner of the class's sheet of the period, then the class mean.
QStringList sheet(const QString &grade, const QString &term, const QString &year) {
    const Fetched<ClassResults> read =
        dbm()->buildClassResults(grade, u"All Streams"_s, term, year, u"All Assessment Types"_s, QString());
    if (!read.ok()) return {u"unread: "_s + read.why()};
    QStringList rows;
    for (const ClassResultRow &row : read.value().rows)
        rows << u"%1|%2|%3"_s.arg(row.student.admission_no, row.student.stream,
                                  QString::number(row.mean_score));
    rows << u"marked %1"_s.arg(read.value().learners_with_marks);
    return rows;
}

// The school's classes Grade 5 East and those given (grade and stream); A002 and A005 have left,
// so A001 of Grade 5 East is the one learner of the ladder to promote.
bool schoolOfGrade5And(const QList<std::pair<QString, QString>> &classes) {
    if (!exec(db(), u"DELETE FROM classes_and_streams WHERE grade_level != 'Grade 5'"_s)) return false;
    for (const auto &[grade, stream] : classes)
        if (!exec(db(), u"INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, "
                        "class_teacher_id, class_teacher_name, room, capacity, academic_year, created_at) "
                        "VALUES ('kenyan_cbc', '%1', '%2', 0, '', 'R2', 40, '2026', '2026-01-01')"_s.arg(
                            grade, stream)))
            return false;
    return exec(db(), u"UPDATE students SET status = 'Transferred' WHERE admission_no IN ('A002', 'A005')"_s);
}

} // namespace

class PeriodClosingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_school;

    QString folder() const { return m_school->folder(); }

private slots:
    void initTestCase() {
        setApplicationIdentity();
        setVaultKeyIterations(1000);
    }

    // Two curricula whose ladders go on differently from a grade of the same name, a learner on
    // the last grade, one off the ladder, one no longer active; fee lines of the source term in
    // this year, another year and no year; two passes still out.
    void init() {
        Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        DatabaseManager::setBusyTimeout(100);
        m_school = std::make_unique<ScratchDatabase>();
        QVERIFY(m_school->ok());
        UserRecord principal;
        principal.username = u"head"_s;
        principal.fullName = u"Head Teacher"_s;
        principal.role = u"Principal"_s;
        dbm()->setCurrentUser(principal);
        QVERIFY(addFixtureAccount(db()));
        QVERIFY(exec(db(), u"DELETE FROM classes_and_streams"_s));
        QVERIFY(exec(db(), u"DELETE FROM school_subjects"_s));
        QVERIFY(dbm()->setSetting(u"school_name"_s, u"Hill School"_s));
        QVERIFY(dbm()->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 1"_s));
        QVERIFY(addLearner(u"A001"_s, u"kenyan_cbc"_s, u" grade 5"_s));
        QVERIFY(addLearner(u"A002"_s, u"american_k12"_s, u"grade 5"_s));
        QVERIFY(addLearner(u"A003"_s, u"kenyan_cbc"_s, u"Grade 12 (Senior)"_s));
        QVERIFY(addLearner(u"A004"_s, u"kenyan_cbc"_s, u"Grade 1"_s, u"Transferred"_s));
        QVERIFY(addLearner(u"A005"_s, u"kenyan_cbc"_s, u"Space Cadets"_s));
        QVERIFY(addFeeLine(u"Grade 6 (KPSEA)"_s, u"Term 1"_s, u"2026"_s, u"Tuition"_s, 1000));
        QVERIFY(addFeeLine(u"Grade 6 (Middle School)"_s, u"TERM 1"_s, u"2026"_s, u"Tuition"_s, 900.5));
        QVERIFY(addFeeLine(u"Grade 6"_s, u"Term 1"_s, u""_s, u"Lunch"_s, 50));
        QVERIFY(addFeeLine(u"Grade 6 (KPSEA)"_s, u"Term 1"_s, u"2025"_s, u"Old"_s, 70));
        // Another term of the source year: never carried into the new term with the source's.
        QVERIFY(addFeeLine(u"Grade 6 (KPSEA)"_s, u"Term 3"_s, u"2026"_s, u"Tuition"_s, 1300));
        QVERIFY(exec(db(),
                     u"INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, "
                     "class_teacher_id, class_teacher_name, room, capacity, academic_year, created_at) "
                     "VALUES ('kenyan_cbc', 'Grade 5', 'East', 0, '', 'R1', 40, '2026', '2026-01-01')"_s));
        // The grades the ladders lead into, each a class of the school: promotion goes only into
        // a grade one of its classes holds.
        for (const QString &grade :
             {u"Grade 6 (KPSEA)"_s, u"Grade 6 (Middle School)"_s, u"Grade 9 (KJSEA)"_s})
            QVERIFY(exec(db(), u"INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, "
                               "class_teacher_id, class_teacher_name, room, capacity, academic_year, "
                               "created_at) VALUES ('kenyan_cbc', '%1', 'East', 0, '', 'R2', 40, '2026', "
                               "'2026-01-01')"_s.arg(grade)));
        QVERIFY(addGatePass(u"ACTIVE"_s));
        QVERIFY(addGatePass(u"ACTIVE"_s));
        QVERIFY(addGatePass(u"RETURNED"_s));
    }

    void cleanup() {
        setBackupStepHook({});
        // The next school is its own, not a sandbox of this one's.
        dbm()->setSandboxState(QString(), QString());
        setDiskFault(DiskFault::None);
        m_school.reset();
        dbm()->setCurrentUser(UserRecord());
        DatabaseManager::setBusyTimeout(5000);
        Clock::unpin();
    }

    // Learners are promoted only into a class the school holds, spelled as the class spells it
    // ("Grade 6" for the ladder's "Grade 6 (KPSEA)"); a grade no class holds ("Grade 9 (KJSEA)"
    // here) keeps its learners where they are, and the question and the result name each of them
    // and why.
    void promotionGoesOnlyIntoTheSchoolsClasses() {
        QVERIFY(schoolOfGrade5And({{u"Grade 6"_s, u"East"_s}, {u"Grade 8 (JSS)"_s, u"East"_s}}));
        for (const QString &admission : {u"B001"_s, u"B002"_s})
            QVERIFY(addLearner(admission, u"kenyan_cbc"_s, u"Grade 8 (JSS)"_s));
        PeriodCloseOptions options = toTerm2();
        options.batch_invoice_new_term = false;
        const PeriodClosePreview preview = dbm()->previewPeriodClose(options).value();
        QCOMPARE(preview.to_promote, 1);
        const QString kept = u"The school has no class in Grade 9 (KJSEA): Learner B001 (B001, Grade 8 (JSS) "
                             "East), Learner B002 (B002, Grade 8 (JSS) East)"_s;
        QCOMPARE(keptBackText(preview.kept_back), kept);
        PeriodCloseResult result;
        QString error;
        QVERIFY2(dbm()->closeAcademicPeriod(options, &result, &error), qPrintable(error));
        QCOMPARE(result.promoted, 1);
        QCOMPARE(result.graduated, 1);
        QCOMPARE(keptBackText(result.kept_back), kept);
        // Named one by one only so far; the rest counted.
        QCOMPARE(
            keptBackText(result.kept_back, 1),
            u"The school has no class in Grade 9 (KJSEA): Learner B001 (B001, Grade 8 (JSS) East), and 1 "
            "more"_s);
        QCOMPARE(learners(), (QStringList{u"A001|Grade 6|Active"_s, u"A002|grade 5|Transferred"_s,
                                          u"A003|Grade 12 (Senior)|Graduated"_s,
                                          u"A004|Grade 1|Transferred"_s, u"A005|Space Cadets|Transferred"_s,
                                          u"B001|Grade 8 (JSS)|Active"_s, u"B002|Grade 8 (JSS)|Active"_s}));
    }

    // A learner whose stream the next grade does not hold, where that grade has several classes,
    // is kept back and named with why: never put silently into the grade's first class.
    void aStreamTheNextGradeLacksIsKeptBack() {
        QVERIFY(schoolOfGrade5And({{u"Grade 6"_s, u"North"_s}, {u"Grade 6"_s, u"South"_s}}));
        PeriodCloseOptions options = toTerm2();
        options.batch_invoice_new_term = false;
        const PeriodClosePreview preview = dbm()->previewPeriodClose(options).value();
        QCOMPARE(preview.to_promote, 0);
        const QString kept = keptBackText(preview.kept_back);
        QVERIFY2(kept.contains(u"Grade 6 has no East stream, only North, South"_s) &&
                     kept.contains(u"Learner A001 (A001"_s),
                 qPrintable(kept));
        PeriodCloseResult result;
        QString error;
        QVERIFY2(dbm()->closeAcademicPeriod(options, &result, &error), qPrintable(error));
        QCOMPARE(result.promoted, 0);
        QCOMPARE(keptBackText(result.kept_back), kept);
        QCOMPARE(queryRows(db(), u"SELECT grade_level, stream FROM students WHERE admission_no = 'A001'"_s),
                 QStringList{u" grade 5|East"_s});
    }

    // The demonstration school's year closing: each learner's class is read as an import reads a
    // class cell ("Grade 6" Green on the ladder's "Grade 6 (KPSEA)"), and each goes into a class
    // the school holds, the same stream where the next grade has it, else the next grade's one
    // class. Grade 9 (JSS) North leads into a grade no class holds: its two learners stay, named
    // with why in the preview, the result and the activity log.
    void demonstrationSchoolPromotesIntoItsClasses() {
        m_school.reset();
        m_school = std::make_unique<ScratchDatabase>();
        QVERIFY(m_school->ok());
        QVERIFY(dbm()->seedDemoSchool());
        PeriodCloseOptions options;
        options.target_year = u"2027"_s;
        options.target_term = u"Term 1"_s;
        options.promote_classes = true;
        const Fetched<PeriodClosePreview> preview = dbm()->previewPeriodClose(options);
        QVERIFY2(preview.ok(), qPrintable(preview.why()));
        const QString kept =
            u"The school has no class in Grade 10 (Senior): Chebet Nasimiyu Wekesa (ADM-2026-003, "
            "Grade 9 (JSS) North), David Mwenda Kirimi (ADM-2026-004, Grade 9 (JSS) North)"_s;
        QCOMPARE(keptBackText(preview.value().kept_back), kept);
        QCOMPARE(preview.value().to_promote, 8);
        PeriodCloseResult result;
        QString error;
        QVERIFY2(dbm()->closeAcademicPeriod(options, &result, &error), qPrintable(error));
        QCOMPARE(result.promoted, 8);
        QCOMPARE(result.kept_back, preview.value().kept_back);
        QVERIFY2(lastEntry(u"PERIOD_CLOSED"_s).endsWith(u" | Kept back: "_s + kept),
                 qPrintable(lastEntry(u"PERIOD_CLOSED"_s)));
        QCOMPARE(
            queryRows(db(), u"SELECT full_name, grade_level, stream FROM students ORDER BY admission_no"_s),
            (QStringList{
                u"Amani Wanjiku Njoroge|Grade 9 (JSS)|North"_s,
                u"Brian Kipchumba Rotich|Grade 9 (JSS)|North"_s,
                u"Chebet Nasimiyu Wekesa|Grade 9 (JSS)|North"_s, u"David Mwenda Kirimi|Grade 9 (JSS)|North"_s,
                u"Esther Atieno Owino|Grade 8 (JSS)|West"_s, u"Felix Kamau Gitau|Grade 8 (JSS)|West"_s,
                u"Gladys Moraa Nyaboke|Grade 7 (JSS)|West"_s, u"Hassan Abdi Omar|Grade 7 (JSS)|West"_s,
                u"Imani Zawadi Mutiso|Grade 6|Green"_s, u"Joel Kibet Langat|Grade 5|Blue"_s}));
        // No learner is left in a class the school does not hold.
        QCOMPARE(scalar(db(), u"SELECT COUNT(*) FROM students s WHERE NOT EXISTS (SELECT 1 FROM "
                              "classes_and_streams c WHERE c.grade_level = s.grade_level AND c.stream_name = "
                              "s.stream)"_s)
                     .toInt(),
                 0);
    }

    // A backup, a closing and a package apply run whole where the window runs long work, off the
    // asking thread, and move its progress on; a Cancel takes everything back until the point of
    // no return (the backup's record, the closing's commit) and changes nothing after it.
    void longWorkRunsOffTheAskingThread_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("cancelAt");
        QTest::addColumn<QString>("refusal");
        const QString backupCancelled = u"The backup was cancelled, so no backup was saved."_s;
        const QString closingCancelled = u"The closing was cancelled, so nothing was closed."_s;
        const QString applyCancelled = u"Applying the package was cancelled, so nothing of it was applied."_s;
        for (const char *operation : {"backup", "closing", "package apply"})
            QTest::addRow("%s, no cancel", operation) << operation << QString() << QString();
        QTest::newRow("backup, cancelled while it seals") << "backup"
                                                          << "snapshot-written" << backupCancelled;
        QTest::newRow("backup, cancelled once recorded") << "backup"
                                                         << "vault-sealed" << QString();
        QTest::newRow("closing, cancelled while its safety backup seals")
            << "closing"
            << "snapshot-written" << closingCancelled;
        QTest::newRow("closing, cancelled while it promotes") << "closing"
                                                              << "period-promoted" << closingCancelled;
        QTest::newRow("closing, cancelled once committed") << "closing"
                                                           << "period-committed" << QString();
        QTest::newRow("package apply, cancelled while it adds its rows")
            << "package apply"
            << "period-package-rows" << applyCancelled;
        QTest::newRow("package apply, cancelled once committed") << "package apply"
                                                                 << "period-committed" << QString();
    }

    void longWorkRunsOffTheAskingThread() {
        QFETCH(QString, operation);
        QFETCH(QString, cancelAt);
        QFETCH(QString, refusal);
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({})));
        const QString target = folder() + u"/made.qlabackup"_s;
        PeriodCloseOptions options = toTerm2();
        options.pre_close_backup_path = target;
        const QString before = schoolDump();
        const QString backupRecord = storedSetting(u"last_backup_path"_s);

        WorkProgress progress;
        QThread *asking = QThread::currentThread();
        bool offTheAskingThread = true;
        int parts = 0;
        const LongWork work{[&](const std::function<void()> &part, WorkProgress &) {
                                ++parts;
                                std::unique_ptr<QThread> worker(QThread::create([&] {
                                    offTheAskingThread =
                                        offTheAskingThread && QThread::currentThread() != asking;
                                    part();
                                }));
                                worker->start();
                                worker->wait();
                            },
                            &progress};
        setBackupStepHook([&](const char *reached) {
            if (cancelAt == QLatin1String(reached)) progress.cancel();
        });
        QString error;
        PeriodCloseResult result;
        bool done = false;
        if (operation == u"backup"_s)
            done = dbm()->createEncryptedBackup(target, QString(), &error, &work);
        else if (operation == u"closing"_s)
            done = dbm()->closeAcademicPeriod(options, &result, &error, &work);
        else
            done = dbm()->applyPeriodClosingPackage(package, QString(), &result, &error, &work);
        setBackupStepHook({});
        QVERIFY(offTheAskingThread);
        QCOMPARE(parts, 1);
        if (!refusal.isEmpty()) {
            QVERIFY(!done);
            QCOMPARE(error, refusal);
            QCOMPARE(schoolDump(), before);
            if (operation != u"closing"_s || cancelAt == u"snapshot-written"_s) {
                QCOMPARE(storedSetting(u"last_backup_path"_s), backupRecord);
                QVERIFY(!QFileInfo::exists(target));
            }
            return;
        }
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(progress.percent(), 100);
        if (operation == u"backup"_s) {
            QVERIFY(QFileInfo(target).isFile());
            QCOMPARE(storedSetting(u"last_backup_path"_s), target);
        } else {
            QCOMPARE(storedSetting(u"current_term"_s), u"Term 2"_s);
            QVERIFY(QFileInfo(result.safety_backup_path).isFile());
        }
    }

    // A desk whose account was changed at another desk does no long work: the work runs on a
    // connection of its own, so the desk's session is asked before it starts.
    void longWorkOfADeskSignedOutElsewhereIsRefused() {
        UserRecord head;
        head.username = u"head"_s;
        head.fullName = u"Head Teacher"_s;
        head.role = u"Principal"_s;
        dbm()->setCurrentUser(onTheAccounts(head));
        {
            OtherConnection otherDesk(m_school->path());
            QVERIFY(otherDesk.ok());
            QVERIFY(otherDesk.exec(u"UPDATE users SET active = 0 WHERE username = 'head'"_s));
            QVERIFY(otherDesk.exec(u"UPDATE users SET active = 1 WHERE username = 'head'"_s));
        }
        const QString before = schoolDump();
        WorkProgress progress;
        int parts = 0;
        const LongWork work{[&](const std::function<void()> &part, WorkProgress &) {
                                ++parts;
                                std::unique_ptr<QThread> worker(QThread::create(part));
                                worker->start();
                                worker->wait();
                            },
                            &progress};
        QString error;
        QVERIFY(!dbm()->closeAcademicPeriod(toTerm2(), nullptr, &error, &work));
        QVERIFY2(error.contains(u"signed out"_s), qPrintable(error));
        QVERIFY(!dbm()->createEncryptedBackup(folder() + u"/made.qlabackup"_s, QString(), &error, &work));
        QVERIFY2(error.contains(u"signed out"_s), qPrintable(error));
        QCOMPARE(parts, 0);
        QCOMPARE(schoolDump(), before);
    }

    // A closing or a package's apply commits for the head who started it only while her account
    // stands as it did: made Teacher (or switched off and on again) at another desk while the
    // long part runs on its worker, here once its safety backup is written, nothing of it lands.
    void headChangedElsewhereWhileItRunsCommitsNothing_data() {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("changes");
        const QStringList demoted{u"UPDATE users SET role = 'Teacher' WHERE username = 'head'"_s};
        const QStringList offAndOn{u"UPDATE users SET active = 0 WHERE username = 'head'"_s,
                                   u"UPDATE users SET active = 1 WHERE username = 'head'"_s};
        for (const char *operation : {"closing", "package apply"}) {
            QTest::addRow("%s, head made Teacher", operation) << operation << demoted;
            QTest::addRow("%s, head switched off and on", operation) << operation << offAndOn;
        }
    }

    void headChangedElsewhereWhileItRunsCommitsNothing() {
        QFETCH(QString, operation);
        QFETCH(QStringList, changes);
        signInHead();
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({})));
        PeriodCloseOptions options = toTerm2();
        options.pre_close_backup_path = folder() + u"/before-closing.qlabackup"_s;
        const QString before = schoolDump();

        WorkProgress progress;
        const LongWork work{[&](const std::function<void()> &part, WorkProgress &) {
                                std::unique_ptr<QThread> worker(QThread::create(part));
                                worker->start();
                                worker->wait();
                            },
                            &progress};
        QStringList otherDeskFailed;
        setBackupStepHook([&](const char *reached) {
            if (qstrcmp(reached, "period-backup-written") != 0) return;
            OtherConnection otherDesk(m_school->path());
            for (const QString &change : std::as_const(changes))
                if (!otherDesk.ok() || !otherDesk.exec(change)) otherDeskFailed << change;
        });
        QString error;
        PeriodCloseResult result;
        const bool done = operation == u"closing"_s
                              ? dbm()->closeAcademicPeriod(options, &result, &error, &work)
                              : dbm()->applyPeriodClosingPackage(package, QString(), &result, &error, &work);
        setBackupStepHook({});
        // The desk was signed out by the change: what it reads next is refused too.
        dbm()->setCurrentUser(UserRecord());
        QVERIFY2(otherDeskFailed.isEmpty(), qPrintable(otherDeskFailed.join(u'\n')));
        QVERIFY2(!done, "committed for an account changed at another desk while it ran");
        QVERIFY2(error.contains(u"signed out"_s), qPrintable(error));
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 1"_s);
        QCOMPARE(schoolDump(), before);
    }

    // Nobody signed in starts no closing, apply or backup: each would write under no account.
    void nobodySignedInClosesNothing() {
        dbm()->setCurrentUser(UserRecord());
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({})));
        const QString before = schoolDump();
        QString error;
        QVERIFY(!dbm()->closeAcademicPeriod(toTerm2(), nullptr, &error));
        QVERIFY2(error.contains(u"Nobody is signed in"_s), qPrintable(error));
        error.clear();
        QVERIFY(!dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &error));
        QVERIFY2(error.contains(u"Nobody is signed in"_s), qPrintable(error));
        QCOMPARE(schoolDump(), before);
    }

    void closingMovesTheSchool() {
        PeriodCloseResult result;
        QString error;
        PeriodCloseOptions options = toTerm2();
        options.pre_close_backup_path = folder() + u"/safety.qlabackup"_s;
        // "Space Cadets" is on no ladder: told before the closing and after it, and left as it is.
        const QString offLadder =
            u"Space Cadets is not a grade of the promotion ladder: Learner A005 (A005, Space Cadets East)"_s;
        QCOMPARE(keptBackText(dbm()->previewPeriodClose(options).value().kept_back), offLadder);
        QVERIFY2(dbm()->closeAcademicPeriod(options, &result, &error), qPrintable(error));
        QCOMPARE(result.promoted, 2);
        QCOMPARE(result.graduated, 1);
        QCOMPARE(keptBackText(result.kept_back), offLadder);
        QCOMPARE(result.gate_passes_closed, 2);
        QCOMPARE(result.invoices_generated, 2);
        QCOMPARE(result.safety_backup_path, options.pre_close_backup_path);
        QVERIFY(QFileInfo(result.safety_backup_path).isFile());
        QCOMPARE(
            lastEntry(u"PERIOD_CLOSED"_s),
            u"Closed Term 1 2026 -> Term 2 2026 | Promoted: 2 | Graduated: 1 | Invoices: 2 | Gate passes "
            "closed: 2 | Kept back: "_s +
                offLadder);
        // Each learner climbs the own curriculum's ladder, spelled as the ladder spells it.
        QCOMPARE(learners(),
                 (QStringList{u"A001|Grade 6 (KPSEA)|Active"_s, u"A002|Grade 6 (Middle School)|Active"_s,
                              u"A003|Grade 12 (Senior)|Graduated"_s, u"A004|Grade 1|Transferred"_s,
                              u"A005|Space Cadets|Active"_s}));
        QCOMPARE(storedSetting(u"academic_year"_s), u"2026"_s);
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 2"_s);
        QCOMPARE(storedSetting(u"last_period_closed_at"_s), u"2026-03-01T10:00:00"_s);
        QCOMPARE(scalar(db(), u"SELECT group_concat(DISTINCT academic_year) FROM classes_and_streams"_s)
                     .toString(),
                 u"2026"_s);
        QCOMPARE(scalar(db(), u"SELECT COUNT(*) FROM gate_passes WHERE status = 'ACTIVE'"_s).toInt(), 0);
        // Roll-over: the source term of the source year only, relabelled.
        QCOMPARE(feeLines().mid(5), (QStringList{u"Grade 6 (KPSEA)|Term 2|2026|Tuition|1000.00"_s,
                                                 u"Grade 6 (Middle School)|Term 2|2026|Tuition|900.50"_s}));
        QCOMPARE(queryRows(db(),
                           u"SELECT s.admission_no, printf('%.2f', f.amount) FROM fee_transactions f JOIN "
                           "students s ON s.id = f.student_id ORDER BY s.admission_no"_s),
                 (QStringList{u"A001|1000.00"_s, u"A002|900.50"_s}));

        // Again to the same target, which the school is on now: refused, nobody promoted twice.
        const QString closed = schoolDump();
        QVERIFY(!dbm()->closeAcademicPeriod(toTerm2(), &result, &error));
        QCOMPARE(error, u"This school is already on Term 2 2026. The period was not closed again."_s);
        QCOMPARE(schoolDump(), closed);
        QCOMPARE(learners().mid(0, 2),
                 (QStringList{u"A001|Grade 6 (KPSEA)|Active"_s, u"A002|Grade 6 (Middle School)|Active"_s}));
    }

    // The year closing files the class every active learner ends the year in before it promotes
    // anyone, in its own transaction: after it last year's card names the class the learner was
    // in then ("grade 5", East), this year's the class now, and last year's broadsheet of that
    // grade lists the promoted learner with the marks entered while the new grade's lists only
    // whoever was in it then. A year before the program kept classes cannot be known: the card
    // says so rather than name this year's class.
    void lastYearsClassAsItWas() {
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 3"_s));
        QVERIFY(addMark(u"A001"_s, u"Mathematics"_s, 81, u"Term 1"_s, u"2026"_s));
        QVERIFY(addMark(u"A001"_s, u"Mathematics"_s, 65, u"Term 1"_s, u"2025"_s));
        QVERIFY(addMark(u"A002"_s, u"Mathematics"_s, 70, u"Term 1"_s, u"2027"_s));
        QCOMPARE(cardClass(u"A001"_s, u"Term 1"_s, u"2026"_s), u"known| grade 5|East"_s);
        QCOMPARE(cardClass(u"A001"_s, u"Term 1"_s, u"2025"_s), u"unknown||"_s);

        PeriodCloseOptions options;
        options.target_year = u"2027"_s;
        options.target_term = u"Term 1"_s;
        options.promote_classes = true;
        PeriodCloseResult result;
        QString error;
        QVERIFY2(dbm()->closeAcademicPeriod(options, &result, &error), qPrintable(error));
        QCOMPARE(result.promoted, 2);
        QCOMPARE(queryRows(db(),
                           u"SELECT s.admission_no, h.academic_year, h.term, h.grade_level, h.stream FROM "
                           "learner_class_history h JOIN students s ON s.id = h.student_id ORDER BY "
                           "s.admission_no"_s),
                 (QStringList{u"A001|2026|Term 3| grade 5|East"_s, u"A002|2026|Term 3|grade 5|East"_s,
                              u"A003|2026|Term 3|Grade 12 (Senior)|East"_s,
                              u"A005|2026|Term 3|Space Cadets|East"_s}));

        QCOMPARE(cardClass(u"A001"_s, u"Term 1"_s, u"2026"_s), u"known| grade 5|East"_s);
        QCOMPARE(cardClass(u"A002"_s, u"Term 1"_s, u"2027"_s), u"known|Grade 6 (Middle School)|East"_s);
        QCOMPARE(cardClass(u"A001"_s, u"Term 1"_s, u"2025"_s), u"unknown||"_s);
        QCOMPARE(sheet(u" grade 5"_s, u"Term 1"_s, u"2026"_s),
                 (QStringList{u"A001|East|81"_s, u"marked 1"_s}));
        QCOMPARE(sheet(u"Grade 6 (KPSEA)"_s, u"Term 1"_s, u"2026"_s), QStringList{u"marked 0"_s});
        QCOMPARE(sheet(u"Grade 6 (KPSEA)"_s, u"Term 1"_s, u"2027"_s),
                 (QStringList{u"A001|East|0"_s, u"marked 0"_s}));
    }

    // A year closed by a desk still on an earlier version files no classes: that year's cards
    // say its class is not on record, never the class a later promotion put the learner in,
    // whether or not a later closing filed its own year.
    void yearClosedWithoutFilingIsNotOnRecord() {
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 3"_s));
        QVERIFY(addMark(u"A001"_s, u"Mathematics"_s, 81, u"Term 1"_s, u"2026"_s));
        QVERIFY(addMark(u"A001"_s, u"Mathematics"_s, 74, u"Term 1"_s, u"2027"_s));
        const auto closeYear = [](const QString &targetYear) {
            PeriodCloseOptions options;
            options.target_year = targetYear;
            options.target_term = u"Term 1"_s;
            options.promote_classes = true;
            QString error;
            const bool closed = dbm()->closeAcademicPeriod(options, nullptr, &error);
            if (!closed) qWarning() << error;
            return closed;
        };
        QVERIFY(closeYear(u"2027"_s));
        // 2027 closed at a desk on the earlier version: the learners move on, nothing is filed.
        QVERIFY(closeYear(u"2028"_s));
        QVERIFY(exec(db(), u"DELETE FROM learner_class_history WHERE academic_year = '2027'"_s));
        QCOMPARE(cardClass(u"A001"_s, u"Term 1"_s, u"2026"_s), u"known| grade 5|East"_s);
        QCOMPARE(cardClass(u"A001"_s, u"Term 1"_s, u"2027"_s), u"unknown||"_s);
        QCOMPARE(sheet(u"Grade 6 (KPSEA)"_s, u"Term 1"_s, u"2027"_s), QStringList{u"marked 0"_s});
        // The next year closed here files its classes; 2027's stay unknown.
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 3"_s));
        QVERIFY(closeYear(u"2029"_s));
        QCOMPARE(cardClass(u"A001"_s, u"Term 1"_s, u"2027"_s), u"unknown||"_s);
        QCOMPARE(cardClass(u"A001"_s, u"Term 1"_s, u"2026"_s), u"known| grade 5|East"_s);
    }

    // After the year closing a class teacher reaches, for last year's terms, the learners the
    // closing filed in the class she teaches, wherever they are now: she makes their cards and
    // their broadsheet of that year, and finds them among her learners; this year's card of a
    // learner promoted out of her class, and last year's of one filed in another class, stay out
    // of her reach.
    void classTeacherMakesLastYearsCards() {
        QVERIFY(dbm()->setSetting(u"current_term"_s, u"Term 3"_s));
        QVERIFY(addMark(u"A002"_s, u"Mathematics"_s, 70, u"Term 3"_s, u"2026"_s));
        QVERIFY(addMark(u"A001"_s, u"Mathematics"_s, 64, u"Term 3"_s, u"2026"_s));
        PeriodCloseOptions options;
        options.target_year = u"2027"_s;
        options.target_term = u"Term 1"_s;
        options.promote_classes = true;
        QString error;
        QVERIFY2(dbm()->closeAcademicPeriod(options, nullptr, &error), qPrintable(error));
        QVERIFY(addLearner(u"A006"_s, u"kenyan_cbc"_s, u"Grade 5"_s));
        QVERIFY(addMark(u"A006"_s, u"Mathematics"_s, 58, u"Term 1"_s, u"2027"_s));
        QVERIFY(addMark(u"A002"_s, u"Mathematics"_s, 61, u"Term 1"_s, u"2027"_s));
        QVERIFY(exec(db(),
                     u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
                     "qualification, assigned_class, network_username) VALUES ('T-1', 'Jane Wanjiru', '', "
                     "'Teaching', '', '', '', 'Grade 5 (East)', 'jwanjiru')"_s));
        UserRecord teacher;
        teacher.username = u"jwanjiru"_s;
        teacher.fullName = u"Jane Wanjiru"_s;
        teacher.role = u"Teacher"_s;
        dbm()->setCurrentUser(teacher);

        QCOMPARE(cardClass(u"A002"_s, u"Term 3"_s, u"2026"_s), u"known|grade 5|East"_s);
        QCOMPARE(cardClass(u"A002"_s, u"Term 1"_s, u"2027"_s), u"refused"_s);
        QCOMPARE(cardClass(u"A006"_s, u"Term 1"_s, u"2027"_s), u"known|Grade 5|East"_s);
        // Filed " grade 5", a class no teacher of "Grade 5" teaches.
        QCOMPARE(cardClass(u"A001"_s, u"Term 3"_s, u"2026"_s), u"refused"_s);
        QCOMPARE(sheet(u"grade 5"_s, u"Term 3"_s, u"2026"_s),
                 (QStringList{u"A002|East|70"_s, u"marked 1"_s}));

        const auto admissions = [](const Fetched<QList<StudentRecord>> &read) {
            QStringList numbers;
            for (const StudentRecord &learner : read.value())
                numbers << learner.admission_no;
            return numbers;
        };
        QCOMPARE(admissions(dbm()->learners().fetchStudentsForUserInAnyPeriod(teacher)),
                 (QStringList{u"A002"_s, u"A006"_s}));
        QCOMPARE(admissions(dbm()->learners().fetchStudentsForUserDuring(teacher, u"Term 3"_s, u"2026"_s)),
                 (QStringList{u"A002"_s, u"A006"_s}));
        QCOMPARE(admissions(dbm()->learners().fetchStudentsForUserDuring(teacher, u"Term 1"_s, u"2027"_s)),
                 QStringList{u"A006"_s});
        QCOMPARE(admissions(dbm()->fetchStudentsForUser(teacher, QString(), QString(), QString(), QString())),
                 QStringList{u"A006"_s});
        // The batch gate reads the period the same way.
        const ReportCardBatch batch =
            dbm()
                ->reportCards()
                .fetchReportCards(dbm()->fetchStudents(QString(), QString(), QString()).value(), u"Term 3"_s,
                                  u"2026"_s)
                .value();
        QCOMPARE(batch.cards.size(), 1);
        QCOMPARE(batch.cards.first().learner.admission_no, u"A002"_s);
        QCOMPARE(batch.cards.first().periodClass.grade_level, u"grade 5"_s);
    }

    // The closing bills the new term by the batch's own rule: a learner the term's batch billed
    // short before (here 400 of Grade 6's 1,000) is billed the 600 missing, as a difference,
    // and one billed nothing the whole 1,000.
    void closingBillsWhatTheTermsBatchLeftShort() {
        QVERIFY(
            exec(db(),
                 u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
                 "reference_code, amount, term, academic_year, tx_date, recorded_by) SELECT 'INV-2026-0090', "
                 "id, 'INVOICE', 'Term 2 Consolidated Fee Invoice', 'Invoice', 'BATCH-Term2-A001', 400, "
                 "'Term 2', '2026', '2026-02-01', 'Bursar' FROM students WHERE admission_no = 'A001'"_s));
        PeriodCloseResult result;
        QString error;
        QVERIFY2(dbm()->closeAcademicPeriod(toTerm2(), &result, &error), qPrintable(error));
        QCOMPARE(result.invoices_generated, 2);
        QCOMPARE(
            queryRows(
                db(),
                u"SELECT s.admission_no, f.votehead, printf('%.2f', f.amount) FROM fee_transactions f JOIN "
                "students s ON s.id = f.student_id WHERE f.term = 'Term 2' ORDER BY s.admission_no, f.id"_s),
            (QStringList{u"A001|Term 2 Consolidated Fee Invoice|400.00"_s,
                         u"A001|Term 2 Consolidated Fee Invoice (difference)|600.00"_s,
                         u"A002|Term 2 Consolidated Fee Invoice|900.50"_s}));
    }

    // The school's period changed from several programs at once (three windows, a second
    // workstation on a shared file), each prepared on Term 1: the school moves once, the others
    // are told where it went, and nobody is promoted or billed twice. Each child is
    // "close|target|source" (a source left empty closes whatever period the school is on) or
    // "apply|target" (a package exported here from Term 1).
    void concurrentClosingsPromoteOnce_data() {
        QTest::addColumn<QStringList>("children");
        QTest::newRow("three closings to Term 2")
            << QStringList{u"close|Term 2|"_s, u"close|Term 2|"_s, u"close|Term 2|"_s};
        QTest::newRow("closings to Term 2 and to Term 3")
            << QStringList{u"close|Term 2|Term 1"_s, u"close|Term 3|Term 1"_s};
        QTest::newRow("a closing to Term 2, a package to Term 3")
            << QStringList{u"close|Term 2|Term 1"_s, u"apply|Term 3"_s};
        QTest::newRow("two packages to Term 2") << QStringList{u"apply|Term 2"_s, u"apply|Term 2"_s};
    }

    void concurrentClosingsPromoteOnce() {
        QFETCH(QStringList, children);
        const QString go = folder() + u"/go"_s;
        QList<QProcess *> running;
        for (qsizetype i = 0; i < children.size(); ++i) {
            QStringList spec = children.at(i).split(u'|');
            if (spec.first() == QLatin1String("apply")) {
                PeriodCloseOptions options = toTerm2();
                options.target_term = spec.at(1);
                const QString package = folder() + u"/to-%1.qlaclose"_s.arg(i);
                QString error;
                QVERIFY2(dbm()->exportPeriodClosingPackage(package, options, QString(), &error),
                         qPrintable(error));
                spec[1] = package;
            }
            auto *child = new QProcess(this);
            child->start(
                QCoreApplication::applicationFilePath(),
                QStringList{u"--close-in-child"_s, m_school->path(), go, folder() + u"/ready%1"_s.arg(i)} +
                    spec);
            running << child;
        }
        // All are open on the file and waiting before any of them starts.
        for (qsizetype i = 0; i < children.size(); ++i)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder() + u"/ready%1"_s.arg(i)), 30000);
        QVERIFY(writeFileBytes(go, "go"));
        QStringList refusals;
        int closed = 0;
        for (QProcess *child : std::as_const(running)) {
            QVERIFY(child->waitForFinished(60000));
            const QString said = QString::fromUtf8(child->readAllStandardOutput());
            if (child->exitCode() == 0) {
                ++closed;
            } else {
                QCOMPARE(child->exitCode(), 1);
                refusals << said;
            }
            delete child;
        }
        QCOMPARE(closed, 1);
        // Whichever moved the school first, the others name the period it is on now.
        const QString now = storedSetting(u"current_term"_s);
        const QStringList told{
            u"This school is already on %1 2026. The period was not closed again."_s.arg(now),
            u"This school has moved on to %1 2026 since this closing of Term 1 2026 was asked for. The "
            "period was not closed."_s.arg(now),
            u"This package closes Term 1 2026, but this school is on %1 2026. Period-Closing Package was not "
            "applied."_s.arg(now),
            u"This school is already on %1 2026. Period-Closing Package was not applied again."_s.arg(now)};
        for (const QString &said : std::as_const(refusals))
            QVERIFY2(told.contains(said), qPrintable(said));
        QCOMPARE(learners().mid(0, 3),
                 (QStringList{u"A001|Grade 6 (KPSEA)|Active"_s, u"A002|Grade 6 (Middle School)|Active"_s,
                              u"A003|Grade 12 (Senior)|Graduated"_s}));
        QCOMPARE(scalar(db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'PERIOD_CLOSED'"_s).toInt(),
                 1);
        QCOMPARE(queryRows(db(), u"SELECT DISTINCT term FROM fee_transactions"_s), QStringList{now});
        // Each apply that got as far as its safety backup kept one of its own, whole: none was
        // written over another, and no name claimed for one is left empty.
        const QStringList kept = QDir(folder()).entryList({u"PreClose_*"_s});
        QVERIFY(kept.size() <= children.filter(u"apply|"_s).size());
        for (const QString &name : kept)
            QVERIFY2(readBackupHeader(folder() + u'/' + name).value().valid, qPrintable(name));
    }

    // A closing or a package prepared while the school was on Term 1 finds it on Term 2, moved
    // by another program before it started or while its safety backup was being written: it
    // changes nothing, and says where the school is now.
    void preparedOnAnotherPeriod_data() {
        QTest::addColumn<bool>("throughPackage");
        QTest::addColumn<QString>("movedAt");
        QTest::addColumn<QString>("error");
        const QString closing =
            u"This school has moved on to Term 2 2026 since this closing of Term 1 2026 was "
            "asked for. The period was not closed."_s;
        const QString package = u"This package closes Term 1 2026, but this school is on Term 2 2026. "
                                "Period-Closing Package was not applied."_s;
        QTest::newRow("closing, moved before it ran") << false << "" << closing;
        QTest::newRow("closing, moved during its backup") << false << "period-backup-written" << closing;
        QTest::newRow("package, moved before it ran") << true << "" << package;
        QTest::newRow("package, moved during its backup") << true << "period-backup-written" << package;
    }

    void preparedOnAnotherPeriod() {
        QFETCH(bool, throughPackage);
        QFETCH(QString, movedAt);
        QFETCH(QString, error);
        QString moved;
        const auto move = [&] {
            OtherConnection other(m_school->path());
            QVERIFY(other.ok());
            QVERIFY(other.exec(u"UPDATE school_settings SET value = 'Term 2' WHERE key = 'current_term'"_s));
            moved = schoolDump();
        };
        const QByteArray wanted = movedAt.toUtf8();
        if (wanted.isEmpty()) move();
        setBackupStepHook([&](const char *reached) {
            if (!wanted.isEmpty() && wanted == reached) move();
        });
        const QString package = folder() + u"/term3.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({{u"target_term"_s, u"Term 3"_s}})));
        PeriodCloseOptions options = toTerm2();
        options.source_year = u"2026"_s;
        options.source_term = u"Term 1"_s;
        options.target_term = u"Term 3"_s;
        options.pre_close_backup_path = folder() + u"/safety.qlabackup"_s;
        QString why;
        PeriodCloseResult result;
        result.promoted = -7;
        const bool done = throughPackage ? dbm()->applyPeriodClosingPackage(package, QString(), &result, &why)
                                         : dbm()->closeAcademicPeriod(options, &result, &why);
        setBackupStepHook({});
        QVERIFY(!done);
        QCOMPARE(why, error);
        QCOMPARE(result.promoted, -7);
        QVERIFY(!moved.isEmpty());
        QCOMPARE(schoolDump(), moved);
    }

    // With the settings unreadable no closing or package runs against a period it could not read
    // (an empty one would pass every check made against it), and no package is written under the
    // target's period or an empty school name, which the receiving school's check would let
    // through: each says which setting could not be read, and the school stays as it was.
    void settingsUnread_data() {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("refusal");
        const QString unread =
            u"The academic year could not be read from the school's settings, so %1. Please try again."_s;
        QTest::newRow("closing") << u"close"_s << unread.arg(u"the period was not closed"_s);
        // The package's key is read first, where the work is asked for: without it nothing of
        // the package is opened or sealed.
        const QString keyUnread =
            u"The school's backup key could not be read from the school's settings, so no "
            "backup or package was made or opened. Please try again."_s;
        QTest::newRow("package") << u"apply"_s << keyUnread;
        QTest::newRow("export") << u"export"_s << keyUnread;
    }

    void settingsUnread() {
        QFETCH(QString, step);
        QFETCH(QString, refusal);
        const QString package = folder() + u"/term2.qlaclose"_s;
        if (step == u"apply"_s) QVERIFY(writePackage(package, packagePayload({})));
        const QString before = schoolDump();
        QVERIFY(exec(db(), u"ALTER TABLE school_settings RENAME TO away"_s));
        QString why;
        bool done = true;
        if (step == u"close"_s)
            done = dbm()->closeAcademicPeriod(toTerm2(), nullptr, &why);
        else if (step == u"apply"_s)
            done = dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &why);
        else
            done = dbm()->exportPeriodClosingPackage(package, toTerm2(), QString(), &why);
        QVERIFY(exec(db(), u"ALTER TABLE away RENAME TO school_settings"_s));
        QVERIFY(!done);
        QCOMPARE(why, refusal);
        QCOMPARE(schoolDump(), before);
        if (step == u"export"_s) QVERIFY(!QFileInfo::exists(package));
    }

    // A closing larger than the page cache on a nearly full disk: whichever write the disk
    // refuses, the closing fails whole, with no entry claiming it happened; once there is room,
    // it closes once.
    void closingOnANearlyFullDisk() {
        QVERIFY(exec(db(),
                     u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                     "INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, "
                     "stream, pathway, boarding_status, guardian_name, guardian_phone, guardian_email, "
                     "status, created_at, curriculum_id) SELECT printf('B%04d', i), printf('Learner %d "
                     "with a name long enough to fill the pages of the register', i), 'M', '2014-01-01', "
                     "'', 'Grade 5', 'West', '', 'Day', '', '', '', 'Active', '2026-01-01', 'kenyan_cbc' "
                     "FROM n"_s));
        QVERIFY(exec(db(), u"PRAGMA cache_size = 8"_s));
        const QString before = schoolDump();
        int refused = 0;
        for (const qint64 room : {qint64(0), qint64(8) << 10, qint64(32) << 10, qint64(96) << 10}) {
            setDiskFault(DiskFault::FullDisk, room);
            QString error;
            const bool closed = dbm()->closeAcademicPeriod(toTerm2(), nullptr, &error);
            setDiskFault(DiskFault::None);
            QVERIFY2(!closed, qPrintable(u"closed with %1 bytes free"_s.arg(room)));
            QVERIFY(!error.isEmpty());
            ++refused;
            QCOMPARE(schoolDump(), before);
        }
        QCOMPARE(refused, 4);
        QString error;
        PeriodCloseResult result;
        QVERIFY2(dbm()->closeAcademicPeriod(toTerm2(), &result, &error), qPrintable(error));
        QCOMPARE(result.promoted, 402);
        QCOMPARE(scalar(db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'PERIOD_CLOSED'"_s).toInt(),
                 1);
    }

    // The closing copies the source year's lines, else the source term's lines of every year;
    // the export takes the source year's lines and those without a year. A target that has
    // lines already is taken as it is by both.
    void rollOverRules_data() {
        QTest::addColumn<QString>("sourceYear");
        QTest::addColumn<bool>("targetHasLines");
        QTest::addColumn<QStringList>("closing");
        QTest::addColumn<QStringList>("exported");
        QTest::newRow("source year has lines")
            << "2026" << false
            << QStringList{u"Grade 6 (KPSEA)|Tuition|1000.00"_s, u"Grade 6 (Middle School)|Tuition|900.50"_s}
            << QStringList{u"Grade 6 (KPSEA)|Tuition|1000"_s, u"Grade 6 (Middle School)|Tuition|900.5"_s,
                           u"Grade 6|Lunch|50"_s};
        QTest::newRow("source year without lines")
            << "2024" << false
            << QStringList{u"Grade 6 (KPSEA)|Tuition|1000.00"_s, u"Grade 6 (Middle School)|Tuition|900.50"_s,
                           u"Grade 6|Lunch|50.00"_s, u"Grade 6 (KPSEA)|Old|70.00"_s}
            << QStringList{u"Grade 6|Lunch|50"_s};
        QTest::newRow("target has lines") << "2026" << true << QStringList{u"Grade 6|Transport|20.00"_s}
                                          << QStringList{u"Grade 6|Transport|20"_s};
    }

    void rollOverRules() {
        QFETCH(QString, sourceYear);
        QFETCH(bool, targetHasLines);
        QFETCH(QStringList, closing);
        QFETCH(QStringList, exported);
        if (targetHasLines) QVERIFY(addFeeLine(u"Grade 6"_s, u"term 2"_s, u"2026"_s, u"Transport"_s, 20));
        QVERIFY(dbm()->setSetting(u"academic_year"_s, sourceYear));
        PeriodCloseOptions options = toTerm2(false);

        const Fetched<OpenedVault> opened = exportAndOpen(folder() + u"/next.qlaclose"_s, options);
        QVERIFY2(opened.ok(), qPrintable(opened.why()));
        const QByteArray &payload = opened.value().payload;
        QStringList written;
        for (const QJsonValue &line :
             QJsonDocument::fromJson(payload).object().value(u"fee_structures"_s).toArray()) {
            const QJsonObject member = line.toObject();
            QCOMPARE(member.value(u"term"_s).toString(), u"Term 2"_s);
            QCOMPARE(member.value(u"academic_year"_s).toString(), u"2026"_s);
            written << u"%1|%2|%3"_s.arg(member.value(u"grade_level"_s).toString(),
                                         member.value(u"votehead"_s).toString(),
                                         QString::number(member.value(u"amount"_s).toDouble()));
        }
        written.sort();
        QStringList wanted = exported;
        wanted.sort();
        QCOMPARE(written, wanted);

        QString error;
        QVERIFY2(dbm()->closeAcademicPeriod(options, nullptr, &error), qPrintable(error));
        QStringList copied =
            queryRows(db(), u"SELECT grade_level, votehead, printf('%.2f', amount) FROM "
                            "fee_structures WHERE term LIKE 'term 2' AND academic_year = '2026'"_s);
        copied.sort();
        wanted = closing;
        wanted.sort();
        QCOMPARE(copied, wanted);
        // Nobody was promoted, so only the one learner of a billed grade, if any, was invoiced.
        QCOMPARE(learners().first(), u"A001| grade 5|Active"_s);
    }

    // The closing's changes, its settings, fee lines, invoices and audit entry commit together:
    // a refused commit, or a failure injected after any step, leaves the school as it was
    // (its safety backup aside); one after the commit leaves it closed.
    void allOrNothing_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("step");
        QTest::addColumn<bool>("closed");
        QTest::newRow("write lock held") << "lock"
                                         << "period-backup-written" << false;
        QTest::newRow("commit refused") << "commit"
                                        << "period-backup-written" << false;
        for (const char *step : {"period-gate-passes", "period-promoted", "period-settings",
                                 "period-invoiced", "period-audited"})
            QTest::addRow("failure after %s", step) << "inject" << step << false;
        QTest::newRow("failure after the commit") << "inject"
                                                  << "period-committed" << true;
    }

    void allOrNothing() {
        QFETCH(QString, obstacle);
        QFETCH(QString, step);
        QFETCH(bool, closed);
        const QString before = schoolDump();
        std::unique_ptr<WriteObstacle> blocker;
        // A row that breaks a deferred foreign key: only the commit finds it, and refuses.
        QVERIFY(exec(db(), u"CREATE TABLE injected (student_id INTEGER REFERENCES students(id) DEFERRABLE "
                           "INITIALLY DEFERRED)"_s));
        const QByteArray wanted = step.toUtf8();
        setBackupStepHook([&](const char *reached) {
            if (wanted != reached) return;
            if (obstacle == QLatin1String("inject"))
                exec(db(), u"INSERT INTO injected VALUES (-1)"_s);
            else
                blocker = std::make_unique<WriteObstacle>(obstacle, m_school->path(), db());
        });
        PeriodCloseOptions options = toTerm2();
        options.pre_close_backup_path = folder() + u"/safety.qlabackup"_s;
        QString error;
        PeriodCloseResult result;
        result.promoted = -7;
        QCOMPARE(dbm()->closeAcademicPeriod(options, &result, &error), closed);
        setBackupStepHook({});
        QVERIFY(QFileInfo(options.pre_close_backup_path).isFile());
        if (closed) {
            QCOMPARE(storedSetting(u"current_term"_s), u"Term 2"_s);
            return;
        }
        QVERIFY(blocker == nullptr || blocker->ok());
        const QString reason = blocker ? blocker->reason() : u"FOREIGN KEY constraint failed"_s;
        QVERIFY2(error.contains(sentenceForEngineWords(reason)), qPrintable(error));
        // The database's sentence alone would not say whether anything was closed.
        QVERIFY2(error.endsWith(u"Nothing was closed."_s), qPrintable(error));
        QCOMPARE(result.promoted, -7);
        if (blocker) QVERIFY(blocker->lift());
        QCOMPARE(schoolDump(), before);
    }

    // A grade whose total or learners cannot be read as the new term is invoiced is no grade
    // billed nobody: the closing fails, naming why, and the school stays as it was.
    void unreadInvoicingFailsTheClosing_data() {
        QTest::addColumn<QByteArray>("unread");
        QTest::newRow("a grade's total") << QByteArray("AS total_cents FROM fee_structures");
        QTest::newRow("a grade's learners") << QByteArray("AS billed_cents, ");
    }

    void unreadInvoicingFailsTheClosing() {
        QFETCH(QByteArray, unread);
        const QString before = schoolDump();
        QString error;
        PeriodCloseResult result;
        {
            InterruptedReads failing(db(), unread);
            QVERIFY(failing.ok());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"interrupted"_s));
            QVERIFY(!dbm()->closeAcademicPeriod(toTerm2(), &result, &error));
        }
        QVERIFY2(error.contains(sentenceForEngineWords(u"interrupted"_s)), qPrintable(error));
        QCOMPARE(schoolDump(), before);
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 1"_s);
    }

    // Fee lines that cannot be read as the new term is billed, before the roll-over (the source
    // term's lines) or after it (the copies it just added), fail the closing, naming why: never
    // a closing told done that carried or billed nothing, and the school stays as it was.
    void unreadFeeLinesFailTheClosing_data() {
        QTest::addColumn<QString>("unreadLines");
        QTest::newRow("first read") << u"term <> 'Term 2'"_s;
        QTest::newRow("second read") << u"term = 'Term 2'"_s;
    }

    void unreadFeeLinesFailTheClosing() {
        QFETCH(QString, unreadLines);
        const QString before = schoolDump();
        QString error;
        PeriodCloseResult result;
        {
            UnreadableColumn damaged(db(), u"fee_structures"_s, u"votehead"_s, unreadLines);
            QVERIFY(damaged.ok());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"malformed JSON"_s));
            QVERIFY(!dbm()->closeAcademicPeriod(toTerm2(), &result, &error));
            QVERIFY(damaged.putBack());
        }
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));
        QCOMPARE(schoolDump(), before);
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 1"_s);
    }

    void refusals_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("term");
        QTest::newRow("no year") << " "
                                 << "Term 2";
        QTest::newRow("no term") << "2026"
                                 << "";
    }

    void refusals() {
        QFETCH(QString, year);
        QFETCH(QString, term);
        const QString before = schoolDump();
        PeriodCloseOptions options = toTerm2();
        options.target_year = year;
        options.target_term = term;
        options.pre_close_backup_path = folder() + u"/safety.qlabackup"_s;
        QString error;
        QVERIFY(!dbm()->closeAcademicPeriod(options, nullptr, &error));
        QCOMPARE(error, u"Target academic year and term cannot be empty."_s);
        QVERIFY(!QFileInfo::exists(options.pre_close_backup_path));
        QVERIFY(!dbm()->exportPeriodClosingPackage(folder() + u"/x.qlaclose"_s, options, QString(), &error));
        QCOMPARE(error, u"Target year and term are required for a Period-Closing Package."_s);
        QCOMPARE(schoolDump(), before);
    }

    // A package saved under the open school file's own name would take the database's place.
    void exportOverTheSchoolItself() {
        const QString before = schoolDump();
        const QByteArray file = readFileBytes(m_school->path());
        QString error;
        QVERIFY(!dbm()->exportPeriodClosingPackage(m_school->path(), toTerm2(), QString(), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFileBytes(m_school->path()), file);
        QCOMPARE(schoolDump(), before);
    }

    // The payload the export writes, byte for byte.
    void exportedPayload() {
        QVERIFY(dbm()->setSetting(u"report_closing_date"_s, u"2026-04-03"_s));
        QVERIFY(dbm()->setSetting(u"payment_instructions"_s, u"Pay by bank"_s));
        QVERIFY(dbm()->setSetting(u"lan_pairing_token"_s, u"SECRET-TOKEN"_s));
        QVERIFY(exec(db(),
                     u"INSERT INTO school_subjects (curriculum_id, code, name, department, category, "
                     "applicable_grades, weekly_lessons, status, sort_order, created_at) VALUES ('', 'MAT', "
                     "'Mathematics', 'Sciences', 'Compulsory', 'All Grades', 6, 'Active', 1, "
                     "'2026-01-01')"_s));
        PeriodCloseOptions options = toTerm2();
        options.batch_invoice_new_term = false;
        const Fetched<OpenedVault> opened =
            exportAndOpen(folder() + u"/Hill_Close_Term2_2026.qlaclose"_s, options);
        QVERIFY2(opened.ok(), qPrintable(opened.why()));
        const auto &[payload, header] = opened.value();
        const QString golden = QStringLiteral(QUELLORA_TESTS_DIR "/core/backup/golden/period_package.json");
        if (qEnvironmentVariableIsSet("QUELLORA_UPDATE_GOLDEN")) {
            QFile out(golden);
            QVERIFY(out.open(QIODevice::WriteOnly) && out.write(payload + '\n') > 0);
        }
        QCOMPARE(payload + '\n', readFileBytes(golden));
        QCOMPARE(header.package_kind, u"PERIOD_CLOSE_DELTA"_s);
        QCOMPARE(header.academic_year, u"2026"_s);
        QCOMPARE(header.current_term, u"Term 2"_s);
        QCOMPARE(header.student_count, 4);
        QVERIFY(header.password_protected);
        QCOMPARE(
            lastEntry(u"PERIOD_PACKAGE_EXPORT"_s),
            u"Exported Period-Closing Package (Term 1 -> Term 2 2026): Hill_Close_Term2_2026.qlaclose"_s);
    }

    // An apply: safety backup first, then the package's new rows and its six settings, then the
    // closing, all committed together; restoring the backup gives the school before the apply.
    void applyPackage() {
        const QJsonArray fees{
            QJsonObject{{u"grade_level"_s, u"Grade 6"_s},
                        {u"term"_s, u"term 2"_s},
                        {u"academic_year"_s, u"2026"_s},
                        {u"votehead"_s, u"Tuition"_s},
                        {u"amount"_s, 1200}},
            QJsonObject{{u"grade_level"_s, u""_s}, {u"votehead"_s, u"Nothing"_s}, {u"amount"_s, 5}}};
        const QJsonArray classes{QJsonObject{{u"curriculum_id"_s, u"kenyan_cbc"_s},
                                             {u"grade_level"_s, u"grade 5"_s},
                                             {u"stream_name"_s, u"EAST"_s}},
                                 QJsonObject{{u"curriculum_id"_s, u"kenyan_cbc"_s},
                                             {u"grade_level"_s, u"Grade 6"_s},
                                             {u"stream_name"_s, u" West "_s},
                                             {u"capacity"_s, u"many"_s}},
                                 QJsonObject{{u"grade_level"_s, u"Grade 6"_s}, {u"stream_name"_s, u""_s}}};
        const QJsonArray subjects{QJsonObject{{u"curriculum_id"_s, u"kenyan_cbc"_s},
                                              {u"code"_s, u"ENG"_s},
                                              {u"name"_s, u"English"_s},
                                              {u"weekly_lessons"_s, 4}},
                                  QJsonObject{{u"code"_s, u"NON"_s}}};
        const QJsonObject settings{{u"report_closing_date"_s, u"2026-04-03"_s},
                                   {u"payment_instructions"_s, u""_s},
                                   {u"lan_pairing_token"_s, u"PLANTED"_s},
                                   {u"sms_endpoint"_s, u"http://attacker.invalid/"_s},
                                   {u"curriculum_type"_s, 7}};
        QVERIFY(dbm()->setSetting(u"payment_instructions"_s, u"Pay at the office"_s));
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({{u"fee_structures"_s, fees},
                                                      {u"classes"_s, classes},
                                                      {u"subjects"_s, subjects},
                                                      {u"settings"_s, settings},
                                                      {u"promote_classes"_s, u"yes"_s}})));
        const QString before = schoolDump();
        QString error;
        PeriodCloseResult result;
        QVERIFY2(dbm()->applyPeriodClosingPackage(package, QString(), &result, &error), qPrintable(error));
        const QString safety = folder() + u"/PreClose_2026_Term1.qlabackup"_s;
        QCOMPARE(result.safety_backup_path, safety);
        // The flags: "yes" is no bool, so nobody is promoted; invoicing and passes default on.
        QCOMPARE(result.promoted, 0);
        QCOMPARE(result.gate_passes_closed, 2);
        QCOMPARE(storedSetting(u"current_term"_s), u"Term 2"_s);
        QCOMPARE(feeLines().mid(5), QStringList{u"Grade 6|term 2|2026|Tuition|1200.00"_s});
        QCOMPARE(
            queryRows(db(), u"SELECT curriculum_id, grade_level, stream_name, capacity, academic_year FROM "
                            "classes_and_streams ORDER BY id"_s),
            (QStringList{u"kenyan_cbc|Grade 5|East|40|2026"_s, u"kenyan_cbc|Grade 6 (KPSEA)|East|40|2026"_s,
                         u"kenyan_cbc|Grade 6 (Middle School)|East|40|2026"_s,
                         u"kenyan_cbc|Grade 9 (KJSEA)|East|40|2026"_s,
                         u"kenyan_cbc|Grade 6|West|45|2026"_s}));
        QCOMPARE(queryRows(db(), u"SELECT code, name, weekly_lessons FROM school_subjects"_s),
                 QStringList{u"ENG|English|4"_s});
        QCOMPARE(storedSetting(u"report_closing_date"_s), u"2026-04-03"_s);
        QCOMPARE(storedSetting(u"payment_instructions"_s), u"Pay at the office"_s);
        QCOMPARE(storedSetting(u"lan_pairing_token"_s), u"<missing>"_s);
        QCOMPARE(storedSetting(u"sms_endpoint"_s), u"<missing>"_s);
        QCOMPARE(storedSetting(u"curriculum_type"_s), u"<missing>"_s);

        QString why;
        QVERIFY2(dbm()->restoreEncryptedBackup(safety, QString(), &why), qPrintable(why));
        QCOMPARE(schoolDump(), before);
    }

    // A package adds every class and subject it carries or changes nothing, naming what it could
    // not add: a class the school files under the same name (the package names its curriculum
    // by its short name), a subject the school holds under its code by another name or under
    // another curriculum. A subject an older program stored without a curriculum is the
    // school's own, and no reason to refuse.
    void packageThatCannotAddNamesIt_data() {
        QTest::addColumn<QJsonArray>("classes");
        QTest::addColumn<QJsonArray>("subjects");
        QTest::addColumn<QString>("notAdded");
        const QJsonObject newClass{{u"curriculum_id"_s, u"kenyan_cbc"_s},
                                   {u"grade_level"_s, u"Grade 9"_s},
                                   {u"stream_name"_s, u"North"_s}};
        const QJsonObject clashingClass{
            {u"curriculum_id"_s, u"CBC"_s}, {u"grade_level"_s, u"Grade 5"_s}, {u"stream_name"_s, u"East"_s}};
        const QJsonObject newSubject{
            {u"curriculum_id"_s, u"kenyan_cbc"_s}, {u"code"_s, u"ENG"_s}, {u"name"_s, u"English"_s}};
        const QJsonObject renamedSubject{
            {u"curriculum_id"_s, u"kenyan_cbc"_s}, {u"code"_s, u"MAT"_s}, {u"name"_s, u"Maths"_s}};
        const QJsonObject ownSubject{
            {u"curriculum_id"_s, u"kenyan_cbc"_s}, {u"code"_s, u"mat"_s}, {u"name"_s, u"MATHEMATICS"_s}};
        const QString clash = u"Class Grade 5 East: the school has a class of this name under kenyan_cbc"_s;
        const QString renamed = u"Subject Maths (MAT): the school's subject MAT is named Mathematics"_s;
        QTest::newRow("a clashing class name")
            << QJsonArray{newClass, clashingClass} << QJsonArray{newSubject} << clash;
        QTest::newRow("a renamed subject")
            << QJsonArray{newClass} << QJsonArray{newSubject, renamedSubject} << renamed;
        QTest::newRow("both") << QJsonArray{clashingClass, newClass} << QJsonArray{renamedSubject, newSubject}
                              << clash + u'\n' + renamed;
        const QJsonObject movedSubject{
            {u"curriculum_id"_s, u"american_k12"_s}, {u"code"_s, u"MAT"_s}, {u"name"_s, u"Mathematics"_s}};
        QTest::newRow("a subject filed under another curriculum")
            << QJsonArray{newClass} << QJsonArray{movedSubject}
            << u"Subject Mathematics (MAT): the school files subject MAT under kenyan_cbc"_s;
        QTest::newRow("the school's own subject, stored without a curriculum")
            << QJsonArray{newClass} << QJsonArray{ownSubject, newSubject} << QString();
    }

    void packageThatCannotAddNamesIt() {
        QFETCH(QJsonArray, classes);
        QFETCH(QJsonArray, subjects);
        QFETCH(QString, notAdded);
        QVERIFY(exec(db(),
                     u"INSERT INTO school_subjects (curriculum_id, code, name, department, category, "
                     "applicable_grades, weekly_lessons, status, sort_order, created_at) VALUES ('', 'MAT', "
                     "'Mathematics', 'Sciences', 'Compulsory', 'All Grades', 6, 'Active', 1, "
                     "'2026-01-01')"_s));
        const QJsonArray fees{QJsonObject{{u"grade_level"_s, u"Grade 9"_s},
                                          {u"term"_s, u"Term 2"_s},
                                          {u"academic_year"_s, u"2026"_s},
                                          {u"votehead"_s, u"Tuition"_s},
                                          {u"amount"_s, 1500}}};
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(
            package,
            packagePayload({{u"fee_structures"_s, fees},
                            {u"classes"_s, classes},
                            {u"subjects"_s, subjects},
                            {u"settings"_s, QJsonObject{{u"report_closing_date"_s, u"2026-04-03"_s}}}})));
        const QString before = schoolDump();
        QString error;
        const bool applied = dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &error);
        if (notAdded.isEmpty()) {
            QVERIFY2(applied, qPrintable(error));
            QCOMPARE(queryRows(db(), u"SELECT code, name FROM school_subjects ORDER BY id"_s),
                     (QStringList{u"MAT|Mathematics"_s, u"ENG|English"_s}));
            // The fixture's four classes and the package's one.
            QCOMPARE(scalar(db(), u"SELECT COUNT(*) FROM classes_and_streams"_s).toInt(), 5);
            return;
        }
        QVERIFY(!applied);
        QCOMPARE(error, u"These classes and subjects could not be added, so Period-Closing Package was not "
                        "applied:\n"_s +
                            notAdded);
        QCOMPARE(schoolDump(), before);
    }

    // The school holds one line of the new term for a grade, the package three: the two it lacks
    // are added beside it, and the grade's invoice bills all three.
    void packageLinesBesideOneTheSchoolHolds() {
        QVERIFY(addLearner(u"A006"_s, u"kenyan_cbc"_s, u"Grade 7"_s));
        QVERIFY(addFeeLine(u"Grade 7"_s, u"Term 2"_s, u"2026"_s, u"Tuition"_s, 10000));
        QJsonArray fees;
        for (const auto &[votehead, amount] :
             {std::pair{u"Tuition"_s, 10000}, std::pair{u"Boarding"_s, 8000}, std::pair{u"Activity"_s, 3000}})
            fees.append(QJsonObject{{u"grade_level"_s, u"Grade 7"_s},
                                    {u"term"_s, u"Term 2"_s},
                                    {u"academic_year"_s, u"2026"_s},
                                    {u"votehead"_s, votehead},
                                    {u"amount"_s, amount}});
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({{u"fee_structures"_s, fees}})));
        QString error;
        QVERIFY2(dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &error), qPrintable(error));
        QCOMPARE(queryRows(db(), u"SELECT votehead, printf('%.2f', amount) FROM fee_structures WHERE "
                                 "grade_level = 'Grade 7' ORDER BY id"_s),
                 (QStringList{u"Tuition|10000.00"_s, u"Boarding|8000.00"_s, u"Activity|3000.00"_s}));
        QCOMPARE(queryRows(db(),
                           u"SELECT printf('%.2f', f.amount) FROM fee_transactions f JOIN students s ON "
                           "s.id = f.student_id WHERE s.admission_no = 'A006'"_s),
                 QStringList{u"21000.00"_s});
    }

    // Inside a consultant's sandbox, the safety backup a closing or a package writes holds the
    // state before it, no work saved: leaving counts only the backups the user saved.
    void sandboxSafetyCopyIsNoSavedBackup_data() {
        QTest::addColumn<bool>("throughPackage");
        QTest::newRow("closing") << false;
        QTest::newRow("package") << true;
    }

    void sandboxSafetyCopyIsNoSavedBackup() {
        QFETCH(bool, throughPackage);
        const QString client = folder() + u"/client.qlabackup"_s;
        QVERIFY(dbm()->createPasswordlessBackup(client));
        QString error;
        QVERIFY2(dbm()->openConsultantSandbox(client, QString(), nullptr, &error), qPrintable(error));
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({})));
        PeriodCloseOptions options = toTerm2();
        options.pre_close_backup_path = folder() + u"/sandbox-safety.qlabackup"_s;
        PeriodCloseResult result;
        const bool done = throughPackage
                              ? dbm()->applyPeriodClosingPackage(package, QString(), &result, &error)
                              : dbm()->closeAcademicPeriod(options, &result, &error);
        QVERIFY2(done, qPrintable(error));
        QVERIFY(QFileInfo(result.safety_backup_path).isFile());
        SandboxActivity activity = dbm()->sandboxActivity();
        QVERIFY(activity.changes.value() > 0);
        QCOMPARE(activity.backups, 0);
        QVERIFY(dbm()->createEncryptedBackup(folder() + u"/updated.qlabackup"_s, QString()));
        QCOMPARE(dbm()->sandboxActivity().backups, 1);
        QVERIFY2(dbm()->reopenDatabase(&error), qPrintable(error));
    }

    // A line of 0 ("Transport (optional)") is one the school lists without levying it: it is
    // stored, and carried into the next term by a closing and by a package alike.
    void zeroLineIsCarried_data() {
        QTest::addColumn<bool>("throughPackage");
        QTest::newRow("closing") << false;
        QTest::newRow("package") << true;
    }

    void zeroLineIsCarried() {
        QFETCH(bool, throughPackage);
        for (const auto &[votehead, cents] :
             {std::pair{u"Tuition"_s, qint64(50000)}, std::pair{u"Transport (optional)"_s, qint64(0)}}) {
            FeeStructureRecord line;
            line.grade_level = u"Grade 5"_s;
            line.term = u"Term 1"_s;
            line.academic_year = u"2026"_s;
            line.votehead = votehead;
            line.amount = Money::fromCents(cents);
            QString error;
            QVERIFY2(dbm()->addFeeStructure(line, &error), qPrintable(error));
        }
        QString error;
        PeriodCloseResult result;
        if (throughPackage) {
            const QString package = folder() + u"/next.qlaclose"_s;
            QVERIFY2(dbm()->exportPeriodClosingPackage(package, toTerm2(false), u"pw"_s, &error),
                     qPrintable(error));
            QVERIFY2(dbm()->applyPeriodClosingPackage(package, u"pw"_s, &result, &error), qPrintable(error));
        } else {
            QVERIFY2(dbm()->closeAcademicPeriod(toTerm2(false), &result, &error), qPrintable(error));
        }
        QCOMPARE(queryRows(db(), u"SELECT votehead, printf('%.2f', amount) FROM fee_structures WHERE "
                                 "grade_level = 'Grade 5' AND term = 'Term 2' AND academic_year = '2026' "
                                 "ORDER BY votehead"_s),
                 (QStringList{u"Transport (optional)|0.00"_s, u"Tuition|500.00"_s}));
    }

    // A line the closing or the package cannot carry (a figure no school charges, stored by
    // an older program or sent in a package) is named in the error, and nothing changes: a new
    // term invoiced without it would bill every learner short.
    void uncopiableLineIsReported_data() {
        QTest::addColumn<bool>("throughPackage");
        QTest::addColumn<double>("amount");
        QTest::newRow("closing, a stored line below 0") << false << -5.0;
        QTest::newRow("package, a line below 0") << true << -5.0;
        QTest::newRow("package, a line beyond any school's") << true << 1e308;
    }

    void uncopiableLineIsReported() {
        QFETCH(bool, throughPackage);
        QFETCH(double, amount);
        const QString package = folder() + u"/next.qlaclose"_s;
        if (throughPackage) {
            const QJsonObject line{{u"grade_level"_s, u"Grade 5"_s},
                                   {u"term"_s, u"Term 2"_s},
                                   {u"academic_year"_s, u"2026"_s},
                                   {u"votehead"_s, u"Refund"_s},
                                   {u"amount"_s, amount}};
            QVERIFY(writePackage(package, packagePayload({{u"fee_structures"_s, QJsonArray{line}}})));
        } else {
            QVERIFY(addFeeLine(u"Grade 5"_s, u"Term 1"_s, u"2026"_s, u"Refund"_s, amount));
        }
        const QString before = schoolDump();
        QString error;
        PeriodCloseResult result;
        result.invoices_generated = -7;
        const bool closed = throughPackage
                                ? dbm()->applyPeriodClosingPackage(package, QString(), &result, &error)
                                : dbm()->closeAcademicPeriod(toTerm2(false), &result, &error);
        QVERIFY(!closed);
        QVERIFY2(error.startsWith(u"These fee structure lines could not be carried into Term 2 2026, so the "
                                  "period was not closed:\n"_s),
                 qPrintable(error));
        QVERIFY2(error.contains(u"\nGrade 5, Refund: The amount must be 0 or more and below "_s),
                 qPrintable(error));
        QCOMPARE(result.invoices_generated, -7);
        QCOMPARE(schoolDump(), before);
    }

    // The package's rows commit with the closing: refused after the rows were written, none
    // of them stays; the safety backup alone does.
    void applyAllOrNothing_data() {
        QTest::addColumn<QString>("step");
        QTest::newRow("after the package's rows") << "period-package-rows";
        QTest::newRow("after the closing's audit entry") << "period-audited";
    }

    void applyAllOrNothing() {
        QFETCH(QString, step);
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(
            package,
            packagePayload({{u"classes"_s, QJsonArray{QJsonObject{{u"grade_level"_s, u"Grade 9"_s},
                                                                  {u"stream_name"_s, u"North"_s}}}},
                            {u"settings"_s, QJsonObject{{u"report_closing_date"_s, u"2026-04-03"_s}}}})));
        QVERIFY(exec(db(), u"CREATE TABLE injected (student_id INTEGER REFERENCES students(id) DEFERRABLE "
                           "INITIALLY DEFERRED)"_s));
        const QString before = schoolDump();
        const QByteArray wanted = step.toUtf8();
        setBackupStepHook([&](const char *reached) {
            if (wanted == reached) exec(db(), u"INSERT INTO injected VALUES (-1)"_s);
        });
        QString error;
        QVERIFY(!dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &error));
        setBackupStepHook({});
        QVERIFY2(error.contains(sentenceForEngineWords(u"FOREIGN KEY constraint failed"_s)),
                 qPrintable(error));
        QCOMPARE(schoolDump(), before);
        // Nothing was applied, so the copy it took of the school went with it.
        QCOMPARE(QDir(folder()).entryList({u"PreClose_*"_s}), QStringList());
    }

    // A package refused after its safety backup (a class it cannot add, found under the write
    // lock) removes that copy and only that one: every retry would otherwise leave another
    // passwordless copy of the whole school. The user's earlier backup under the same name
    // stays, and stays the school's last backup.
    void refusedApplyRemovesOnlyItsOwnCopy() {
        const QString earlier = folder() + u"/PreClose_2026_Term1.qlabackup"_s;
        QVERIFY(dbm()->createPasswordlessBackup(earlier));
        const QByteArray earlierBytes = readFileBytes(earlier);
        const QString lastBackupAt = storedSetting(u"last_backup_at"_s);
        const QJsonObject clashingClass{
            {u"curriculum_id"_s, u"CBC"_s}, {u"grade_level"_s, u"Grade 5"_s}, {u"stream_name"_s, u"East"_s}};
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({{u"classes"_s, QJsonArray{clashingClass}}})));
        bool copied = false;
        setBackupStepHook([&](const char *reached) {
            if (qstrcmp(reached, "period-backup-written") == 0)
                copied = QFileInfo(folder() + u"/PreClose_2026_Term1_2.qlabackup"_s).isFile();
        });
        for (int attempt = 1; attempt <= 2; ++attempt) {
            copied = false;
            QString error;
            QVERIFY(!dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &error));
            QVERIFY2(error.startsWith(u"These classes and subjects could not be added"_s), qPrintable(error));
            QVERIFY(copied);
            QCOMPARE(QDir(folder()).entryList({u"PreClose_*"_s}),
                     QStringList{u"PreClose_2026_Term1.qlabackup"_s});
            QCOMPARE(readFileBytes(earlier), earlierBytes);
            QCOMPARE(storedSetting(u"last_backup_path"_s), earlier);
            QCOMPARE(storedSetting(u"last_backup_at"_s), lastBackupAt);
        }
        setBackupStepHook({});
    }

    // Refused before anything changes: a full backup, a school of another name, the period the
    // school is on already, and a hostile payload; a refusal writes no safety backup either.
    void applyRefusals_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        const QByteArray good = packagePayload({});
        const QString corrupted = u"Corrupted Period-Closing Package payload."_s;
        QTest::newRow("full backup")
            << good << "FULL_BACKUP"
            << "This is a full school backup (.qlabackup), not a Period-Closing Package "
               "(.qlaclose). Use 'Restore' or 'Consultant Sandbox' instead.";
        QTest::newRow("other school")
            << packagePayload({{u"school_name"_s, u" Valley School "_s}}) << "PERIOD_CLOSE_DELTA"
            << "School mismatch: this package belongs to 'Valley School', while this "
               "installation is registered to 'Hill School'.";
        QTest::newRow("already there")
            << packagePayload({{u"target_term"_s, u"term 1"_s}}) << "PERIOD_CLOSE_DELTA"
            << "This school is already on term 1 2026. Period-Closing Package was not "
               "applied again.";
        QTest::newRow("malformed JSON")
            << QByteArray("{\"target_year\":\"2026\",") << "PERIOD_CLOSE_DELTA" << corrupted;
        QTest::newRow("not an object") << QByteArray("[1,2,3]") << "PERIOD_CLOSE_DELTA" << corrupted;
        QJsonArray many;
        for (int i = 0; i < 100000; ++i)
            many.append(
                QJsonObject{{u"grade_level"_s, u"Grade 1"_s}, {u"stream_name"_s, QString::number(i)}});
        QTest::newRow("100,000 classes")
            << packagePayload({{u"classes"_s, many}}) << "PERIOD_CLOSE_DELTA" << corrupted;
        QTest::newRow("no target") << packagePayload({{u"target_year"_s, 2027}}) << "PERIOD_CLOSE_DELTA"
                                   << "Target academic year and term cannot be empty.";
        // The school is on Term 1 2026: a package of another period is refused whether it differs
        // in its year, its term or both.
        QTest::newRow("a period the school has passed")
            << packagePayload({{u"source_year"_s, u"2025"_s},
                               {u"source_term"_s, u"Term 2"_s},
                               {u"target_year"_s, u"2025"_s},
                               {u"target_term"_s, u"Term 3"_s}})
            << "PERIOD_CLOSE_DELTA"
            << "This package closes Term 2 2025, but this school is on Term 1 2026. Period-Closing Package "
               "was not applied.";
        QTest::newRow("the same term of another year")
            << packagePayload({{u"source_year"_s, u"2025"_s}}) << "PERIOD_CLOSE_DELTA"
            << "This package closes Term 1 2025, but this school is on Term 1 2026. Period-Closing Package "
               "was not applied.";
        QTest::newRow("another term of the same year")
            << packagePayload({{u"source_term"_s, u"Term 3"_s},
                               {u"target_term"_s, u"Term 1"_s},
                               {u"target_year"_s, u"2027"_s}})
            << "PERIOD_CLOSE_DELTA"
            << "This package closes Term 3 2026, but this school is on Term 1 2026. Period-Closing Package "
               "was not applied.";
        // Hand-made without the period it closes, it would take the school wherever its target
        // says, back to an earlier term too.
        const QString unnamed = u"This package does not name the period it closes, so it cannot be checked "
                                "against this school's. Period-Closing Package was not applied."_s;
        QJsonObject back = QJsonDocument::fromJson(packagePayload({{u"target_year"_s, u"2025"_s},
                                                                   {u"target_term"_s, u"Term 3"_s}}))
                               .object();
        back.remove(u"source_year"_s);
        back.remove(u"source_term"_s);
        QTest::newRow("no source period, back a term")
            << QJsonDocument(back).toJson(QJsonDocument::Compact) << "PERIOD_CLOSE_DELTA" << unnamed;
        QJsonObject noTerm = QJsonDocument::fromJson(packagePayload({})).object();
        noTerm.insert(u"source_term"_s, u"  "_s);
        QTest::newRow("no source term")
            << QJsonDocument(noTerm).toJson(QJsonDocument::Compact) << "PERIOD_CLOSE_DELTA" << unnamed;
        QJsonObject noYear = QJsonDocument::fromJson(packagePayload({})).object();
        noYear.insert(u"source_year"_s, 2026);
        QTest::newRow("source year not a text")
            << QJsonDocument(noYear).toJson(QJsonDocument::Compact) << "PERIOD_CLOSE_DELTA" << unnamed;
    }

    // A file with a package's header and far more behind it than any package holds is refused
    // once a package's most is read, not read whole before its tag is checked at the end.
    void applyRefusesAnOversizedFile() {
        const QString package = folder() + u"/forged.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({})));
        QFile file(package);
        QVERIFY(file.open(QIODevice::Append));
        const QByteArray block(1 << 20, 'f');
        for (int i = 0; i < 40; ++i)
            QCOMPARE(file.write(block), qint64(block.size()));
        file.close();
        const QString before = schoolDump();
        QString error;
        QVERIFY(!dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &error));
        QCOMPARE(error, u"Corrupted Period-Closing Package payload."_s);
        QCOMPARE(schoolDump(), before);
    }

    // A package a newer version wrote may carry what this one cannot apply whole: refused, saying
    // so, with nothing changed and no safety copy left.
    void packageOfANewerVersionIsRefused() {
        const QString package = folder() + u"/newer.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({}), u"PERIOD_CLOSE_DELTA"_s, u"9.0.0"_s));
        const QString before = schoolDump();
        QString why;
        QVERIFY(!dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &why));
        QCOMPARE(why,
                 u"This package was written by a newer version of Quellora (9.0.0) than this one (%1), so "
                 "this computer cannot read all of it. Update Quellora here first. Period-Closing Package "
                 "was not applied."_s.arg(QStringLiteral(QUELLORA_VERSION)));
        QCOMPARE(schoolDump(), before);
        QCOMPARE(QDir(folder()).entryList({u"PreClose_*"_s}), QStringList());
    }

    void applyRefusals() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, kind);
        QFETCH(QString, error);
        QVERIFY(dbm()->setSetting(u"school_registered"_s, u"1"_s));
        const QString package = folder() + u"/hostile.qlaclose"_s;
        QVERIFY(writePackage(package, payload, kind));
        const QString before = schoolDump();
        QString why;
        const QByteArray file = liveFile(m_school->path());
        QVERIFY(!dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &why));
        QCOMPARE(why, error);
        QCOMPARE(schoolDump(), before);
        QCOMPARE(liveFile(m_school->path()), file);
        QCOMPARE(QDir(folder()).entryList({u"PreClose_*"_s}), QStringList());
    }

    // Duplicate keys and members of the wrong type read as the defaults; a class named twice in
    // one package is tried twice, and the table's own key keeps it to one.
    void applyOddMembers() {
        const QByteArray payload =
            "{\"school_name\":\"HILL SCHOOL\",\"source_year\":\"2026\",\"source_term\":\"Term 1\","
            "\"target_year\":\"2027\",\"target_year\":\"2026\","
            "\"target_term\":\"Term 2\",\"fee_structures\":\"lots\",\"subjects\":{\"name\":\"X\"},"
            "\"settings\":[\"report_closing_date\"],\"batch_invoice_new_term\":0,"
            "\"classes\":[7,{\"grade_level\":\"Grade 8\",\"stream_name\":\"Blue\"},"
            "{\"grade_level\":\"Grade 8\",\"stream_name\":\"Blue\"}]}";
        QVERIFY(dbm()->setSetting(u"school_registered"_s, u"1"_s));
        const QString package = folder() + u"/odd.qlaclose"_s;
        QVERIFY(writePackage(package, payload));
        QString error;
        PeriodCloseResult result;
        QVERIFY2(dbm()->applyPeriodClosingPackage(package, QString(), &result, &error), qPrintable(error));
        QCOMPARE(storedSetting(u"academic_year"_s), u"2026"_s);
        QCOMPARE(result.invoices_generated, 0);
        QCOMPARE(feeLines().size(), 7);
        QCOMPARE(
            scalar(db(), u"SELECT COUNT(*) FROM classes_and_streams WHERE stream_name = 'Blue'"_s).toInt(),
            1);
        QCOMPARE(storedSetting(u"report_closing_date"_s), u"<missing>"_s);
    }

    // A closing that promotes learners into a grade with no fee line for the new term invoices
    // none of them: the grades so left are named with their counts before it runs and again in
    // its result, read from the same promotion and roll-over, and they are exactly the learners
    // the closing did not invoice. Three learners climb from "Grade 8 (JSS)" into "Grade 9
    // (KJSEA)", which no line names; "Space Cadets" is on no ladder and has no line either.
    void closingNamesGradesWithoutFeeLines_data() {
        QTest::addColumn<QString>("way"); // "close", or "apply" with the package's lines
        QTest::addColumn<bool>("promote");
        QTest::addColumn<QString>("targetTerm");
        QTest::addColumn<QString>("targetYear");
        QTest::addColumn<QJsonArray>("packageLines");
        QTest::addColumn<QString>("unbilled");
        QTest::addColumn<int>("invoices");
        const QString year = u"Grade 9 (KJSEA) (3 learners), Space Cadets (1 learner)"_s;
        QTest::newRow("term closing") << "close" << false << "Term 2"
                                      << "2026" << QJsonArray()
                                      << " grade 5 (1 learner), grade 5 (1 learner), Grade 12 (Senior) (1 "
                                         "learner), Space Cadets (1 learner)"
                                      << 3;
        QTest::newRow("year closing") << "close" << true << "Term 1"
                                      << "2027" << QJsonArray() << year << 2;
        QTest::newRow("package apply") << "apply" << true << "Term 1"
                                       << "2027" << QJsonArray() << year << 2;
        QTest::newRow("package apply, lines for the new grade only")
            << "apply" << true << "Term 1"
            << "2027"
            << QJsonArray{QJsonObject{{u"grade_level"_s, u"Grade 9 (KJSEA)"_s},
                                      {u"term"_s, u"Term 1"_s},
                                      {u"academic_year"_s, u"2027"_s},
                                      {u"votehead"_s, u"Tuition"_s},
                                      {u"amount"_s, 2100}}}
            << "Grade 6 (KPSEA) (1 learner), Grade 6 (Middle School) (1 learner), Space Cadets (1 learner)"
            << 3;
    }

    void closingNamesGradesWithoutFeeLines() {
        QFETCH(QString, way);
        QFETCH(bool, promote);
        QFETCH(QString, targetTerm);
        QFETCH(QString, targetYear);
        QFETCH(QJsonArray, packageLines);
        QFETCH(QString, unbilled);
        QFETCH(int, invoices);
        for (const QString &admission : {u"B001"_s, u"B002"_s, u"B003"_s})
            QVERIFY(addLearner(admission, u"kenyan_cbc"_s, u"Grade 8 (JSS)"_s));
        QVERIFY(addFeeLine(u"Grade 8 (JSS)"_s, u"Term 1"_s, u"2026"_s, u"Tuition"_s, 800));
        PeriodCloseOptions options = toTerm2(promote);
        options.target_term = targetTerm;
        options.target_year = targetYear;
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({{u"target_term"_s, targetTerm},
                                                      {u"target_year"_s, targetYear},
                                                      {u"promote_classes"_s, promote},
                                                      {u"fee_structures"_s, packageLines}})));

        QString error;
        const PeriodClosePreview preview =
            way == QLatin1String("apply") ? dbm()->previewPeriodClosingPackage(package, QString()).value()
                                          : dbm()->previewPeriodClose(options).value();
        QCOMPARE(unbilledGradesText(preview.unbilled_grades), unbilled);
        QCOMPARE(preview.target_term, targetTerm);
        QCOMPARE(preview.target_year, targetYear);

        PeriodCloseResult result;
        const bool done = way == QLatin1String("apply")
                              ? dbm()->applyPeriodClosingPackage(package, QString(), &result, &error)
                              : dbm()->closeAcademicPeriod(options, &result, &error);
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(result.invoices_generated, invoices);
        QCOMPARE(result.unbilled_grades, preview.unbilled_grades);
        QCOMPARE(notInvoicedText(result.target_term, result.target_year, result.unbilled_grades),
                 u"Not invoiced, no fee lines for %1 %2: %3"_s.arg(targetTerm, targetYear, unbilled));
        // Named are exactly the active learners the new term's billing did not reach.
        int named = 0;
        for (const UnbilledGrade &grade : std::as_const(result.unbilled_grades))
            named += grade.learners;
        QCOMPARE(scalar(db(), u"SELECT COUNT(*) FROM students WHERE status = 'Active' AND id NOT IN (SELECT "
                              "student_id FROM fee_transactions WHERE tx_type = 'INVOICE')"_s)
                     .toInt(),
                 named);
    }

    // A closing that bills no new term names no grade: nobody was meant to be invoiced.
    void closingWithoutInvoicingNamesNoGrade() {
        PeriodCloseOptions options = toTerm2();
        options.batch_invoice_new_term = false;
        QVERIFY(dbm()->previewPeriodClose(options).value().unbilled_grades.isEmpty());
        PeriodCloseResult result;
        QString error;
        QVERIFY2(dbm()->closeAcademicPeriod(options, &result, &error), qPrintable(error));
        QCOMPARE(result.invoices_generated, 0);
        QVERIFY(result.unbilled_grades.isEmpty());
    }

    // A safety backup never replaces another: a closing's or a package's finds the name taken
    // (by an earlier apply of the same period, or a second program's apply of it a moment
    // before) and is written beside it under the next free name; the earlier file stays as it
    // was, byte for byte.
    void safetyBackupKeepsAnother_data() {
        QTest::addColumn<bool>("throughPackage");
        QTest::newRow("package apply") << true;
        QTest::newRow("closing") << false;
    }

    void safetyBackupKeepsAnother() {
        QFETCH(bool, throughPackage);
        const QString taken =
            folder() + (throughPackage ? u"/PreClose_2026_Term1.qlabackup"_s : u"/safety.qlabackup"_s);
        const QString stem = taken.chopped(QStringLiteral(".qlabackup").size());
        QVERIFY(dbm()->createPasswordlessBackup(taken));
        const QByteArray first = readFileBytes(taken);
        QVERIFY(writeFileBytes(stem + u"_2.qlabackup"_s, "a file of the user's"));
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({})));
        PeriodCloseOptions options = toTerm2();
        options.pre_close_backup_path = taken;
        PeriodCloseResult result;
        QString error;
        const bool done = throughPackage
                              ? dbm()->applyPeriodClosingPackage(package, QString(), &result, &error)
                              : dbm()->closeAcademicPeriod(options, &result, &error);
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(result.safety_backup_path, stem + u"_3.qlabackup"_s);
        QVERIFY(readBackupHeader(result.safety_backup_path).value().valid);
        QCOMPARE(readFileBytes(taken), first);
        QCOMPARE(readFileBytes(stem + u"_2.qlabackup"_s), QByteArray("a file of the user's"));
    }

    // Two applies of one package racing: the second starts while the first is between its safety
    // backup's snapshot and its file, finishes first, and moves the school on; the first is then
    // refused. Each wrote its own safety backup, under its own name, and the refused one removed
    // only its own.
    void racingAppliesKeepBothSafetyBackups() {
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({})));
        bool raced = false;
        PeriodCloseResult second;
        QString secondError;
        setBackupStepHook([&](const char *reached) {
            if (raced || qstrcmp(reached, "snapshot-written") != 0) return;
            raced = true;
            if (!dbm()->applyPeriodClosingPackage(package, QString(), &second, &secondError))
                qWarning() << secondError;
        });
        QString error;
        QVERIFY(!dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &error));
        setBackupStepHook({});
        QVERIFY(raced);
        QCOMPARE(error,
                 u"This school is already on Term 2 2026. Period-Closing Package was not applied again."_s);
        QCOMPARE(second.safety_backup_path, folder() + u"/PreClose_2026_Term1_2.qlabackup"_s);
        // The refused one changed nothing and took its own copy with it; the applied one's stays.
        const QStringList kept = QDir(folder()).entryList({u"PreClose_*"_s});
        QCOMPARE(kept, (QStringList{u"PreClose_2026_Term1_2.qlabackup"_s}));
        for (const QString &name : kept)
            QVERIFY2(readBackupHeader(folder() + u'/' + name).value().valid, qPrintable(name));
        // The school's record names the newest backup there is: the applied one's copy.
        QCOMPARE(storedSetting(u"last_backup_path"_s), second.safety_backup_path);
    }

    // A backup another desk records while a package is applied is newer than the package's safety
    // copy: the record keeps naming it when either its path or its time differs from the one read
    // before the copy was begun.
    void applyKeepsABackupRecordedMeanwhile_data() {
        QTest::addColumn<bool>("samePath");
        QTest::addColumn<bool>("sameTime");
        QTest::newRow("another path at the same second") << false << true;
        QTest::newRow("the same path made again later") << true << false;
        QTest::newRow("another path, later") << false << false;
    }
    void applyKeepsABackupRecordedMeanwhile() {
        QFETCH(bool, samePath);
        QFETCH(bool, sameTime);
        const QString earlier = folder() + u"/earlier.qlabackup"_s;
        QVERIFY(dbm()->createPasswordlessBackup(earlier));
        const QString earlierAt = storedSetting(u"last_backup_at"_s);
        const QString otherPath = samePath ? earlier : folder() + u"/other-desk.qlabackup"_s;
        const QString otherAt = sameTime ? earlierAt : u"2099-01-01 00:00:00"_s;
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({})));
        setBackupStepHook([&](const char *reached) {
            if (qstrcmp(reached, "period-backup-written") != 0) return;
            OtherConnection otherDesk(m_school->path());
            QVERIFY(otherDesk.ok());
            QVERIFY(otherDesk.exec(
                u"UPDATE school_settings SET value = '%1' WHERE key = 'last_backup_path'"_s.arg(otherPath)));
            QVERIFY(otherDesk.exec(
                u"UPDATE school_settings SET value = '%1' WHERE key = 'last_backup_at'"_s.arg(otherAt)));
        });
        PeriodCloseResult applied;
        QString error;
        const bool ok = dbm()->applyPeriodClosingPackage(package, QString(), &applied, &error);
        setBackupStepHook({});
        QVERIFY2(ok, qPrintable(error));
        QVERIFY(!applied.safety_backup_path.isEmpty());
        QCOMPARE(storedSetting(u"last_backup_path"_s), otherPath);
        QCOMPARE(storedSetting(u"last_backup_at"_s), otherAt);
    }

    // A package refused under another desk's write lock, taken once its safety copy was written:
    // the copy goes, and the record of the school's last backup still names the one before,
    // which is there, with the time it was made.
    void applyRefusedUnderAnotherDesksLock() {
        const QString earlier = folder() + u"/earlier.qlabackup"_s;
        QVERIFY(dbm()->createPasswordlessBackup(earlier));
        const QString earlierAt = storedSetting(u"last_backup_at"_s);
        const int entries =
            scalar(db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'DB_BACKUP'"_s).toInt();
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({})));
        const QString before = schoolDump();
        std::optional<OtherConnection> otherDesk;
        setBackupStepHook([&](const char *reached) {
            if (qstrcmp(reached, "period-backup-written") != 0) return;
            otherDesk.emplace(m_school->path());
            QVERIFY(otherDesk->ok() && otherDesk->exec(u"BEGIN IMMEDIATE"_s));
        });
        QString error;
        QVERIFY(!dbm()->applyPeriodClosingPackage(package, QString(), nullptr, &error));
        setBackupStepHook({});
        QVERIFY(otherDesk);
        otherDesk.reset();
        QVERIFY2(error.endsWith(u"Nothing of the Period-Closing Package was applied."_s), qPrintable(error));
        QCOMPARE(QDir(folder()).entryList({u"PreClose_*"_s}), QStringList());
        QCOMPARE(storedSetting(u"last_backup_path"_s), earlier);
        QCOMPARE(storedSetting(u"last_backup_at"_s), earlierAt);
        QVERIFY(QFileInfo(earlier).isFile());
        QCOMPARE(scalar(db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'DB_BACKUP'"_s).toInt(),
                 entries);
        QCOMPARE(schoolDump(), before);
    }

    // The backup's name is made from the school's current period, which a package can set:
    // whatever it says, the file lands in the database's own folder.
    void applyBackupName_data() {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("name");
        QTest::newRow("two spaces") << "2026"
                                    << "Term  1"
                                    << "PreClose_2026_Term1.qlabackup";
        QTest::newRow("climbing out") << "../x"
                                      << "Term 1"
                                      << "PreClose__._x_Term1.qlabackup";
        QTest::newRow("absolute") << "/tmp/evil"
                                  << "Term/1"
                                  << "PreClose__tmp_evil_Term_1.qlabackup";
    }

    void applyBackupName() {
        QFETCH(QString, year);
        QFETCH(QString, term);
        QFETCH(QString, name);
        QVERIFY(dbm()->deleteSetting(u"academic_year"_s));
        QVERIFY(dbm()->setSetting(u"current_term"_s, term));
        const QString package = folder() + u"/next.qlaclose"_s;
        QVERIFY(writePackage(package, packagePayload({{u"source_year"_s, year},
                                                      {u"source_term"_s, term},
                                                      {u"target_year"_s, u"2027"_s}})));
        QString error;
        PeriodCloseResult result;
        QVERIFY2(dbm()->applyPeriodClosingPackage(package, QString(), &result, &error), qPrintable(error));
        QCOMPARE(result.safety_backup_path, folder() + u'/' + name);
        QVERIFY(QFileInfo(result.safety_backup_path).isFile());
        QVERIFY(!readBackupHeader(result.safety_backup_path).value().password_protected);
        QCOMPARE(QDir(folder()).entryList({u"*.qlabackup"_s}), QStringList{name});
    }
};

// Child mode for the concurrent closings: opens the school, says it is ready, waits for the
// word, then closes the period to the target term from the source term given, or applies the
// package given; prints the refusal and exits 1 when refused.
int closeInChild(const QString &school, const QString &go, const QString &ready, const QStringList &spec) {
    if (!dbm()->openDatabase(school) || !writeFileBytes(ready, "ready")) return 3;
    for (int waited = 0; !QFileInfo::exists(go); waited += 2) {
        if (waited > 30000) return 4;
        QThread::msleep(2);
    }
    UserRecord principal;
    principal.username = u"head"_s;
    principal.role = u"Principal"_s;
    dbm()->setCurrentUser(principal);
    QString error;
    bool done = false;
    if (spec.value(0) == QLatin1String("apply")) {
        done = dbm()->applyPeriodClosingPackage(spec.value(1), QString(), nullptr, &error);
    } else {
        PeriodCloseOptions options = toTerm2();
        options.target_term = spec.value(1);
        if (!spec.value(2).isEmpty()) {
            options.source_year = u"2026"_s;
            options.source_term = spec.value(2);
        }
        done = dbm()->closeAcademicPeriod(options, nullptr, &error);
    }
    if (done) return 0;
    std::fputs(error.toUtf8().constData(), stdout);
    return 1;
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    setApplicationIdentity();
    setVaultKeyIterations(1000);
    if (argc >= 6 && qstrcmp(argv[1], "--close-in-child") == 0) {
        QStringList spec;
        for (int i = 5; i < argc; ++i)
            spec << QString::fromLocal8Bit(argv[i]);
        return closeInChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            QString::fromLocal8Bit(argv[4]), spec);
    }
    PeriodClosingTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_period_closing.moc"
