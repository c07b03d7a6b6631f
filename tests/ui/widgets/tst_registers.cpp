// The pieces every register is made of: the model whose columns are declared once, the column
// fit that never cuts a code and never measures every cell, and the pager of registers read a
// page at a time.

#include "support/ElidedCells.h"
#include "support/ScriptedPrompts.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/RegisterPanes.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <memory>

using namespace quellora;
using namespace quellora::test;

namespace {

struct Loan {
    QString code;
    QString learner;
    QString notes;
    int days = 0;
};

QList<RecordColumn<Loan>> loanColumns() {
    return {
        {QStringLiteral("Code"), [](const Loan &l) { return l.code; }, ColumnFit::Code},
        {QStringLiteral("Learner"), [](const Loan &l) { return l.learner; }, ColumnFit::Name},
        {QStringLiteral("Notes on the Return"), [](const Loan &l) { return l.notes; }, ColumnFit::Text},
        {QStringLiteral("Days"), [](const Loan &l) { return QString::number(l.days); }, ColumnFit::Content,
         [](const Loan &l) { return l.days > 14 ? "record-alert" : nullptr; }, Qt::AlignRight},
    };
}

// Many short rows, and the long ones somewhere no sample of the first rows would reach.
QList<Loan> loans(int count) {
    QList<Loan> list;
    for (int n = 0; n < count; ++n)
        list.append({QStringLiteral("BK-%1").arg(n), QStringLiteral("Learner %1").arg(n),
                     QStringLiteral("Returned on time"), n % 30});
    if (count > 10) {
        list[count - 3].code = QStringLiteral("978-9966-01-200-1-COPY-0042");
        list[count - 2].learner = QStringLiteral("Wanjiku Nyambura Achieng-Odhiambo Chepkoech");
        list[count - 1].notes =
            QStringLiteral("Cover torn on return; the learner's guardian was told by SMS");
    }
    return list;
}

// Counts what the view asks the delegate to measure.
class CountingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    mutable int measured = 0;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
        ++measured;
        return QStyledItemDelegate::sizeHint(option, index);
    }
};

// Counts the texts the view and its fit read.
class CountingModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    mutable int reads = 0;
    QVariant data(const QModelIndex &index, int role) const override {
        if (role == Qt::DisplayRole) ++reads;
        return QStandardItemModel::data(index, role);
    }
};

int sectionSize(const QTableView &table, int column) {
    return table.horizontalHeader()->sectionSize(column);
}

int headerHint(const QTableView &table, int column) {
    return table.horizontalHeader()->sectionSizeHint(column);
}

// Shows the table, then narrows it to the given pixels less than it needs for its names at 40
// characters; false when it was never shown.
bool showNarrowerThanWhole(QTableView *table, int narrower) {
    table->resize(300, 300);
    table->show();
    if (!QTest::qWaitForWindowExposed(table)) return false;
    QApplication::processEvents();
    table->resize(leastWholeWidth(table) - narrower, 300);
    QApplication::processEvents();
    return true;
}

} // namespace

class RegistersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { applyLightTheme(qApp); }

    // The model answers as Qt's model tester expects, through a reset and with an empty list;
    // each column reads, inks and aligns as declared, and tells the fitter how it fits.
    void modelPresentsItsRecords() {
        RecordTableModel<Loan> model(loanColumns());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 4);
        model.setRecords(loans(40));
        QCOMPARE(model.rowCount(), 40);
        QCOMPARE(model.index(5, 0).data().toString(), QStringLiteral("BK-5"));
        QCOMPARE(model.index(20, 3).data(Qt::ForegroundRole).value<QColor>(), themeColour("record-alert"));
        QVERIFY(!model.index(5, 3).data(Qt::ForegroundRole).isValid());
        QCOMPARE(model.index(5, 3).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight));
        QVERIFY(!model.index(5, 0).data(Qt::TextAlignmentRole).isValid());
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Learner"));
        QCOMPARE(model.headerData(0, Qt::Horizontal, ColumnFitRole).toInt(), int(ColumnFit::Code));
        QCOMPARE(model.headerData(2, Qt::Horizontal, ColumnFitRole).toInt(), int(ColumnFit::Text));
        QCOMPARE(model.recordAt(39)->learner, model.records().at(39).learner);
        QVERIFY(!model.recordAt(40));
        QVERIFY(!model.recordAt(-1));

        QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
        model.setHeaderText(3, QStringLiteral("Days Out"));
        QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Days Out"));
        QCOMPARE(headers.size(), 1);
        model.setRecords({});
        QCOMPARE(model.rowCount(), 0);
    }

    // In a narrow view the long code near the end of the register keeps its whole width and
    // the table scrolls sideways; the free text gives way down to the floor, the name down to its
    // first 24 characters, their tooltips holding them whole. Alike for a model's view and a
    // table widget.
    void codesAreNeverCut_data() {
        QTest::addColumn<bool>("widget");
        QTest::newRow("model") << false;
        QTest::newRow("table widget") << true;
    }

    void codesAreNeverCut() {
        QFETCH(bool, widget);
        const QList<Loan> list = loans(3000);
        RecordTableModel<Loan> model(loanColumns());
        QTableView view;
        QTableWidget *table = nullptr;
        QTableView *shown = &view;
        if (widget) {
            table = makeRecordTableWidget({{QStringLiteral("Code"), ColumnFit::Code},
                                           {QStringLiteral("Learner"), ColumnFit::Name},
                                           {QStringLiteral("Notes on the Return"), ColumnFit::Text},
                                           {QStringLiteral("Days")}},
                                          2, nullptr, RecordTableLook{true, true, 90});
            shown = table;
            QList<QStringList> rows;
            for (const Loan &loan : list)
                rows.append({loan.code, loan.learner, loan.notes, QString::number(loan.days)});
            fillRecordTable(table, rows);
        } else {
            view.setModel(&model);
            fitColumnsToView(&view, 2, 90);
            model.setRecords(list);
        }
        shown->resize(330, 300);
        shown->show();
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        QApplication::processEvents();

        QCOMPARE(elidedRegisterCells(shown), QStringList());
        QVERIFY(shown->horizontalHeader()->length() > shown->viewport()->width());
        const QModelIndex longName = shown->model()->index(2998, 1);
        QVERIFY(shown->sizeHintForIndex(longName).width() > sectionSize(*shown, 1));
        const QString start = longName.data().toString().left(kShortestNameLength);
        QVERIFY(sectionSize(*shown, 1) >= shown->fontMetrics().horizontalAdvance(start));
        QCOMPARE(longName.data(Qt::ToolTipRole).toString(), longName.data().toString());
        QVERIFY(!shown->model()->index(5, 1).data(Qt::ToolTipRole).isValid());
        // A free text gives way to the floor, but never cuts its own header; the long one cut
        // there holds its whole text in its tooltip.
        QCOMPARE(sectionSize(*shown, 2), std::max(90, headerHint(*shown, 2)));
        const QModelIndex longNote = shown->model()->index(2999, 2);
        QVERIFY(shown->sizeHintForIndex(longNote).width() > sectionSize(*shown, 2));
        QCOMPARE(longNote.data(Qt::ToolTipRole).toString(), longNote.data().toString());
        QVERIFY(!shown->model()->index(5, 2).data(Qt::ToolTipRole).isValid());
        QVERIFY(headerHint(*shown, 2) > 90);
        QVERIFY(sectionSize(*shown, 3) >= headerHint(*shown, 3));

        // Wide enough for everything: the stretch column takes the room left, nothing scrolls.
        shown->resize(1800, 300);
        QApplication::processEvents();
        QVERIFY(shown->horizontalHeader()->length() <= shown->viewport()->width());
        QCOMPARE(shown->horizontalHeader()->length(), shown->viewport()->width());
        QVERIFY(sectionSize(*shown, 1) >= shown->sizeHintForIndex(shown->model()->index(2998, 1)).width());
        delete table;
    }

    // A name of 40 characters shows whole beside longer names that are cut to their first 40 where
    // that spares the sideways scroll: the column keeps the widest of the names it shows whole,
    // measured as the view draws them.
    void aFortyCharacterNameShowsWholeBesideALongerOne_data() {
        QTest::addColumn<QString>("whole");
        QTest::addColumn<QString>("longer");
        QTest::newRow("mixed case") << QStringLiteral("Wanjiku Nyambura Kamau-Otieno Achieng Mw")
                                    << QStringLiteral(
                                           "Wanjiku Nyambura Achieng-Odhiambo Chepkoech Wambui Kamaus");
        QTest::newRow("wide letters")
            << QStringLiteral("WANJIKU NYAMBURA KAMAU-OTIENO ACHIENG MW")
            << QStringLiteral("Wanjiku Nyambura Achieng-Odhiambo Chepkoech Wambui Kamaus");
        QTest::newRow("narrow start")
            << QStringLiteral("Mwangi Wambui Kamau-Otieno Achieng Mwaur")
            << QStringLiteral("illi jill tili lilian fifi jijill liliana iiii Mwangi Wambui");
    }

    void aFortyCharacterNameShowsWholeBesideALongerOne() {
        QFETCH(QString, whole);
        QFETCH(QString, longer);
        QCOMPARE(whole.size(), kWholeNameLength);
        QVERIFY(longer.size() > kWholeNameLength);
        QTableWidget *table = makeRecordTableWidget({{QStringLiteral("Code"), ColumnFit::Code},
                                                     {QStringLiteral("Learner"), ColumnFit::Name},
                                                     {QStringLiteral("Notes"), ColumnFit::Text}},
                                                    2, nullptr, RecordTableLook{true, true, 90});
        fillRecordTable(table, {{QStringLiteral("ADM-1"), longer, QStringLiteral("Returned on time")},
                                {QStringLiteral("ADM-2"), whole, QStringLiteral("Returned on time")}});
        table->resize(300, 300);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        QApplication::processEvents();
        table->resize(leastWholeWidth(table), 300);
        QApplication::processEvents();
        QVERIFY(table->horizontalHeader()->length() <= table->viewport()->width());
        QCOMPARE(elidedRegisterCells(table), QStringList());
        delete table;
    }

    // Before a code, amount or date leaves the view, names give way further, down to their
    // first 24 characters, the whole in their tooltips; only then does the table scroll
    // sideways, and nothing but names is cut.
    void namesGiveWayBeforeACodeLeavesTheView_data() {
        QTest::addColumn<int>("narrower");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("a little narrower") << 40 << false;
        QTest::newRow("much narrower") << 300 << true;
    }

    void namesGiveWayBeforeACodeLeavesTheView() {
        QFETCH(int, narrower);
        QFETCH(bool, scrolls);
        const QString forty = QStringLiteral("Wanjiku Nyambura Kamau-Otieno Achieng Mw");
        const QString longer = QStringLiteral("Wanjiku Nyambura Achieng-Odhiambo Chepkoech Wambui Kamaus");
        QTableWidget *table = makeRecordTableWidget({{QStringLiteral("Code"), ColumnFit::Code},
                                                     {QStringLiteral("Learner"), ColumnFit::Name},
                                                     {QStringLiteral("Guardian"), ColumnFit::Name},
                                                     {QStringLiteral("Notes"), ColumnFit::Text},
                                                     {QStringLiteral("Amount Paid")}},
                                                    3, nullptr, RecordTableLook{true, true, 90});
        const std::unique_ptr<QTableWidget> owned(table);
        fillRecordTable(table, {{QStringLiteral("ADM-2026-00042-B"), longer, QStringLiteral("Amani Otieno"),
                                 QStringLiteral("Returned on time"), QStringLiteral("KES 15,000.00")},
                                {QStringLiteral("ADM-2026-00043-B"), forty, QStringLiteral("Baraka Mwangi"),
                                 QStringLiteral("Returned on time"), QStringLiteral("KES 600,000.00")}});
        QVERIFY(showNarrowerThanWhole(table, narrower));
        QCOMPARE(table->horizontalHeader()->length() > table->viewport()->width(), scrolls);
        QCOMPARE(elidedCells(table, {ColumnFit::Code, ColumnFit::Content}), QStringList());
        // The 40-character name is cut as the longer one is, after its first 24 characters; the
        // short name beside it keeps its whole width.
        QVERIFY(table->sizeHintForIndex(table->model()->index(1, 1)).width() > sectionSize(*table, 1));
        QVERIFY(sectionSize(*table, 1) >=
                table->fontMetrics().horizontalAdvance(nameShownAt(forty, kShortestNameLength)));
        QVERIFY(table->sizeHintForIndex(table->model()->index(1, 2)).width() <= sectionSize(*table, 2));
        // Where it scrolls, the names are at their first 24 characters and no wider.
        const QFontMetrics metrics = table->fontMetrics();
        const int padding = table->sizeHintForIndex(table->model()->index(0, 1)).width() -
                            metrics.horizontalAdvance(longer) + (table->showGrid() ? 1 : 0);
        const int starts =
            padding + std::max(metrics.horizontalAdvance(nameShownAt(forty, kShortestNameLength)),
                               metrics.horizontalAdvance(nameShownAt(longer, kShortestNameLength)));
        if (scrolls) QVERIFY2(sectionSize(*table, 1) <= starts + 1, qPrintable(QString::number(starts)));
    }

    // Where a code, amount or date would stand past the view's edge with names at their first
    // 24 characters, the names after the receipt and learner follow the figures instead, so the
    // register opens with every code, amount and date whole in view; its model keeps its order,
    // and no name goes below its first 24 characters. Where there is room, nothing moves.
    void figuresOpenWholeInView_data() {
        QTest::addColumn<int>("narrower");
        QTest::addColumn<bool>("reasonFollows");
        QTest::newRow("room for all") << 0 << false;
        QTest::newRow("the reason follows the figures") << 220 << true;
    }

    void figuresOpenWholeInView() {
        QFETCH(int, narrower);
        QFETCH(bool, reasonFollows);
        QTableWidget *table = makeRecordTableWidget({{QStringLiteral("Receipt"), ColumnFit::Code},
                                                     {QStringLiteral("Learner"), ColumnFit::Name},
                                                     {QStringLiteral("Reason"), ColumnFit::Name},
                                                     QStringLiteral("Departure"),
                                                     QStringLiteral("Return"),
                                                     QStringLiteral("Amount (KES)")},
                                                    -1, nullptr);
        const std::unique_ptr<QTableWidget> owned(table);
        fillRecordTable(
            table,
            {{QStringLiteral("EXEAT-0004"), QStringLiteral("Wanjiku Nyambura Achieng-Odhia"),
              QStringLiteral("Family Bereavement & Funeral Attendance"), QStringLiteral("2026-11-12 09:00"),
              QStringLiteral("2026-11-12 16:30"), QStringLiteral("KES 3,456,789.00")}});
        QVERIFY(showNarrowerThanWhole(table, narrower));
        const QHeaderView *header = table->horizontalHeader();
        const int room = table->viewport()->width();
        QStringList outOfView;
        for (const int column : {0, 3, 4, 5})
            if (table->columnViewportPosition(column) < 0 ||
                table->columnViewportPosition(column) + table->columnWidth(column) > room)
                outOfView << table->model()->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(outOfView.isEmpty(), qPrintable(QStringLiteral("%1 out of a %2-px view")
                                                     .arg(outOfView.join(QStringLiteral(", ")))
                                                     .arg(room)));
        QCOMPARE(elidedCells(table, {ColumnFit::Code, ColumnFit::Content}), QStringList());
        QCOMPARE(header->visualIndex(2) == 5, reasonFollows);
        QCOMPARE(table->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Reason"));
        // A name that gave way keeps its first 24 characters and its header's width.
        const QModelIndex learner = table->model()->index(0, 1);
        const QFontMetrics metrics = table->fontMetrics();
        const int padding =
            table->sizeHintForIndex(learner).width() - metrics.horizontalAdvance(learner.data().toString());
        QVERIFY(sectionSize(*table, 1) + 1 >=
                std::max(headerHint(*table, 1),
                         padding + metrics.horizontalAdvance(
                                       nameShownAt(learner.data().toString(), kShortestNameLength))));
    }

    // A channel joined to a reference longer than a name's shortest is a name as a whole: where
    // room is short it gives way from its end, down to its first 24 characters (whole in its
    // tooltip), before the amount beside it leaves the view; a learner joined to an admission
    // number keeps the number whole, its name giving way.
    void aJoinedReferenceGivesWayAsANameDoes() {
        const QString channel = QStringLiteral("Mobile Money (MPESA-SLK4H7Q2ZX-000912-PAYBILL-522533)");
        const QString learner = QStringLiteral("Amani Wanjiku Njoroge (ADM-2026-00042-B)");
        QTableWidget *table = makeRecordTableWidget({{QStringLiteral("Receipt"), ColumnFit::Code},
                                                     {QStringLiteral("Learner Name"), ColumnFit::Name},
                                                     {QStringLiteral("Channel & Ref"), ColumnFit::Name},
                                                     {QStringLiteral("Amount (KES)")}},
                                                    -1, nullptr);
        const std::unique_ptr<QTableWidget> owned(table);
        fillRecordTable(
            table, {{QStringLiteral("RCT-2026-0022"), learner, channel, QStringLiteral("KES 15,000.00")}});
        const int grid = table->showGrid() ? 1 : 0;
        const QFontMetrics metrics = table->fontMetrics();
        const QModelIndex joined = table->model()->index(0, 2);
        const int padding =
            table->sizeHintForIndex(joined).width() - metrics.horizontalAdvance(channel) + grid;
        // Room for the receipt, the learner and the amount whole, and the channel's first 24.
        int room = padding + metrics.horizontalAdvance(channel.left(kShortestNameLength) + QChar(0x2026));
        for (const int column : {0, 1, 3})
            room += std::max(headerHint(*table, column),
                             table->sizeHintForIndex(table->model()->index(0, column)).width() + grid);
        table->resize(300, 200);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        table->resize(table->width() - table->viewport()->width() + room + 4, 200);
        QApplication::processEvents();
        QVERIFY2(table->horizontalHeader()->length() <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 of %2 px")
                                .arg(table->horizontalHeader()->length())
                                .arg(table->viewport()->width())));
        QCOMPARE(elidedCells(table, {ColumnFit::Code, ColumnFit::Content}), QStringList());
        QVERIFY(table->sizeHintForIndex(table->model()->index(0, 1)).width() <=
                sectionSize(*table, 1) + grid);
        QVERIFY(table->sizeHintForIndex(joined).width() > sectionSize(*table, 2));
        QCOMPARE(joined.data(Qt::ToolTipRole).toString(), channel);
    }

    // Every name column of a register gives way alike: none is cut while another keeps more
    // room than it, beyond the first 24 characters of its own names, and before the amount
    // leaves the view all of them give way down to 24 characters. A name column is never
    // wider than its longest name, whatever room is left.
    void everyNameColumnGivesWayAlike_data() {
        QTest::addColumn<QStringList>("learners");
        QTest::addColumn<QStringList>("voteheads");
        QTest::addColumn<int>("narrower");
        const QStringList demo = {QStringLiteral("Brian Kipchumba Rotich (ADM-2026-021)"),
                                  QStringLiteral("Joel Kibet Langat (ADM-2026-010)"),
                                  QStringLiteral("Imani Zawadi Mutiso (ADM-2026-009)")};
        const QStringList fees = {QStringLiteral("Transport (RT-01 Thika Road / Ruiru Bypass Route)"),
                                  QStringLiteral("Term 3 Fee Payment"),
                                  QStringLiteral("Term 3 Consolidated Fees")};
        const QStringList longNames = {
            QStringLiteral("Nyokabi Wambui Chepkoech-Odhiambo Achieng Wairimu Ayo (ADM-2026-00044-B)"),
            QStringLiteral("Wanjiku Nyambura Achieng-Odhiambo Chepkoech Wairimu Nj (ADM-2026-00042-B)")};
        const QStringList fortyVotehead = {QStringLiteral("Boarding, Meals & Co-Curricular Activity"),
                                           QStringLiteral("Term 1 Tuition & Fees")};
        QTest::newRow("learners beside a longer votehead, a little narrower") << demo << fees << 40;
        QTest::newRow("learners beside a longer votehead, narrower") << demo << fees << 90;
        QTest::newRow("long names beside a 40-character votehead") << longNames << fortyVotehead << 150;
        QTest::newRow("long names beside a 40-character votehead, at 24")
            << longNames << fortyVotehead << 260;
        QTest::newRow("room to spare") << demo << fees << -300;
    }

    void everyNameColumnGivesWayAlike() {
        QFETCH(QStringList, learners);
        QFETCH(QStringList, voteheads);
        QFETCH(int, narrower);
        QCOMPARE(voteheads.size() <= learners.size() + 1, true);
        QTableWidget *table = makeRecordTableWidget({{QStringLiteral("Voucher / Receipt"), ColumnFit::Code},
                                                     {QStringLiteral("Learner Name"), ColumnFit::Name},
                                                     {QStringLiteral("Votehead"), ColumnFit::Name},
                                                     {QStringLiteral("Amount (KES)")}},
                                                    1, nullptr, RecordTableLook{true, true, 90});
        const std::unique_ptr<QTableWidget> owned(table);
        QList<QStringList> rows;
        for (int row = 0; row < std::max(learners.size(), voteheads.size()); ++row)
            rows.append({QStringLiteral("RCT-2026-%1").arg(row, 4, 10, QLatin1Char('0')),
                         learners.value(row, learners.first()), voteheads.value(row, voteheads.first()),
                         QStringLiteral("KES 1,215,000.00")});
        fillRecordTable(table, rows);
        QVERIFY(showNarrowerThanWhole(table, narrower));

        const QFontMetrics metrics = table->fontMetrics();
        const int grid = table->showGrid() ? 1 : 0;
        // What a column needs for its names whole, and for the first 24 characters of each.
        struct Needs {
            int whole = 0;
            int shortest = 0;
        };
        const auto needsOf = [&](int column) {
            Needs needs;
            for (int row = 0; row < table->rowCount(); ++row) {
                const QModelIndex index = table->model()->index(row, column);
                const QString text = index.data().toString();
                const int drawn = table->sizeHintForIndex(index).width() + grid;
                needs.whole = std::max(needs.whole, drawn);
                needs.shortest = std::max(
                    needs.shortest, drawn - metrics.horizontalAdvance(text) +
                                        metrics.horizontalAdvance(nameShownAt(text, kShortestNameLength)));
            }
            return needs;
        };
        const QList<int> names = {1, 2};
        for (const int column : names) {
            const Needs needs = needsOf(column);
            const int width = sectionSize(*table, column);
            // Never wider than its longest name, never narrower than its first 24 characters.
            QVERIFY2(
                width <= std::max(needs.whole, headerHint(*table, column)) + 1,
                qPrintable(QStringLiteral("column %1: %2 of %3").arg(column).arg(width).arg(needs.whole)));
            QVERIFY2(
                width + 1 >= std::min(needs.whole, needs.shortest),
                qPrintable(
                    QStringLiteral("column %1: %2 below %3").arg(column).arg(width).arg(needs.shortest)));
            if (width >= needs.whole) continue;
            // Cut: no other name column keeps more room than it, beyond its own 24 characters.
            for (const int other : names) {
                if (other == column) continue;
                const int room = sectionSize(*table, other);
                QVERIFY2(room <= width + 1 || room <= needsOf(other).shortest + 1,
                         qPrintable(QStringLiteral("column %1 cut to %2 beside column %3 of %4")
                                        .arg(column)
                                        .arg(width)
                                        .arg(other)
                                        .arg(room)));
            }
        }
        // The amount leaves the view only once every name is at its first 24 characters.
        if (table->horizontalHeader()->length() > table->viewport()->width())
            for (const int column : names)
                QVERIFY2(sectionSize(*table, column) <=
                             std::max(needsOf(column).shortest, headerHint(*table, column)) + 1,
                         qPrintable(QStringLiteral("column %1 keeps %2 px while the amount scrolls away")
                                        .arg(column)
                                        .arg(sectionSize(*table, column))));
        QCOMPARE(elidedCells(table, {ColumnFit::Code, ColumnFit::Content}), QStringList());
    }

    // Rows that bring the vertical scroll bar leave the columns its width less: fitted as they
    // arrive, the columns fill the view beside the bar without a sideways scroll, and the bar's
    // showing does not fit them again. (The code column takes the room: a name column is never
    // wider than its longest name.)
    void aFitCountsTheScrollBarTheRowsBring() {
        QTableWidget *table = makeRecordTableWidget(
            {{QStringLiteral("Code"), ColumnFit::Code}, {QStringLiteral("Learner"), ColumnFit::Name}}, 0,
            nullptr, RecordTableLook{true, true, 90});
        const std::unique_ptr<QTableWidget> owned(table);
        table->resize(400, 200);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        QApplication::processEvents();
        QVERIFY(!table->verticalScrollBar()->isVisible());
        QList<QStringList> rows;
        for (int n = 0; n < 40; ++n)
            rows.append({QStringLiteral("ADM-2026-%1").arg(n, 3, 10, QLatin1Char('0')),
                         QStringLiteral("Amani Otieno")});
        fillRecordTable(table, rows);
        const int fitted = sectionSize(*table, 1);
        QSignalSpy resized(table->horizontalHeader(), &QHeaderView::sectionResized);
        QApplication::processEvents();
        QVERIFY(table->verticalScrollBar()->isVisible());
        QCOMPARE(table->horizontalHeader()->length(), table->viewport()->width());
        QCOMPARE(sectionSize(*table, 1), fitted);
        QCOMPARE(resized.size(), 0);
    }

    // A free text of a few words cut at the column's floor shows whole in its tooltip, as typed
    // even where it looks like markup; a text that shows whole has no tooltip.
    void aCutTextShowsWholeInItsTooltip() {
        QTableWidget *table = makeRecordTableWidget(
            {{QStringLiteral("Code"), ColumnFit::Code}, {QStringLiteral("Notes"), ColumnFit::Text}}, -1,
            nullptr, RecordTableLook{true, true, 60});
        const QString cut = QStringLiteral("Family Emergency / Bereavement");
        const QString markup = QStringLiteral("<b>Collected</b> by the father");
        fillRecordTable(table, {{QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"), cut},
                                {QStringLiteral("ADM-2"), markup},
                                {QStringLiteral("ADM-3"), QStringLiteral("Ok")}});
        table->resize(330, 200);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        QApplication::processEvents();
        QVERIFY(cut.size() <= kWholeNameLength);
        QVERIFY(table->sizeHintForIndex(table->model()->index(0, 1)).width() > sectionSize(*table, 1));
        const auto tipOf = [table](int row) {
            // A tip goes a moment after it is told to.
            QToolTip::hideText();
            if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
                return QStringLiteral("(still shown)");
            const QRect cell = table->visualRect(table->model()->index(row, 1));
            QHelpEvent help(QEvent::ToolTip, cell.center(), table->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(table->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tipOf(0), cut);
        QVERIFY2(tipOf(1).contains(QStringLiteral("&lt;b&gt;Collected&lt;/b&gt;")), qPrintable(tipOf(1)));
        QCOMPARE(tipOf(2), QString());
        QToolTip::hideText();
        delete table;
    }

    // Two registers side by side while both show their columns whole, stacked otherwise; longer
    // rows that arrive while they stand side by side stack them too, and a wider splitter keeps
    // the sizes the user gave the panes.
    // A card in a scroll area beside a register: its scroll area asks for little, but the card
    // must show whole, not be cut at the pane's edge and scroll sideways.
    void aScrolledCardBesideARegisterShowsWhole() {
        QSplitter splitter;
        QTableWidget *table = makeRecordTableWidget(
            {{QStringLiteral("Code"), ColumnFit::Code}, {QStringLiteral("Learner"), ColumnFit::Name}}, 2,
            &splitter, RecordTableLook{true, true, 90});
        fillRecordTable(table, {{QStringLiteral("ADM-2026-001"), QStringLiteral("Wanjiku Nyambura")}});
        splitter.addWidget(table);
        auto *scroll = new QScrollArea(&splitter);
        scroll->setWidgetResizable(true);
        scroll->setMinimumWidth(120);
        auto *card = new QWidget;
        auto *layout = new QVBoxLayout(card);
        auto *button = new QPushButton(QStringLiteral("Open Teacher/Admin Portal in Browser"), card);
        button->setMinimumWidth(320);
        layout->addWidget(button);
        scroll->setWidget(card);
        splitter.addWidget(scroll);
        QVERIFY(paneWholeWidth(scroll) >=
                320 + layout->contentsMargins().left() + layout->contentsMargins().right());

        stackPanesForRegisters(&splitter, {200, 100});
        // Room for the register and the scroll area's own least, not for the card.
        splitter.resize(paneWholeWidth(table) + 200, 400);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        QApplication::processEvents();
        QCOMPARE(splitter.orientation(), Qt::Vertical);
        QVERIFY(card->width() <= scroll->viewport()->width());

        splitter.resize(paneWholeWidth(table) + paneWholeWidth(scroll) + splitter.handleWidth(), 400);
        QApplication::processEvents();
        QCOMPARE(splitter.orientation(), Qt::Horizontal);
        QVERIFY(card->width() <= scroll->viewport()->width());
    }

    void panesStackWhenTheirRegistersNeedTheRoom() {
        QSplitter splitter;
        const auto makeTable = [&splitter](const QString &name) {
            QTableWidget *table = makeRecordTableWidget({{QStringLiteral("Code"), ColumnFit::Code},
                                                         {QStringLiteral("Learner"), ColumnFit::Name},
                                                         {QStringLiteral("Notes"), ColumnFit::Text}},
                                                        2, &splitter, RecordTableLook{true, true, 90});
            table->setObjectName(name);
            splitter.addWidget(table);
            return table;
        };
        QTableWidget *left = makeTable(QStringLiteral("left"));
        QTableWidget *right = makeTable(QStringLiteral("right"));
        const auto rows = [](int nameLength) {
            return QList<QStringList>{{QStringLiteral("ADM-2026-001"), QString(nameLength, u'W'),
                                       QStringLiteral("A note that may give way to the others")}};
        };
        fillRecordTable(left, rows(12));
        fillRecordTable(right, rows(12));
        stackPanesForRegisters(&splitter, {200, 100});
        splitter.resize(1200, 500);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        QApplication::processEvents();
        const auto noneScrolls = [&] {
            for (const QTableWidget *table : {left, right})
                if (table->horizontalHeader()->length() > table->viewport()->width()) return false;
            return true;
        };
        QCOMPARE(splitter.orientation(), Qt::Horizontal);
        QVERIFY(noneScrolls());

        // Too narrow for both beside each other, though wide enough for each alone.
        const int both = paneWholeWidth(left) + paneWholeWidth(right) + splitter.handleWidth();
        splitter.resize(both - 1, 500);
        QApplication::processEvents();
        QCOMPARE(splitter.orientation(), Qt::Vertical);
        QVERIFY(noneScrolls());
        splitter.resize(both, 500);
        QApplication::processEvents();
        QCOMPARE(splitter.orientation(), Qt::Horizontal);
        QVERIFY(noneScrolls());

        // Longer names arrive: side by side they would scroll.
        splitter.resize(1200, 500);
        QApplication::processEvents();
        fillRecordTable(left, rows(38));
        fillRecordTable(right, rows(38));
        QApplication::processEvents();
        QVERIFY(paneWholeWidth(left) + paneWholeWidth(right) > 1200);
        QCOMPARE(splitter.orientation(), Qt::Vertical);
        QVERIFY(noneScrolls());

        // Back to short names, side by side; sizes the user chose survive a wider splitter.
        fillRecordTable(left, rows(12));
        fillRecordTable(right, rows(12));
        QApplication::processEvents();
        QCOMPARE(splitter.orientation(), Qt::Horizontal);
        splitter.setSizes({700, 496});
        splitter.resize(1400, 500);
        QApplication::processEvents();
        const QList<int> sizes = splitter.sizes();
        QVERIFY2(sizes.at(0) > sizes.at(1),
                 qPrintable(QStringLiteral("%1/%2").arg(sizes.at(0)).arg(sizes.at(1))));
    }

    // A page narrower than its own limit keeps the panes stacked though their registers would fit
    // side by side; from the limit on, what the registers need decides.
    void aNarrowPageKeepsItsPanesStacked() {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *splitter = new QSplitter(&page);
        layout->addWidget(splitter);
        for (int pane = 0; pane < 2; ++pane) {
            QTableWidget *table =
                makeRecordTableWidget({{QStringLiteral("Code"), ColumnFit::Code}}, 0, splitter);
            fillRecordTable(table, {{QStringLiteral("A-1")}});
            splitter->addWidget(table);
        }
        stackPanesForRegisters(splitter, {}, &page, 860);
        for (const auto &[width, orientation] : QList<QPair<int, Qt::Orientation>>{
                 {859, Qt::Vertical}, {860, Qt::Horizontal}, {700, Qt::Vertical}}) {
            page.resize(width, 400);
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            QApplication::processEvents();
            QVERIFY(paneWholeWidth(splitter->widget(0)) * 2 < 700);
            QCOMPARE(splitter->orientation(), orientation);
        }
    }

    // Codes of one length are not of one width: the code of wide letters, or the one whose last
    // glyph reaches past its advance ("4"), after five others of the same length keeps its whole
    // width too.
    void codesOfOneLengthAreMeasuredByWidth_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("last");
        QTest::newRow("wide letters") << QStringLiteral("ILI-%1") << QStringLiteral("MWM-099");
        QTest::newRow("a glyph past its advance")
            << QStringLiteral("RCT-2026-0%1") << QStringLiteral("RCT-2026-0004");
    }

    void codesOfOneLengthAreMeasuredByWidth() {
        QFETCH(QString, pattern);
        QFETCH(QString, last);
        QTableWidget *table = makeRecordTableWidget(
            {{QStringLiteral("Code"), ColumnFit::Code}, {QStringLiteral("Learner"), ColumnFit::Name}}, 1,
            nullptr, RecordTableLook{true, true, 90});
        QList<QStringList> rows;
        for (int n = 1; n <= 8; ++n)
            rows.append({pattern.arg(n * 10 + 3, 3, 10, QLatin1Char('0')), QStringLiteral("Amina")});
        rows.append({last, QStringLiteral("Baraka")});
        fillRecordTable(table, rows);
        table->resize(200, 300);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        QApplication::processEvents();
        QCOMPARE(elidedCodeCells(table), QStringList());
        delete table;
    }

    // A header wider than what its column holds goes onto two lines, broken at a blank and drawn
    // whole in the theme's header colours, where that spares the table its sideways scroll; the
    // header grows a line for every column. With room enough, or where even two lines leave the
    // table too wide, the headers keep one line.
    void aWideHeaderWrapsWhereThatSparesTheScroll_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void aWideHeaderWrapsWhereThatSparesTheScroll() {
        QFETCH(bool, dark);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        QTableWidget *table = makeRecordTableWidget({{QStringLiteral("Voucher / Receipt"), ColumnFit::Code},
                                                     {QStringLiteral("Learner"), ColumnFit::Name},
                                                     {QStringLiteral("Amount Paid (KES)")}},
                                                    1, nullptr, RecordTableLook{true, true, 90});
        const std::unique_ptr<QTableWidget> owned(table);
        fillRecordTable(
            table, {{QStringLiteral("RCT-1"), QStringLiteral("Amina Wanjiru"), QStringLiteral("1,500.00")},
                    {QStringLiteral("RCT-2"), QStringLiteral("Baraka Otieno"), QStringLiteral("900.00")}});
        QHeaderView *header = table->horizontalHeader();
        const auto scrolls = [table] {
            return table->horizontalHeader()->length() > table->viewport()->width();
        };
        const auto onOneLine = [&] {
            return sectionSize(*table, 0) >= headerHint(*table, 0) &&
                   sectionSize(*table, 2) >= headerHint(*table, 2);
        };
        table->resize(1200, 300);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        QApplication::processEvents();
        QVERIFY(!scrolls());
        QVERIFY(onOneLine());
        const int oneLineHeight = header->height();

        // Just the room the columns need with both wide headers on two lines.
        table->resize(leastWholeWidth(table), 300);
        QApplication::processEvents();
        QVERIFY(!scrolls());
        QCOMPARE(elidedRegisterCells(table), QStringList());
        for (int column : {0, 2}) {
            QVERIFY2(sectionSize(*table, column) < headerHint(*table, column),
                     qPrintable(QString::number(column)));
            QVERIFY(sectionSize(*table, column) >= twoLineHeaderSize(header, column).width());
        }
        QCOMPARE(header->height(), twoLineHeaderSize(header, 0).height());
        QVERIFY(header->height() > oneLineHeight);
        // Drawn as two lines of the header's ink on its ground, clear of the section's edges.
        const QImage drawn = header->grab().toImage();
        const QColor ground = themeColour("table-head", dark);
        const QColor ink = themeColour("table-head-ink", dark);
        const auto distance = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };
        const int left = header->sectionViewportPosition(0);
        const int width = sectionSize(*table, 0);
        QCOMPARE(drawn.pixelColor(left + 2, 2), ground);
        QList<bool> inkedRows;
        for (int y = 0; y < drawn.height(); ++y) {
            bool inked = false;
            for (int x = left; x < left + width; ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                if (distance(pixel, ink) >= distance(pixel, ground)) continue;
                inked = true;
                QVERIFY2(x >= left + 3 && x < left + width - 3,
                         qPrintable(QStringLiteral("ink at %1,%2").arg(x - left).arg(y)));
            }
            inkedRows << inked;
        }
        int lines = 0;
        for (int y = 0; y < inkedRows.size(); ++y)
            lines += inkedRows.at(y) && (y == 0 || !inkedRows.at(y - 1)) ? 1 : 0;
        QCOMPARE(lines, 2);

        // Narrower still: two lines would not spare the scroll, so they are not worth a row.
        table->resize(leastWholeWidth(table) - 40, 300);
        QApplication::processEvents();
        QVERIFY(scrolls());
        QVERIFY(onOneLine());
        QCOMPARE(header->height(), oneLineHeight);
        QCOMPARE(elidedRegisterCells(table), QStringList());

        table->resize(1200, 300);
        QApplication::processEvents();
        QVERIFY(onOneLine());
        QCOMPARE(header->height(), oneLineHeight);
        applyLightTheme(qApp);
    }

    // Where every column stretches, the room left over is shared evenly among the columns but
    // the names, which keep the width of their longest name; too narrow for them all, nothing is
    // shared and the codes still keep their width.
    void roomCanBeSharedAmongTheColumns() {
        RecordTableModel<Loan> model(loanColumns());
        QTableView view;
        view.setModel(&model);
        fitColumnsToView(&view, ShareRoomAmongColumns, 90);
        view.resize(330, 300);
        model.setRecords(loans(40));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
        QCOMPARE(elidedCodeCells(&view), QStringList());
        QVERIFY(view.horizontalHeader()->length() > view.viewport()->width());

        view.resize(1500, 300);
        QApplication::processEvents();
        QCOMPARE(view.horizontalHeader()->length(), view.viewport()->width());
        // Each column as wide as its widest text, then an even share of what is left.
        const int grid = view.showGrid() ? 1 : 0;
        QList<int> own;
        for (int column = 0; column < 4; ++column) {
            int widest = headerHint(view, column);
            for (int row = 0; row < model.rowCount(); ++row)
                widest = std::max(widest, view.sizeHintForIndex(model.index(row, column)).width() + grid);
            own << widest;
        }
        const int share = (view.viewport()->width() - (own[0] + own[1] + own[2] + own[3])) / 3;
        QVERIFY(share > 0);
        QCOMPARE(sectionSize(view, 1), own.at(1));
        for (const int column : {0, 2, 3})
            QVERIFY2(std::abs(sectionSize(view, column) - own.at(column) - share) <= 1,
                     qPrintable(QStringLiteral("column %1: %2, own %3, share %4")
                                    .arg(column)
                                    .arg(sectionSize(view, column))
                                    .arg(own.at(column))
                                    .arg(share)));
    }

    // A refill replaces every cell: nothing of the last read is left in a cell the new rows do
    // not fill, and nothing stays selected on rows that now hold other records.
    void aRefillLeavesNothingOfTheLastRead() {
        QTableWidget *table = makeRecordTableWidget({{QStringLiteral("Code"), ColumnFit::Code},
                                                     {QStringLiteral("Learner"), ColumnFit::Name},
                                                     {QStringLiteral("Notes"), ColumnFit::Text}},
                                                    1, nullptr);
        fillRecordTable(table, {{QStringLiteral("A-1"), QStringLiteral("Amina"), QStringLiteral("late")},
                                {QStringLiteral("B-2"), QStringLiteral("Brian"), QStringLiteral("ok")},
                                {QStringLiteral("C-3"), QStringLiteral("Cheruto"), QStringLiteral("ok")}});
        table->item(1, 2)->setBackground(Qt::red);
        table->selectRow(1);
        QCOMPARE(table->currentRow(), 1);
        fillRecordTable(table, {{QStringLiteral("D-4"), QStringLiteral("Daudi")},
                                {QStringLiteral("E-5"), QStringLiteral("Esther"), QStringLiteral("new")}});
        QCOMPARE(table->rowCount(), 2);
        QVERIFY(!table->item(0, 2));
        QCOMPARE(table->item(1, 2)->text(), QStringLiteral("new"));
        QCOMPARE(table->item(1, 2)->background().style(), Qt::NoBrush);
        QCOMPARE(table->currentRow(), -1);
        QVERIFY(table->selectedItems().isEmpty());
        delete table;
    }

    // However long the register, a fit measures a handful of texts a column, not every cell.
    void aFitMeasuresAFewTextsAColumn() {
        RecordTableModel<Loan> model(loanColumns());
        QTableView view;
        auto *delegate = new CountingDelegate(&view);
        view.setItemDelegate(delegate);
        view.setModel(&model);
        fitColumnsToView(&view, 1);
        view.resize(600, 300);
        model.setRecords(loans(10000));
        QVERIFY(delegate->measured > 0);
        QVERIFY2(delegate->measured <= 4 * 5, qPrintable(QString::number(delegate->measured)));
    }

    // A view only resized shares its room out again from what its rows were measured to need: a
    // long register is not read again for a scroll bar come or a window widened. A text changed
    // since is read at the next fit.
    void aResizeReadsTheRowsOnlyWhenTheyChanged() {
        constexpr int kRows = 2000;
        CountingModel model(kRows, 2);
        for (int row = 0; row < kRows; ++row) {
            model.setItem(row, 0,
                          new QStandardItem(QStringLiteral("ADM-%1").arg(row, 4, 10, QLatin1Char('0'))));
            model.setItem(row, 1, new QStandardItem(QStringLiteral("Amani Otieno")));
        }
        QTableView view;
        view.setModel(&model);
        fitColumnsToView(&view, 1);
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
        const int code = sectionSize(view, 0);

        model.reads = 0;
        view.resize(700, 300);
        QApplication::processEvents();
        // What is painted is read; the rows are not.
        QVERIFY2(model.reads < kRows, qPrintable(QString::number(model.reads)));
        QCOMPARE(sectionSize(view, 0), code);

        model.setData(model.index(7, 0), QStringLiteral("ADM-2026-000007-TRANSFERRED-IN"));
        view.resize(720, 300);
        QApplication::processEvents();
        QVERIFY2(sectionSize(view, 0) > code,
                 qPrintable(QStringLiteral("%1 then %2").arg(code).arg(sectionSize(view, 0))));
    }

    // A refill tells the view once, as a change of layout, not cell by cell; the columns are
    // fitted to the new texts, and nothing the last read put on a cell (an ink, an id) stays.
    void aRefillTellsTheViewOnce() {
        QTableWidget *table = makeRecordTableWidget(
            {{QStringLiteral("Code"), ColumnFit::Code}, {QStringLiteral("Learner"), ColumnFit::Name}}, -1,
            nullptr);
        const std::unique_ptr<QTableWidget> owned(table);
        fillRecordTable(table, {{QStringLiteral("LN-1"), QStringLiteral("Achieng")},
                                {QStringLiteral("LN-2"), QStringLiteral("Brian")}});
        inkCell(table, 0, 1, "record-alert");
        table->item(1, 0)->setData(Qt::UserRole, 42);
        const int narrow = table->horizontalHeader()->sectionSize(0);
        const QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
        const QSignalSpy relaid(table->model(), &QAbstractItemModel::layoutChanged);

        fillRecordTable(table, {{QStringLiteral("LN-1000000-LONG"), QStringLiteral("Achieng")},
                                {QStringLiteral("LN-2"), QStringLiteral("Brian")}});
        QCOMPARE(changed.size(), 0);
        QCOMPARE(relaid.size(), 1);
        QVERIFY(table->horizontalHeader()->sectionSize(0) > narrow);
        QVERIFY(!table->item(0, 1)->data(Qt::ForegroundRole).isValid());
        QVERIFY(!table->item(1, 0)->data(Qt::UserRole).isValid());
    }

    // The same rows read again change no layout (no new fit), yet leave nothing of the last read
    // on a cell or in the selection; a text that changes, even to an empty one, is shown.
    void aRefillOfTheSameRowsKeepsTheLayout() {
        QTableWidget *table = makeRecordTableWidget(
            {{QStringLiteral("Code"), ColumnFit::Code}, {QStringLiteral("Bed"), ColumnFit::Code}}, -1,
            nullptr);
        const std::unique_ptr<QTableWidget> owned(table);
        const QList<QStringList> rows = {{QStringLiteral("LN-1"), QStringLiteral("Bed 1")},
                                         {QStringLiteral("LN-2"), QStringLiteral("Bed 2")}};
        fillRecordTable(table, rows);
        inkCell(table, 0, 1, "record-alert");
        table->item(1, 0)->setData(Qt::UserRole, 42);
        table->selectRow(1);
        const QSignalSpy relaid(table->model(), &QAbstractItemModel::layoutChanged);

        fillRecordTable(table, rows);
        QCOMPARE(relaid.size(), 0);
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("Bed 1"));
        QVERIFY(!table->item(0, 1)->data(Qt::ForegroundRole).isValid());
        QVERIFY(!table->item(1, 0)->data(Qt::UserRole).isValid());
        QVERIFY(table->selectedItems().isEmpty());

        fillRecordTable(table, {{QStringLiteral("LN-1"), QString()}, rows.at(1)});
        QCOMPARE(relaid.size(), 1);
        QCOMPARE(table->item(0, 1)->text(), QString());
    }

    // A refill's marks decide what its cells carry: what they put on again stays, what they
    // leave out goes, on the same rows as on new ones, without a signal a cell.
    void aRefillKeepsOnlyWhatItsMarksPutOn() {
        QTableWidget *table = makeRecordTableWidget(
            {{QStringLiteral("Code"), ColumnFit::Code}, {QStringLiteral("Status"), ColumnFit::Content}}, -1,
            nullptr);
        const std::unique_ptr<QTableWidget> owned(table);
        const QList<QStringList> rows = {{QStringLiteral("LN-1"), QStringLiteral("Open")},
                                         {QStringLiteral("LN-2"), QStringLiteral("Resolved")}};
        const auto fill = [table](const QList<QStringList> &texts, bool inkSecond) {
            fillRecordTable(table, texts, [table, inkSecond] {
                inkCell(table, 0, 1, "record-alert");
                table->item(0, 0)->setData(Qt::UserRole, 7);
                if (inkSecond) inkCell(table, 1, 1, "record-ok");
            });
        };
        fill(rows, true);
        const QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
        const QColor alert = themeColour("record-alert");
        for (const QList<QStringList> &again :
             {rows, QList<QStringList>{{QStringLiteral("LN-1"), QStringLiteral("Open")},
                                       {QStringLiteral("LN-3"), QStringLiteral("Open")}}}) {
            fill(again, false);
            QCOMPARE(table->item(0, 1)->foreground().color(), alert);
            QCOMPARE(table->item(0, 0)->data(Qt::UserRole).toInt(), 7);
            QVERIFY(!table->item(1, 1)->data(Qt::ForegroundRole).isValid());
            QCOMPARE(table->item(1, 1)->text(), again.at(1).at(1));
            fill(again, true);
            QCOMPARE(table->item(1, 1)->foreground().color(), themeColour("record-ok"));
        }
        QCOMPARE(changed.size(), 0);
    }

    // The widths a fit measured stand for their texts only in the font they were measured in: the
    // same rows read again in a larger font widen the columns, header included.
    void aNewFontMeasuresTheTextsAgain() {
        QTableWidget *table = makeRecordTableWidget(
            {{QStringLiteral("Code"), ColumnFit::Code}, {QStringLiteral("Learner"), ColumnFit::Name}}, -1,
            nullptr);
        const std::unique_ptr<QTableWidget> owned(table);
        const QList<QStringList> rows = {{QStringLiteral("LN-1000"), QStringLiteral("Achieng Otieno")},
                                         {QStringLiteral("LN-2"), QStringLiteral("Brian")}};
        fillRecordTable(table, rows);
        const int code = table->horizontalHeader()->sectionSize(0);
        QFont larger = table->font();
        larger.setPointSizeF(larger.pointSizeF() * 2);
        table->setFont(larger);
        table->horizontalHeader()->setFont(larger);
        fillRecordTable(table, rows);
        QVERIFY2(table->horizontalHeader()->sectionSize(0) > code * 3 / 2,
                 qPrintable(
                     QStringLiteral("%1 then %2").arg(code).arg(table->horizontalHeader()->sectionSize(0))));
    }

    // A column with a starting width starts at it, wider only for a name that needs more;
    // after the user sizes it, a new read of the rows leaves it as the user left it.
    void aStartingWidthIsTheUsersAfterwards() {
        auto columns = loanColumns();
        columns[1].startWidth = 145;
        RecordTableModel<Loan> model(columns);
        QTableView view;
        view.setModel(&model);
        fitColumnsToView(&view, 2);
        view.resize(900, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        model.setRecords(loans(8));
        QCOMPARE(sectionSize(view, 1), 145);
        model.setRecords(loans(50));
        QApplication::processEvents();
        QCOMPARE(elidedRegisterCells(&view), QStringList());
        QVERIFY(sectionSize(view, 1) > 145);
        view.horizontalHeader()->resizeSection(1, 260);
        model.setRecords(loans(60));
        QApplication::processEvents();
        QCOMPARE(sectionSize(view, 1), 260);
    }

    // Free text given a starting width starts at it, and where room is short gives way below it,
    // down to its floor, before the count beside it leaves the view; a name keeps its own.
    void freeTextGivesWayBelowItsStartingWidth() {
        auto columns = loanColumns();
        columns[1].startWidth = 150;
        columns[2].startWidth = 240;
        RecordTableModel<Loan> model(columns);
        QTableView view;
        view.setModel(&model);
        fitColumnsToView(&view, -1, 100);
        view.resize(1000, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        model.setRecords(loans(8));
        QApplication::processEvents();
        QCOMPARE(sectionSize(view, 1), 150);
        QCOMPARE(sectionSize(view, 2), 240);
        const int floor = std::max(100, headerHint(view, 2));
        QVERIFY(floor < 200);
        const int others = view.horizontalHeader()->length() - sectionSize(view, 2);
        view.resize(view.width() - view.viewport()->width() + others + floor + 10, 400);
        QApplication::processEvents();
        QVERIFY2(view.horizontalHeader()->length() <= view.viewport()->width(),
                 qPrintable(QStringLiteral("%1 of %2 px")
                                .arg(view.horizontalHeader()->length())
                                .arg(view.viewport()->width())));
        QVERIFY(sectionSize(view, 2) >= floor && sectionSize(view, 2) < 240);
        QCOMPARE(sectionSize(view, 1), 150);
    }

    // A starting width is where a column starts, not room it keeps: where room is short, a name
    // column and a code column give up what they have beyond their longest text, once free text
    // is at its floor and before any name is cut or the count leaves the view.
    void aStartingWidthGivesWayBeforeAnythingIsCut() {
        QTableWidget *table = makeRecordTableWidget({{QStringLiteral("Code"), ColumnFit::Code, 180},
                                                     {QStringLiteral("Learner"), ColumnFit::Name, 220},
                                                     {QStringLiteral("Guardian"), ColumnFit::Name},
                                                     {QStringLiteral("Notes"), ColumnFit::Text},
                                                     {QStringLiteral("Days")}},
                                                    -1, nullptr, RecordTableLook{true, true, 90});
        const std::unique_ptr<QTableWidget> owned(table);
        fillRecordTable(table, {{QStringLiteral("BK-1"), QStringLiteral("Amina Wanjiru"),
                                 QStringLiteral("Wanjiku Nyambura Achieng-Odhiambo Chepkoech"),
                                 QStringLiteral("Returned on time, cover torn"), QStringLiteral("12")}});
        table->resize(1400, 300);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        QApplication::processEvents();
        QCOMPARE(sectionSize(*table, 0), 180);
        QCOMPARE(sectionSize(*table, 1), 220);
        const int grid = table->showGrid() ? 1 : 0;
        const auto widest = [&](int column) {
            return std::max(headerHint(*table, column),
                            table->sizeHintForIndex(table->model()->index(0, column)).width() + grid);
        };
        // Room for every column at its text, the notes at their floor and the guardian whole.
        const int room = widest(0) + widest(1) + widest(2) + std::max(90, headerHint(*table, 3)) + widest(4);
        table->resize(table->width() - table->viewport()->width() + room, 300);
        QApplication::processEvents();
        QVERIFY2(table->horizontalHeader()->length() <= table->viewport()->width(),
                 qPrintable(QStringLiteral("%1 of %2 px")
                                .arg(table->horizontalHeader()->length())
                                .arg(table->viewport()->width())));
        QCOMPARE(sectionSize(*table, 0), widest(0));
        QCOMPARE(sectionSize(*table, 1), widest(1));
        QCOMPARE(elidedCells(table, {ColumnFit::Code, ColumnFit::Name, ColumnFit::Content}), QStringList());
    }

    // A register that scrolls sideways moves a whole column a step: at every place of its bar the
    // view's left edge is a column's (or, at the last place, its right edge the last column's),
    // the widths are those it opened with, and a refill keeps the place.
    void aRegisterScrollsAColumnAStep() {
        const QList<Loan> list = loans(30);
        RecordTableModel<Loan> model(loanColumns());
        QTableView view;
        view.setModel(&model);
        fitColumnsToView(&view, 2, 90);
        model.setRecords(list);
        view.resize(260, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
        QScrollBar *bar = view.horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QVERIFY(bar->maximum() < model.columnCount());
        QList<int> widths;
        for (int column = 0; column < model.columnCount(); ++column)
            widths << sectionSize(view, column);
        for (int place = 0; place <= bar->maximum(); ++place) {
            bar->setValue(place);
            QApplication::processEvents();
            for (int column = 0; column < model.columnCount(); ++column)
                QCOMPARE(sectionSize(view, column), widths.at(column));
            if (place < bar->maximum())
                QCOMPARE(view.columnViewportPosition(place), 0);
            else
                QCOMPARE(view.columnViewportPosition(model.columnCount() - 1) + widths.last(),
                         view.viewport()->width());
        }
        bar->setValue(1);
        model.setRecords(list);
        QApplication::processEvents();
        QCOMPARE(bar->value(), 1);
        QCOMPARE(view.columnViewportPosition(1), 0);
    }

    // A new look refits a register where it stands: scrolled to its last place, its last column
    // stays whole in the view when the look widens the columns, and scrolled part way, the view's
    // left edge stays a column's. A column the edge cuts shows only its part in view, so a place
    // left as the old widths had it would hide the column's end until the bar was moved.
    void aNewLookKeepsTheScrolledPlaceWhole_data() {
        QTest::addColumn<bool>("atTheEnd");
        QTest::newRow("at the last place") << true;
        QTest::newRow("part way") << false;
    }

    void aNewLookKeepsTheScrolledPlaceWhole() {
        QFETCH(bool, atTheEnd);
        RecordTableModel<Loan> model(loanColumns());
        QTableView view;
        view.setModel(&model);
        fitColumnsToView(&view, 2, 90);
        model.setRecords(loans(30));
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QApplication::processEvents();
        QScrollBar *bar = view.horizontalScrollBar();
        QVERIFY(bar->maximum() > 1);
        bar->setValue(atTheEnd ? bar->maximum() : 1);
        QApplication::processEvents();
        const int before = view.horizontalHeader()->length();
        // A look of its own, as a theme's sheet gives it: a larger type and wider header padding.
        view.setStyleSheet(QStringLiteral("QTableView { font-size: 17px; } "
                                          "QHeaderView::section { padding: 4px 14px; }"));
        QTRY_VERIFY(view.horizontalHeader()->length() > before);
        QApplication::processEvents();
        const int last = model.columnCount() - 1;
        const QModelIndex cell = model.index(0, atTheEnd ? last : bar->value());
        const QRect shown = view.visualRect(cell);
        QVERIFY2(shown.left() >= 0 && shown.right() < view.viewport()->width(),
                 qPrintable(QStringLiteral("place %1 of %2: column at %3-%4 px of a %5-px view")
                                .arg(bar->value())
                                .arg(bar->maximum())
                                .arg(shown.left())
                                .arg(shown.right())
                                .arg(view.viewport()->width())));
        if (atTheEnd) QCOMPARE(bar->value(), bar->maximum());
    }

    // Past the first place of a register that scrolls sideways, its code and the name beside it
    // stand over the view's left, and the bar scrolls the columns after them, the first of
    // those starting at their edge; a row clicked there is chosen in the table, which keeps its
    // place. At the first place nothing stands over the table.
    void theCodeAndNameStayInViewAtEveryPlace() {
        const auto amount = [](const QString &header) {
            return RecordColumn<Loan>{
                header, [](const Loan &l) { return QStringLiteral("KES %1,000,000.00").arg(l.days + 100); }};
        };
        RecordTableModel<Loan> model({
            {QStringLiteral("Code"), [](const Loan &l) { return l.code; }, ColumnFit::Code},
            {QStringLiteral("Learner"), [](const Loan &l) { return l.learner; }, ColumnFit::Name},
            amount(QStringLiteral("Fine")),
            amount(QStringLiteral("Paid")),
            amount(QStringLiteral("Waived")),
            amount(QStringLiteral("Due")),
        });
        QTableView view;
        view.setObjectName(QStringLiteral("loanTable"));
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        fitColumnsToView(&view, -1);
        model.setRecords(loans(8));
        view.resize(300, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const int identity = sectionSize(view, 0) + sectionSize(view, 1);
        view.resize(view.width() - view.viewport()->width() + 3 * identity, 300);
        QApplication::processEvents();
        QScrollBar *bar = view.horizontalScrollBar();
        QVERIFY2(bar->maximum() > 1, qPrintable(QString::number(bar->maximum())));
        auto *over = view.findChild<QTableView *>(QStringLiteral("loanTableIdentity"));
        QVERIFY(!over || !over->isVisible());
        for (int place = 1; place <= bar->maximum(); ++place) {
            bar->setValue(place);
            QApplication::processEvents();
            over = view.findChild<QTableView *>(QStringLiteral("loanTableIdentity"));
            QVERIFY(over && over->isVisible());
            QCOMPARE(over->width(), identity);
            QVERIFY(!over->isColumnHidden(0) && !over->isColumnHidden(1) && over->isColumnHidden(2));
            QCOMPARE(view.columnViewportPosition(2 + place), identity);
        }
        const int place = bar->value();
        QTest::mouseClick(over->viewport(), Qt::LeftButton, {}, over->visualRect(model.index(3, 0)).center());
        QApplication::processEvents();
        QCOMPARE(view.currentIndex().row(), 3);
        QVERIFY(view.selectionModel()->isRowSelected(3, QModelIndex()));
        QCOMPARE(bar->value(), place);
        bar->setValue(0);
        QApplication::processEvents();
        QVERIFY(!over->isVisible());
        QCOMPARE(view.columnViewportPosition(0), 0);
    }

    // Where two lines cannot spare the sideways scroll, a header still takes them where that
    // brings an amount whole into the view the register opens on, and not where it brings only a
    // name.
    void aWideHeaderWrapsWhereThatBringsAnAmountIntoView() {
        QTableWidget *table =
            makeRecordTableWidget({{QStringLiteral("Voucher / Receipt Number"), ColumnFit::Code},
                                   {QStringLiteral("Learner"), ColumnFit::Name},
                                   {QStringLiteral("Amount Paid (KES)")},
                                   {QStringLiteral("Balance Owed (KES)")}},
                                  -1, nullptr, RecordTableLook{true, true, 90});
        const std::unique_ptr<QTableWidget> owned(table);
        fillRecordTable(table, {{QStringLiteral("RCT-1"), QStringLiteral("Amina Wanjiru"),
                                 QStringLiteral("1,500.00"), QStringLiteral("300.00")}});
        QHeaderView *header = table->horizontalHeader();
        table->resize(1200, 300);
        table->show();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        QApplication::processEvents();
        const int oneLineHeight = header->height();
        const int grid = table->showGrid() ? 1 : 0;
        const auto wrapped = [&](int column) {
            return std::max(twoLineHeaderSize(header, column).width(),
                            table->sizeHintForIndex(table->model()->index(0, column)).width() + grid);
        };
        const int name = std::max(headerHint(*table, 1),
                                  table->sizeHintForIndex(table->model()->index(0, 1)).width() + grid);
        QVERIFY(wrapped(0) < headerHint(*table, 0));
        QVERIFY(wrapped(2) < headerHint(*table, 2));
        // Room for the code, the name and the amount with their headers on two lines, not for
        // the balance: on one line the amount would stand past the edge.
        const int room = wrapped(0) + name + wrapped(2) + 10;
        QVERIFY(headerHint(*table, 0) + name + headerHint(*table, 2) > room);
        table->resize(table->width() - table->viewport()->width() + room, 300);
        QApplication::processEvents();
        QVERIFY(header->length() > table->viewport()->width());
        QVERIFY2(table->columnViewportPosition(2) + sectionSize(*table, 2) <= table->viewport()->width(),
                 qPrintable(QStringLiteral("amount at %1-%2 of %3 px")
                                .arg(table->columnViewportPosition(2))
                                .arg(table->columnViewportPosition(2) + sectionSize(*table, 2))
                                .arg(table->viewport()->width())));
        QVERIFY(header->height() > oneLineHeight);
        QCOMPARE(elidedRegisterCells(table), QStringList());

        // Narrower, so that two lines bring only the name whole: one line.
        table->resize(table->width() - table->viewport()->width() + wrapped(0) + headerHint(*table, 1) + 10,
                      300);
        QApplication::processEvents();
        QVERIFY(header->length() > table->viewport()->width());
        QCOMPARE(sectionSize(*table, 0), headerHint(*table, 0));
        QCOMPARE(header->height(), oneLineHeight);
    }

    // The pager shows where it is, turns pages within the register and asks for each read; a
    // register that got shorter moves it back to its last page.
    void pagerTurnsPages() {
        RegisterPager pager({25, 50, 100}, 50);
        QSignalSpy reads(&pager, &RegisterPager::pageChanged);
        QCOMPARE(pager.pageLabel()->text(), QStringLiteral("Page 1 of 1"));
        QVERIFY(!pager.nextButton()->isEnabled());
        QVERIFY(!pager.setTotal(120));
        QCOMPARE(pager.pageLabel()->text(), QStringLiteral("Page 1 of 3"));
        QVERIFY(!pager.firstButton()->isEnabled());
        QVERIFY(!pager.previousButton()->isEnabled());
        pager.nextButton()->click();
        QCOMPARE(pager.offset(), 50);
        pager.lastButton()->click();
        QCOMPARE(pager.offset(), 100);
        QCOMPARE(pager.pageLabel()->text(), QStringLiteral("Page 3 of 3"));
        QVERIFY(!pager.nextButton()->isEnabled());
        QVERIFY(!pager.lastButton()->isEnabled());
        pager.previousButton()->click();
        pager.firstButton()->click();
        QCOMPARE(pager.offset(), 0);
        QCOMPARE(reads.size(), 4);
        pager.goToPage(3);
        pager.goToPage(-1);
        QCOMPARE(reads.size(), 4);

        pager.goToPage(2);
        QVERIFY(pager.setTotal(70));
        QCOMPARE(pager.currentPage(), 1);
        QCOMPARE(pager.pageLabel()->text(), QStringLiteral("Page 2 of 2"));
        QVERIFY(pager.setTotal(0));
        QCOMPARE(pager.offset(), 0);
        QCOMPARE(pager.pageLabel()->text(), QStringLiteral("Page 1 of 1"));

        // A new size starts again at the first page.
        pager.setTotal(300);
        pager.goToPage(2);
        pager.pageSizeBox()->setCurrentIndex(0);
        QCOMPARE(pager.pageSize(), 25);
        QCOMPARE(pager.offset(), 0);
        QCOMPARE(pager.pageLabel()->text(), QStringLiteral("Page 1 of 12"));

        RegisterPager fixedSize({100}, 100);
        QVERIFY(!fixedSize.pageSizeBox());
    }

    // A form that stores what was typed stays open on a refusal, with the text still in it, and
    // closes on the save that succeeds; cancelling saves nothing.
    void aRefusedFormKeepsWhatWasTyped() {
        ScriptedPrompts prompts;
        QWidget parent;
        QStringList saved;
        QStringList typedAtRefusal;
        const auto run = [&](const std::function<int(QDialog *)> &script) {
            prompts.onDialog = script;
            const FormDialog form = makeFormDialog(&parent, QStringLiteral("Form"), 300, 200, 200, 150);
            QLineEdit *title = makeFormLine(QStringLiteral("titleEdit"), QString(), form.dialog);
            form.form->addRow(QStringLiteral("Title:"), title);
            addSaveCancel(form);
            return runFormDialog(form, [&] {
                if (title->text().trimmed().size() < 3) {
                    typedAtRefusal << title->text();
                    return false;
                }
                saved << title->text();
                return true;
            });
        };
        const auto saveButton = [](QDialog *dialog) {
            return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
        };
        QVERIFY(run([&](QDialog *dialog) {
            auto *title = dialog->findChild<QLineEdit *>(QStringLiteral("titleEdit"));
            title->setText(QStringLiteral("ab"));
            saveButton(dialog)->click();
            if (dialog->result() == QDialog::Accepted || title->text() != QStringLiteral("ab")) return -1;
            title->setText(QStringLiteral("abc"));
            saveButton(dialog)->click();
            return dialog->result();
        }));
        QCOMPARE(typedAtRefusal, QStringList{QStringLiteral("ab")});
        QCOMPARE(saved, QStringList{QStringLiteral("abc")});
        QVERIFY(!run([](QDialog *) { return int(QDialog::Rejected); }));
        QCOMPARE(saved.size(), 1);
    }
};

QTEST_MAIN(RegistersTest)
#include "tst_registers.moc"
