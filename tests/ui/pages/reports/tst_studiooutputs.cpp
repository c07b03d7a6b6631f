// The report studio's four outputs (print preview, PDF export, typeset template, saved source),
// driven with the prompts scripted: each template reaches paper in its orientation under its
// proposed name, a fee-locked report card is held on every road to every role the policy holds,
// a teacher reaches only their own classes, and a write that fails says so and keeps the old
// file.

#include "core/curriculum/LocalizationManager.h"
#include "core/database/AcademicFixture.h"
#include "core/learners/LearnerRecords.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"
#include "ui/pages/reports/ReportStudioOutputs.h"
#include "ui/pages/students/StudentsFixture.h"

#include "support/DocumentFixtures.h"
#include "support/LimitedWrite.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/QueryPlans.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QFileInfo>

#include <functional>
#include <iterator>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSmallSource =
    u"\\documentclass{article}\n\\begin{document}\nStudio template source\n\\end{document}\n"_s;

using StudioAction = std::function<void(QWidget *, const StudioOutputRequest &)>;

struct NamedAction {
    const char *name;
    StudioAction run;
};

const NamedAction kActions[] = {{"print", printStudioDocument},
                                {"export", exportStudioPdf},
                                {"typeset", compileStudioLatex},
                                {"save source", saveStudioLatexSource}};

StudioOutputRequest requestFor(int templateIndex, int learnerId, const QString &source = kSmallSource) {
    StudioOutputRequest request;
    request.templateIndex = templateIndex;
    request.learnerId = learnerId;
    request.latexSource = source;
    return request;
}

QString upperText(const QString &pdf, int page = 1) {
    return foldBlanks(PdfProbe(pdf).text(page)).toUpper();
}

QStringList folderEntries(const QString &folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

const QString kLockedText =
    u"Summative Report Card for Esther Njeri (ADM-005) is locked by institutional fee policy.\n\n"
    "Current Fee Balance: KES 5,000.00\nFee Lock Threshold: KES 5,000.00\n\n"
    "Access to exam results and report cards is restricted until the fee balance is cleared or "
    "authorized by the School Principal."_s;

// The child's side of a write that must fail: a principal's studio writes path through the
// action its file name names, and reports the last message it showed.
bool writeThroughStudio(const QString &path, QString *message) {
    setApplicationIdentity();
    StudentsFixture fixture;
    if (!fixture.ok() || !fixture.seedRegister()) {
        *message = u"no school"_s;
        return true;
    }
    const StudioOutputRequest request =
        requestFor(MeritCertificateTemplate, StudentsFixture::idOf(u"ADM-004"_s));
    // The template tab holds David's card of the studio's term, which has a mark to show.
    if (!DatabaseManager::instance()->saveAssessment(assessmentMark(request.learnerId, u"Mathematics"_s, 70,
                                                                    request.texts.term, QString(),
                                                                    request.texts.academicYear))) {
        *message = u"no mark"_s;
        return true;
    }
    fixture.prompts.fileNames.enqueue(path);
    const QString name = QFileInfo(path).fileName();
    if (name == u"export.pdf"_s)
        exportStudioPdf(nullptr, request);
    else if (name == u"template.pdf"_s)
        compileStudioLatex(nullptr, request);
    else
        saveStudioLatexSource(nullptr, request);
    if (fixture.prompts.messages.isEmpty()) {
        *message = u"no message"_s;
        return true;
    }
    const ScriptedPrompts::Message &last = fixture.prompts.messages.last();
    *message = last.kind + u'|' + last.title + u'|' + last.text;
    return last.kind == u"information"_s;
}

} // namespace

class StudioOutputsTest : public PageTest<StudentsFixture> {
    Q_OBJECT

protected:
    void setUpFixture() override {
        PageTest::setUpFixture();
        if (QTest::currentTestFailed()) return;
        QCOMPARE(PdfProbe::missingTools(), QStringList());
        QVERIFY2(findLatexEngine(nullptr), "pdflatex is needed for the typesetting tests");
        QVERIFY(m_fixture->seedRegister());
        LocalizationManager::instance()->loadLocaleSettings();
        // Every learner has a mark of the studio's term and year, so each card has one to show.
        const ReportDocumentTexts texts;
        DatabaseManager *dbm = DatabaseManager::instance();
        for (const StudentRecord &learner : dbm->fetchStudents(QString(), QString(), QString()).value())
            QVERIFY(dbm->saveAssessment(
                assessmentMark(learner.id, u"Mathematics"_s, 70, texts.term, QString(), texts.academicYear)));
    }

    ScriptedPrompts &prompts() { return m_fixture->prompts; }

private slots:
    // A term and year in which the learner has no marks is refused on every road to the card
    // (print, export, typeset, save source) with a sentence naming the learner and the term; no
    // preview opens and no file is asked for.
    void termWithoutMarksIsRefusedOnEveryRoad() {
        StudentsFixture::signIn(u"Principal"_s);
        const int david = StudentsFixture::idOf(u"ADM-004"_s);
        for (const NamedAction &action : kActions) {
            prompts().messages.clear();
            StudioOutputRequest request = requestFor(ReportCardTemplate, david);
            request.texts.term = u"Term 1"_s;
            request.texts.academicYear = u"2027"_s;
            action.run(nullptr, request);
            QCOMPARE(prompts().dialogTitles, QStringList());
            QCOMPARE(prompts().suggestedFileNames, QStringList());
            QCOMPARE(prompts().messages.size(), 1);
            QCOMPARE(prompts().messages.first().title, u"No Marks for This Term"_s);
            QCOMPARE(prompts().messages.first().text,
                     u"David Mwangi (ADM-004) has no marks recorded for Term 1 2027, so no report card is "
                     "made for that term."_s);
        }
    }

    // One row per template, for a principal: printing opens the template's preview in its
    // orientation, exporting proposes the template's name (record text made safe) and writes the
    // same document as an A4 PDF.
    void eachTemplateReachesPaper_data() {
        QTest::addColumn<int>("templateIndex");
        QTest::addColumn<QString>("admission");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("0 report card")
            << 0 << "ADM-004"
            << "ReportCard_ADM-004.pdf" << true << 1 << QStringList{u"DAVID MWANGI"_s};
        QTest::newRow("1 identity card proof")
            << 1 << "ADM-004"
            << "Student_ID_Card_ADM-004.pdf" << true << 1 << QStringList{u"DAVID MWANGI"_s};
        // Seven learners: two sheets.
        QTest::newRow("2 batch identity cards, whole school")
            << 2 << "ADM-004"
            << "Batch_Student_ID_Cards_A4.pdf" << true << 2
            << QStringList{u"ACHIENG OTIENO"_s, u"BRIAN KAMAU"_s, u"DAVID MWANGI"_s};
        QTest::newRow("3 fee receipt")
            << 3 << "ADM-004"
            << "Fee_Receipt_ADM-004.pdf" << true << 1 << QStringList{u"DAVID MWANGI"_s, u"300.00"_s};
        QTest::newRow("4 merit certificate, landscape")
            << 4 << "ADM-004"
            << "Merit_Certificate_ADM-004.pdf" << false << 1 << QStringList{u"DAVID MWANGI"_s};
        QTest::newRow("5 closing letter")
            << 5 << "ADM-004"
            << "Closing_Letter_ADM-004.pdf" << true << 1 << QStringList{u"DAVID MWANGI"_s};
        QTest::newRow("6 fee notices, whole school in admission order")
            << 6 << "ADM-004"
            << "MultiUp_Fee_Notices_A4.pdf" << true << 3
            << QStringList{u"ACHIENG OTIENO"_s, u"BRIAN KAMAU"_s, u"CHERUTO KIPRONO"_s};
        QTest::newRow("7 leaving certificate")
            << 7 << "ADM-004"
            << "Leaving_Certificate_ADM-004.pdf" << true << 1 << QStringList{u"DAVID MWANGI"_s};
        QTest::newRow("8 examination permit, desk from the id")
            << 8 << "ADM-005"
            << "Examination_Permit_Card_ADM-005.pdf" << true << 1
            << QStringList{u"ESTHER NJERI"_s, u"DESK-05"_s, u"2026 TERM 3 SUMMATIVE ASSESSMENTS"_s};
        QTest::newRow("admission number made safe for a file name")
            << 4 << "../ADM 9/B"
            << "Merit_Certificate__._ADM_9_B.pdf" << false << 1 << QStringList{u"NINE BEE"_s};
    }
    void eachTemplateReachesPaper() {
        QFETCH(int, templateIndex);
        QFETCH(QString, admission);
        QFETCH(QString, proposed);
        QFETCH(bool, portrait);
        QFETCH(int, pages);
        QFETCH(QStringList, texts);
        if (StudentsFixture::idOf(admission) == 0) QVERIFY(addLearner(admission, u"Nine Bee"_s) > 0);
        const int id = StudentsFixture::idOf(admission);
        if (templateIndex == ExamPermitTemplate) QCOMPARE(id, 5);
        const StudioOutputRequest request = requestFor(templateIndex, id);

        PreviewCapture capture;
        capture.answer(prompts(), m_fixture->folder());
        printStudioDocument(nullptr, request);
        QCOMPARE(capture.files.size(), 1);
        QCOMPARE(capture.orientation, portrait ? QPageLayout::Portrait : QPageLayout::Landscape);
        QVERIFY2(PdfProbe::missingTexts(upperText(capture.files.first()), texts).isEmpty(),
                 qPrintable(PdfProbe::missingTexts(upperText(capture.files.first()), texts)));

        const QString pdf = m_fixture->filePath(u"export.pdf"_s);
        prompts().fileNames.enqueue(pdf);
        exportStudioPdf(nullptr, request);
        QCOMPARE(prompts().suggestedFileNames, QStringList{proposed});
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"PDF Exported"_s});
        QCOMPARE(prompts().messages.first().text, u"Successfully exported PDF document:\n"_s + pdf);
        const PdfInfo info = PdfProbe(pdf).info();
        QCOMPARE(info.pages, pages);
        QVERIFY(info.isA4());
        QCOMPARE(info.isPortrait(), portrait);
        QVERIFY2(PdfProbe::missingTexts(upperText(pdf), texts).isEmpty(),
                 qPrintable(PdfProbe::missingTexts(upperText(pdf), texts)));
        if (templateIndex == FeeNoticesTemplate) {
            const QString page = upperText(pdf);
            QVERIFY2(page.indexOf(texts.at(0)) < page.indexOf(texts.at(1)) &&
                         page.indexOf(texts.at(1)) < page.indexOf(texts.at(2)),
                     qPrintable(page));
        }
    }

    // Every output asks which learners the user reaches, which at a large school is the whole
    // register: it is read on a worker of its own with a progress window, never on the window's
    // connection, and the document is made of the learner chosen. A read the person cancels
    // makes nothing.
    void theLearnersInScopeAreReadOffTheWindow() {
        const StudioOutputRequest request =
            requestFor(MeritCertificateTemplate, StudentsFixture::idOf(u"ADM-004"_s));
        const QString pdf = m_fixture->filePath(u"worker.pdf"_s);
        prompts().fileNames.enqueue(pdf);
        const QStringList onTheWindow = statementsRunBy(DatabaseManager::instance()->database(),
                                                        [&] { exportStudioPdf(nullptr, request); });
        for (const QString &statement : onTheWindow)
            QVERIFY2(!statement.contains(u"FROM students s"_s) || statement.contains(u"s.id = "_s),
                     qPrintable(u"read on the window: "_s + statement));
        QVERIFY(prompts().progressLabels.contains(u"Reports Center\nReading the learners\u2026"_s));
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"PDF Exported"_s});
        QVERIFY(QFileInfo::exists(pdf));

        prompts().cancelProgressAt = 0;
        const QString cancelled = m_fixture->filePath(u"cancelled.pdf"_s);
        prompts().fileNames.enqueue(cancelled);
        exportStudioPdf(nullptr, request);
        QVERIFY(!QFileInfo::exists(cancelled));
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"PDF Exported"_s});
    }

    // The studio's report card reports the term and year the studio names, not every mark the
    // learner ever had.
    void reportCardCarriesTheChosenTerm() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const int david = StudentsFixture::idOf(u"ADM-004"_s);
        for (const auto &[subject, term, year] :
             {std::tuple{"Mathematics", "Term 2", "2026"}, std::tuple{"English Language", "Term 1", "2026"},
              std::tuple{"Kiswahili Lugha", "Term 2", "2025"}})
            QVERIFY(dbm->saveAssessment(assessmentMark(david, QString::fromLatin1(subject), 70,
                                                       QString::fromLatin1(term), QString(),
                                                       QString::fromLatin1(year))));
        StudioOutputRequest request = requestFor(ReportCardTemplate, david);
        request.texts.term = u"Term 2"_s;
        const QString pdf = m_fixture->filePath(u"card.pdf"_s);
        prompts().fileNames.enqueue(pdf);
        exportStudioPdf(nullptr, request);
        const QString text = foldBlanks(PdfProbe(pdf).text());
        QVERIFY2(text.contains(u"Term: Term 2"_s) && text.contains(u"Mathematics"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"English Language"_s) && !text.contains(u"Kiswahili"_s), qPrintable(text));
    }

    // Esther owes 5,000.00, which reaches the lock. Her report card leaves the studio on no road
    // for the teacher of her class: not previewed, exported, typeset or saved as source, also
    // from a template whose print tab holds her report card's source. A principal gets each.
    void feeLockHoldsEveryRoad_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("released");
        QTest::newRow("teacher of her class") << "Teacher" << false;
        QTest::newRow("principal") << "Principal" << true;
    }
    void feeLockHoldsEveryRoad() {
        QFETCH(QString, role);
        QFETCH(bool, released);
        QVERIFY(addStaff(u"TSC-9"_s, u"Wanjiru Kamau"_s, u"wkamau"_s, u"Grade 8 (JSS) (West)"_s) > 0);
        StudentsFixture::signIn(role);
        const int esther = StudentsFixture::idOf(u"ADM-005"_s);
        PreviewCapture capture;
        capture.answer(prompts(), m_fixture->folder());
        const QStringList files = {u"card.pdf"_s, u"typeset.pdf"_s, u"card.tex"_s, u"certificate-tab.pdf"_s};
        for (const QString &file : files)
            prompts().fileNames.enqueue(m_fixture->filePath(file));

        const StudioOutputRequest card = requestFor(ReportCardTemplate, esther);
        printStudioDocument(nullptr, card);
        exportStudioPdf(nullptr, card);
        compileStudioLatex(nullptr, card);
        saveStudioLatexSource(nullptr, card);
        compileStudioLatex(nullptr, requestFor(MeritCertificateTemplate, esther));

        if (!released) {
            QCOMPARE(prompts().dialogTitles, QStringList());
            QCOMPARE(prompts().suggestedFileNames, QStringList());
            QCOMPARE(prompts().messages.size(), 5);
            for (const ScriptedPrompts::Message &message : std::as_const(prompts().messages)) {
                QCOMPARE(message.kind, u"warning"_s);
                QCOMPARE(message.title, u"Report Card Locked — Fee Policy"_s);
                QCOMPARE(message.text, kLockedText);
            }
            for (const QString &file : files)
                QVERIFY2(!QFileInfo::exists(m_fixture->filePath(file)), qPrintable(file));
            return;
        }
        QCOMPARE(prompts().dialogTitles, QStringList{u"Print Preview — CBC Report Card (Esther Njeri)"_s});
        QCOMPARE(m_fixture->messageTitles(),
                 (QStringList{u"PDF Exported"_s, u"PDF Exported"_s, u"Saved"_s, u"PDF Exported"_s}));
        QVERIFY(upperText(capture.files.first()).contains(u"ESTHER NJERI"_s));
        QVERIFY(upperText(m_fixture->filePath(u"card.pdf"_s)).contains(u"ESTHER NJERI"_s));
        QVERIFY(upperText(m_fixture->filePath(u"typeset.pdf"_s)).contains(u"STUDIO TEMPLATE SOURCE"_s));
        QCOMPARE(readFileBytes(m_fixture->filePath(u"card.tex"_s)), kSmallSource.toUtf8());
        QCOMPARE(PdfProbe(m_fixture->filePath(u"certificate-tab.pdf"_s)).info().pages, 1);
    }

    // A teacher of Grade 8 East has David and Faith. Esther, in West, is refused on every road
    // with a message that says why; the sheets of many learners hold the teacher's own; a document
    // of one learner with nobody chosen (or a learner gone from the register) is refused with a
    // sentence, never made for the first of them; a teacher bound to no staff row gets nothing at
    // all, never the school's first learner, and each output says why.
    void teacherStaysInScope() {
        QVERIFY(addStaff(u"TSC-1"_s, u"Peter Ochieng"_s, u"pochieng"_s, u"Grade 8 (JSS) (East)"_s) > 0);
        StudentsFixture::signIn(u"Teacher"_s, u"pochieng"_s, u"Peter Ochieng"_s);
        PreviewCapture capture;
        capture.answer(prompts(), m_fixture->folder());
        const int esther = StudentsFixture::idOf(u"ADM-005"_s);

        for (const int templateIndex : {int(ReportCardTemplate), int(IdCardProofTemplate)}) {
            for (const NamedAction &action : kActions) {
                prompts().messages.clear();
                prompts().fileNames.enqueue(m_fixture->filePath(u"outside"_s));
                action.run(nullptr, requestFor(templateIndex, esther));
                QCOMPARE(m_fixture->messageTitles(), QStringList{u"Access Restricted"_s});
                QCOMPARE(
                    prompts().messages.first().text,
                    u"The documents of Esther Njeri (ADM-005) are not available to you: the learner is not "
                    "in a class you teach."_s);
                prompts().fileNames.clear();
            }
        }
        QCOMPARE(prompts().dialogTitles, QStringList());
        QCOMPARE(prompts().suggestedFileNames, QStringList());
        QVERIFY(!QFileInfo::exists(m_fixture->filePath(u"outside"_s)));
        prompts().messages.clear();

        const QString sheet = m_fixture->filePath(u"sheet.pdf"_s);
        prompts().fileNames.enqueue(sheet);
        exportStudioPdf(nullptr, requestFor(IdCardBatchTemplate, 0));
        printStudioDocument(nullptr, requestFor(FeeNoticesTemplate, 0));
        QCOMPARE(capture.files.size(), 1);
        for (const QString &text : {upperText(sheet), upperText(capture.files.first())}) {
            QVERIFY2(text.contains(u"DAVID MWANGI"_s) && text.contains(u"FAITH WAMBUI"_s), qPrintable(text));
            QVERIFY2(!text.contains(u"ACHIENG"_s) && !text.contains(u"ESTHER"_s), qPrintable(text));
        }
        const int gone = StudentsFixture::idOf(u"ADM-004"_s) + 1000;
        for (const int learner : {0, gone}) {
            for (const NamedAction &action : kActions) {
                prompts().messages.clear();
                const int choosers = prompts().suggestedFileNames.size();
                prompts().fileNames.enqueue(m_fixture->filePath(u"first.pdf"_s));
                action.run(nullptr, requestFor(IdCardProofTemplate, learner));
                prompts().fileNames.clear();
                QCOMPARE(m_fixture->messageTitles(), QStringList{u"No Learner Chosen"_s});
                QCOMPARE(prompts().suggestedFileNames.size(), choosers);
            }
        }
        QVERIFY(!QFileInfo::exists(m_fixture->filePath(u"first.pdf"_s)));

        StudentsFixture::signIn(u"Teacher"_s, u"nobody"_s, u"No Staff Row"_s);
        prompts().messages.clear();
        const QStringList before = folderEntries(m_fixture->folder());
        const int dialogs = prompts().dialogTitles.size();
        const int choosers = prompts().suggestedFileNames.size();
        for (const NamedAction &action : kActions) {
            prompts().fileNames.enqueue(m_fixture->filePath(u"empty-scope"_s));
            action.run(nullptr, requestFor(IdCardProofTemplate, 0));
            prompts().fileNames.clear();
        }
        // Nothing is made, and each output says why rather than doing nothing.
        QCOMPARE(m_fixture->messageTitles(), QStringList(qsizetype(std::size(kActions)), u"No Learners"_s));
        for (const ScriptedPrompts::Message &message : prompts().messages)
            QVERIFY2(message.text.startsWith(u"None of the school's learners is in a class you teach, so no "
                                             u"document was made."_s),
                     qPrintable(message.text));
        QCOMPARE(prompts().dialogTitles.size(), dialogs);
        QCOMPARE(prompts().suggestedFileNames.size(), choosers);
        QCOMPARE(folderEntries(m_fixture->folder()), before);
    }

    // Faith has no payment: the receipt is neither previewed nor exported, and each road says
    // why in its own words without opening a dialog.
    void receiptWithoutPaymentOpensNothing() {
        const StudioOutputRequest request =
            requestFor(FeeReceiptTemplate, StudentsFixture::idOf(u"ADM-006"_s));
        prompts().fileNames.enqueue(m_fixture->filePath(u"receipt.pdf"_s));
        printStudioDocument(nullptr, request);
        exportStudioPdf(nullptr, request);
        QCOMPARE(prompts().dialogTitles, QStringList());
        QCOMPARE(prompts().suggestedFileNames, QStringList());
        QCOMPARE(m_fixture->messageTitles(),
                 (QStringList{u"No Fee Payments Recorded"_s, u"No Fee Payments Recorded"_s}));
        QCOMPARE(prompts().messages.at(0).kind, u"information"_s);
        QCOMPARE(
            prompts().messages.at(0).text,
            u"No fee payment has been recorded for Faith Wambui (ADM-006).\n\nPlease record a payment in "
            "Finance & Fees first before printing an official receipt."_s);
        QCOMPARE(
            prompts().messages.at(1).text,
            u"No fee payment has been recorded for Faith Wambui (ADM-006).\n\nPlease record a payment in "
            "Finance & Fees first before exporting an official receipt."_s);
    }

    // Cancelling a chooser ends the action: nothing written, nothing said.
    void cancelWritesNothing() {
        const QStringList before = folderEntries(m_fixture->folder());
        for (const NamedAction &action : kActions) {
            if (QByteArray(action.name) == "print") continue;
            action.run(nullptr, requestFor(ReportCardTemplate, StudentsFixture::idOf(u"ADM-004"_s)));
        }
        QCOMPARE(
            prompts().suggestedFileNames,
            (QStringList{u"ReportCard_ADM-004.pdf"_s, u"Quellora_Report.pdf"_s, u"Quellora_Template.txt"_s}));
        QCOMPARE(prompts().messages.size(), 0);
        QCOMPARE(folderEntries(m_fixture->folder()), before);
    }

    // The template tab's text as the person left it is what the engine typesets and what the
    // source file holds; a source the engine rejects gives the start of its log, no more.
    void templateTabIsTypesetAsEdited() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const StudentRecord david = dbm->fetchStudentById(StudentsFixture::idOf(u"ADM-004"_s)).value();
        QString source = buildReportCardLatex(cardOf(david, {}), u"Term 3"_s, u"2026"_s, u"Steady work."_s,
                                              QString(), u"Tuesday, 5th January 2027"_s)
                             .value();
        const qsizetype end = source.lastIndexOf(u"\\end{document}"_s);
        QVERIFY(end > 0);
        source.insert(end, u"\\par Typed into the template tab: Ünïcode kept\n"_s);

        const QString pdf = m_fixture->filePath(u"typeset.pdf"_s);
        const QString tex = m_fixture->filePath(u"source.tex"_s);
        prompts().fileNames << pdf << tex;
        compileStudioLatex(nullptr, requestFor(ReportCardTemplate, david.id, source));
        saveStudioLatexSource(nullptr, requestFor(ReportCardTemplate, david.id, source));
        QCOMPARE(prompts().suggestedFileNames,
                 (QStringList{u"Quellora_Report.pdf"_s, u"Quellora_Template.txt"_s}));
        QCOMPARE(m_fixture->messageTitles(), (QStringList{u"PDF Exported"_s, u"Saved"_s}));
        QCOMPARE(prompts().messages.at(0).text, u"Successfully exported document into PDF:\n"_s + pdf);
        QCOMPARE(prompts().messages.at(1).text, u"Saved print template to:\n"_s + tex);
        const PdfInfo info = PdfProbe(pdf).info();
        QVERIFY(info.pages >= 1 && info.isA4());
        QString text;
        for (int page = 1; page <= info.pages; ++page)
            text += foldBlanks(PdfProbe(pdf).text(page));
        QVERIFY2(text.contains(u"Typed into the template tab"_s), qPrintable(text));
        QCOMPARE(readFileBytes(tex), source.toUtf8());

        prompts().messages.clear();
        prompts().fileNames << pdf;
        const QByteArray typeset = readFileBytes(pdf);
        compileStudioLatex(nullptr,
                           requestFor(ReportCardTemplate, david.id,
                                      u"\\documentclass{article}\n\\begin{document}\n\\nosuchcommand\n"_s +
                                          QString(2000, u'x') + u"\n\\end{document}\n"_s));
        QCOMPARE(m_fixture->messageTitles(), QStringList{u"Template Notice"_s});
        const QString notice = prompts().messages.first().text;
        const QString prefix = u"Document publisher reported:\n"_s;
        QVERIFY2(notice.startsWith(prefix) && notice.size() <= prefix.size() + 600, qPrintable(notice));
        QCOMPARE(readFileBytes(pdf), typeset);
    }

    // A folder the writer may not write into: each road reports the failure in its own words
    // and the file already there keeps its bytes.
    void failedWriteKeepsTheOldFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("textStart");
        QTest::newRow("export") << "export.pdf"
                                << "critical"
                                << "Export Error"
                                << "Unable to open PDF file for writing: ";
        QTest::newRow("typeset") << "template.pdf"
                                 << "warning"
                                 << "Template Notice"
                                 << "Document publisher reported:\n";
        QTest::newRow("save source") << "source.tex"
                                     << "critical"
                                     << "Save Error"
                                     << "Could not save print template to:\n";
    }
    void failedWriteKeepsTheOldFile() {
        QFETCH(QString, file);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, textStart);
        const QString folder = m_fixture->filePath(u"locked"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString path = QDir(folder).filePath(file);
        QVERIFY(writeFileBytes(path, "the earlier file"));
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        const LimitedWrite child = writeUnderFileSizeLimit(path, 1LL << 30, ChildRights::HeldToFileModes);
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(child.finished);
        QVERIFY2(child.exitCode == 0, qPrintable(child.message));
        const QStringList said = child.message.split(u'|');
        QCOMPARE(said.value(0), kind);
        QCOMPARE(said.value(1), title);
        QVERIFY2(said.value(2).startsWith(textStart), qPrintable(child.message));
        if (file.endsWith(u".pdf"_s) && kind == u"critical"_s) QCOMPARE(said.value(2), textStart + path);
        QCOMPARE(readFileBytes(path), QByteArray("the earlier file"));
        QCOMPARE(folderEntries(folder), QStringList{file});
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int exitCode = 0;
    if (runLimitedWriteChild(argc, argv, writeThroughStudio, &exitCode)) return exitCode;
    StudioOutputsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_studiooutputs.moc"
