// Every writer of the program that puts a file into a folder (the documents' PDFs, the receipt
// spool, the CSV exports, the LaTeX outputs, the backups) meets a symbolic link at its target,
// to a file elsewhere or to nothing: it refuses with its own failure text, writes nothing
// through the link and leaves the link and the file it points at as they were. The same writer
// saves a plain file in the same folder, so it is the link that is refused. The CSV exports
// meant for spreadsheets also write record text that would run as a formula as text.

#include "core/curriculum/LocalizationManager.h"
#include "core/database/AcademicFixture.h"
#include "core/security/Vault.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "devices/printing/ReceiptPrinter.h"
#include "documents/certificates/LeavingCertificate.h"
#include "documents/certificates/MeritCertificate.h"
#include "documents/circulars/EndOfTermCircular.h"
#include "documents/expenses/CashbookReport.h"
#include "documents/expenses/PaymentVoucher.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/notices/FeeNotices.h"
#include "documents/payroll/PayrollRegister.h"
#include "documents/payroll/Payslip.h"
#include "documents/permits/ExamPermit.h"
#include "documents/receipts/FeeReceipt.h"
#include "documents/receipts/ThermalReceipt.h"
#include "documents/reportcards/ReportCard.h"
#include "documents/reportcards/StudentIdCards.h"
#include "documents/store/StoreStockReport.h"
#include "support/DocumentFixtures.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "ui/pages/assessments/AssessmentsPage.h"
#include "ui/pages/assessments/BroadsheetDialog.h"
#include "ui/pages/reports/ReportStudioOutputs.h"
#include "ui/pages/students/LearnerFiles.h"
#include "ui/pages/students/StudentImportDialog.h"
#include "ui/pages/students/StudentsPage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <map>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// What a writer did: whether it reported success, and the failure text it gave (its error
// out-parameter, its log or the message the page showed).
struct Outcome {
    // Starts as false with an empty text, so a page that showed no message at all counts as not
    // having written.
    bool written = false;
    QString said;
};

// One row of the table in writers(). The rows are filled by position, so the order of these fields
// matters, and fixedTarget comes last with a default so that a row can leave it out.
struct Writer {
    // Name the target gets in the temporary folder; the control file is the same name after
    // "plain-". Its ending also matters: the sign-in test picks its rows by ".csv". Empty where
    // fixedTarget is set.
    QString fileName;
    // The failure text, %1 standing for the target's path.
    QString failure;
    // Runs the writer once on the given path. Writers called directly ignore the prompts; page
    // writers get the path through them, as the answer to the file chooser.
    std::function<Outcome(const QString &path, ScriptedPrompts &prompts)> write;
    // A writer whose target the program chooses itself (the spool) names it here.
    std::function<QString()> fixedTarget = {};
};

// The last message a page showed: "kind: title: text".
Outcome lastMessage(const ScriptedPrompts &prompts) {
    // A silent page gives written false and no text, which fails the control run instead of
    // passing for a save.
    if (prompts.messages.isEmpty()) return {};
    const ScriptedPrompts::Message &shown = prompts.messages.last();
    // Just the "information" kind counts as success, and its text is dropped. A message of kind
    // "warning", title "Export Failed" and text "X" comes back as "warning: Export Failed: X", the
    // form the expected texts in writers() are written in.
    const bool told = shown.kind == u"information"_s;
    return {told, told ? QString() : shown.kind + u": "_s + shown.title + u": "_s + shown.text};
}

// Passes the error text on unchanged, even beside a success; the tests look at it where written is
// false or was expected to be.
Outcome fromError(bool written, const QString &error) {
    return {written, error};
}

// Reason that ends several of the expected texts below. They are compared whole, so a change of
// wording in a writer has to be followed here.
const QString kLinkRefused = u"Is a symbolic link"_s;
// Shared by the broadsheet writer, which picks this grade in the dialog, and the formula test,
// which files its learner in it. If the two differed, that learner's cells would be missing from
// the broadsheet.
const QString kGrade = u"Grade 7 (JSS)"_s;

// Builds the table afresh on each call; nothing is written until a row's write is called. The keys
// double as row names and as the argument of at(), which throws on an unknown one, so renaming a
// writer means renaming it in the data functions too.
std::map<QString, Writer> writers() {
    std::map<QString, Writer> all;
    // Adapts a writer of the form "path and error pointer, returns bool" to a table row with the
    // file name out.pdf. A name used twice would silently replace the earlier row.
    const auto pdf = [&all](const QString &name, const QString &failure,
                            std::function<bool(const QString &, QString *)> write) {
        // The writer is captured by value because the row outlives this helper and its parameter.
        all[name] = {u"out.pdf"_s, failure, [write](const QString &path, ScriptedPrompts &) {
                         // A fresh text for each run, so words left by one run can't be taken for
                         // those of the next.
                         QString error;
                         const bool written = write(path, &error);
                         return fromError(written, error);
                     }};
    };
    // Held in memory and not filed in the database; the writers that take a record get all they
    // need from their arguments. The lambdas below copy it, since they run after writers() has
    // returned.
    const StudentRecord learner = [] {
        StudentRecord record;
        record.admission_no = u"ADM-0001"_s;
        record.full_name = u"Amina Hassan"_s;
        return record;
    }();
    FeeTransactionRecord payment;
    payment.receipt_no = u"RCT-2026-0001"_s;
    // 150000 cents, an amount of 1500.00.
    payment.amount = Money::fromCents(150000);

    pdf(u"fee receipt"_s, u"Unable to open PDF file for writing: %1"_s,
        [=](const QString &path, QString *error) {
            return writeFeeReceiptPdf(payment, learner, path, error);
        });
    // This writer has no error parameter, so the expected text is empty and the refusal shows in
    // the false result and the untouched link and file.
    pdf(u"80 mm receipt"_s, QString(),
        [=](const QString &path, QString *) { return write80mmReceiptPdf(payment, learner, path); });
    pdf(u"report card"_s, u"Unable to open PDF file for writing: %1"_s,
        [=](const QString &path, QString *error) {
            return writeReportCardPdf(cardOf(learner, {assessmentMark(0, u"Mathematics"_s, 60, u"Term 1"_s)}),
                                      u"Term 1"_s, u"2026"_s, path, error);
        });
    pdf(u"report cards of a class"_s, u"Unable to open PDF file for writing: %1"_s,
        [=](const QString &path, QString *error) {
            // Local to one run of the writer. The link test runs each writer twice, and a flag
            // kept outside the lambda would leave the second run without a card.
            bool handed = false;
            // Hands out one card on the first call and an empty list on later ones, so a writer
            // that reads until nothing more comes stops after one learner. It holds the flag by
            // reference and is valid just for this run.
            const ReportCardSource source = [&handed, learner]() -> Fetched<QList<ReportCardData>> {
                if (handed) return Fetched<QList<ReportCardData>>::rows({});
                handed = true;
                ReportCardData card;
                card.learner = learner;
                card.assessments = {assessmentMark(0, u"Mathematics"_s, 60, u"Term 1"_s)};
                return Fetched<QList<ReportCardData>>::rows({card});
            };
            return writeReportCardsPdf(source, 1, u"Term 1"_s, u"2026"_s, path, error);
        });
    pdf(u"ID cards"_s, u"Unable to open PDF file for writing: %1"_s,
        [=](const QString &path, QString *error) { return writeIdCardsPdf({learner}, false, path, error); });
    pdf(u"merit certificate"_s, u"Unable to open PDF file for writing: %1"_s,
        [=](const QString &path, QString *error) {
            return writeCertificatePdf(learner, u"Merit"_s, u"For effort"_s, path, error);
        });
    pdf(u"leaving certificate"_s, u"Unable to create PDF file: %1"_s,
        [=](const QString &path, QString *error) {
            return writeLeavingCertificatePdf(learner, u"2026-03-01"_s, u"Good"_s, QString(), path, error);
        });
    // A blank record is enough here, since the refusal hangs on the path; the control run still
    // wants a file that is not empty.
    pdf(u"payslip"_s, u"Unable to create PDF file: %1"_s,
        [](const QString &path, QString *error) { return writePayslipPdf(PayslipRecord(), path, error); });
    pdf(u"payroll register"_s, u"Unable to create PDF file: %1"_s, [](const QString &path, QString *error) {
        return writePayrollRegisterPdf({PayslipRecord()}, u"2026-03"_s, path, error);
    });
    pdf(u"payment voucher"_s, u"Cannot write voucher PDF: %1"_s, [](const QString &path, QString *error) {
        return writePaymentVoucherPdf(ExpenseRecord(), path, error);
    });
    pdf(u"cashbook"_s, u"Cannot write cashbook PDF: %1"_s, [=](const QString &path, QString *error) {
        return writeCashbookPdf({payment}, {}, u"2026-03"_s, path, error);
    });
    pdf(u"exam permit"_s, u"Unable to create PDF file: %1"_s, [=](const QString &path, QString *error) {
        return writeExamPermitPdf(learner, u"End-Term Exam"_s, u"D-01"_s, path, error);
    });
    // With no items and no movements to list, the report must still come out as a file with
    // content in the control run.
    pdf(u"store stock report"_s, u"Cannot write store inventory PDF: %1"_s,
        [](const QString &path, QString *error) { return writeStoreStockReportPdf({}, {}, path, error); });
    pdf(u"fee notices"_s, u"Unable to create PDF file: %1"_s, [=](const QString &path, QString *error) {
        return writeFeeNoticesPdf({learner}, 1, u"Term 1"_s, u"2026-03-31"_s, QString(), QString(), path,
                                  error);
    });
    pdf(u"circular"_s, u"Unable to create PDF file: %1"_s, [=](const QString &path, QString *error) {
        return writeCircularPdf(learner, u"Term 1"_s, u"2026"_s, QString(), QString(), QString(), QString(),
                                path, error);
    });

    // The path argument is ignored because the program picks the spool's place itself; fixedTarget
    // tells the test where to put the link. The 3 in the expected text is the length of "abc", so
    // the two change together.
    all[u"receipt spool"_s] = {
        QString(),
        u"Spooler 'Bursar 80mm Thermal POS & ESC/POS Engine' could not store 3 ESC/POS bytes (%1): "_s +
            kLinkRefused,
        [](const QString &, ScriptedPrompts &) {
            QString message;
            const bool sent = HardwareDiscoveryManager::transmitEscPos(virtualReceiptPrinter(),
                                                                       QByteArray("abc"), &message);
            // The message is passed on for a failure alone, so a successful send reports an empty
            // text.
            return fromError(sent, sent ? QString() : message);
        },
        [] { return receiptSpoolPath(); }};

    // Writers a page or dialog runs: the file chooser answers the target, the page's last
    // message tells how it went.
    const auto page = [&all](const QString &name, const QString &fileName, const QString &failure,
                             std::function<void(ScriptedPrompts &)> run) {
        // The run function is copied into the row, which is used long after this helper is gone.
        all[name] = {fileName, failure, [run](const QString &path, ScriptedPrompts &prompts) {
                         // Queued before the page runs, because the chooser the page opens takes
                         // its answer from this queue.
                         prompts.fileNames.enqueue(path);
                         run(prompts);
                         // A page handler returns nothing, so its outcome is read from what it
                         // told the user. A page that saved without an "information" message would
                         // fail the control run.
                         return lastMessage(prompts);
                     }};
    };
    // Shared by the marksheet return, the marksheet template and the broadsheet. It holds no %1,
    // so the test compares it as it stands, without putting the path in.
    const QString exportFailed = u"warning: Export Failed: Could not write to file: "_s + kLinkRefused;
    page(u"learner list"_s, u"out.csv"_s, u"warning: Export Failed: Could not write %1: "_s + kLinkRefused,
         [](ScriptedPrompts &) { StudentsPage().onExportCsv(); });
    // The click runs the connected slot before it returns, while the temporary dialog still
    // exists.
    page(u"learner import template"_s, u"out.csv"_s,
         u"warning: Template Not Saved: Could not write %1: "_s + kLinkRefused,
         [](ScriptedPrompts &) { StudentImportDialog().templateButton()->click(); });
    page(u"marksheet return"_s, u"out.csv"_s, exportFailed,
         [](ScriptedPrompts &) { AssessmentsPage().onExportKnecCbaFile(); });
    // The template is saved from a button inside the dialog that the marks import opens, so the
    // import is started to get at it.
    page(u"marksheet template"_s, u"out.csv"_s, exportFailed, [](ScriptedPrompts &prompts) {
        // Plays the user at that dialog: finds the button by its label, clicks it, then dismisses
        // the dialog so that no marks are imported. If the label changes, nothing is clicked, no
        // message appears and the control run fails.
        prompts.onDialog = [](QDialog *dialog) {
            for (QPushButton *button : dialog->findChildren<QPushButton *>())
                if (button->text() == u"Save Broadsheet Template"_s) button->click();
            return int(QDialog::Rejected);
        };
        AssessmentsPage().onImportMarksCsv();
    });
    page(u"broadsheet"_s, u"out.csv"_s, exportFailed, [](ScriptedPrompts &) {
        BroadsheetDialog dialog;
        // The box is looked up by its object name, and the text must be one of its entries for the
        // selection to change.
        dialog.findChild<QComboBox *>(u"gradeBox"_s)->setCurrentText(kGrade);
        dialog.exportCsv();
    });
    page(u"LaTeX template source"_s, u"out.tex"_s,
         u"critical: Save Error: Could not save print template to:\n%1\n\n"_s + kLinkRefused,
         [](ScriptedPrompts &) {
             QWidget parent;
             StudioOutputRequest request;
             request.templateIndex = CircularTemplate;
             request.latexSource = u"\\documentclass{article}"_s;
             // The template tab holds the chosen learner's card of the studio's term: it has a mark.
             DatabaseManager *dbm = DatabaseManager::instance();
             // Read when the writer runs, not when the table is built, so it finds the learner
             // that init() filed.
             const QList<StudentRecord> learners =
                 dbm->fetchStudentsForUser(dbm->currentUser(), QString(), QString(), QString(), QString())
                     .value();
             if (!learners.isEmpty()) request.learnerId = learners.first().id;
             if (!learners.isEmpty()) {
                 // Filed by a role that records marks.
                 const ActingUserScope recorder(userOfRole(u"Principal"_s));
                 // Term and year are taken from the request itself, so the mark falls in the
                 // period the request asks for. The acting role ends with this block, before the
                 // source is saved.
                 dbm->saveAssessment(assessmentMark(learners.first().id, u"Mathematics"_s, 60,
                                                    request.texts.term, QString(),
                                                    request.texts.academicYear));
             }
             saveStudioLatexSource(&parent, request);
         });
    // Goes straight to the database manager with no chooser, which is why the sign-in test leaves
    // this row out. Its failure text names the path but gives no reason.
    all[u"candidate registration"_s] = {
        u"out.csv"_s, u"Cannot open %1 for writing."_s, [](const QString &path, ScriptedPrompts &) {
            QString error;
            const bool written = DatabaseManager::instance()->exportKnecCandidatesCsv(u"KJSEA"_s, QString(),
                                                                                      path, nullptr, &error);
            return fromError(written, error);
        }};

    // The expected text begins with a line break because the part cut from the log does too.
    all[u"LaTeX PDF"_s] = {
        u"out.pdf"_s, u"\nCould not write %1: "_s + kLinkRefused, [](const QString &path, ScriptedPrompts &) {
            QString log;
            const bool written = compileLatexToPdf(
                u"\\documentclass{article}\\begin{document}Hi\\end{document}"_s, path, &log);
            // The engine's own output comes first; the writer's words end the log.
            const qsizetype own = log.lastIndexOf(u"\nCould not write"_s);
            // With the log "engine text\nCould not write ...", the break is at 11 and mid(11)
            // keeps it and what follows. If the line is missing, the position is -1 and the whole
            // log is returned, so a failed control run shows what the engine said.
            return fromError(written, own < 0 ? log : log.mid(own));
        }};

    // The expected text is fixed and carries neither path nor reason.
    all[u"encrypted backup"_s] = {
        u"out.qla"_s, u"Cannot write encrypted backup file."_s, [](const QString &path, ScriptedPrompts &) {
            QString error;
            VaultHeader header;
            header.format = u"quellora-backup"_s;
            const bool written = writeEncryptedVault("payload", header, path, u"pass phrase"_s, &error);
            return fromError(written, error);
        }};
    all[u"decrypted snapshot"_s] = {
        u"out.sqlite3"_s, u"Cannot write decrypted snapshot."_s, [](const QString &path, ScriptedPrompts &) {
            // The vault to decrypt is made in a folder of its own. Beside the target it would be
            // counted as a stray file by the link test.
            QTemporaryDir source;
            const QString vault = source.filePath(u"in.qla"_s);
            QString error;
            // The second step runs only if the first succeeded, so the error text belongs to the
            // step that failed. A vault that could not be made gives a different text from the one
            // expected for the snapshot.
            const bool written =
                writeEncryptedVault("payload", VaultHeader(), vault, u"pass phrase"_s, &error) &&
                decryptVaultToFile(vault, path, u"pass phrase"_s, &error);
            return fromError(written, error);
        }};
    return all;
}

// A desk where, while a file chooser was open, its user was signed out and another signed in
// (a teacher, after the head who opened it).
class SignedInWhileChoosing : public ScriptedPrompts {
public:
    // The scripted answer is fetched first and the user changed after it, so the chooser is opened
    // by one user and answered under another.
    QString askSaveFileName(QWidget *parent, const QString &title, const QString &suggested,
                            const QString &filter) override {
        return signedInMeanwhile(ScriptedPrompts::askSaveFileName(parent, title, suggested, filter));
    }
    QString askOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                            const QString &filter) override {
        return signedInMeanwhile(ScriptedPrompts::askOpenFileName(parent, title, folder, filter));
    }
    QString askExistingFolder(QWidget *parent, const QString &title, const QString &folder) override {
        return signedInMeanwhile(ScriptedPrompts::askExistingFolder(parent, title, folder));
    }

private:
    // Gives the chosen path back unchanged; withholding it is left to the code that opened the
    // chooser. The new user stays signed in until cleanup().
    static QString signedInMeanwhile(const QString &chosen) {
        DatabaseManager::instance()->setCurrentUser(userWith(u"Teacher"_s, u"teacher"_s, u"Other Teacher"_s));
        return chosen;
    }
};

// Entries of the folder other than those named.
QStringList othersIn(const QString &folder, const QStringList &named) {
    // Hidden entries are included so that leftovers with a dotted name are seen, and System
    // because Qt lists links to missing files only with it. With out.pdf and plain-out.pdf named,
    // a stray .out.tmp would be returned.
    QStringList others;
    for (const QString &entry :
         QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System))
        if (!named.contains(entry)) others << entry;
    return others;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, so a row starts with its own database,
// signed-in principal, one learner and empty prompts, and can't lean on what another row left
// there.
class FileWritersTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_school;
    // Answers the choosers and records the messages of the pages. Two tests swap it for
    // SignedInWhileChoosing, destroying the old one first so that the two don't exist at the same
    // time.
    std::unique_ptr<ScriptedPrompts> m_prompts;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // The vault rows work from a pass phrase and run their writer twice each; a low count
        // keeps them quick.
        setVaultKeyIterations(1000);
    }

    // The database comes first because the learner is filed in it and the pages read from it.
    void init() {
        m_school = std::make_unique<ScratchDatabase>();
        QVERIFY(m_school->ok());
        LocalizationManager::instance()->loadLocaleSettings();
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"Principal"_s, u"principal"_s, u"Grace Wanjiku"_s));
        // Gives the learner list a row and the LaTeX writer the learner it looks for.
        QVERIFY(addLearner(u"ADM-0001"_s, u"Amina Hassan"_s) > 0);
        m_prompts = std::make_unique<ScriptedPrompts>();
    }

    // Takes things down in the reverse order of init(). Clearing the user also undoes the change
    // SignedInWhileChoosing makes.
    void cleanup() {
        m_prompts.reset();
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        m_school.reset();
    }

    void linkAtTheTargetIsRefused_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<bool>("dangling");
        // Qt Test calls data functions before init(), when there is no scratch database. Building
        // the table must therefore not touch the database; that is left to the write functions.
        for (const auto &[name, writer] : writers()) {
            QTest::addRow("%s, link to a file", qPrintable(name)) << name << false;
            QTest::addRow("%s, dangling link", qPrintable(name)) << name << true;
        }
    }

    // Runs the writer on a plain file, puts a link at the target, runs it again, then checks the
    // result, the text, the link, the file it points at and both folders.
    void linkAtTheTargetIsRefused() {
        QFETCH(QString, writer);
        QFETCH(bool, dangling);
        // A copy, because writers() returns a temporary and a reference into it would be left
        // dangling after this line.
        const Writer chosen = writers().at(writer);
        QTemporaryDir outside;
        QTemporaryDir chosenFolder;
        QVERIFY(outside.isValid() && chosenFolder.isValid());
        const QString target =
            chosen.fixedTarget ? chosen.fixedTarget() : chosenFolder.filePath(chosen.fileName);
        const QString folder = QFileInfo(target).absolutePath();
        // The spool's folder may not exist yet; for the others this changes nothing.
        QVERIFY(QDir().mkpath(folder));
        // The spool path is the same in both of its rows, so a file from before could be in the
        // way. Removing a file that isn't there does no harm.
        QFile::remove(target);

        // The writer works: a plain file in the same folder is written.
        const QString plain =
            chosen.fixedTarget ? target : chosenFolder.filePath(u"plain-"_s + chosen.fileName);
        const Outcome control = chosen.write(plain, *m_prompts);
        QVERIFY2(control.written, qPrintable(control.said));
        QVERIFY(QFileInfo(plain).size() > 0);
        // QFile::link does not replace an existing file. For the spool, the control run has just
        // written to this very path.
        QFile::remove(target);

        const QString victim = outside.filePath(u"victim.txt"_s);
        const QByteArray before("someone else's file\n");
        // The dangling row leaves the file uncreated, so its appearance later would show a write
        // through the link.
        if (!dangling) QVERIFY(writeFileBytes(victim, before));
        QVERIFY(QFile::link(victim, target));
        // Without this, the message of the control run could be read as the answer of the refused
        // one if the page stayed silent.
        m_prompts->messages.clear();

        const Outcome refused = chosen.write(target, *m_prompts);
        QVERIFY(!refused.written);
        QCOMPARE(refused.said,
                 chosen.failure.contains(u"%1"_s) ? chosen.failure.arg(target) : chosen.failure);
        // Would be empty if the writer had replaced the link with a file of its own.
        QCOMPARE(QFileInfo(target).symLinkTarget(), victim);
        if (dangling)
            QVERIFY(!QFileInfo::exists(victim));
        else
            QCOMPARE(readFileBytes(victim), before);
        // Catches anything new beside the linked file, such as a temporary file made next to it.
        QCOMPARE(othersIn(outside.path(), dangling ? QStringList() : QStringList{u"victim.txt"_s}),
                 QStringList());
        // The same check for the target's own folder. For the spool both names are one, since it
        // has no separate control file.
        QCOMPARE(othersIn(folder, {QFileInfo(target).fileName(), QFileInfo(plain).fileName()}),
                 QStringList());
        // Removes the link, not what it points to. The spool's link lies outside the temporary
        // folders and would otherwise stay behind.
        QFile::remove(target);
    }

    // An export writes only for the user who asked for it: a chooser the head opened and a teacher,
    // signed in since, answered writes nothing of what the head's page read, and says nothing.
    void exportChosenUnderAnotherSignInWritesNothing_data() {
        // Five CSV writers that ask for a file, plus the LaTeX source, which is added by name
        // because it ends in .tex.
        QTest::addColumn<QString>("writer");
        for (const auto &[name, writer] : writers())
            if (!writer.fixedTarget && writer.fileName.endsWith(u".csv"_s) &&
                name != u"candidate registration"_s)
                QTest::newRow(qPrintable(name)) << name;
        QTest::newRow("LaTeX template source") << u"LaTeX template source"_s;
    }

    void exportChosenUnderAnotherSignInWritesNothing() {
        QFETCH(QString, writer);
        m_prompts.reset();
        m_prompts = std::make_unique<SignedInWhileChoosing>();
        QTemporaryDir folder;
        const QString path = folder.filePath(u"export.out"_s);
        // The outcome is ignored, since a silent page reports none; the folder and the messages
        // are checked instead.
        writers().at(writer).write(path, *m_prompts);
        // Shows that a chooser was really opened. Had the writer stopped before asking, the
        // principal would still be signed in and the checks below would pass for nothing.
        QCOMPARE(DatabaseManager::instance()->currentUser().role, u"Teacher"_s);
        QVERIFY2(!QFileInfo::exists(path),
                 qPrintable(writer + u" wrote the head's export for the teacher"_s));
        // Also finds a file saved under a changed name, for instance with another ending added.
        QCOMPARE(othersIn(folder.path(), {}), QStringList());
        QCOMPARE(m_prompts->messages.size(), 0);
    }

    // Every chooser (an export's file, an import's file, a backup's folder) answers the user who
    // opened it, and nothing to one signed in while it was open.
    void choosersAnswerOnlyTheirOpener() {
        const auto answers = [](ScriptedPrompts &prompts) {
            // Numbered answers show which chooser took which; a braced list is evaluated from left
            // to right, so save gets 0, open 1 and folder 2.
            for (int i = 0; i < 3; ++i)
                prompts.fileNames.enqueue(u"/chosen/%1"_s.arg(i));
            Prompts *chooser = Prompts::instance();
            return QStringList{chooser->saveFileName(nullptr, u"Save"_s, u"out.csv"_s, QString()),
                               chooser->openFileName(nullptr, u"Open"_s, QString(), QString()),
                               chooser->existingFolder(nullptr, u"Folder"_s, QString())};
        };
        QCOMPARE(answers(*m_prompts), (QStringList{u"/chosen/0"_s, u"/chosen/1"_s, u"/chosen/2"_s}));
        m_prompts.reset();
        m_prompts = std::make_unique<SignedInWhileChoosing>();
        // The second and third choosers are opened with the teacher already signed in, and a
        // teacher of the same name and role signs in again. They too must answer nothing, so
        // comparing roles or names would not be enough.
        QCOMPARE(answers(*m_prompts), (QStringList{QString(), QString(), QString()}));
    }

    // Record text that a spreadsheet would run as a formula is written as text in the exports
    // meant for spreadsheets; the national return and the candidate file keep it as it stands.
    // Numbers, signed ones included, stay numbers.
    void spreadsheetCellsAreNotFormulas_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // The cell as it stands in the file: wrapped in quotes, with inner quotes doubled. The
        // text =A("x") would be written "=A(""x"")".
        const QString name = u"\"=HYPERLINK(\"\"http://evil.example\"\",\"\"Amina\"\")\""_s;
        // The guarded form has an apostrophe just inside the opening quote, so =1+1 becomes
        // "'=1+1".
        const QString guardedName = u"\"'=HYPERLINK(\"\"http://evil.example\"\",\"\"Amina\"\")\""_s;
        // Each entry includes the opening quote, which tells the two forms apart: "'=1+1" does not
        // contain "=1+1" with its quote in front.
        const QStringList guardedAbsent{name, u"\"@SUM(1+1)\""_s, u"\"=1+1\""_s, u"\"-Otieno\""_s};
        // The guardian's name -Otieno is guarded while the phone number, which also starts with a
        // sign, stays as it is.
        QTest::newRow("learner list")
            << u"learner list"_s
            << QStringList{guardedName, u"\"'@SUM(1+1)\""_s, u"\"'-Otieno\""_s, u"\"+254712345678\""_s}
            << guardedAbsent;
        QTest::newRow("broadsheet") << u"broadsheet"_s
                                    << QStringList{guardedName, u"\"'@SUM(1+1)\""_s, u"\"'=1+1\""_s}
                                    << guardedAbsent;
        QTest::newRow("marksheet template")
            << u"marksheet template"_s << QStringList{guardedName} << guardedAbsent;
        // A lone apostrophe is listed as absent, so one anywhere in the file fails the row, not
        // just one before a formula.
        QTest::newRow("marksheet return kept")
            << u"marksheet return"_s << QStringList{name, u"\"@SUM(1+1)\""_s} << QStringList{u"'"_s};
        QTest::newRow("candidate registration kept")
            << u"candidate registration"_s << QStringList{name, u"\"@SUM(1+1)\""_s} << QStringList{u"'"_s};
    }

    void spreadsheetCellsAreNotFormulas() {
        QFETCH(QString, writer);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        DatabaseManager *dbm = DatabaseManager::instance();
        // Year and term match those of the mark saved below, so the exports for the current term
        // include it.
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(dbm->setSetting(u"current_term"_s, u"Term 1"_s));
        const int id = addLearner(u"ADM-0002"_s, u"=HYPERLINK(\"http://evil.example\",\"Amina\")"_s, kGrade,
                                  u"@SUM(1+1)"_s);
        QVERIFY(id > 0);
        // One value with a leading sign that is a name and one that is a number, to show where the
        // guard stops.
        QVERIFY(exec(dbm->database(), u"UPDATE students SET guardian_name = '-Otieno', "
                                      "guardian_phone = '+254712345678' WHERE id = %1"_s.arg(id)));
        // A subject the school itself was given as a formula: its marks are filed under it.
        QVERIFY(holdSchoolSubjects(dbm->database(), {u"=1+1"_s}));
        {
            // Filed by a role that records marks.
            const ActingUserScope recorder(userOfRole(u"Principal"_s));
            QVERIFY(dbm->saveAssessment(
                assessmentMark(id, u"=1+1"_s, 70, u"Term 1"_s, u"End-Term Exam"_s, u"2026"_s)));
        }

        QTemporaryDir folder;
        const QString path = folder.filePath(u"export.csv"_s);
        const Outcome outcome = writers().at(writer).write(path, *m_prompts);
        QVERIFY2(outcome.written, qPrintable(outcome.said));
        const QString text = QString::fromUtf8(readFileBytes(path));
        QStringList missing;
        // The cells are gathered in lists before comparing, so a failure names each one that is
        // missing or should not be there.
        for (const QString &cell : present)
            if (!text.contains(cell)) missing << cell;
        QStringList found;
        for (const QString &cell : absent)
            if (text.contains(cell)) found << cell;
        QCOMPARE(missing, QStringList());
        QCOMPARE(found, QStringList());
    }
};

// Supplies a main() with a QApplication, which the pages and dialogs built by the writers need.
QTEST_MAIN(FileWritersTest)
#include "tst_file_writers.moc"
