// The payroll tab's two exports of the month on screen: the CSV as a spreadsheet reads it (read
// back by Python's csv module: 20 fields a record whatever a name holds, amounts in fixed point,
// a name that would run as a formula kept as text) and the register PDF (landscape, 22 rows a
// page, the month in its title); nothing to export or no file chosen writes nothing; and both
// written whole or not at all: a disk that fills part-way or a link at the chosen name leaves
// what was there.

#include "PayrollFixture.h"
#include "support/ExportReadBack.h"
#include "support/LimitedWrite.h"
#include "support/PdfProbe.h"
#include "support/TestFiles.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QStringList kHeader{u"Staff No"_s,
                          u"Full Name"_s,
                          u"Role/Department"_s,
                          u"TSC No"_s,
                          u"Pay Period"_s,
                          u"Basic Salary"_s,
                          u"House Allowance"_s,
                          u"Transport Allowance"_s,
                          u"Other Allowance"_s,
                          u"Gross Pay"_s,
                          u"NSSF"_s,
                          u"SHIF"_s,
                          u"Housing Levy"_s,
                          u"Taxable Pay"_s,
                          u"PAYE Tax"_s,
                          u"Other Deduction"_s,
                          u"Total Deductions"_s,
                          u"Net Pay"_s,
                          u"Status"_s,
                          u"Reference"_s};

// Cents as the file writes them, worked out here without the program's money type.
QString fixed(qint64 cents) {
    return u"%1.%2"_s.arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

// Enough staff that either export outgrows the child's write limit.
bool addManyStaff(int count) {
    QList<StaffRow> rows;
    for (int n = 1; n <= count; ++n)
        rows << StaffRow{u"STF-%1"_s.arg(n, 4, 10, QLatin1Char('0')),
                         u"Payroll Member Number %1"_s.arg(n, 3, 10, QLatin1Char('0')),
                         3000000 + 1375 * n,
                         u"Active"_s,
                         u"Teaching and Learning Department"_s,
                         u"TSC-%1"_s.arg(n)};
    return addPayrollStaff(rows);
}

// The child's side of an export that must fail: the tab, on the school file beside the folder of
// path, exports the month there, and the last message it showed is reported.
bool exportInChild(const QString &path, QString *message) {
    setApplicationIdentity();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    Clock::pin(QDateTime(QDate(2026, 3, 2), QTime(9, 30)));
    ScriptedPrompts prompts;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(QDir(QFileInfo(path).absolutePath() + u"/.."_s).filePath(u"school.sqlite3"_s))) {
        *message = u"no school"_s;
        return true;
    }
    PayrollTab tab;
    tab.refresh();
    prompts.fileNames.enqueue(path);
    path.endsWith(u".pdf"_s) ? tab.onExportPayrollRegisterPdf() : tab.onExportPayrollCsv();
    return lastMessageReport(prompts, message);
}

} // namespace

class PayrollExportsTest : public PageTest<StaffFixture> {
    Q_OBJECT

    QString exportPath(const QString &name) const { return exportPathIn(m_fixture->folder(), name); }

private slots:
    void initTestCase() { QCOMPARE(missingReadBackTools(), QStringList()); }

    // The CSV read back: the header, then the month's slips in the table's order, 20 fields each;
    // a name with a quote, a comma and a line break one field, a name that would run as a formula
    // given its apostrophe, the empty reference an empty quoted field; amounts in fixed point,
    // never in exponent notation, with 0.00 and the gross again as taxable pay when the month was
    // generated without statutory deductions. An earlier file of the name is replaced.
    void csvReadBack_data() {
        QTest::addColumn<bool>("statutory");
        QTest::newRow("statutory deductions") << true;
        QTest::newRow("box cleared") << false;
    }
    void csvReadBack() {
        QFETCH(bool, statutory);
        const QString amina = u"Amina \"Nyokabi\" Otieno, Jr\nof Kisumu"_s;
        const QList<StaffRow> staff = {
            {u"STF-001"_s, amina, 6543210, u"Active"_s, u"Science, Maths"_s, u"TSC-1"_s},
            {u"STF-002"_s, u"=HYPERLINK(\"http://x.example\")"_s, 2000000, u"Active"_s, u"@Admin"_s,
             QString()},
            {u"STF-003"_s, u"Zawadi Top Earner"_s, 999999999, u"Active"_s, u"Principal"_s, u"-5"_s},
        };
        QVERIFY(addPayrollStaff(staff));
        PayrollTab tab;
        tab.statutoryBox()->setChecked(statutory);
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        // By name: "=" sorts before the letters.
        const QList<int> order = {1, 0, 2};
        QCOMPARE(tab.payslips().size(), 3);
        for (int row = 0; row < 3; ++row)
            QCOMPARE(tab.payslips().at(row).staff_name, staff.at(order.at(row)).name);
        QVERIFY(
            DatabaseManager::instance()->markPayslipPaid(tab.payslips().at(2).id, u"EFT-2026-03-STF-003"_s));
        tab.refresh();

        const QString path = exportPath(u"Payroll_2026-03.csv"_s);
        QVERIFY(writeFileBytes(path, QByteArray(4096, 'x')));
        m_fixture->prompts.fileNames.enqueue(path);
        buttonWithText(&tab, u"Export Payroll CSV"_s)->click();
        QCOMPARE(m_fixture->prompts.suggestedFileNames, QStringList{u"Payroll_2026-03.csv"_s});
        QCOMPARE(messageTitles(m_fixture->prompts),
                 (QStringList{u"information|Payroll Generated"_s, u"information|Exported"_s}));
        QCOMPARE(m_fixture->prompts.messages.last().text, u"Monthly payroll exported to CSV:\n"_s + path);

        const QByteArray bytes = readFileBytes(path);
        QVERIFY(bytes.startsWith(QByteArray(kHeader.join(u',').toUtf8()).append('\n')));
        QVERIFY(bytes.endsWith("\"PAID\",\"EFT-2026-03-STF-003\"\n"));
        QVERIFY(bytes.contains(
            ",\"GENERATED\",\"\"\n\"STF-001\",\"Amina \"\"Nyokabi\"\" Otieno, Jr\nof Kisumu\","));
        QVERIFY(!bytes.contains('\r'));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));

        QList<QStringList> expected{kHeader};
        for (int i : order) {
            const StaffRow &member = staff.at(i);
            const SlipFigures f = expectedFigures(member.salaryCents, 0, 0, statutory);
            const QString name = i == 1 ? u"'"_s + member.name : member.name;
            const QString role = i == 1 ? u"'@Admin"_s : member.role;
            expected << QStringList{member.staffNo,
                                    name,
                                    role,
                                    member.tsc,
                                    u"2026-03"_s,
                                    fixed(member.salaryCents),
                                    u"0.00"_s,
                                    u"0.00"_s,
                                    u"0.00"_s,
                                    fixed(f.gross),
                                    fixed(f.nssf),
                                    fixed(f.shif),
                                    fixed(f.levy),
                                    fixed(f.taxable),
                                    fixed(f.paye),
                                    u"0.00"_s,
                                    fixed(f.total),
                                    fixed(f.net),
                                    i == 2 ? u"PAID"_s : u"GENERATED"_s,
                                    i == 2 ? u"EFT-2026-03-STF-003"_s : QString()};
        }
        const QList<QStringList> read = csvRowsByPython(path);
        QCOMPARE(read, expected);
        static const QRegularExpression amount(u"^[0-9]+\\.[0-9]{2}$"_s);
        for (const QStringList &row : read.mid(1)) {
            QCOMPARE(row.size(), 20);
            for (int column = 5; column < 18; ++column)
                QVERIFY2(amount.match(row.at(column)).hasMatch(), qPrintable(row.at(column)));
            if (!statutory) {
                QCOMPARE(row.mid(10, 3), (QStringList{u"0.00"_s, u"0.00"_s, u"0.00"_s}));
                QCOMPARE(row.at(13), row.at(9));
                QCOMPARE(row.at(14), u"0.00"_s);
            }
        }
        QCOMPARE(read.at(3).at(5), u"9999999.99"_s);
    }

    // The register PDF: the month's slips 22 to a page on A4 landscape, the month in its title,
    // named for the month.
    void registerPdf() {
        QVERIFY(addManyStaff(23));
        PayrollTab tab;
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        const QString path = exportPath(u"register.pdf"_s);
        m_fixture->prompts.fileNames.enqueue(path);
        buttonWithText(&tab, u"Export Payroll Register PDF"_s)->click();
        QCOMPARE(m_fixture->prompts.suggestedFileNames, QStringList{u"Payroll_Register_2026-03.pdf"_s});
        QCOMPARE(messageTitles(m_fixture->prompts).last(), u"information|Exported"_s);
        QCOMPARE(m_fixture->prompts.messages.last().text,
                 u"Payroll register exported successfully:\n"_s + path);
        const PdfProbe pdf(path);
        QCOMPARE(pdf.layoutMismatch(2, false, u"Monthly Payroll Register - 2026-03"_s), QString());
        const QString first = foldBlanks(pdf.text(1));
        const QString second = foldBlanks(pdf.text(2));
        QVERIFY2(first.contains(u"Payroll Member Number 022"_s) &&
                     !first.contains(u"Payroll Member Number 023"_s),
                 qPrintable(first));
        QVERIFY2(second.contains(u"Payroll Member Number 023"_s) &&
                     !second.contains(u"Payroll Member Number 022"_s),
                 qPrintable(second));
    }

    // Nothing to export (an empty month, also one chosen right after generating another) is
    // said, with no file chooser; a cancelled chooser writes nothing and says nothing.
    void nothingToExport() {
        QVERIFY(addPayrollStaff({{u"STF-001"_s, u"Amina Otieno"_s, 6000000}}));
        PayrollTab tab;
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        m_fixture->prompts.messages.clear();
        tab.onExportPayrollCsv();
        tab.onExportPayrollRegisterPdf();
        QCOMPARE(m_fixture->prompts.suggestedFileNames,
                 (QStringList{u"Payroll_2026-03.csv"_s, u"Payroll_Register_2026-03.pdf"_s}));
        QVERIFY(m_fixture->prompts.messages.isEmpty());

        tab.monthCombo()->setCurrentIndex(3);
        tab.onExportPayrollCsv();
        tab.onExportPayrollRegisterPdf();
        QCOMPARE(m_fixture->prompts.suggestedFileNames.size(), 2);
        QCOMPARE(messageTitles(m_fixture->prompts),
                 (QStringList{u"information|No Payroll Records"_s, u"information|No Payroll Records"_s}));
        QCOMPARE(m_fixture->prompts.messages.last().text, u"Generate monthly payroll for 2026-04 first."_s);
    }

    // Slips that could not be read are no month without payroll: the tab says they could not be
    // read instead of "Staff on Payroll: 0", and neither export offers a file or says there is
    // nothing to export.
    void unreadMonthIsNoEmptyMonth() {
        QVERIFY(addPayrollStaff({{u"STF-001"_s, u"Amina Otieno"_s, 6000000}}));
        PayrollTab tab;
        tab.refresh();
        generateConfirmed(tab, m_fixture->prompts);
        m_fixture->prompts.messages.clear();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE staff_payslips RENAME TO away"_s));
        tab.refresh();
        const QString summary = tab.summary()->text();
        tab.onExportPayrollCsv();
        tab.onExportPayrollRegisterPdf();
        // The tab as the bursar sees it then, in both themes.
        tab.resize(pageSizeOn(QSize(1366, 768)));
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            QApplication::processEvents();
            QVERIFY(
                keepPicture(tab.grab().toImage(), u"payroll-unread-%1"_s.arg(dark ? u"dark"_s : u"light"_s)));
        }
        applyLightTheme(qApp);
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO staff_payslips"_s));
        QVERIFY2(summary.contains(u"could not be read"_s) && !summary.contains(u"Staff on Payroll"_s),
                 qPrintable(summary));
        QVERIFY(tab.payslips().isEmpty());
        QVERIFY(m_fixture->prompts.suggestedFileNames.isEmpty());
        QCOMPARE(messageTitles(m_fixture->prompts),
                 (QStringList{u"warning|Records Not Read"_s, u"warning|Records Not Read"_s}));
        tab.refresh();
        QCOMPARE(tab.payslips().size(), 1);
    }

    // Neither export is written half or through a link: a disk that fills part-way (a child
    // under a file-size limit) or a link at the chosen name is reported as the export's
    // failure, and what was at the name, and what a link points to, keep their bytes.
    void failedExportKeepsWhatWasThere_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("CSV, disk full") << u"payroll.csv"_s << u"full"_s;
        QTest::newRow("PDF, disk full") << u"payroll.pdf"_s << u"full"_s;
        QTest::newRow("CSV, a link") << u"payroll.csv"_s << u"link"_s;
        QTest::newRow("PDF, a link") << u"payroll.pdf"_s << u"link"_s;
    }
    void failedExportKeepsWhatWasThere() {
        QFETCH(QString, file);
        QFETCH(QString, obstacle);
        QVERIFY(addManyStaff(600));
        QCOMPARE(DatabaseManager::instance()->generateMonthlyPayroll(u"2026-03"_s, true), 600);
        const QString path = exportPath(file);
        const FailedExport run =
            obstacle == u"full"_s
                ? exportToFullDisk(m_fixture->db(), path)
                : exportThroughLink(m_fixture->folder(), path, m_fixture->prompts, [&path] {
                      PayrollTab tab;
                      tab.refresh();
                      path.endsWith(u".pdf"_s) ? tab.onExportPayrollRegisterPdf() : tab.onExportPayrollCsv();
                  });
        QVERIFY2(run.findings.isEmpty(), qPrintable(run.findings));
        const QString said = run.said;
        QCOMPARE(said, file.endsWith(u".pdf"_s)
                           ? u"critical|Export Failed|Unable to create PDF file: "_s + path
                           : u"critical|Export Failed|Could not open CSV file for writing."_s);
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int exitCode = 0;
    if (runLimitedWriteChild(argc, argv, exportInChild, &exitCode)) return exitCode;
    PayrollExportsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_payrollexports.moc"
