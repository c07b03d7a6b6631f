// Register cells drawn with their text shaped once are the style's own, pixel for pixel: texts
// that fit, texts cut after the words that fit or inside one long word, Arabic text, centred and
// inked cells, banded and selected rows, in both themes and from right to left.

#include "support/ElidedCells.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/RecordTableModel.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

namespace {

struct Row {
    QString code;
    QString name;
    QString note;
    QString status;
};

QList<RecordColumn<Row>> rowColumns() {
    return {
        {QStringLiteral("Code"), [](const Row &r) { return r.code; }, ColumnFit::Code},
        {QStringLiteral("Name"), [](const Row &r) { return r.name; }, ColumnFit::Name},
        {QStringLiteral("Note"), [](const Row &r) { return r.note; }, ColumnFit::Text},
        {QStringLiteral("Status"), [](const Row &r) { return r.status; }, ColumnFit::Content,
         [](const Row &r) { return r.status.startsWith(QStringLiteral("🔒")) ? "locked" : "cleared"; },
         Qt::AlignCenter},
    };
}

QList<Row> rows() {
    return {
        {QStringLiteral("ADM-001"), QStringLiteral("Achieng Otieno"),
         QStringLiteral("Kenyan CBC (2-6-3-3-3)"), QStringLiteral("✓ Cleared")},
        {QStringLiteral("ADM-002"), QStringLiteral("Wanjiku Nyambura Achieng-Odhiambo Chepkoech"),
         QStringLiteral("Supercalifragilisticexpialidocious"), QStringLiteral("🔒 Fee Locked")},
        {QStringLiteral("ADM-2026-0100/B"), QStringLiteral("Brian"), QString(), QStringLiteral("✓ Cleared")},
        {QStringLiteral("UPI-004"), QStringLiteral("Grade 8 (JSS) (East) • Social Sciences"),
         QStringLiteral("Guardian 4 (+254712000004)"), QStringLiteral("Kiswahili Lugha")},
        {QStringLiteral("ADM-005"), QStringLiteral("Esther Njeri"), QStringLiteral("Day"),
         QStringLiteral("Wanjirũ Ñandú")},
        {QStringLiteral("ADM-006"), QStringLiteral("ليلى حسن عبد الله المنصوري"),
         QStringLiteral("مرحبا بالعالم"), QStringLiteral("✓ Cleared")},
    };
}

QTableView *table(QAbstractItemModel *model, QWidget *parent) {
    QTableView *view = makeRecordTable(model, QStringLiteral("cells"), parent);
    view->setFocusPolicy(Qt::NoFocus);
    const int widths[] = {90, 120, 110, 100};
    for (int column = 0; column < 4; ++column)
        view->horizontalHeader()->resizeSection(column, widths[column]);
    return view;
}

// A register of one row whose name is the text, in a window of the width, with the fast
// delegate.
struct OneNameView {
    RecordTableModel<Row> model{rowColumns()};
    QWidget window;
    QTableView *view = nullptr;
    RecordCellDelegate *delegate = nullptr;

    OneNameView(const QString &text, int width) {
        model.setRecords({{QStringLiteral("ADM-001"), text, QString(), QStringLiteral("✓ Cleared")}});
        auto *layout = new QHBoxLayout(&window);
        view = table(&model, &window);
        delegate = new RecordCellDelegate(view);
        view->setItemDelegate(delegate);
        layout->addWidget(view);
        window.resize(width, 300);
        window.show();
    }

    bool exposed() { return QTest::qWaitForWindowExposed(&window); }
};

// The pixels of the two views that differ, but for those of the name column, which the fast
// view cuts as names are cut (see namesAreCutAtACharacterKeepingTheirCode); with
// QUELLORA_SCREENSHOT_DIR set, the two pictures are kept there when any does.
int differingPixels(QTableView *styled, QTableView *fast) {
    const QImage expected = styled->viewport()->grab().toImage();
    const QImage drawn = fast->viewport()->grab().toImage();
    if (drawn.size() != expected.size()) return -1;
    const int nameLeft = fast->columnViewportPosition(1);
    const int nameRight = nameLeft + fast->columnWidth(1);
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if ((x < nameLeft || x >= nameRight) && drawn.pixel(x, y) != expected.pixel(x, y)) ++differing;
    const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
    if (differing > 0 && !folder.isEmpty()) {
        expected.save(folder + QStringLiteral("/cells-styled.png"));
        drawn.save(folder + QStringLiteral("/cells-fast.png"));
    }
    return differing;
}

} // namespace

class RecordCellsTest : public QObject {
    Q_OBJECT

private slots:
    void drawsAsTheStyleDoes_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        // Rows of several lines, as registers whose rows grow to their text have: the texts
        // that wrap whole and those cut on their last line that shows.
        QTest::addColumn<int>("rowHeight");
        QTest::newRow("light") << false << Qt::LeftToRight << 0;
        QTest::newRow("dark") << true << Qt::LeftToRight << 0;
        QTest::newRow("right to left") << false << Qt::RightToLeft << 0;
        QTest::newRow("rows of three lines") << false << Qt::LeftToRight << 52;
        QTest::newRow("rows of two lines, dark") << true << Qt::LeftToRight << 44;
        QTest::newRow("rows of three lines, right to left") << false << Qt::RightToLeft << 52;
    }

    void drawsAsTheStyleDoes() {
        QFETCH(bool, dark);
        QFETCH(Qt::LayoutDirection, direction);
        QFETCH(int, rowHeight);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        RecordTableModel<Row> model(rowColumns());
        model.setRecords(rows());
        QWidget window;
        window.setLayoutDirection(direction);
        auto *layout = new QHBoxLayout(&window);
        QTableView *styled = table(&model, &window);
        QTableView *fast = table(&model, &window);
        fast->setItemDelegate(new RecordCellDelegate(fast));
        if (rowHeight > 0)
            for (QTableView *view : {styled, fast}) {
                view->setWordWrap(true);
                view->verticalHeader()->setMinimumSectionSize(rowHeight);
                view->verticalHeader()->setDefaultSectionSize(rowHeight);
            }
        layout->addWidget(styled);
        layout->addWidget(fast);
        styled->selectRow(1);
        fast->selectRow(1);
        window.resize(1000, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Drawn again after a column is narrowed, the texts kept from the first drawing are laid
        // out anew for their new width.
        for (const int width : {120, 70}) {
            styled->horizontalHeader()->resizeSection(1, width);
            fast->horizontalHeader()->resizeSection(1, width);
            QApplication::processEvents();
            QCOMPARE(differingPixels(styled, fast), 0);
        }
        applyLightTheme(qApp);
    }

    // A name cut short ends in "…" after as many of its characters as fit, not after its last
    // whole word; one joined to its code keeps the code, the name before it giving way; a cell the
    // view's right edge cuts ends in "…" where the view ends, so a figure cut there never reads
    // as another.
    void namesAreCutAtACharacterKeepingTheirCode_data() {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("shown");
        QTest::newRow("long word") << 1 << QStringLiteral("Nyokabi Wambui Chepkoech-Odhiambo") << 24
                                   << QStringLiteral("Nyokabi Wambui Chepkoech");
        QTest::newRow("joined code") << 1 << QStringLiteral("Brian Kipchumba Rotich (ADM-2026-021)") << 24
                                     << QStringLiteral("(ADM-2026-021)");
        QTest::newRow("reference") << 1 << QStringLiteral("Mobile Money (MPESA-QX7Y8Z9W0V)") << 26
                                   << QStringLiteral("(MPESA-QX7Y8Z9W0V)");
        QTest::newRow("words in brackets")
            << 1 << QStringLiteral("Transport (RT-01 Thika Road / Ruiru Bypass)") << 24
            << QStringLiteral("Transport (RT-01 Thika");
    }

    void namesAreCutAtACharacterKeepingTheirCode() {
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QString, shown);
        OneNameView one(text, 1000);
        QVERIFY(one.exposed());
        const RecordTableModel<Row> &model = one.model;
        QTableView *view = one.view;
        // As wide as the first characters of the text and the cell's padding.
        const QModelIndex index = model.index(0, column);
        const int padding =
            view->sizeHintForIndex(index).width() - view->fontMetrics().horizontalAdvance(text);
        view->horizontalHeader()->resizeSection(
            column, padding + view->fontMetrics().horizontalAdvance(text.left(width)));
        QApplication::processEvents();
        const QString drawn = shownCellText(view, index);
        QVERIFY2(drawn.endsWith(QChar(0x2026)) || drawn.contains(QStringLiteral("…")), qPrintable(drawn));
        QVERIFY2(drawn.contains(shown.left(shown.size() - 2)), qPrintable(drawn));
    }

    // A name joined to its code keeps the code whole at every width the name gives way to: the
    // code measured apart from the name is laid out with it on one line, never wrapped off it,
    // whatever the pixels the two lose to rounding.
    void aJoinedCodeStaysAtEveryWidth_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("learner") << QStringLiteral(
            "Wanjiru Nyambura Achieng-Odhiambo Chepkoech Wairimu Nj (ADM-2026-00052)");
        QTest::newRow("second learner")
            << QStringLiteral("Nyokabi Wambui Chepkoech-Odhiambo Achieng Wairimu Ayoo (ADM-2026-00051)");
        QTest::newRow("reference") << QStringLiteral("Mobile Money (MPESA-SLK4H7Q2ZX-000912)");
    }

    void aJoinedCodeStaysAtEveryWidth() {
        QFETCH(QString, text);
        applyLightTheme(qApp);
        OneNameView shown(text, 1200);
        QVERIFY(shown.exposed());
        const RecordTableModel<Row> &model = shown.model;
        QTableView *view = shown.view;
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        const QModelIndex index = model.index(0, 1);
        const qsizetype open = joinedCodeStart(text);
        const QString code = text.mid(open);
        QStringList faults;
        // In the sizes a register's text takes, from a name cut to its first three characters to
        // the whole text.
        for (const int pixels : {12, 13, 14, 15}) {
            QFont font = view->font();
            font.setPixelSize(pixels);
            view->setFont(font);
            // A row of one line, as a register's.
            view->setRowHeight(0, view->fontMetrics().height() + 8);
            const int whole = view->sizeHintForIndex(index).width();
            const QFontMetrics metrics = view->fontMetrics();
            for (int width = whole - metrics.horizontalAdvance(text.left(open).mid(3)) +
                             metrics.horizontalAdvance(QChar(0x2026)) + 1;
                 width < whole; ++width) {
                view->horizontalHeader()->resizeSection(1, width);
                const QString drawn = shownCellText(view, index);
                if (!drawn.endsWith(QChar(0x2026) + code))
                    faults << QStringLiteral("%1 px at %2 px: \"%3\"").arg(pixels).arg(width).arg(drawn);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A register's rows are one line: a free text that gives way is cut at a character, showing
    // as much as fits ("Family Emergen…"), never only the words that fit and "…" ("Family …").
    void aCutFreeTextShowsAsMuchAsFits() {
        RecordTableModel<Row> model(rowColumns());
        model.setRecords({{QStringLiteral("ADM-001"), QStringLiteral("Achieng Otieno"),
                           QStringLiteral("Family Emergency / Bereavement"), QStringLiteral("Paid")}});
        QTableView *view = table(&model, nullptr);
        const std::unique_ptr<QTableView> owned(view);
        view->setItemDelegate(new RecordCellDelegate(view));
        view->resize(600, 200);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        const QModelIndex note = model.index(0, 2);
        const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        const QString fits = view->fontMetrics().elidedText(note.data().toString(), Qt::ElideRight,
                                                            view->visualRect(note).width() - 2 * margin);
        QVERIFY2(fits.size() > QStringLiteral("Family Em…").size(), qPrintable(fits));
        QCOMPARE(shownCellText(view, note), fits);
    }

    // A cell the view's edge cuts is laid out in its part in view, at either edge and whatever it
    // holds: there it shows its text whole, or as much as fits and "…", never blank and never
    // what the edge leaves of it ("KES -1,1" for a figure, "202" for a date). Brought whole, it
    // shows whole. A column wider than the view, which no scroll shows whole, shows what fits
    // and "…".
    void aCellCutAtTheViewsEdgeShowsItsPartInView() {
        RecordTableModel<Row> model(rowColumns());
        model.setRecords(
            {{QStringLiteral("ADM-001"), QStringLiteral("Achieng Otieno"),
              QStringLiteral("Late for morning preps three times this week; the guardian was told by SMS"),
              QStringLiteral("KES -1,111,111.11")},
             {QStringLiteral("ADM-002"), QStringLiteral("Brian Kiprono Chebet"), QStringLiteral("Day"),
              QStringLiteral("2026-11-12 09:00")},
             {QStringLiteral("ADM-003"), QStringLiteral("Esther"), QStringLiteral("Day"),
              QStringLiteral("Paid")}});
        QTableView *view = table(&model, nullptr);
        const std::unique_ptr<QTableView> owned(view);
        view->setItemDelegate(new RecordCellDelegate(view));
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
        view->horizontalHeader()->resizeSection(3, 160);
        view->resize(90 + 120 + 110 + 60, 200);
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view));
        QApplication::processEvents();
        // What the part of a cell inside the view holds besides its ground: any pixel unlike
        // the one at its top left, clear of the grid.
        const auto inked = [view](const QModelIndex &index) {
            const QImage drawn = view->viewport()->grab().toImage();
            const QRect cell =
                view->visualRect(index).intersected(view->viewport()->rect()).adjusted(2, 2, -2, -2);
            const QRgb ground = drawn.pixel(cell.topLeft());
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (drawn.pixel(x, y) != ground) return true;
            return false;
        };
        const QModelIndex figure = model.index(0, 3);
        const QModelIndex date = model.index(1, 3);
        const QModelIndex word = model.index(2, 3);
        QVERIFY(view->visualRect(figure).right() >= view->viewport()->width());
        QVERIFY(view->visualRect(figure).left() < view->viewport()->width());
        QStringList faults = cutWithoutMark(view);
        for (const QModelIndex &cut : {figure, date})
            if (!shownCellText(view, cut).endsWith(QChar(0x2026)))
                faults << QStringLiteral("\"%1\" cut by the right edge shows \"%2\"")
                              .arg(cut.data().toString(), shownCellText(view, cut));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY2(inked(figure) && inked(date), "a cell cut by the right edge is drawn blank");
        // A text with room in the part in view shows whole there.
        QCOMPARE(shownCellText(view, word), QStringLiteral("Paid"));

        // Scrolled to the end: the figure whole; the name, cut at the left edge now, shows what
        // fits there.
        view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        QVERIFY(view->viewport()->rect().contains(view->visualRect(figure)));
        QCOMPARE(shownCellText(view, figure), QStringLiteral("KES -1,111,111.11"));
        const QModelIndex name = model.index(1, 1);
        QVERIFY(view->visualRect(name).left() < 0 && view->visualRect(name).right() > 0);
        faults = cutWithoutMark(view);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        QVERIFY2(inked(name), "the name cut by the left edge is drawn blank");

        // Wider than the view: what fits, ended in "…" at the edge.
        view->horizontalScrollBar()->setValue(0);
        view->horizontalHeader()->resizeSection(2, 500);
        QApplication::processEvents();
        const QModelIndex note = model.index(0, 2);
        QVERIFY(view->visualRect(note).right() >= view->viewport()->width());
        const QString drawn = shownCellText(view, note);
        QVERIFY2(drawn.endsWith(QChar(0x2026)) && drawn.size() > 1, qPrintable(drawn));
        QVERIFY2(view->fontMetrics().horizontalAdvance(drawn) <=
                     view->viewport()->width() - view->visualRect(note).left(),
                 qPrintable(drawn));
    }
};

QTEST_MAIN(RecordCellsTest)
#include "tst_recordcells.moc"
