// The cashbook from the expenses tab: the position line over every receipt and voucher on
// record, to the cent; the CSV as a spreadsheet reads it (read back by Python's csv module) and
// the PDF report, both unchanged by the tab's search and votehead; and both exports written
// whole or not at all: a disk that fills part-way or a link at the chosen name leaves what was
// there.

#include "ExpensesFixture.h"
#include "support/EngineSentence.h"
#include "support/ExportReadBack.h"
#include "support/LimitedWrite.h"
#include "support/PdfProbe.h"
#include "support/TestFiles.h"
#include "support/UrlCatcher.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The ledger and the vouchers every export test reads: newest first, the receipts are
// RCT-2026-0004 and RCT-2026-0002 (an invoice, a credit note and a payment of a learner no longer
// on the register are not cash of the book), the vouchers VCH-2026-0002 (cancelled) and VCH-2026-0001.
bool seedBook() {
    const int amina = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina \"Nyokabi\" Otieno, Jr"_s);
    const int gone = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Left"_s);
    return amina > 0 && gone > 0 &&
           !FinancePageFixture::addLedgerRow(amina, u"INVOICE"_s, 4000000).isEmpty() &&
           !FinancePageFixture::addLedgerRow(amina, u"PAYMENT"_s, 150000, u"Mobile Money"_s, u"QAB12"_s,
                                             u"Tuition, Term 1"_s)
                .isEmpty() &&
           !FinancePageFixture::addLedgerRow(amina, u"CREDIT_NOTE"_s, 50000).isEmpty() &&
           !FinancePageFixture::addLedgerRow(amina, u"PAYMENT"_s, 1000035, u"Cash"_s, QString(),
                                             u"Boarding"_s)
                .isEmpty() &&
           !FinancePageFixture::addLedgerRow(gone, u"PAYMENT"_s, 99900).isEmpty() && orphanLedgerOf(gone) &&
           addVoucher({u"VCH-2026-0001"_s, u"2026-02-03"_s, u"Food & Dining"_s, 250000,
                       u"=HYPERLINK(\"http://x.example\")"_s, u"M-Pesa B2C / Paybill"_s, u"QXY1"_s,
                       u"Wanjiru Kamau"_s, u"Approved"_s, QString()}) &&
           addVoucher({u"VCH-2026-0002"_s, u"2026-02-10"_s, u"Utilities"_s, 1820000,
                       u"Kenya Power — Nakuru Café"_s, u"Bank EFT / Cheque"_s, QString(), u"Principal"_s,
                       u"Cancelled"_s, QString()});
}

// The tab narrowed to nothing: no export may follow it.
ExpensesTab *narrowedToNothing(FinancePage *page) {
    ExpensesTab *tab = showExpenses(page);
    tab->categoryFilter()->setCurrentText(u"ICT"_s);
    tab->search()->setText(u"nothing like it"_s);
    return tab->vouchers().isEmpty() ? tab : nullptr;
}

const QStringList kHeader{u"Date"_s,    u"RefNo"_s,  u"Type"_s,    u"AccountCategory"_s, u"Party"_s,
                          u"Channel"_s, u"CashIn"_s, u"CashOut"_s, u"Status"_s};

// The child's side of an export that must fail: a bursar's tab, on the school file beside the
// folder of path, exports there, and the last message it showed is reported.
bool exportInChild(const QString &path, QString *message) {
    setApplicationIdentity();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ScriptedPrompts prompts;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(QDir(QFileInfo(path).absolutePath() + u"/.."_s).filePath(u"school.sqlite3"_s))) {
        *message = u"no school"_s;
        return true;
    }
    dbm->setCurrentUser(userWith(u"Bursar"_s, u"bursar"_s, u"Jane Bursar"_s));
    ExpensesTab tab;
    prompts.fileNames.enqueue(path);
    if (path.endsWith(u".pdf"_s))
        tab.onExportCashbookPdf();
    else
        tab.onExportCashbookCsv();
    return lastMessageReport(prompts, message);
}

} // namespace

class CashbookExportsTest : public PageTest<FinancePageFixture> {
    Q_OBJECT

    QString exportPath(const QString &name) const { return exportPathIn(m_fixture->folder(), name); }

private slots:
    void initTestCase() { QCOMPARE(missingReadBackTools(), QStringList()); }

    // Receipts are the payments of learners on the register, expenses the vouchers not exactly
    // "Cancelled", each summed to the cent however many small amounts there are; the net may go
    // below zero. Neither the search nor the votehead moves the line.
    void positionLine_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("line");
        QTest::newRow("empty book")
            << u"empty"_s
            << u"Cashbook Position — Total Fee Receipts: KES 0.00   |   Total Approved "
               "Expenses: KES 0.00   |   Net Balance: KES 0.00"_s;
        QTest::newRow("receipts and vouchers")
            << u"cents"_s
            << u"Cashbook Position — Total Fee Receipts: KES 15,000.65   |   Total Approved Expenses: KES "
               "5,000.95   |   Net Balance: KES 9,999.70"_s;
        QTest::newRow("vouchers beyond receipts")
            << u"overspent"_s
            << u"Cashbook Position — Total Fee Receipts: KES 1,000.00   |   Total Approved Expenses: KES "
               "2,500.50   |   Net Balance: KES -1,500.50"_s;
    }
    void positionLine() {
        QFETCH(QString, book);
        QFETCH(QString, line);
        const int amina = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        const int gone = WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Left"_s);
        QVERIFY(amina > 0 && gone > 0);
        if (book == u"cents"_s) {
            for (const qint64 cents : {qint64(1500035), qint64(10), qint64(20)})
                QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"PAYMENT"_s, cents).isEmpty());
            QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"INVOICE"_s, 4000000).isEmpty());
            QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"CREDIT_NOTE"_s, 50000).isEmpty());
            QVERIFY(!FinancePageFixture::addLedgerRow(gone, u"PAYMENT"_s, 99900).isEmpty());
            QVERIFY(orphanLedgerOf(gone));
            for (const auto &[cents, status] :
                 {std::pair{qint64(500025), "Approved"}, std::pair{qint64(70), "cancelled"},
                  std::pair{qint64(900000), "Cancelled"}})
                QVERIFY(addVoucher({QString(), u"2026-02-01"_s, u"Repairs"_s, cents, u"Fundi Works"_s,
                                    u"Petty Cash Voucher"_s, QString(), u"Principal"_s,
                                    QString::fromLatin1(status), QString()}));
        }
        if (book == u"overspent"_s) {
            QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"PAYMENT"_s, 100000).isEmpty());
            QVERIFY(
                addVoucher({QString(), u"2026-02-01"_s, u"Repairs"_s, 250050, u"Fundi Works"_s,
                            u"Petty Cash Voucher"_s, QString(), u"Principal"_s, u"Approved"_s, QString()}));
        }
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        QCOMPARE(tab->cashbookPosition()->text(), line);
        tab->search()->setText(u"Fundi"_s);
        tab->categoryFilter()->setCurrentText(u"Utilities"_s);
        QVERIFY(tab->vouchers().isEmpty());
        QCOMPARE(tab->cashbookPosition()->text(), line);
    }

    // A total that cannot be read, the receipts' or the expenses', is told as such, never shown
    // as KES 0.00 beside the other.
    void positionLineTellsAFailedRead_data() {
        QTest::addColumn<QString>("table");
        QTest::newRow("receipts") << u"fee_transactions"_s;
        QTest::newRow("expenses") << u"school_expenses"_s;
    }

    void positionLineTellsAFailedRead() {
        QFETCH(QString, table);
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no such table: "_s + table));
        tab->search()->setText(u"Fundi"_s);
        const QString line = tab->cashbookPosition()->text();
        QVERIFY(keepPicture(page->grab().toImage(), u"expenses-unread-"_s + table));
        // The database's words are put as a sentence; they go to the log.
        QVERIFY2(line.startsWith(u"Cashbook Position — the totals could not be read: "_s +
                                 sentenceForEngineWords(u"no such table: "_s + table)),
                 qPrintable(line));
        QVERIFY(!line.contains(u"KES"_s));
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
    }

    // No cashbook is written from a ledger or vouchers that could not be read: the export says
    // which records it could not read, and the file chosen is not made.
    void exportsOfAnUnreadBook_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        for (const auto &[button, file] : {std::pair{u"Export Cashbook CSV"_s, u"cashbook.csv"_s},
                                           std::pair{u"Cashbook && Income/Expense PDF"_s, u"cashbook.pdf"_s}})
            for (const QString &table : {u"fee_transactions"_s, u"school_expenses"_s})
                QTest::addRow("%s, %s unread", qPrintable(file), qPrintable(table))
                    << button << file << table;
    }
    void exportsOfAnUnreadBook() {
        QFETCH(QString, button);
        QFETCH(QString, file);
        QFETCH(QString, table);
        QVERIFY(seedBook());
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = showExpenses(page.get());
        const QString path = exportPath(file);
        m_fixture->prompts.fileNames.enqueue(path);
        UrlCatcher urls;
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        buttonWithText(tab, button)->click();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        QVERIFY2(!QFileInfo::exists(path), "a cashbook was written from records that could not be read");
        QVERIFY(urls.opened.isEmpty());
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Records Not Read"_s);
        QVERIFY2(m_fixture->prompts.messages.first().text.contains(u"could not be read"_s),
                 qPrintable(m_fixture->prompts.messages.first().text));
    }

    // The CSV as Python's csv module reads it: the header, the receipts and then every voucher
    // (the cancelled one too), newest first, whatever the tab shows; names with commas and
    // quotes stay one field, a payee that would run as a formula is text. The bytes: UTF-8
    // (Python decodes it as such) without a byte-order mark, a line feed after every line, quotes
    // doubled, amounts bare.
    // An earlier file of the name is replaced.
    void csvReadBack_data() {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::newRow("empty book") << false << QList<QStringList>{kHeader};
        const QString amina = u"Amina \"Nyokabi\" Otieno, Jr"_s;
        QTest::newRow("full book")
            << true
            << QList<QStringList>{kHeader,
                                  {u"2026-03-01"_s, u"RCT-2026-0004"_s, u"RECEIPT"_s, u"Boarding"_s, amina,
                                   u"Cash"_s, u"10000.35"_s, u"0.00"_s, u"Posted"_s},
                                  {u"2026-03-01"_s, u"RCT-2026-0002"_s, u"RECEIPT"_s, u"Tuition, Term 1"_s,
                                   amina, u"Mobile Money"_s, u"1500.00"_s, u"0.00"_s, u"Posted"_s},
                                  {u"2026-02-10"_s, u"VCH-2026-0002"_s, u"EXPENSE"_s, u"Utilities"_s,
                                   u"Kenya Power — Nakuru Café"_s, u"Bank EFT / Cheque"_s, u"0.00"_s,
                                   u"18200.00"_s, u"Cancelled"_s},
                                  {u"2026-02-03"_s, u"VCH-2026-0001"_s, u"EXPENSE"_s, u"Food & Dining"_s,
                                   u"'=HYPERLINK(\"http://x.example\")"_s, u"M-Pesa B2C / Paybill"_s,
                                   u"0.00"_s, u"2500.00"_s, u"Approved"_s}};
    }
    void csvReadBack() {
        QFETCH(bool, seeded);
        QFETCH(QList<QStringList>, rows);
        if (seeded) QVERIFY(seedBook());
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = narrowedToNothing(page.get());
        QVERIFY(tab);
        const QString path = exportPath(u"cashbook.csv"_s);
        QVERIFY(writeFileBytes(path, QByteArray(4096, 'x')));
        m_fixture->prompts.fileNames.enqueue(path);
        buttonWithText(tab, u"Export Cashbook CSV"_s)->click();

        QCOMPARE(m_fixture->prompts.suggestedFileNames, QStringList{u"school_cashbook.csv"_s});
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Cashbook Exported"_s);
        QCOMPARE(m_fixture->prompts.messages.first().text, u"Cashbook saved cleanly to:\n"_s + path);
        const QByteArray bytes = readFileBytes(path);
        QVERIFY(bytes.startsWith("Date,RefNo,Type,AccountCategory,Party,Channel,CashIn,CashOut,Status\n"));
        QVERIFY(bytes.endsWith('\n'));
        QVERIFY(!bytes.contains('\r'));
        QCOMPARE(bytes.count('\n'), rows.size());
        if (seeded) {
            QVERIFY(bytes.contains(R"(,"Amina ""Nyokabi"" Otieno, Jr","Cash",10000.35,0.00,Posted)"
                                   "\n"));
            QVERIFY(bytes.contains(
                u"\"Kenya Power — Nakuru Café\",\"Bank EFT / Cheque\",0.00,18200.00,\"Cancelled\"\n"_s
                    .toUtf8()));
        }
        QCOMPARE(csvRowsByPython(path), rows);
    }

    // The PDF proposes the term and year as its name, blanks made underscores, names the period
    // with its blanks, holds the receipts and the vouchers not cancelled whatever the tab shows,
    // and opens once written. An empty book is one page; no file chosen, nothing is written.
    void cashbookPdf_data() {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("empty book") << false << u"Term 1"_s << u"School_Cashbook_Term_1_2026.pdf"_s
                                    << QStringList{u"Period: Term 1 2026 | Page 1 of 1"_s,
                                                   u"In: KES 0.00 | Out: KES 0.00 | Net: KES 0.00"_s}
                                    << QStringList{u"RCT-"_s, u"VCH-"_s};
        QTest::newRow("full book, a term with blanks")
            << true << u"Term 2 Mid Year"_s << u"School_Cashbook_Term_2_Mid_Year_2026.pdf"_s
            << QStringList{u"Period: Term 2 Mid Year 2026 | Page 1 of 1"_s, u"RCT-2026-0004"_s,
                           u"RCT-2026-0002"_s, u"VCH-2026-0001"_s,
                           u"In: KES 11,500.35 | Out: KES 2,500.00 | Net: KES 9,000.35"_s}
            << QStringList{u"VCH-2026-0002"_s, u"INV-"_s, u"CRN-"_s, u"RCT-2026-0005"_s};
    }
    void cashbookPdf() {
        QFETCH(bool, seeded);
        QFETCH(QString, term);
        QFETCH(QString, proposed);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, absent);
        if (seeded) QVERIFY(seedBook());
        QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, term));
        const auto page = FinancePageFixture::openPage();
        ExpensesTab *tab = narrowedToNothing(page.get());
        QVERIFY(tab);
        UrlCatcher urls;
        QAbstractButton *button = buttonWithText(tab, u"Cashbook && Income/Expense PDF"_s);
        button->click();
        QVERIFY(urls.opened.isEmpty());
        QVERIFY(m_fixture->prompts.messages.isEmpty());

        const QString path = exportPath(u"cashbook.pdf"_s);
        m_fixture->prompts.fileNames.enqueue(path);
        button->click();
        QCOMPARE(m_fixture->prompts.suggestedFileNames, (QStringList{proposed, proposed}));
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        const PdfProbe pdf(path);
        QCOMPARE(pdf.info().pages, 1);
        QCOMPARE(pdf.info().title, u"School Cashbook & Income/Expenditure Report"_s);
        const QString text = foldBlanks(pdf.text());
        for (const QString &expected : shown)
            QVERIFY2(text.contains(expected), qPrintable(expected + u" not in: "_s + text));
        for (const QString &unexpected : absent)
            QVERIFY2(!text.contains(unexpected), qPrintable(unexpected + u" in: "_s + text));
    }

    // Neither export is written half or through a link: a disk that fills part-way (a child
    // under a file-size limit) or a link at the chosen name is reported in the export's own
    // words, and what was at the name, and what a link points to, keep their bytes.
    void failedExportKeepsWhatWasThere_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QString>("title");
        QTest::newRow("CSV, disk full") << u"cashbook.csv"_s << u"full"_s << u"Export Failed"_s;
        QTest::newRow("PDF, disk full") << u"cashbook.pdf"_s << u"full"_s << u"Cashbook PDF"_s;
        QTest::newRow("CSV, a link") << u"cashbook.csv"_s << u"link"_s << u"Export Failed"_s;
        QTest::newRow("PDF, a link") << u"cashbook.pdf"_s << u"link"_s << u"Cashbook PDF"_s;
    }
    void failedExportKeepsWhatWasThere() {
        QFETCH(QString, file);
        QFETCH(QString, obstacle);
        QFETCH(QString, title);
        QVERIFY(seedBook());
        // Enough vouchers that either export outgrows the child's limit.
        for (int n = 3; n <= 1200; ++n)
            QVERIFY(addVoucher({u"VCH-2026-%1"_s.arg(n, 4, 10, QLatin1Char('0')), u"2026-02-11"_s,
                                u"Repairs"_s, 12345 + n, u"Fundi Works and Building Supplies Ltd %1"_s.arg(n),
                                u"Petty Cash Voucher"_s, u"REF-%1"_s.arg(n), u"Principal"_s, u"Approved"_s,
                                QString()}));
        const QString path = exportPath(file);
        UrlCatcher urls;
        const FailedExport run =
            obstacle == u"full"_s
                ? exportToFullDisk(m_fixture->db(), path)
                : exportThroughLink(m_fixture->folder(), path, m_fixture->prompts, [&path] {
                      const auto page = FinancePageFixture::openPage();
                      ExpensesTab *tab = showExpenses(page.get());
                      path.endsWith(u".pdf"_s) ? tab->onExportCashbookPdf() : tab->onExportCashbookCsv();
                  });
        QVERIFY2(run.findings.isEmpty(), qPrintable(run.findings));
        QVERIFY(urls.opened.isEmpty());
        const QString said = run.said;
        QVERIFY2(said.startsWith(u"warning|"_s + title + u'|'), qPrintable(said));
        if (file.endsWith(u".pdf"_s))
            QCOMPARE(said.section(u'|', 2), u"Cannot write cashbook PDF: "_s + path);
        else
            QVERIFY2(said.section(u'|', 2).size() > 3, qPrintable(said));
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    int exitCode = 0;
    if (runLimitedWriteChild(argc, argv, exportInChild, &exitCode)) return exitCode;
    CashbookExportsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cashbookexports.moc"
