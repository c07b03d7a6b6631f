// The statement reconciler as the bursar uses it from the fee desk: statements pasted or loaded
// (empty ones, headings only, files that are no statements), each line's learner, balance and
// status with its colours, the votehead chosen per line, what applying posts (and what it never
// posts: amounts of 0 or not numbers, lines posted before, references that fit several learners),
// cancelling, and how the dialog looks in both themes.

#include "FinancePageFixture.h"
#include "support/ContrastCheck.h"
#include "support/ScreenTestMain.h"
#include "ui/pages/finance/MpesaReconcileDialog.h"
#include "ui/pages/finance/MpesaStatementModel.h"
#include "ui/widgets/ThemeTokens.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStringEncoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

using Script = std::function<void(MpesaReconcileDialog *)>;

const QString kReconciler = u"⚡ M-Pesa Statement Reconciler"_s;

// One statement line: code, completion time, details, payer, account reference, amount.
QString line(const QString &code, const QString &account, const QString &amount,
             const QString &payer = u"MAMA PARENT 0712345678"_s,
             const QString &time = u"2026-03-01 10:15:22"_s) {
    return u"%1,%2,Pay Bill Online,%3,%4,%5\n"_s.arg(code, time, payer, account, amount);
}

QString cell(const MpesaReconcileDialog *dialog, int row, int column) {
    const MpesaStatementModel *model = dialog->statementModel();
    return model->data(model->index(row, column)).toString();
}

QVariant cellRole(const MpesaReconcileDialog *dialog, int row, int column, int role) {
    const MpesaStatementModel *model = dialog->statementModel();
    return model->data(model->index(row, column), role);
}

void parse(MpesaReconcileDialog *dialog, const QString &statement) {
    dialog->statementInput()->setPlainText(statement);
    buttonWithText(dialog, u"🔍 Parse && Auto-Match Learners"_s)->click();
}

void apply(MpesaReconcileDialog *dialog) {
    dialog->applyButton()->click();
}

// Chooses a line's votehead through the list the table opens in its cell, as a person would.
void chooseVotehead(MpesaReconcileDialog *dialog, int row, const QString &votehead) {
    QTableView *view = dialog->resultTable();
    const QModelIndex index = view->model()->index(row, MpesaStatementModel::Votehead);
    view->setCurrentIndex(index);
    if (!view->indexWidget(index)) view->edit(index);
    auto *list = qobject_cast<QComboBox *>(view->indexWidget(index));
    QVERIFY(list);
    QCOMPARE(comboTexts(list), statementVoteheads());
    list->setCurrentIndex(list->findText(votehead));
}

// "receipt|admission|votehead|method|reference|amount|date" of each payment posted, oldest first.
QStringList postedPayments() {
    return queryRows(
        DatabaseManager::instance()->database(),
        u"SELECT ft.receipt_no, s.admission_no, ft.votehead, ft.payment_method, ft.reference_code, "
        "ft.amount, ft.tx_date FROM fee_transactions ft JOIN students s ON s.id = ft.student_id "
        "WHERE ft.receipt_no LIKE 'REC-MP-%' ORDER BY ft.id"_s);
}

QString summaryText(int parsed, int matched, const QString &total) {
    return u"Parsed %1 Transactions  •  Matched: %2 Ready to Credit  •  Total Amount: %3"_s.arg(
        QString::number(parsed), QString::number(matched), total);
}

} // namespace

class MpesaReconcileTest : public PageTest<FinancePageFixture> {
    Q_OBJECT

    QTemporaryDir m_files;

    // Opens the reconciler from the fee desk and hands it to script; the dialog's result as the
    // script leaves it (accepted only when payments were posted), -1 when none opened.
    int runReconciler(FinancePage *page, const Script &script) {
        return runDeskDialog<MpesaReconcileDialog>(m_fixture->prompts, page, kReconciler, script);
    }

    QStringList messages() const { return shownMessages(m_fixture->prompts); }

private slots:
    // Nothing to read gives an empty table, the summary of nothing and no way to apply; lines
    // left out are named.
    void nothingToCredit_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("notes");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("headings only")
            << u"Receipt No.,Completion Time,Details,Other Party Info,A/C No.,Paid In\n"
               "Transaction Statement for 01/03/2026\n"_s
            << QString();
        QTest::newRow("lines of three fields")
            << u"Receipt No.;Completion Time;Details\nQAB1CD2EF3,2026-03-01,Pay Bill Online\n"_s
            << u"Row 2: 3 field(s), not a payment line; it was left out."_s;
    }
    void nothingToCredit() {
        QFETCH(QString, statement);
        QFETCH(QString, notes);
        WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        const auto page = FinancePageFixture::openPage();
        QString before, after, shownNotes;
        int rows = -1;
        bool applicable = true;
        runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            before = dialog->summaryLabel()->text();
            parse(dialog, statement);
            after = dialog->summaryLabel()->text();
            rows = dialog->statementModel()->rowCount();
            applicable = dialog->applyButton()->isEnabled();
            shownNotes = dialog->notesLabel()->isVisibleTo(dialog) ? dialog->notesLabel()->text() : QString();
        });
        QCOMPARE(before, u"No statement parsed yet."_s);
        QCOMPARE(after, summaryText(0, 0, u"KES 0.00"_s));
        QCOMPARE(rows, 0);
        QVERIFY(!applicable);
        QCOMPARE(shownNotes, notes);
    }

    // Each line shows its learner and balance, or that none was found; its status in its own
    // colours; a line whose code a ledger row already carries is posted already, learner shown.
    void eachLineItsOutcome() {
        const int amina = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"INVOICE"_s, 2500000).isEmpty());
        QVERIFY(
            !FinancePageFixture::addLedgerRow(amina, u"PAYMENT"_s, 500000, u"Mobile Money"_s, u"QPOSTED01"_s)
                 .isEmpty());
        const auto page = FinancePageFixture::openPage();
        const QString statement = line(u"qab1cd2ef3"_s, u"ADM-001"_s, u"\"1,500.00\""_s) +
                                  line(u"QZZ9YY8XX7"_s, u"ZZZ-999"_s, u"800"_s, u"JOHN DOE"_s) +
                                  line(u"QPOSTED01"_s, u"adm 001"_s, u"5000"_s);
        QList<QStringList> shown;
        QList<QVariant> alignments;
        QList<QColor> grounds, inks;
        QString summary, header;
        bool applicable = false;
        runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            parse(dialog, statement);
            for (int row = 0; row < dialog->statementModel()->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < dialog->statementModel()->columnCount(); ++column)
                    cells << cell(dialog, row, column);
                shown << cells;
                alignments << cellRole(dialog, row, MpesaStatementModel::Learner, Qt::TextAlignmentRole);
                grounds
                    << cellRole(dialog, row, MpesaStatementModel::Status, Qt::BackgroundRole).value<QColor>();
                inks
                    << cellRole(dialog, row, MpesaStatementModel::Status, Qt::ForegroundRole).value<QColor>();
            }
            summary = dialog->summaryLabel()->text();
            header =
                dialog->statementModel()->headerData(MpesaStatementModel::Amount, Qt::Horizontal).toString();
            applicable = dialog->applyButton()->isEnabled();
        });
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0),
                 (QStringList{u"QAB1CD2EF3"_s, u"2026-03-01"_s, u"MAMA PARENT 0712345678 (Pay Bill Online)"_s,
                              u"ADM-001"_s, u"Amina Otieno (ADM-001) — Grade 8 (JSS)"_s, u"KES 20,000.00"_s,
                              u"KES 1,500.00"_s, u"Tuition"_s, u"MATCHED"_s}));
        QCOMPARE(shown.at(1), (QStringList{u"QZZ9YY8XX7"_s, u"2026-03-01"_s, u"JOHN DOE (Pay Bill Online)"_s,
                                           u"ZZZ-999"_s, u"❌ No Student Found (Manual Check)"_s, u"---"_s,
                                           u"KES 800.00"_s, u"Tuition"_s, u"UNMATCHED"_s}));
        QCOMPARE(shown.at(2).mid(4),
                 (QStringList{u"Amina Otieno (ADM-001) — Grade 8 (JSS)"_s, u"KES 20,000.00"_s,
                              u"KES 5,000.00"_s, u"Tuition"_s, u"ALREADY_RECORDED"_s}));
        QCOMPARE(alignments.at(0).toInt(), int(Qt::AlignLeft | Qt::AlignVCenter));
        QCOMPARE(alignments.at(1).toInt(), int(Qt::AlignCenter));
        QCOMPARE(grounds, (QList<QColor>{QColor(u"#ecfdf5"_s), QColor(u"#fef2f2"_s), QColor(u"#eff6ff"_s)}));
        QCOMPARE(inks, (QList<QColor>{QColor(u"#047857"_s), QColor(u"#b91c1c"_s), QColor(u"#1d4ed8"_s)}));
        QCOMPARE(summary, summaryText(3, 1, u"KES 1,500.00"_s));
        QCOMPARE(header, u"Amount (KES)"_s);
        QVERIFY(applicable);
    }

    // Applying posts the matched lines with the votehead chosen for each, dated as the column
    // says, and the ledger leads with them. A line repeating a code in the same statement is
    // posted once; read again, the statement shows every line posted and cannot post again.
    void applyPostsOnce() {
        WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s);
        const auto page = FinancePageFixture::openPage();
        const QString statement =
            line(u"QAB1"_s, u"ADM-001"_s, u"1500"_s, u"MAMA"_s, u"01/03/2026 10:15"_s) +
            line(u"QAB2"_s, u"ADM-002"_s, u"\"2,000.50\""_s, u"BABA"_s, u"2 Mar 2026 08:00"_s) +
            line(u"QAB2"_s, u"ADM-002"_s, u"\"2,000.50\""_s, u"BABA"_s, u"2 Mar 2026 08:00"_s) +
            line(u"QAB3"_s, u"ADM-001"_s, u"700"_s, u"MAMA"_s, u"sometime"_s);
        QString resetTo;
        const int first = runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            parse(dialog, statement);
            chooseVotehead(dialog, 0, u"Lunch"_s);
            parse(dialog, statement);
            resetTo = dialog->statementModel()->chosenVotehead(0);
            chooseVotehead(dialog, 0, u"Lunch"_s);
            chooseVotehead(dialog, 1, u"Transport"_s);
            m_fixture->prompts.answers.enqueue(true);
            apply(dialog);
        });
        QCOMPARE(resetTo, u"Tuition"_s);
        QCOMPARE(first, int(QDialog::Accepted));
        QCOMPARE(
            messages(),
            (QStringList{
                u"question|Apply Reconciled Payments|Post 4 statement line(s) totalling KES 6,201.00 as fee "
                "payments to the matched learners' ledgers?"_s,
                u"information|Reconciliation Complete|Successfully credited 3 fee payment transactions "
                "to student accounts!\n\nLedger balances updated."_s}));
        QCOMPARE(postedPayments(),
                 (QStringList{u"REC-MP-QAB1|ADM-001|Lunch|M-Pesa Paybill|QAB1|1500|2026-03-01"_s,
                              u"REC-MP-QAB2|ADM-002|Transport|M-Pesa Paybill|QAB2|2000.5|2026-03-02"_s,
                              u"REC-MP-QAB3|ADM-001|Tuition|M-Pesa Paybill|QAB3|700|2026-03-01"_s}));
        QCOMPARE(shownReceipts(page->feesTab()).value(0), u"REC-MP-QAB3"_s);

        m_fixture->prompts.messages.clear();
        QStringList statuses;
        bool applicable = true;
        runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            parse(dialog, statement);
            for (int row = 0; row < dialog->statementModel()->rowCount(); ++row)
                statuses << cell(dialog, row, MpesaStatementModel::Status);
            applicable = dialog->applyButton()->isEnabled();
        });
        QCOMPARE(statuses, QStringList(4, u"ALREADY_RECORDED"_s));
        QVERIFY(!applicable);
        QCOMPARE(postedPayments().size(), 3);
    }

    // Posting credits many learners at once, so a Yes/No box first says how many lines and what
    // they come to; No posts nothing and leaves the dialog open with its lines.
    void applyAsksFirst() {
        WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        WelfarePageFixture::addLearner(u"ADM-002"_s, u"Brian Kamau"_s);
        const auto page = FinancePageFixture::openPage();
        bool stillOpen = false;
        const int result = runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            parse(dialog, line(u"QAB1"_s, u"ADM-001"_s, u"1500"_s) +
                              line(u"QAB2"_s, u"ADM-002"_s, u"2000.50"_s) +
                              line(u"QAB3"_s, u"NOBODY-1"_s, u"700"_s, u"JOHN DOE"_s));
            m_fixture->prompts.answers.enqueue(false);
            apply(dialog);
            stillOpen = dialog->result() != QDialog::Accepted && dialog->statementModel()->rowCount() == 3 &&
                        dialog->applyButton()->isEnabled();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(stillOpen);
        QCOMPARE(messages(),
                 QStringList{u"question|Apply Reconciled Payments|Post 2 statement line(s) totalling "
                             "KES 3,500.50 as fee payments to the matched learners' ledgers?"_s});
        QVERIFY(postedPayments().isEmpty());
    }

    // An unmatched line says why under the table: no reference and no payer the register
    // knows, a reference that fits several learners, or one that fits none.
    void unmatchedLinesSayWhy() {
        WelfarePageFixture::addLearner(u"ADM-042"_s, u"Achieng Otieno"_s);
        WelfarePageFixture::addLearner(u"ADM-142"_s, u"Brian Kiprono"_s);
        const auto page = FinancePageFixture::openPage();
        QString notes;
        runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            parse(dialog, line(u"QAB1"_s, u"42"_s, u"1000"_s, u"JOHN DOE"_s) +
                              line(u"QAB2"_s, u"ZZZ-9"_s, u"1000"_s, u"JOHN DOE"_s) +
                              line(u"QAB3"_s, QString(), u"1000"_s, u"JOHN DOE"_s) +
                              line(u"QAB4"_s, u"ADM-042"_s, u"1000"_s));
            notes = dialog->notesLabel()->isVisibleTo(dialog) ? dialog->notesLabel()->text() : QString();
        });
        QCOMPARE(notes.split(u'\n'),
                 (QStringList{
                     u"QAB1 (UNMATCHED): Account 42 fits the admission numbers of several learners, and no "
                     "learner's first and last names are both in the payer's name."_s,
                     u"QAB2 (UNMATCHED): No learner's admission number or NEMIS UPI matches account ZZZ-9, "
                     "and no learner's first and last names are both in the payer's name."_s,
                     u"QAB3 (UNMATCHED): No account reference, and no learner's first and last names are "
                     "both in the payer's name."_s}));
    }

    // A matched line whose amount is 0, or no number at all, counts among those ready and lets
    // apply be pressed, yet is never posted: apply says so and the dialog stays.
    void amountsNeverPosted_data() {
        QTest::addColumn<QString>("amount");
        QTest::newRow("zero") << u"0"_s;
        QTest::newRow("nan") << u"nan"_s;
        QTest::newRow("inf") << u"inf"_s;
        QTest::newRow("negative") << u"-5"_s;
        QTest::newRow("exponent") << u"1e308"_s;
    }
    void amountsNeverPosted() {
        QFETCH(QString, amount);
        WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        const auto page = FinancePageFixture::openPage();
        QString summary;
        bool applicable = false;
        bool stillOpen = false;
        const int result = runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            parse(dialog, line(u"QAB1"_s, u"ADM-001"_s, amount));
            summary = dialog->summaryLabel()->text();
            applicable = dialog->applyButton()->isEnabled();
            apply(dialog);
            stillOpen = dialog->result() != QDialog::Accepted && dialog->statementModel()->rowCount() == 1;
        });
        QCOMPARE(summary, summaryText(1, 1, u"KES 0.00"_s));
        QVERIFY(applicable);
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(stillOpen);
        QCOMPARE(messages(),
                 QStringList{u"warning|Reconciliation Failed|Could not apply payments: No line is "
                             "matched to a learner with an amount above zero, so nothing was "
                             "posted."_s});
        QVERIFY(postedPayments().isEmpty());
    }

    // Every line posted at the desk while the statement lay matched: applying posts nothing, and
    // says that it was all on the ledger already, not a failure with no reason.
    void everyLinePostedSinceTheMatch() {
        const int amina = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        const auto page = FinancePageFixture::openPage();
        bool stillOpen = false;
        const int result = runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            parse(dialog, line(u"QAB1"_s, u"ADM-001"_s, u"1500"_s) + line(u"QAB2"_s, u"ADM-001"_s, u"700"_s));
            for (const QString &code : {u"QAB1"_s, u"QAB2"_s})
                QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"PAYMENT"_s, 10000, u"M-Pesa"_s, code)
                             .isEmpty());
            m_fixture->prompts.answers.enqueue(true);
            apply(dialog);
            stillOpen = dialog->result() != QDialog::Accepted;
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(stillOpen);
        QCOMPARE(messages().value(1),
                 u"warning|Reconciliation Failed|Could not apply payments: Every line of the "
                 "statement is already on the ledger (QAB1, QAB2), so nothing was posted."_s);
        QVERIFY(postedPayments().isEmpty());
    }

    // An account reference matches a learner whole (capitals, hyphens and blanks aside), or as
    // part of exactly one learner's number; one that fits several is no match, and the payer's
    // name decides. Only a matched line is posted, to that learner.
    void accountReferences_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("payer");
        QTest::addColumn<QString>("credited"); // admission number, or empty for none
        QTest::newRow("exact") << u"ADM-042"_s << u"JOHN DOE"_s << u"ADM-042"_s;
        QTest::newRow("exact, small letters and blanks") << u"adm 142"_s << u"JOHN DOE"_s << u"ADM-142"_s;
        QTest::newRow("part of one number") << u"77"_s << u"JOHN DOE"_s << u"ADM-777"_s;
        QTest::newRow("part of two numbers") << u"42"_s << u"JOHN DOE"_s << QString();
        QTest::newRow("part of two numbers, payer named")
            << u"42"_s << u"MAMA BRIAN KIPRONO"_s << u"ADM-142"_s;
        QTest::newRow("no reference, payer named") << QString() << u"ACHIENG OTIENO"_s << u"ADM-042"_s;
    }
    void accountReferences() {
        QFETCH(QString, account);
        QFETCH(QString, payer);
        QFETCH(QString, credited);
        WelfarePageFixture::addLearner(u"ADM-042"_s, u"Achieng Otieno"_s);
        WelfarePageFixture::addLearner(u"ADM-142"_s, u"Brian Kiprono"_s);
        WelfarePageFixture::addLearner(u"ADM-777"_s, u"Chebet Mutai"_s);
        const auto page = FinancePageFixture::openPage();
        QString status;
        runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            parse(dialog, line(u"QAB1"_s, account, u"1000"_s, payer));
            status = cell(dialog, 0, MpesaStatementModel::Status);
            m_fixture->prompts.answers.enqueue(true);
            if (dialog->applyButton()->isEnabled()) apply(dialog);
        });
        QCOMPARE(status, credited.isEmpty() ? u"UNMATCHED"_s : u"MATCHED"_s);
        const QStringList posted = postedPayments();
        QCOMPARE(posted.size(), credited.isEmpty() ? 0 : 1);
        if (!credited.isEmpty()) QCOMPARE(posted.first().section(u'|', 1, 1), credited);
    }

    // A statement file takes the place of what was pasted and is read at once; a file that is
    // no text statement, or too large to be one, is refused with a message before it is read, and
    // the text stays; a cancelled or unreadable choice changes nothing.
    void statementFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("warning"); // PATH stands for the file's path
        QTest::newRow("statement") << u"statement"_s << QString();
        // Saved as "Unicode Text" by a spreadsheet: read by its mark, not refused for its NULs.
        QTest::newRow("statement in UTF-16") << u"utf16"_s << QString();
        QTest::newRow("binary") << u"binary"_s << u"PATH is not a text file."_s;
        QTest::newRow("50 MB")
            << u"large"_s
            << u"PATH is larger than 20 MB. Split the statement into smaller files and load "
               "them one by one."_s;
        QTest::newRow("cancelled") << u"cancelled"_s << QString();
        QTest::newRow("missing") << u"missing"_s << QString();
    }
    void statementFiles() {
        QFETCH(QString, kind);
        QFETCH(QString, warning);
        QVERIFY(m_files.isValid());
        WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        const QString path = m_files.filePath(kind + u".csv"_s);
        QFile file(path);
        if (kind == u"statement"_s) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                (u"\uFEFF"_s + line(u"QFILE1"_s, u"ADM-001"_s, u"900"_s)).toUtf8().replace("\n", "\r\n"));
        } else if (kind == u"utf16"_s) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
            const QByteArray bytes =
                utf16(QString(line(u"QFILE1"_s, u"ADM-001"_s, u"900"_s)).replace(u"\n"_s, u"\r\n"_s));
            file.write(bytes);
        } else if (kind == u"binary"_s) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("PK\x03\x04\x14\x00\x06\x00", 8) + QByteArray(4096, '\0') +
                       "xl/workbook.xml");
        } else if (kind == u"large"_s) {
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(50LL * 1024 * 1024));
        }
        file.close();
        if (kind != u"cancelled"_s) m_fixture->prompts.fileNames.enqueue(path);
        const auto page = FinancePageFixture::openPage();
        const QString pasted = line(u"QPASTE1"_s, u"ADM-001"_s, u"100"_s);
        QString text;
        QStringList codes;
        runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            parse(dialog, pasted);
            buttonWithText(dialog, u"📁 Browse Statement File..."_s)->click();
            text = dialog->statementInput()->toPlainText();
            for (int row = 0; row < dialog->statementModel()->rowCount(); ++row)
                codes << cell(dialog, row, MpesaStatementModel::Reference);
        });
        const bool loaded = kind == u"statement"_s || kind == u"utf16"_s;
        QCOMPARE(codes, QStringList{loaded ? u"QFILE1"_s : u"QPASTE1"_s});
        if (loaded)
            QVERIFY2(text.contains(u"QFILE1"_s) && !text.contains(u"QPASTE1"_s), qPrintable(text));
        else
            QCOMPARE(text, pasted);
        QCOMPARE(messages(), warning.isEmpty() ? QStringList()
                                               : QStringList{u"warning|Read Failed|"_s +
                                                             QString(warning).replace(u"PATH"_s, path)});
    }

    // Cancelling after a read posts nothing and leaves the desk as it was.
    void cancelPostsNothing() {
        const int amina = WelfarePageFixture::addLearner(u"ADM-001"_s, u"Amina Otieno"_s);
        QVERIFY(!FinancePageFixture::addLedgerRow(amina, u"INVOICE"_s, 100000).isEmpty());
        const auto page = FinancePageFixture::openPage();
        const QStringList before = shownReceipts(page->feesTab());
        const int result = runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            parse(dialog, line(u"QAB1"_s, u"ADM-001"_s, u"1500"_s));
            buttonWithText(dialog, u"Cancel"_s)->click();
        });
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(postedPayments().isEmpty());
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QCOMPARE(shownReceipts(page->feesTab()), before);
    }

    // The hint names the columns in the order they are read, so a statement built from it is
    // read right; on a laptop the votehead and status columns show without scrolling sideways,
    // long names and payers giving way (their whole text in the tooltip).
    void hintAndColumnsOnALaptop() {
        WelfarePageFixture::addLearner(u"ADM-2026-00042-B"_s, u"Wanjiku Nyambura Achieng-Odhiambo"_s);
        const auto page = FinancePageFixture::openPage();
        QString hint, parsedAmount;
        QStringList hidden;
        runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return;
            hint = dialog->statementInput()->placeholderText();
            // A line written in the hint's order.
            parse(dialog,
                  u"SBK7XQ2M1P,2026-03-01 10:15:22,Pay Bill Online,GRACE AKINYI WANJIKU NYAMBURA 0712345678,"
                  "ADM-2026-00042-B,12500.00\n"_s);
            parsedAmount = cell(dialog, 0, MpesaStatementModel::Amount);
            QTableView *table = dialog->resultTable();
            QApplication::processEvents();
            for (const int column : {int(MpesaStatementModel::Votehead), int(MpesaStatementModel::Status)})
                if (table->columnViewportPosition(column) + table->columnWidth(column) >
                    table->viewport()->width())
                    hidden << table->model()->headerData(column, Qt::Horizontal).toString();
        });
        QCOMPARE(hint,
                 u"Paste CSV lines here (Receipt No, Completion Time, Details, Sender Name, Account No, Paid "
                 "In)..."_s);
        QCOMPARE(parsedAmount, u"KES 12,500.00"_s);
        QCOMPARE(hidden, QStringList());
    }

    // The dialog with a statement read, on a laptop in both themes: kept as pictures, every text
    // readable, no code cut.
    void dialogLooks() {
        WelfarePageFixture::addLearner(u"ADM-2026-00042-B"_s, u"Wanjiku Nyambura Achieng-Odhiambo"_s);
        const int brian = WelfarePageFixture::addLearner(u"ADM-2026-00043"_s, u"Brian Kamau"_s);
        QVERIFY(
            !FinancePageFixture::addLedgerRow(brian, u"PAYMENT"_s, 100000, u"Mobile Money"_s, u"QDONE77"_s)
                 .isEmpty());
        const auto page = FinancePageFixture::openPage();
        const QString statement =
            u"Receipt No.,Completion Time,Details,Other Party Info,A/C No.,Paid In\n"_s +
            line(u"SBK7XQ2M1P"_s, u"ADM-2026-00042-B"_s, u"\"12,500.00\""_s, u"GRACE AKINYI 0712345678"_s) +
            line(u"SBK7XQ2M2Q"_s, u"UNKNOWN-REF-0001"_s, u"3000"_s, u"PETER NJOROGE 0722000000"_s) +
            line(u"QDONE77"_s, u"ADM-2026-00043"_s, u"1000"_s, u"BABA BRIAN"_s) +
            line(u"SBK7XQ2M4S"_s, u"ADM-2026-00042-B"_s, u"abc"_s, u"GRACE AKINYI"_s);
        QStringList faults, cut;
        bool kept = true;
        // Built in each theme, as the desk builds it in the theme in force.
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            const QString theme = dark ? u"dark"_s : u"light"_s;
            runReconciler(page.get(), [&](MpesaReconcileDialog *dialog) {
                dialog->show();
                if (!QTest::qWaitForWindowExposed(dialog)) return;
                parse(dialog, statement);
                // The columns the table scrolls to sideways are looked at too.
                QScrollBar *sideways = dialog->resultTable()->horizontalScrollBar();
                for (const bool scrolled : {false, true}) {
                    sideways->setValue(scrolled ? sideways->maximum() : 0);
                    QApplication::processEvents();
                    const QString name = theme + (scrolled ? u"-scrolled"_s : QString());
                    kept =
                        kept && keepPicture(dialog->grab().toImage(), u"finance-mpesa-reconciler-"_s + name);
                    const QList<ContrastFault> found = contrastFaults(dialog);
                    if (!found.isEmpty()) faults << name + u": "_s + describe(found);
                    cut << cutCodes(dialog);
                }
                dialog->hide();
            });
        }
        applyLightTheme(qApp);
        QVERIFY(kept);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }
};

QUELLORA_SCREENS_TEST_MAIN(MpesaReconcileTest, QUELLORA_TESTS_DIR "/ui/pages/finance/laptop-screen.json")
#include "tst_mpesareconcile.moc"
