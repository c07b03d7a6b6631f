// The document export run as the built program, as a new user on a machine without a display
// would run it: each time in an account of its own, the files read back with the tools a person
// checking them would use.

#include "core/database/DatabaseManager.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"
#include "support/FakeTexEngine.h"
#include "support/PdfProbe.h"
#include "support/ProgramRun.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

namespace {

const QString kPrinted =
    QStringLiteral("Exported all high-resolution Vector, 80mm POS, ESC/POS, and LaTeX PDFs to: ");
const QStringList kReceipts = {QStringLiteral("Official_Fee_Receipt.pdf"),
                               QStringLiteral("Bursar_80mm_Thermal_Receipt.pdf"),
                               QStringLiteral("Bursar_Receipt_ESCPOS.bin")};
const QString kTypesetCard = QStringLiteral("CBC_ReportCard_LaTeX_Typeset.pdf");
const QStringList kReportCards = {QStringLiteral("CBC_ReportCard_Vector_1200DPI.pdf"),
                                  QStringLiteral("CBC_ReportCard_LaTeX_Typeset.tex"), kTypesetCard};
// The initialisation, then the drawer kick on pin 2.
const QByteArray kEscPosStart = QByteArray::fromHex("1b401b700019fa");

QStringList allFiles() {
    return {QStringLiteral("CBC_ReportCard_Vector_1200DPI.pdf"),
            QStringLiteral("Student_ID_Card_CR80_Proof.pdf"),
            QStringLiteral("Student_ID_Cards_Batch_Sheet.pdf"),
            kReceipts[0],
            kReceipts[1],
            kReceipts[2],
            QStringLiteral("Merit_Certificate_Landscape.pdf"),
            QStringLiteral("CBC_ReportCard_LaTeX_Typeset.tex"),
            kTypesetCard,
            QStringLiteral("Exam_Analysis_Report.pdf"),
            QStringLiteral("Exam_Question_Paper.pdf"),
            QStringLiteral("Exam_Marking_Scheme.pdf")};
}

QStringList without(QStringList files, const QStringList &missing) {
    for (const QString &file : missing)
        files.removeAll(file);
    files.sort();
    return files;
}

// What the sample's files must carry, read from the school file after the run.
struct Sample {
    QString name;
    QString admissionNo;
    QString upi;
    QString receiptNo;            // of the newest payment, empty without one
    QStringList admissionNumbers; // of every learner
};

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whether every code found on the pages starts with one of the prefixes, each prefix met.
QString codeMismatch(const QStringList &found, const QStringList &prefixes) {
    QStringList missing;
    for (const QString &prefix : prefixes) {
        bool met = false;
        for (const QString &code : found)
            met = met || code.startsWith(prefix);
        if (!met) missing << prefix;
    }
    return missing.isEmpty() ? QString()
                             : QStringLiteral("missing: %1\nfound: %2")
                                   .arg(missing.join(QLatin1Char('\n')), found.join(QLatin1Char('\n')));
}

} // namespace

class DemoExportTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdflatex")).isEmpty(),
                 "the typeset report card needs pdflatex");
    }

    void init() {
        m_account = std::make_unique<QTemporaryDir>();
        QVERIFY(m_account->isValid());
        for (const char *sub : {"home", "data", "config", "bin"})
            QVERIFY(QDir(m_account->path()).mkpath(QString::fromLatin1(sub)));
    }

    void cleanup() { m_account.reset(); }

    // A first run on a new account: the demonstration school, its first learner by admission
    // number, all twelve files, each what it says it is. A folder typed with a trailing "/" is
    // printed as typed. A second run on the same file adds no row.
    void freshSchoolGetsEveryDocument() {
        const QString folder = m_account->filePath(QStringLiteral("out")) + u'/';
        const RunResult run = runExport(folder);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, kPrinted + folder + u'\n');
        QCOMPARE(writtenFiles(folder), without(allFiles(), {}));

        const Sample sample = readSample();
        QCOMPARE(sample.admissionNo, sample.admissionNumbers.first());
        QVERIFY(!sample.receiptNo.isEmpty());
        checkDocuments(folder, sample);
        // The paper came from the built-in bank: with no AI settings nothing is asked of a service.
        QCOMPARE(readValue(QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = 'EXAM_TYPESET_AI' "
                                          "AND details LIKE '%BUILTIN_CURRICULUM_AI%'")),
                 QStringLiteral("1"));

        const QStringList before = rowCounts();
        const RunResult again = runExport(m_account->filePath(QStringLiteral("again")));
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(rowCounts(), before);
    }

    // Without a working TeX engine the typeset card is the one file missing; the engine found is
    // run without shell escape, reading and writing only its own folder.
    void typesetCardNeedsAWorkingEngine_data() {
        QTest::addColumn<bool>("failingEngine");
        QTest::newRow("failing pdflatex first on PATH") << true;
        QTest::newRow("no engine on PATH") << false;
    }

    void typesetCardNeedsAWorkingEngine() {
        QFETCH(bool, failingEngine);
        const QString bin = m_account->filePath(QStringLiteral("bin"));
        const QString record = m_account->filePath(QStringLiteral("record"));
        QVERIFY(QDir().mkpath(record));
        if (failingEngine)
            installFakeEngine(bin, QStringLiteral("pdflatex"), record,
                              QStringLiteral("echo '! Emergency stop.'; exit 1"));
        const QString path = failingEngine ? bin + u':' + qEnvironmentVariable("PATH") : bin;
        const QString folder = m_account->filePath(QStringLiteral("out"));
        const RunResult run = runExport(folder, path);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, kPrinted + folder + u'\n');
        QCOMPARE(writtenFiles(folder), without(allFiles(), {kTypesetCard}));
        QVERIFY(fileBytes(folder + QStringLiteral("/CBC_ReportCard_LaTeX_Typeset.tex"))
                    .startsWith("\\documentclass"));
        if (failingEngine) {
            const QStringList argv =
                QString::fromUtf8(fileBytes(record + QStringLiteral("/argv"))).split(u'\n');
            QVERIFY2(argv.contains(QStringLiteral("-no-shell-escape")), qPrintable(argv.join(u' ')));
            const QString env = QString::fromUtf8(fileBytes(record + QStringLiteral("/env")));
            QVERIFY2(env.contains(QStringLiteral("\nopenin_any=p\n")) &&
                         env.contains(QStringLiteral("\nopenout_any=p\n")),
                     qPrintable(env));
        }
    }

    // A registered school with learners of its own: its first learner's own newest payment is
    // the receipt's, although other payments' admission numbers and references contain the
    // learner's number; without one of their own the receipts are missing and the rest is
    // written. The learner has no marks of Term 3, so no report card is written as a failing
    // one: the cards are missing and the refusal names the learner and the term. The school gets
    // none of the demonstration school's rows.
    void ownSchoolUsesItsFirstLearner_data() {
        QTest::addColumn<bool>("samplePays");
        QTest::newRow("first learner paid") << true;
        QTest::newRow("first learner without payments") << false;
    }

    void ownSchoolUsesItsFirstLearner() {
        QFETCH(bool, samplePays);
        QString sampleReceipt;
        QVERIFY(makeOwnSchool(samplePays, &sampleReceipt));
        const QStringList before = operationCounts();
        const QString folder = m_account->filePath(QStringLiteral("out"));
        const RunResult run = runExport(folder);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, kPrinted + folder + u'\n');
        QCOMPARE(operationCounts(), before);
        QCOMPARE(writtenFiles(folder),
                 without(allFiles(), (samplePays ? QStringList() : kReceipts) + kReportCards));
        QVERIFY2(run.err.contains(QStringLiteral("(OWN-1) has no marks recorded for Term 3 ")),
                 qPrintable(run.err));

        const Sample sample = readSample();
        QCOMPARE(sample.admissionNo, QStringLiteral("OWN-1"));
        QCOMPARE(sample.receiptNo, sampleReceipt);
        if (!samplePays) return;
        const PdfProbe receipt(folder + QStringLiteral("/Official_Fee_Receipt.pdf"));
        QCOMPARE(receipt.info().title, QStringLiteral("Official Fee Receipt - ") + sampleReceipt);
        QCOMPARE(
            receipt.codes(1, 300),
            QStringList({QStringLiteral("CODE-128:%1-OWN-1").arg(sampleReceipt),
                         QStringLiteral("QR-Code:QUELLORA|RECEIPT|%1|OWN-1|1500.00").arg(sampleReceipt)}));
        const QByteArray escPos = fileBytes(folder + QStringLiteral("/Bursar_Receipt_ESCPOS.bin"));
        QVERIFY(escPos.startsWith(kEscPosStart));
        QVERIFY(escPos.contains(sampleReceipt.toUtf8()));
        QVERIFY(!escPos.contains("OWN-10"));
    }

    // A registered school without learners: exit code 1, nothing printed, the folder made and
    // left empty.
    void schoolWithoutLearnersEndsWithOne() {
        QVERIFY(openSchoolFile());
        QVERIFY(registerSchool());
        DatabaseManager::instance()->closeDatabase();
        const QString folder = m_account->filePath(QStringLiteral("nested/out"));
        const RunResult run = runExport(folder);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, QString());
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // A folder that cannot be made: every writer fails quietly and the run still ends with its
    // line and 0.
    void unwritableFolderStillEndsWithZero() {
        const QString blocker = m_account->filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        const QString folder = blocker + QStringLiteral("/out");
        const RunResult run = runExport(folder);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, kPrinted + folder + u'\n');
        QCOMPARE(QFileInfo(blocker).size(), 0);
        QCOMPARE(QDir(m_account->path()).entryList(QDir::Files), QStringList({QStringLiteral("blocker")}));
    }

    // Links planted in the folder under the files' names, dangling or pointing at a file
    // elsewhere, are left as they are; what they point at is not touched and nothing is made
    // where a dangling one leads. The other files are written.
    void linksInTheFolderAreNotFollowed() {
        const QString folder = m_account->filePath(QStringLiteral("out"));
        const QString elsewhere = m_account->filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(elsewhere));
        const QByteArray precious("kept as it was\n");
        const QStringList linked = {QStringLiteral("CBC_ReportCard_Vector_1200DPI.pdf"), kReceipts[2],
                                    QStringLiteral("CBC_ReportCard_LaTeX_Typeset.tex"), kTypesetCard};
        for (int i = 0; i < linked.size(); ++i) {
            const QString target = elsewhere + QStringLiteral("/target-%1").arg(i);
            // Every other link dangles.
            if (i % 2 == 0) {
                QFile file(target);
                QVERIFY(file.open(QIODevice::WriteOnly));
                QCOMPARE(file.write(precious), precious.size());
            }
            QVERIFY(QFile::link(target, folder + u'/' + linked[i]));
        }
        const RunResult run = runExport(folder);
        QVERIFY2(run.finished, qPrintable(run.err));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(QDir(elsewhere).entryList(QDir::Files),
                 QStringList({QStringLiteral("target-0"), QStringLiteral("target-2")}));
        QCOMPARE(fileBytes(elsewhere + QStringLiteral("/target-0")), precious);
        QCOMPARE(fileBytes(elsewhere + QStringLiteral("/target-2")), precious);
        for (const QString &name : linked)
            QVERIFY2(QFileInfo(folder + u'/' + name).isSymLink(), qPrintable(name));
        QCOMPARE(writtenFiles(folder), without(allFiles(), linked));
    }

private:
    QString dataFolder() const { return m_account->filePath(QStringLiteral("data")); }
    QString schoolFile() const {
        return dataFolder() + QStringLiteral("/Tavori Code Solutions/Quellora/quellora_standalone.sqlite3");
    }

    // The program on a machine without a display; PATH as given, else this test's own.
    RunResult runExport(const QString &folder, const QString &path = QString()) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_account->filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataFolder());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_account->filePath(QStringLiteral("config")));
        if (!path.isEmpty()) env.insert(QStringLiteral("PATH"), path);
        for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "QUELLORA_DEMO_HARDWARE"})
            env.remove(QString::fromLatin1(name));
        return runBuiltProgram(env, {QStringLiteral("--export-demo-reports"), folder});
    }

    static QStringList writtenFiles(const QString &folder) {
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        files.sort();
        return files;
    }

    // The school file opened in this process, the way the program opens it.
    bool openSchoolFile() const {
        return QDir().mkpath(QFileInfo(schoolFile()).absolutePath()) &&
               DatabaseManager::instance()->openDatabase(schoolFile());
    }

    // An account and the registered flag: what the demonstration seed stays away from.
    static bool registerSchool() {
        DatabaseManager *database = DatabaseManager::instance();
        QSqlQuery account(database->database());
        if (!account.exec(QStringLiteral("INSERT INTO users (username, full_name, role, password_salt, "
                                         "password_hash, created_at) VALUES ('head', 'Head Teacher', "
                                         "'Principal', 'pbkdf2_v1', 'x', '2026-01-05T08:00:00')")))
            return false;
        UserRecord head;
        head.id = account.lastInsertId().toInt();
        head.username = QStringLiteral("head");
        head.fullName = QStringLiteral("Head Teacher");
        head.role = QStringLiteral("Principal");
        database->setCurrentUser(head);
        return database->setSetting(QStringLiteral("school_registered"), QStringLiteral("1"));
    }

    // Learners OWN-1 (the first by number), OWN-10 and OWN-2. OWN-1 pays 1,500.00 when it pays;
    // later OWN-10 pays, and OWN-2 pays with a reference naming OWN-1: a text search for
    // "OWN-1" finds both of theirs, and both are newer.
    bool makeOwnSchool(bool samplePays, QString *sampleReceipt) {
        if (!openSchoolFile() || !registerSchool()) return false;
        DatabaseManager *database = DatabaseManager::instance();
        QHash<QString, int> ids;
        for (const QString &number :
             {QStringLiteral("OWN-10"), QStringLiteral("OWN-2"), QStringLiteral("OWN-1")}) {
            StudentRecord learner;
            learner.admission_no = number;
            learner.full_name = QStringLiteral("Learner ") + number;
            learner.grade_level = QStringLiteral("Grade 7");
            learner.stream = QStringLiteral("North");
            learner.nemis_upi = QStringLiteral("UPI-") + number;
            QString error;
            if (!database->saveStudent(learner, &error)) return false;
            ids.insert(
                number,
                readValue(QStringLiteral("SELECT id FROM students WHERE admission_no = '%1'").arg(number))
                    .toInt());
        }
        const auto pay = [&](const QString &number, qint64 cents, const QString &reference) {
            FeeTransactionRecord payment;
            payment.student_id = ids.value(number);
            payment.tx_type = QStringLiteral("PAYMENT");
            payment.votehead = QStringLiteral("Tuition");
            payment.payment_method = QStringLiteral("Cash");
            payment.reference_code = reference;
            payment.amount = Money::fromCents(cents);
            payment.term = QStringLiteral("Term 3");
            payment.academic_year = QStringLiteral("2026");
            payment.tx_date = QStringLiteral("2026-09-01");
            QString error;
            return database->recordFeeTransaction(payment, &error) ? payment.receipt_no : QString();
        };
        sampleReceipt->clear();
        if (samplePays &&
            (*sampleReceipt = pay(QStringLiteral("OWN-1"), 150000, QStringLiteral("CASH-1"))).isEmpty())
            return false;
        const bool others = !pay(QStringLiteral("OWN-10"), 99000, QStringLiteral("CASH-2")).isEmpty() &&
                            !pay(QStringLiteral("OWN-2"), 88000, QStringLiteral("OWN-1 sibling")).isEmpty();
        database->setCurrentUser(UserRecord());
        database->closeDatabase();
        return others;
    }

    // One value read from the school file through a connection of this test's own.
    QString readValue(const QString &sql) const { return readRows(sql).value(0); }

    QStringList readRows(const QString &sql) const {
        const QString name = QStringLiteral("demoexport_reader");
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(schoolFile());
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (db.open()) rows = queryRows(db, sql);
        }
        QSqlDatabase::removeDatabase(name);
        return rows;
    }

    // "table|rows" of every table but the audit trail, which records each paper generated. The
    // open's own bookkeeping of its learner back-fill is written at the second open.
    QStringList rowCounts() const {
        QStringList counts;
        for (const QString &table :
             readRows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                                     "'sqlite_%' AND name <> 'audit_logs' ORDER BY name")))
            counts << table + u'|' +
                          readValue(
                              QStringLiteral("SELECT COUNT(*) FROM ") + table +
                              (table == QLatin1String("school_settings")
                                   ? QStringLiteral(" WHERE key <> 'learner_curriculum_ids_filled_through'")
                                   : QString()));
        return counts;
    }

    // What the demonstration operations would add to a school of its own.
    QStringList operationCounts() const {
        return readRows(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM dormitories), (SELECT COUNT(*) FROM transport_routes), "
            "(SELECT COUNT(*) FROM fee_transactions WHERE tx_type = 'INVOICE'), (SELECT COUNT(*) FROM "
            "sickbay_visits), (SELECT COUNT(*) FROM discipline_records), (SELECT COUNT(*) FROM students), "
            "(SELECT COUNT(*) FROM users)"));
    }

    Sample readSample() const {
        Sample sample;
        const QStringList learners =
            readRows(QStringLiteral("SELECT admission_no FROM students ORDER BY admission_no"));
        sample.admissionNumbers = learners;
        const QStringList first =
            readValue(QStringLiteral("SELECT id || '|' || full_name || '|' || nemis_upi FROM students WHERE "
                                     "admission_no = '%1'")
                          .arg(learners.value(0)))
                .split(u'|');
        sample.admissionNo = learners.value(0);
        sample.name = first.value(1);
        sample.upi = first.value(2);
        sample.receiptNo =
            readValue(QStringLiteral("SELECT receipt_no FROM fee_transactions WHERE student_id = "
                                     "%1 AND tx_type = 'PAYMENT' ORDER BY id DESC LIMIT 1")
                          .arg(first.value(0).toInt()));
        return sample;
    }

    // Every file of a complete run: pages, size and orientation, title, key texts, the codes
    // on the first page and a sound structure.
    static void checkDocuments(const QString &folder, const Sample &s) {
        struct Expected {
            QString file;
            int pages; // 0: at least one
            bool portrait;
            QString title; // null: not checked
            QStringList texts;
            QStringList codes; // prefixes
        };
        const QString report =
            QStringLiteral("QR-Code:QUELLORA|REPORT|%1|kenyan_cbc|Term 3|2026|").arg(s.admissionNo);
        const QString paperCode = QStringLiteral("QR-Code:QUELLORA|EXAM|");
        const QList<Expected> documents = {
            {QStringLiteral("CBC_ReportCard_Vector_1200DPI.pdf"),
             1,
             true,
             QStringLiteral("CBC Report Card - ") + s.name,
             {s.name.toUpper(), s.admissionNo, QStringLiteral("Term: Term 3"),
              QStringLiteral("Academic Year: 2026")},
             {report}},
            {QStringLiteral("Student_ID_Card_CR80_Proof.pdf"),
             1,
             true,
             QStringLiteral("Student Identity Cards"),
             {s.name.toUpper(), s.admissionNo},
             {QStringLiteral("CODE-128:%1-%2").arg(s.admissionNo, s.upi),
              QStringLiteral("QR-Code:QUELLORA|ID|%1|%2|").arg(s.admissionNo, s.upi)}},
            {QStringLiteral("Official_Fee_Receipt.pdf"),
             1,
             true,
             QStringLiteral("Official Fee Receipt - ") + s.receiptNo,
             {s.receiptNo, s.admissionNo},
             {QStringLiteral("CODE-128:%1-%2").arg(s.receiptNo, s.admissionNo),
              QStringLiteral("QR-Code:QUELLORA|RECEIPT|%1|%2|").arg(s.receiptNo, s.admissionNo)}},
            {QStringLiteral("Merit_Certificate_Landscape.pdf"),
             1,
             false,
             QStringLiteral("Certificate - ") + s.name,
             {s.name.toUpper(), QStringLiteral("CERTIFICATE OF ACADEMIC & CBC COMPETENCY EXCELLENCE"),
              QStringLiteral("In recognition of outstanding academic mastery, exemplary leadership, Digital "
                             "Literacy, and Critical Thinking.")},
             {QStringLiteral("QR-Code:QUELLORA|CERT|%1|Certificate of Academic & CBC Competency Excellence|")
                  .arg(s.admissionNo)}},
            {kTypesetCard, 0, true, QString(), {s.name, s.admissionNo, QStringLiteral("Term 3 (2026)")}, {}},
            {QStringLiteral("Exam_Analysis_Report.pdf"),
             1,
             true,
             QStringLiteral("Exam Analysis Report - All Classes / Whole School"),
             {s.name},
             {QStringLiteral("QR-Code:QUELLORA|EXAM_ANALYSIS|All Classes / Whole School|Term 3|")}},
            {QStringLiteral("Exam_Question_Paper.pdf"),
             1,
             true,
             QStringLiteral("Integrated Science - Question Paper"),
             {QStringLiteral("END OF TERM 3 SUMMATIVE ASSESSMENT"), QStringLiteral("Q8."),
              QStringLiteral("CANDIDATE NAME")},
             {paperCode}},
            {QStringLiteral("Exam_Marking_Scheme.pdf"),
             1,
             true,
             QStringLiteral("Integrated Science - Marking Scheme"),
             {QStringLiteral("END OF TERM 3 SUMMATIVE ASSESSMENT"), QStringLiteral("Q8."),
              QStringLiteral("MARKING SCHEME")},
             {paperCode}},
        };
        QHash<QString, QStringList> codesOf;
        for (const Expected &expected : documents) {
            const PdfProbe probe(folder + expected.file);
            const PdfInfo info = probe.info();
            QVERIFY2(expected.pages ? info.pages == expected.pages : info.pages >= 1,
                     qPrintable(expected.file));
            QVERIFY2(info.isA4() && info.isPortrait() == expected.portrait, qPrintable(expected.file));
            if (!expected.title.isNull()) QCOMPARE(info.title, expected.title);
            QString structure;
            QVERIFY2(probe.structureIsSound(&structure), qPrintable(expected.file + u'\n' + structure));
            const QString missing = PdfProbe::missingTexts(foldBlanks(probe.text(1)), expected.texts);
            QVERIFY2(missing.isEmpty(), qPrintable(expected.file + u'\n' + missing));
            if (expected.codes.isEmpty()) continue;
            // A page read at 150 dpi, or one with a bar code at 300 as an office scanner reads it: a
            // code that reads there reads at any finer resolution.
            const bool barCode =
                std::any_of(expected.codes.cbegin(), expected.codes.cend(),
                            [](const QString &code) { return code.startsWith(u"CODE-128:"); });
            codesOf.insert(expected.file, probe.codes(1, barCode ? 300 : 150));
            const QString codes = codeMismatch(codesOf.value(expected.file), expected.codes);
            QVERIFY2(codes.isEmpty(), qPrintable(expected.file + u'\n' + codes));
        }
        // The question paper and its marking scheme are one paper.
        QCOMPARE(codesOf.value(QStringLiteral("Exam_Marking_Scheme.pdf")),
                 codesOf.value(QStringLiteral("Exam_Question_Paper.pdf")));

        // The batch sheet holds every learner, the proof only the sample.
        const PdfProbe batch(folder + QStringLiteral("Student_ID_Cards_Batch_Sheet.pdf"));
        QCOMPARE(batch.info().title, QStringLiteral("Student Identity Cards"));
        QVERIFY(batch.structureIsSound());
        QString sheets;
        for (int page = 1; page <= batch.info().pages; ++page)
            sheets += batch.text(page);
        QVERIFY2(PdfProbe::missingTexts(sheets, s.admissionNumbers).isEmpty(),
                 qPrintable(PdfProbe::missingTexts(sheets, s.admissionNumbers)));
        QVERIFY(!PdfProbe(folder + QStringLiteral("Student_ID_Card_CR80_Proof.pdf"))
                     .text()
                     .contains(s.admissionNumbers.value(1)));

        // The counter receipt: one 80 x 180 mm page, and the same receipt for the printer.
        const PdfProbe thermal(folder + QStringLiteral("Bursar_80mm_Thermal_Receipt.pdf"));
        const PdfInfo thermalInfo = thermal.info();
        QCOMPARE(thermalInfo.pages, 1);
        QVERIFY2(qAbs(thermalInfo.pageSizePoints.width() - 226.8) < 1.5 &&
                     qAbs(thermalInfo.pageSizePoints.height() - 510.2) < 1.5,
                 qPrintable(QStringLiteral("%1 x %2")
                                .arg(thermalInfo.pageSizePoints.width())
                                .arg(thermalInfo.pageSizePoints.height())));
        QVERIFY(thermal.structureIsSound());
        QVERIFY(thermal.text().contains(s.receiptNo));
        const QString thermalCodes =
            codeMismatch(thermal.codes(1, 150),
                         {QStringLiteral("QR-Code:QUELLORA|RECEIPT|%1|%2|").arg(s.receiptNo, s.admissionNo)});
        QVERIFY2(thermalCodes.isEmpty(), qPrintable(thermalCodes));
        const QByteArray escPos = fileBytes(folder + QStringLiteral("Bursar_Receipt_ESCPOS.bin"));
        QVERIFY(escPos.startsWith(kEscPosStart));
        QVERIFY(escPos.contains(s.receiptNo.toUtf8()) && escPos.contains(s.admissionNo.toUtf8()));

        const QByteArray latex = fileBytes(folder + QStringLiteral("CBC_ReportCard_LaTeX_Typeset.tex"));
        QVERIFY(latex.startsWith("\\documentclass"));
        QVERIFY(latex.contains(s.admissionNo.toUtf8()) && latex.trimmed().endsWith("\\end{document}"));
    }

    std::unique_ptr<QTemporaryDir> m_account;
};

QTEST_GUILESS_MAIN(DemoExportTest)
#include "tst_demoexport.moc"
