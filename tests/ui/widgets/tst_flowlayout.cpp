/*
 * Checks that FlowLayout sets widgets in rows from left to right, wraps them when the width runs
 * out, and reports a height that agrees with where they land. The tests put blocks of exact size
 * into a host widget, call setGeometry directly, and compare the resulting rectangles, so most
 * need no window on screen. Others cover margins, hidden items, spacing taken from the style, item
 * access and the minimum size. The last builds a container through makeFlowContainer and checks
 * the layout and size policies it ends up with.
 */
#include "ui/widgets/FlowLayout.h"
#include "ui/widgets/StyleKit.h"

#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>

using namespace quellora;

namespace {

// A widget that asks for an exact size but can be made smaller, as buttons can.
class Block : public QWidget {
public:
    Block(QSize hint, QWidget *parent) : QWidget(parent), m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }
    // A zero minimum means any size a layout reports for these blocks has to come from sizeHint.
    QSize minimumSizeHint() const override { return {0, 0}; }

private:
    QSize m_hint;
};

// Answers 6 for both spacings, which differs from the 8 a layout without a parent reports, so a
// test can tell which source was used.
class SpacingStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        if (metric == PM_LayoutHorizontalSpacing || metric == PM_LayoutVerticalSpacing) return 6;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

} // namespace

class FlowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs placesRows once for each row added here. Rectangles are x, y, width, height,
    // and both spacings are 8.
    void placesRows_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<QList<QRect>>("expected");
        QTest::addColumn<int>("height");

        const QList<QSize> three{{100, 30}, {100, 30}, {100, 30}};
        const QList<QRect> wrapped{{0, 0, 100, 30}, {108, 0, 100, 30}, {0, 38, 100, 30}};
        // 100 + 8 + 100 is 208, and a third block would need 316, so it wraps to y = 30 + 8 = 38.
        // The height is 38 + 30 = 68.
        QTest::newRow("two share a row at 300") << 300 << three << wrapped << 68;
        QTest::newRow("one row at 316")
            << 316 << three << QList<QRect>{{0, 0, 100, 30}, {108, 0, 100, 30}, {216, 0, 100, 30}} << 30;
        // 316 is the exact fit, 3 * 100 + 2 * 8; one pixel less must wrap.
        QTest::newRow("third wraps at 315") << 315 << three << wrapped << 68;
        QTest::newRow("too wide stands alone, cut to the width")
            << 300 << QList<QSize>{{500, 30}, {50, 30}} << QList<QRect>{{0, 0, 300, 30}, {0, 38, 50, 30}}
            << 68;
        // Without the floor of 40 the blocks would be cut to 10 wide. At 40 each keeps its 30, but
        // 30 + 8 + 30 is too much for one row.
        QTest::newRow("narrower than 40 counts as 40")
            << 10 << QList<QSize>{{30, 20}, {30, 20}} << QList<QRect>{{0, 0, 30, 20}, {0, 28, 30, 20}} << 48;
        // An item is moved down by half the slack in its row: (30 - 24) / 2 = 3. In the next two
        // rows a slack of 1 gives 0 and a slack of 5 gives 2.
        QTest::newRow("shorter item centred")
            << 300 << QList<QSize>{{30, 30}, {30, 24}} << QList<QRect>{{0, 0, 30, 30}, {38, 3, 30, 24}} << 30;
        QTest::newRow("one pixel shorter stays at the top")
            << 300 << QList<QSize>{{30, 30}, {30, 29}} << QList<QRect>{{0, 0, 30, 30}, {38, 0, 30, 29}} << 30;
        QTest::newRow("odd slack rounds down")
            << 300 << QList<QSize>{{30, 30}, {30, 25}} << QList<QRect>{{0, 0, 30, 30}, {38, 2, 30, 25}} << 30;
        QTest::newRow("no items") << 300 << QList<QSize>{} << QList<QRect>{} << 0;
    }

    void placesRows() {
        QFETCH(int, width);
        QFETCH(QList<QSize>, sizes);
        QFETCH(QList<QRect>, expected);
        QFETCH(int, height);

        QWidget host;
        auto *flow = new FlowLayout(&host, 0, 8, 8);
        QList<QWidget *> blocks;
        for (const QSize &size : sizes) {
            blocks.append(new Block(size, &host));
            flow->addWidget(blocks.last());
        }
        QCOMPARE(flow->heightForWidth(width), height);
        flow->setGeometry(QRect(0, 0, width, 1000));
        // Needs one expected rectangle for each size; with no items only the height is checked.
        for (qsizetype i = 0; i < blocks.size(); ++i)
            QCOMPARE(blocks.at(i)->geometry(), expected.at(i));
    }

    void marginsOffsetEverything() {
        QWidget host;
        auto *flow = new FlowLayout(&host, 5, 8, 8);
        // An empty layout still takes its margins, 5 + 5 on each axis.
        QCOMPARE(flow->heightForWidth(300), 10);
        QCOMPARE(flow->minimumSize(), QSize(10, 10));

        auto *a = new Block({100, 30}, &host);
        auto *b = new Block({100, 30}, &host);
        flow->addWidget(a);
        flow->addWidget(b);
        // 210 wide leaves 200 inside the margins: 100 + 8 + 100 does not fit.
        QCOMPARE(flow->heightForWidth(210), 5 + 30 + 8 + 30 + 5);
        flow->setGeometry(QRect(20, 40, 210, 200));
        QCOMPARE(a->geometry(), QRect(25, 45, 100, 30));
        // y is 40 for the rectangle's top, 5 for the margin, 30 for the first row and 8 for the
        // gap.
        QCOMPARE(b->geometry(), QRect(25, 83, 100, 30));
    }

    void hiddenItemLeavesNoGap_data() {
        // Under a host not shown no child is visible, so a layout that went by visibility alone
        // would drop the other two blocks as well.
        QTest::addColumn<bool>("hostShown");
        QTest::newRow("host not shown") << false;
        QTest::newRow("host shown") << true;
    }

    void hiddenItemLeavesNoGap() {
        QFETCH(bool, hostShown);
        QWidget host;
        auto *flow = new FlowLayout(&host, 0, 8, 8);
        auto *a = new Block({100, 30}, &host);
        auto *hidden = new Block({100, 30}, &host);
        auto *c = new Block({100, 30}, &host);
        flow->addWidget(a);
        flow->addWidget(hidden);
        flow->addWidget(c);
        hidden->hide();
        if (hostShown) {
            host.resize(400, 100);
            host.show();
            QVERIFY(QTest::qWaitForWindowExposed(&host));
        }
        // 216 holds two blocks (208) but not three (316). If the hidden one still counted, the
        // third would wrap to the second row.
        flow->setGeometry(QRect(0, 0, 216, 100));
        QCOMPARE(c->geometry(), QRect(108, 0, 100, 30));
        QCOMPARE(flow->heightForWidth(216), 30);
    }

    void spacingFromSurroundings() {
        // A spacing of -1 asks for the surroundings' value; with no parent to ask, it comes out as
        // 8.
        FlowLayout orphan(nullptr, 0, -1, -1);
        QCOMPARE(orphan.horizontalSpacing(), 8);
        QCOMPARE(orphan.verticalSpacing(), 8);

        // Declared before the widgets so that it outlives them: setStyle does not take ownership.
        SpacingStyle style;
        QWidget host;
        host.setStyle(&style);
        auto *flow = new FlowLayout(&host, 0, -1, -1);
        auto *a = new Block({50, 20}, &host);
        auto *b = new Block({50, 20}, &host);
        flow->addWidget(a);
        flow->addWidget(b);
        flow->setGeometry(QRect(0, 0, 300, 100));
        // 50 for the first block plus the style's 6.
        QCOMPARE(b->geometry().x(), 56);

        // A stored spacing wins over the style's.
        QWidget other;
        other.setStyle(&style);
        auto *fixed = new FlowLayout(&other, 0, 3, 4);
        QCOMPARE(fixed->horizontalSpacing(), 3);
        QCOMPARE(fixed->verticalSpacing(), 4);
    }

    void itemAccessOutOfRange() {
        QWidget host;
        auto *flow = new FlowLayout(&host, 0, 8, 8);
        flow->addWidget(new Block({10, 10}, &host));
        QCOMPARE(flow->count(), 1);
        QVERIFY(!flow->itemAt(-1));
        QVERIFY(!flow->itemAt(1));
        QVERIFY(!flow->takeAt(1));
        QVERIFY(!flow->takeAt(-1));
        QCOMPARE(flow->count(), 1);
        QLayoutItem *taken = flow->takeAt(0);
        QVERIFY(taken);
        QCOMPARE(flow->count(), 0);
        // takeAt hands the item to the caller. Deleting it leaves the block itself, which the host
        // owns.
        delete taken;
        QCOMPARE(flow->expandingDirections(), Qt::Orientations());
        QVERIFY(flow->hasHeightForWidth());
    }

    void minimumIsCappedAndTallEnough() {
        QWidget host;
        host.resize(250, 100);
        auto *flow = new FlowLayout(&host, 0, 8, 8);
        // Each block is wider than the host, so three rows stack up to 106 high.
        for (int i = 0; i < 3; ++i)
            flow->addWidget(new Block({400, 30}, &host));
        // 220 wide at most; at the host's 250 pixels each item takes a row of its own.
        QCOMPARE(flow->minimumSize(), QSize(220, 30 * 3 + 8 * 2));
        QCOMPARE(flow->sizeHint(), flow->minimumSize());
    }

    void flowContainerWrapsButtons() {
        QWidget page;
        auto *first = new QPushButton(QStringLiteral("Export"));
        auto *label = new QLabel(QStringLiteral("Filter"));
        label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // The null entry is skipped, hence a count of 2 below. The widgets start without a parent
        // and are taken over by the container.
        QWidget *container = makeFlowContainer({first, nullptr, label}, &page, 6, 4);
        QCOMPARE(container->parentWidget(), &page);
        QCOMPARE(container->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(container->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(container->minimumWidth(), 80);
        auto *flow = dynamic_cast<FlowLayout *>(container->layout());
        QVERIFY(flow);
        QCOMPARE(flow->count(), 2);
        QCOMPARE(flow->horizontalSpacing(), 6);
        QCOMPARE(flow->verticalSpacing(), 4);
        QCOMPARE(flow->contentsMargins(), QMargins());
        QCOMPARE(first->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(first->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        // The label's expanding policy, set before the call, must survive it.
        QCOMPARE(label->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(first->parentWidget(), container);
        // Narrow enough to wrap: the container asks for more height than for one row.
        QVERIFY(container->heightForWidth(60) > container->heightForWidth(2000));
    }
};

// Supplies main with the QApplication that widgets need. The moc file is included after it because
// the Q_OBJECT class is defined in this source file.
QTEST_MAIN(FlowLayoutTest)
#include "tst_flowlayout.moc"
