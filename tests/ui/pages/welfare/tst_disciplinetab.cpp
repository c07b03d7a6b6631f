// The discipline tab: the status filter with its colours and counts, logging and updating a
// case, the parent summons letter printed to a PDF printer with record text taken literally, and
// certificate hand-overs.

#include "WelfarePageFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/welfare/WelfareRecords.h"
#include "support/LearnerTyping.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "ui/pages/welfare/CampusWelfarePage.h"
#include "ui/pages/welfare/DisciplineTab.h"
#include "ui/widgets/RegisterPager.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Seeds cases through the shared DatabaseManager, then drives a DisciplineTab by its buttons,
// filter and pager, and compares the cells, summary, stored rows and printed text with exact
// values. A test stores its records first and calls refresh() so the tab reads them. The handler
// in prompts.onDialog has to be set before the click, because it answers the dialog that click
// opens. Messages and dialog titles pile up in prompts over one test, so their indexes run on from
// click to click.
bool addCase(int learner, const QString &status, const QString &severity,
             const QString &description = u"Fight"_s) {
    // No date is set here, yet the summons letter of such a case prints "Date: 2026-03-01": saving
    // fills in the day.
    DisciplineCaseRecord record;
    record.student_id = learner;
    record.category = u"Peer Conflict"_s;
    record.severity = severity;
    record.description = description;
    record.action_taken = u"Guidance & Counseling Session"_s;
    record.status = status;
    return DatabaseManager::instance()->recordDisciplineCase(record);
}

// Column 7 holds the status. The columns run from 0: date, admission number, name, class, category
// with description, severity, action, status.
QString statusOfCase(int row, const DisciplineTab &tab) {
    return cellText(tab.caseTable(), row, 7);
}

} // namespace

// The tests add ADM-001 afresh and expect exact counts, so each run, and each data row of a run,
// needs a register that starts empty.
class DisciplineTabTest : public PageTest<WelfarePageFixture> {
    Q_OBJECT

private slots:
    // Qt Test runs filterColoursAndCounts once per row here. QFETCH needs the same column names
    // and types, so a change to one side must be made on the other.
    void filterColoursAndCounts_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QString>("summary");
        // Statuses are listed newest first, the reverse of the order in which the test stores
        // them. Active means anything but Resolved: Suspended and two Open make 3 of 4.
        QTest::newRow("all") << u"All Cases"_s
                             << QStringList{u"Suspended"_s, u"Resolved"_s, u"Open"_s, u"Open"_s}
                             << u"Discipline Cases Displayed: 4 (3 Active/Pending)"_s;
        QTest::newRow("resolved") << u"Resolved"_s << QStringList{u"Resolved"_s}
                                  << u"Discipline Cases Displayed: 1 (0 Active/Pending)"_s;
        QTest::newRow("open") << u"Open"_s << QStringList{u"Open"_s, u"Open"_s}
                              << u"Discipline Cases Displayed: 2 (2 Active/Pending)"_s;
    }
    void filterColoursAndCounts() {
        QFETCH(QString, filter);
        QFETCH(QStringList, statuses);
        QFETCH(QString, summary);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        QVERIFY(addCase(learner, u"Open"_s, u"Major"_s));
        QVERIFY(addCase(learner, u"Open"_s, u"major"_s));
        QVERIFY(addCase(learner, u"Resolved"_s, u"Critical"_s));
        QVERIFY(addCase(learner, u"Suspended"_s, u"Minor"_s));
        DisciplineTab tab;
        tab.refresh();
        tab.caseFilter()->setCurrentText(filter);
        QStringList shown;
        for (int row = 0; row < tab.caseTable()->rowCount(); ++row) {
            shown << statusOfCase(row, tab);
            const bool resolved = statusOfCase(row, tab) == u"Resolved"_s;
            // Only Resolved gets the first colour; Suspended shares the second with Open, in line
            // with the active count.
            QCOMPARE(cellInk(tab.caseTable(), row, 7), QColor(resolved ? u"#047857"_s : u"#b45309"_s));
            // Only the exact words colour the severity: "major" in lower case stays as it is.
            const QString severity = cellText(tab.caseTable(), row, 5);
            const bool red = severity == u"Major"_s || severity == u"Critical"_s;
            // Two booleans are compared, so a severity that is not red may have any other ink, and
            // a red "Minor" or "major" fails just as a plain "Critical" does.
            QCOMPARE(cellInk(tab.caseTable(), row, 5) == QColor(u"#dc2626"_s), red);
        }
        // Comparing the whole list checks the order and the number of rows as well as the filter.
        QCOMPARE(shown, statuses);
        QCOMPARE(tab.summary()->text(),
                 summary + u"   •   Collected KNEC / Leaving Certificates Logged: 0"_s);
        QCOMPARE(tab.splitter()->orientation(), Qt::Vertical);
    }

    void logAndUpdateCase() {
        // The learner has graduated and is still offered for a conduct case, without the
        // "[Graduated]" mark that the certificate form adds.
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s, u"Day"_s, u"Graduated"_s));
        // A blank user leaves no name to record, which brings out the "Deputy Principal" fallback
        // checked in recorded_by below.
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        DisciplineTab tab;
        tab.refresh();
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(comboTexts(field<QComboBox>(dialog, "learnerBox")),
                           QStringList{u"Achieng Otieno (ADM-001) — Grade 8 (JSS)"_s});
            chooseLearnerOf(dialog, u"ADM-001"_s);
            // Spaces and a line break count as no summary: the save must answer with a message and
            // add no row.
            field<QPlainTextEdit>(dialog, "detailsEdit")->setPlainText(u"  \n "_s);
            field<QComboBox>(dialog, "severityBox")->setCurrentText(u"Minor"_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"+ Log Discipline / Conduct Case"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Incident summary is required."_s);
        QCOMPARE(tab.caseTable()->rowCount(), 0);

        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            chooseLearnerOf(dialog, u"ADM-001"_s);
            // The padding around the details and the action must be gone in the row, which shows
            // "Broke a window" and the bare action.
            field<QPlainTextEdit>(dialog, "detailsEdit")->setPlainText(u" Broke a window "_s);
            field<QComboBox>(dialog, "severityBox")->setCurrentText(u"Major"_s);
            field<QComboBox>(dialog, "actionBox")->setCurrentText(u" Restitution / Property Repair "_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"+ Log Discipline / Conduct Case"_s)->click();
        // The handler sets no category, date or status, so "Conduct & Behavior", 2026-03-01 and
        // Open are what a new case gets by default.
        QCOMPARE(rowTexts(tab.caseTable(), 0),
                 (QStringList{u"2026-03-01"_s, u"ADM-001"_s, u"Achieng Otieno"_s, u"Grade 8 (JSS)"_s,
                              u"Conduct & Behavior — Broke a window"_s, u"Major"_s,
                              u"Restitution / Property Repair"_s, u"Open"_s}));
        QCOMPARE(scalar(m_fixture->db(), u"SELECT recorded_by FROM discipline_records"_s).toString(),
                 u"Deputy Principal"_s);

        buttonWithText(&tab, u"Resolve / Update Status"_s)->click();
        // This is message 1, straight after the validation message 0, so the successful save in
        // between showed none. With no row chosen the button stops at this message.
        QCOMPARE(m_fixture->prompts.messages.at(1).text, u"Select a discipline case row first."_s);
        // The update acts on the table's current row, so a row has to be made current before the
        // button is pressed.
        tab.caseTable()->setCurrentCell(0, 0);
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(field<QComboBox>(dialog, "statusBox")->currentText(), u"Open"_s);
            field<QComboBox>(dialog, "statusBox")->setCurrentText(u"Resolved"_s);
            // An emptied action must not wipe the stored one: column 6 still reads "Restitution /
            // Property Repair" after the save.
            field<QLineEdit>(dialog, "actionEdit")->clear();
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"Resolve / Update Status"_s)->click();
        QCOMPARE(statusOfCase(0, tab), u"Resolved"_s);
        QCOMPARE(cellText(tab.caseTable(), 0, 6), u"Restitution / Property Repair"_s);
    }

    // The letter as the preview prints it: record and setting text with markup and "&" printed
    // as typed, never read as markup.
    void summonsLetterTakesTextLiterally() {
        if (!PdfProbe::missingTools().isEmpty()) QSKIP("poppler-utils are not installed");
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Kilimani <i>Hill</i> & Sons"_s));
        QVERIFY(dbm->setSetting(u"school_phone"_s, u"0712 345 678"_s));
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"<b>Baraka</b> & Otieno"_s);
        // The "%3" guards against chained QString::arg calls, where a later argument would replace
        // a marker that came in with the record's own text.
        QVERIFY(addCase(learner, u"Open"_s, u"Major"_s, u"Wrote <script>x</script> & %3 on the wall"_s));
        DisciplineTab tab;
        tab.refresh();
        buttonWithText(&tab, u"Print Parent Summons / Letter"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(0).text,
                 u"Select a discipline case to preview a parent summons letter."_s);

        // The folder and the PDF in it are deleted when this object goes out of scope, so it must
        // outlive the probe that reads the file.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"summons.pdf"_s);
        m_fixture->prompts.onDialog = [&pdf](QDialog *dialog) {
            auto *preview = qobject_cast<QPrintPreviewDialog *>(dialog);
            if (!preview) return int(QDialog::Rejected);
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            // Emitting the preview's own signal makes the page paint the letter onto this printer,
            // which writes a PDF file instead of needing a device. The printer is local to the
            // handler, so it is finished with the file before the probe opens it.
            emit preview->paintRequested(&printer);
            return int(QDialog::Accepted);
        };
        tab.caseTable()->setCurrentCell(0, 0);
        buttonWithText(&tab, u"Print Parent Summons / Letter"_s)->click();
        // Title 0 belongs to the preview because the first click, with no row selected, opened no
        // dialog. value(0) gives an empty string if none opened, so the comparison fails instead
        // of reading past the end.
        QCOMPARE(m_fixture->prompts.dialogTitles.value(0),
                 u"Official Parent Summons & Conduct Notice — <b>Baraka</b> & Otieno"_s);
        const PdfProbe probe(pdf);
        QCOMPARE(probe.info().pages, 1);
        // simplified() turns line breaks and runs of spaces into single spaces, so a phrase is
        // found even where the letter wraps it.
        const QString text = probe.text(1).simplified();
        for (const QString &expected :
             {u"Kilimani <i>Hill</i> & Sons"_s, u"Tel: 0712 345 678"_s,
              u"OFFICIAL PARENT / GUARDIAN CONDUCT SUMMONS"_s, u"Learner Name: <b>Baraka</b> & Otieno"_s,
              u"Admission No: ADM-001"_s, u"Date: 2026-03-01"_s,
              u"Category & Severity: Peer Conflict (Major)"_s,
              u"Incident Details: Wrote <script>x</script> & %3 on the wall"_s,
              u"Recommended Action: Guidance & Counseling Session"_s})
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in: "_s + text));
        // Nothing is stored by previewing.
        QCOMPARE(scalar(m_fixture->db(), u"SELECT parent_summoned FROM discipline_records"_s).toInt(), 0);
    }

    // Long incident details run onto further pages: every word of them is printed, in order,
    // and the letter still ends with the meeting request and the signature line.
    void longSummonsLetterBreaksPages() {
        QStringList details;
        // Each word is numbered and so unique: a word lost, repeated or moved at a page break
        // spoils the match below.
        for (int n = 1; n <= 450; ++n)
            details << u"word%1"_s.arg(n);
        const int learner = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Baraka Otieno"_s);
        QVERIFY(addCase(learner, u"Open"_s, u"Major"_s, details.join(u' ')));
        DisciplineTab tab;
        tab.refresh();
        tab.caseTable()->setCurrentCell(0, 0);
        QTemporaryDir dir;
        PreviewCapture preview;
        preview.answer(m_fixture->prompts, dir.path());
        buttonWithText(&tab, u"Print Parent Summons / Letter"_s)->click();
        QCOMPARE(preview.files.size(), 1);

        const PdfProbe probe(preview.files.first());
        const int pages = probe.info().pages;
        // Without a second page the test would prove nothing about page breaks, so a letter that
        // fits on one page fails here.
        QVERIFY2(pages > 1, qPrintable(QString::number(pages)));
        QStringList pageTexts;
        for (int page = 1; page <= pages; ++page) {
            pageTexts << probe.text(page).simplified();
            QVERIFY2(!pageTexts.last().isEmpty(), qPrintable(u"page %1 is blank"_s.arg(page)));
        }
        // Joining with one space puts the last word of a page next to the first of the following
        // page, so the details must run on with no other text printed between them.
        const QString text = pageTexts.join(u' ');
        QVERIFY2(text.contains(u"Incident Details: "_s + details.join(u' ')), qPrintable(text));
        // Only the last page is searched, so the request and signature line must stand there
        // whole, with nothing printed after them.
        QVERIFY2(pageTexts.last().endsWith(
                     u"You are kindly requested to accompany the learner to the School Administration Office "
                     "for a formal review meeting. Deputy Principal / Patron: __________________________ "
                     "Date & Official Stamp: _______________"_s),
                 qPrintable(pageTexts.last()));
    }

    void certificateHandover() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s, u"Day"_s, u"Graduated"_s));
        DisciplineTab tab;
        tab.refresh();
        // The serial number is left empty here; a collector alone is not enough to save.
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(comboTexts(field<QComboBox>(dialog, "learnerBox")),
                           QStringList{u"Achieng Otieno (ADM-001) — Grade 8 (JSS) [Graduated]"_s});
            chooseLearnerOf(dialog, u"ADM-001"_s);
            field<QLineEdit>(dialog, "collectorEdit")->setText(u"Mary Otieno"_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"+ Record Certificate Handover"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Validation"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).text,
                 u"Certificate serial number and collector name are required."_s);
        QCOMPARE(tab.certificateTable()->rowCount(), 0);

        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            chooseLearnerOf(dialog, u"ADM-001"_s);
            // The number is kept as text: the padding goes but the leading zero stays, giving
            // "0412345".
            field<QLineEdit>(dialog, "serialEdit")->setText(u" 0412345 "_s);
            field<QLineEdit>(dialog, "collectorEdit")->setText(u"Mary Otieno"_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"+ Record Certificate Handover"_s)->click();
        // The collector's ID was left blank, which the save accepts and the cell shows as "(ID:
        // )". The certificate type is the form's initial choice, and the last cell is the
        // signed-in user.
        QCOMPARE(rowTexts(tab.certificateTable(), 0),
                 (QStringList{u"2026-03-01"_s, u"ADM-001"_s, u"Achieng Otieno"_s, u"Grade 8 (JSS)"_s,
                              u"KCSE Original Certificate"_s, u"0412345"_s, u"Mary Otieno (ID: )"_s,
                              u"Wanjiru Kamau"_s}));
        QVERIFY(tab.summary()->text().endsWith(u"Collected KNEC / Leaving Certificates Logged: 1"_s));
    }

    // The register is read a page at a time, newest first, under its filter; the case list is
    // the rows on screen, so a row of the second page updates that case.
    void registerReadAPageAtATime() {
        QVERIFY(WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s));
        // Every fourth case is Resolved: 130 / 4 gives 32, leaving 98 active. The bare SELECT id
        // works because there is one learner. All share a date, so newest first comes down to the
        // order of insertion.
        QVERIFY(exec(
            m_fixture->db(),
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 130) "
            "INSERT INTO discipline_records (student_id, incident_date, category, description, status) "
            "SELECT (SELECT id FROM students), '2026-02-01', 'Conduct', 'case ' || i, CASE WHEN i % 4 = 0 "
            "THEN 'Resolved' ELSE 'Open' END FROM n"_s));
        DisciplineTab tab;
        tab.refresh();
        QCOMPARE(tab.caseTable()->rowCount(), 100);
        QCOMPARE(tab.pager()->pageLabel()->text(), u"Page 1 of 2"_s);
        // The counts cover the whole register under the filter, not just the 100 rows on screen.
        QCOMPARE(tab.summary()->text(),
                 u"Discipline Cases Displayed: 130 (98 Active/Pending)   •   Collected "
                 "KNEC / Leaving Certificates Logged: 0"_s);
        tab.pager()->nextButton()->click();
        QCOMPARE(tab.caseTable()->rowCount(), 30);
        // Page 1 shows cases 130 to 31, so page 2 starts at case 30 and its row 1 is case 29.
        QCOMPARE(cellText(tab.caseTable(), 1, 4), u"Conduct — case 29"_s);
        QCOMPARE(tab.shownCases().size(), 30);

        tab.caseTable()->setCurrentCell(1, 0);
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(field<QComboBox>(dialog, "statusBox")->currentText(), u"Open"_s);
            field<QComboBox>(dialog, "statusBox")->setCurrentText(u"Resolved"_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"Resolve / Update Status"_s)->click();
        // Row 1 of the first page is case 129, which is Open too, so the dialog's status could not
        // reveal a mix-up of pages. Looking up case 29 by its description does.
        QCOMPARE(
            scalar(m_fixture->db(), u"SELECT status FROM discipline_records WHERE description = 'case 29'"_s)
                .toString(),
            u"Resolved"_s);
        // Saving reloads the register but stays on the page being worked on.
        QCOMPARE(tab.pager()->pageLabel()->text(), u"Page 2 of 2"_s);
        QCOMPARE(statusOfCase(1, tab), u"Resolved"_s);

        // Changing the filter goes back to the first page. The 32 cases resolved at the start and
        // case 29 make 33, which fit on one page.
        tab.caseFilter()->setCurrentText(u"Resolved"_s);
        QCOMPARE(tab.pager()->pageLabel()->text(), u"Page 1 of 1"_s);
        QCOMPARE(tab.caseTable()->rowCount(), 33);
        QVERIFY(tab.summary()->text().startsWith(u"Discipline Cases Displayed: 33 (0 Active/Pending)"_s));
    }

    void screenshots() {
        const int a = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Achieng Otieno"_s);
        const int b =
            WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s, u"Day"_s, u"Graduated"_s);
        QVERIFY(addCase(a, u"Open"_s, u"Major"_s, u"Fight at the dining hall"_s));
        QVERIFY(addCase(a, u"Resolved"_s, u"Minor"_s, u"Late for prep"_s));
        QVERIFY(addCase(b, u"Under Review"_s, u"Critical"_s, u"Exam irregularity"_s));
        CertificateCollectionRecord handover;
        handover.student_id = b;
        handover.cert_type = u"KCSE Original Certificate"_s;
        handover.cert_serial_no = u"0412345"_s;
        handover.collected_by = u"Mary Kamau"_s;
        handover.collector_id_no = u"23456789"_s;
        QVERIFY(DatabaseManager::instance()->recordCertificateCollection(handover));
        CampusWelfarePage page;
        page.openTab(3);
        page.resize(kLaptopPage);
        QStringList cut;
        // The page is built after the records are stored, and the helper is handed refreshAllTabs
        // so that it can load them.
        QVERIFY(keepBothThemes(
            &page, u"welfare-discipline"_s, [&page] { page.refreshAllTabs(); }, &cut));
        QCOMPARE(cut, QStringList());
    }
};

// QTEST_MAIN supplies the application object that widgets need. The .moc include is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(DisciplineTabTest)
#include "tst_disciplinetab.moc"
