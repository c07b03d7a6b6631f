/*
 * Drives a MultiSelectComboBox through its public calls and through mouse and key events, and
 * checks that the ticked entries, the summary in the read-only line edit, the tooltip and the
 * selectionChanged signal agree. Each test builds its own box, so no ticks or signals carry over
 * to the next. Tests that start from an open list go through openListOf, which fills, shows and
 * opens the box; the others show the box themselves or work on one that is never shown.
 */
#include "ui/widgets/MultiSelectComboBox.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

using namespace quellora;

namespace {

// Compared character for character, dashes included, both as the line edit's placeholder and as
// the tooltip of a box with nothing ticked.
const QString kDefaultPlaceholder = QStringLiteral("— Select multiple options —");

// Fills the box (with three subjects unless told), shows it at that width and opens its list;
// the list, once it is up.
QAbstractItemView *openListOf(MultiSelectComboBox &box,
                              const QStringList &entries = {QStringLiteral("Art"), QStringLiteral("Music"),
                                                            QStringLiteral("Drama")},
                              int width = 240) {
    box.addItems(entries);
    box.resize(width, 36);
    box.show();
    // QVERIFY returns without a value, so it can't be used in a function that returns a pointer.
    // Failure goes back as null instead, and each caller verifies the pointer before using it.
    if (!QTest::qWaitForWindowExposed(&box)) return nullptr;
    box.showPopup();
    QAbstractItemView *view = box.view();
    // The wait turns events until the list is up, or gives up at its timeout and yields null. The
    // view belongs to the box, so the pointer is good only while the caller's box lives.
    return QTest::qWaitFor([view] { return view->isVisible(); }) ? view : nullptr;
}

} // namespace

class MultiSelectComboBoxTest : public QObject {
    Q_OBJECT

private slots:
    void startsEmptyWithPlaceholder() {
        MultiSelectComboBox box;
        QVERIFY(box.isEditable());
        QVERIFY(box.lineEdit()->isReadOnly());
        // QLineEdit draws its placeholder only while its text is empty, so the empty text here is
        // what makes the placeholder below visible.
        QCOMPARE(box.lineEdit()->text(), QString());
        QCOMPARE(box.lineEdit()->placeholderText(), kDefaultPlaceholder);
        QCOMPARE(box.toolTip(), kDefaultPlaceholder);
        QVERIFY(box.selectedItems().isEmpty());
    }

    // The box's text is read-only: a click on it opens the list, as a click on the arrow does.
    void clickOnTheTextOpensTheList() {
        MultiSelectComboBox box;
        box.addItems({QStringLiteral("Art"), QStringLiteral("Music")});
        box.resize(240, 36);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // Sent to the line edit, not the box: the line edit is a child widget lying over the text,
        // so it is the one that receives a person's click there.
        QTest::mouseClick(box.lineEdit(), Qt::LeftButton, {}, box.lineEdit()->rect().center());
        QTRY_VERIFY(box.view()->isVisible());
    }

    // An entry longer than the box is shown whole in the open list, and its tooltip holds it.
    void aLongEntryIsReadWhole() {
        MultiSelectComboBox box;
        const QString longName =
            QStringLiteral("American K-12 Curriculum (US Common Core, AP & High School Diploma)");
        QAbstractItemView *view = openListOf(box, {QStringLiteral("Art"), longName}, 180);
        QVERIFY(view);
        const QModelIndex entry = view->model()->index(1, 0);
        // Measures the viewport rather than the view, because the view's width also counts its
        // frame and any scroll bar. The row's size hint is the width its whole text needs, which
        // the 180 pixel box can't give.
        QVERIFY2(view->viewport()->width() >= view->sizeHintForIndex(entry).width(),
                 qPrintable(QStringLiteral("%1 < %2")
                                .arg(view->viewport()->width())
                                .arg(view->sizeHintForIndex(entry).width())));
        QCOMPARE(entry.data(Qt::ToolTipRole).toString(), longName);
    }

    void addingEmitsNothing() {
        MultiSelectComboBox box;
        QSignalSpy spy(&box, &MultiSelectComboBox::selectionChanged);
        // Of these four, the empty and the blank string are dropped and "  Mathematics " is
        // trimmed. With Kiswahili added next the count is 3, and English sits at index 1 rather
        // than 3.
        box.addItems(
            {QStringLiteral("  Mathematics "), QString(), QStringLiteral("   "), QStringLiteral("English")});
        // The third argument ticks the entry as it is added. The spy is already listening, so its
        // count of 0 covers a ticked addition too.
        box.addItem(QStringLiteral("Kiswahili"), QStringLiteral("KIS"), true);
        QCOMPARE(box.count(), 3);
        QCOMPARE(box.itemText(0), QStringLiteral("Mathematics"));
        QCOMPARE(box.itemText(1), QStringLiteral("English"));
        QCOMPARE(box.selectedItems(), QStringList{QStringLiteral("Kiswahili")});
        QCOMPARE(spy.count(), 0);
        // A ticked entry added shows at once.
        QCOMPARE(box.lineEdit()->text(), QStringLiteral("Kiswahili"));
    }

    void summaryTexts_data() {
        QTest::addColumn<QList<int>>("ticked");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        // Nothing ticked leaves the text empty, so the placeholder shows, and the tooltip repeats
        // the placeholder.
        QTest::newRow("none") << QList<int>{} << QString() << kDefaultPlaceholder;
        QTest::newRow("one") << QList<int>{1} << QStringLiteral("IB Diploma")
                             << QStringLiteral("Selected (1):\n• IB Diploma");
        QTest::newRow("two") << QList<int>{0, 2} << QStringLiteral("Kenyan CBC, Cambridge")
                             << QStringLiteral("Selected (2):\n• Kenyan CBC\n• Cambridge");
        // With three ticked the text gives the count and just the first two names, while the
        // tooltip still lists them all. Here "8-4-4 %1" therefore appears in the tooltip only.
        QTest::newRow("three, first two named")
            << QList<int>{0, 1, 3} << QStringLiteral("3 selected: Kenyan CBC, IB Diploma...")
            << QStringLiteral("Selected (3):\n• Kenyan CBC\n• IB Diploma\n• 8-4-4 %1");
    }

    void summaryTexts() {
        QFETCH(QList<int>, ticked);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        MultiSelectComboBox box;
        // "%1" in an entry must reach the texts as written, not be filled in.
        box.addItems({QStringLiteral("Kenyan CBC"), QStringLiteral("IB Diploma"), QStringLiteral("Cambridge"),
                      QStringLiteral("8-4-4 %1")});
        for (int row : ticked)
            box.setItemChecked(row, true);
        QCOMPARE(box.lineEdit()->text(), text);
        QCOMPARE(box.toolTip(), toolTip);
    }

    void singleChangesSignalEachTime() {
        MultiSelectComboBox box;
        box.addItems({QStringLiteral("Art"), QStringLiteral("Music")});
        QSignalSpy spy(&box, &MultiSelectComboBox::selectionChanged);
        box.setItemChecked(1, true);
        // Rows -1 and 2 lie outside a list of two entries, and "Drama" below matches none. These
        // calls are ignored without a signal, so five calls give two signals.
        box.setItemChecked(-1, true);
        box.setItemChecked(2, true);
        box.setItemCheckedByText(QStringLiteral("ART"), true);
        box.setItemCheckedByText(QStringLiteral("Drama"), true);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList{QStringLiteral("Music")});
        // "ART" found "Art" whatever its case. Art comes first although Music was ticked first:
        // the selection is reported in the list's order, not the order of ticking.
        QCOMPARE(spy.at(1).at(0).toStringList(),
                 (QStringList{QStringLiteral("Art"), QStringLiteral("Music")}));
    }

    void bulkChangesSignalOnce() {
        MultiSelectComboBox box;
        box.addItem(QStringLiteral("Kenyan CBC"), QStringLiteral("kenyan_cbc"));
        box.addItem(QStringLiteral("Cambridge"), QStringLiteral("british_cambridge"), true);
        box.addItem(QStringLiteral("Generic"));
        QSignalSpy spy(&box, &MultiSelectComboBox::selectionChanged);

        // Replaces the selection rather than adding to it: Cambridge, ticked when added, is
        // unticked while the other two are ticked. Those three changes give one signal.
        box.setSelectedItems({QStringLiteral("kenyan cbc"), QStringLiteral("GENERIC")});
        QCOMPARE(spy.count(), 1);
        // takeFirst also empties the spy, so each count of 1 below belongs to the latest call
        // alone.
        QCOMPARE(spy.takeFirst().at(0).toStringList(),
                 (QStringList{QStringLiteral("Kenyan CBC"), QStringLiteral("Generic")}));
        // Entries without a value answer with their text.
        QCOMPARE(box.selectedData(), (QStringList{QStringLiteral("kenyan_cbc"), QStringLiteral("Generic")}));
        // Unlike selectedData, this doesn't fall back to the text: Generic, added without a value,
        // gives an invalid QVariant.
        QCOMPARE(box.selectedValues(), (QVariantList{QStringLiteral("kenyan_cbc"), QVariant()}));

        // Matches on the value whatever its case, and on the text for an entry that has no value,
        // which is how "generic" finds Generic.
        box.setSelectedData({QStringLiteral("BRITISH_CAMBRIDGE"), QStringLiteral("generic")});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).toStringList(),
                 (QStringList{QStringLiteral("Cambridge"), QStringLiteral("Generic")}));

        box.selectAll();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.takeFirst().at(0).toStringList().size(), 3);
        QCOMPARE(box.lineEdit()->text(), QStringLiteral("3 selected: Kenyan CBC, Cambridge..."));

        box.clearSelection();
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.takeFirst().at(0).toStringList().isEmpty());
        QCOMPARE(box.lineEdit()->text(), QString());
    }

    void placeholderShownWhenNothingTicked() {
        MultiSelectComboBox box;
        box.addItems({QStringLiteral("Art"), QStringLiteral("Music")});
        box.setItemChecked(0, true);
        box.setPlaceholderText(QStringLiteral("Choose subjects"));
        // With Art ticked, the new placeholder is held back and the line edit keeps the old one.
        // It reaches the line edit and the tooltip once the last tick is removed.
        QCOMPARE(box.lineEdit()->placeholderText(), kDefaultPlaceholder);
        QCOMPARE(box.lineEdit()->text(), QStringLiteral("Art"));
        box.setItemChecked(0, false);
        QCOMPARE(box.lineEdit()->placeholderText(), QStringLiteral("Choose subjects"));
        QCOMPARE(box.toolTip(), QStringLiteral("Choose subjects"));
    }

    void summaryOutlivesCurrentIndexMoves() {
        MultiSelectComboBox box;
        box.addItems({QStringLiteral("Art"), QStringLiteral("Music"), QStringLiteral("Drama")});
        box.setItemChecked(2, true);
        // An editable QComboBox writes the current entry's text into its line edit when the index
        // moves, which would show "Music" here. The summary of the ticked entries has to win, and
        // with nothing ticked the text has to stay empty.
        box.setCurrentIndex(1);
        QCOMPARE(box.lineEdit()->text(), QStringLiteral("Drama"));
        box.setItemChecked(2, false);
        box.setCurrentIndex(0);
        QCOMPARE(box.lineEdit()->text(), QString());
    }

    // A summary wider than the box shows its start, the first choice's name, wherever the box
    // was when the tick changed.
    void longSummaryShowsItsStart() {
        MultiSelectComboBox box;
        const QString longName =
            QStringLiteral("Kenyan CBC (Competency-Based Curriculum: 2-6-3-3-3) — Kenya");
        box.addItems({QStringLiteral("Art"), longName});
        box.resize(160, 36);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QLineEdit *edit = box.lineEdit();
        // Guards the test itself: if the name fitted the edit, its start would show wherever the
        // cursor stood and the check below would prove nothing.
        QVERIFY(edit->fontMetrics().horizontalAdvance(longName) > edit->width());
        for (const QList<int> &ticked : QList<QList<int>>{{1}, {0, 1}, {1}}) {
            box.setSelectedItems({});
            for (int row : ticked)
                box.setItemChecked(row, true);
            // Gives widths of 160, 170 and 160, so the first round keeps the width the box already
            // has and the later two change it after the ticks.
            box.resize(150 + 10 * int(ticked.size()), 36);
            QCoreApplication::processEvents();
            // The edit scrolls to keep its cursor in view. A cursor within 8 pixels of the left
            // edge means it stands at the start of the text; at the end of a text this long it
            // would be near the right edge.
            QVERIFY2(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < 8,
                     qPrintable(edit->text()));
        }
    }

    void clickInOpenListTogglesAndKeepsItOpen() {
        MultiSelectComboBox box;
        QSignalSpy spy(&box, &MultiSelectComboBox::selectionChanged);
        QAbstractItemView *view = openListOf(box);
        QVERIFY(view);
        const QRect second = view->visualRect(box.model()->index(1, 0));
        // Item views take mouse events on their viewport, and visualRect gives viewport
        // coordinates, so the point needs no mapping.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
        QCOMPARE(box.selectedItems(), QStringList{QStringLiteral("Music")});
        QCOMPARE(spy.count(), 1);
        // A plain QComboBox closes its list when an entry is clicked; this one must stay open so
        // that several can be ticked in a row.
        QVERIFY(view->isVisible());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
        QVERIFY(box.selectedItems().isEmpty());
        QCOMPARE(spy.count(), 2);
        QVERIFY(view->isVisible());

        // Below the last entry nothing is hit, and the release is not swallowed.
        const QPoint below(second.center().x(), view->visualRect(box.model()->index(2, 0)).bottom() + 40);
        QMouseEvent release(QEvent::MouseButtonRelease, below, view->viewport()->mapToGlobal(below),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The filter is called directly so that its answer can be read: false lets the event go on
        // to the view. A list too short to hold a point 40 pixels below its last entry skips this
        // check.
        if (view->viewport()->rect().contains(below)) QVERIFY(!box.eventFilter(view->viewport(), &release));
        QCOMPARE(spy.count(), 2);
        box.hidePopup();
        QTRY_VERIFY(!view->isVisible());
    }

    // Space in the open list ticks or unticks the current entry once and keeps the list open.
    void spaceTogglesTheCurrentEntry() {
        MultiSelectComboBox box;
        QSignalSpy spy(&box, &MultiSelectComboBox::selectionChanged);
        QAbstractItemView *view = openListOf(box);
        QVERIFY(view);
        // Moving the current entry must not tick it: the signal count of 1 after the first Space
        // includes this move.
        view->setCurrentIndex(box.model()->index(2, 0));
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(box.selectedItems(), QStringList{QStringLiteral("Drama")});
        // A key handled twice would tick and untick Drama, leaving nothing selected and two
        // signals.
        QCOMPARE(spy.count(), 1);
        QVERIFY(view->isVisible());
        QTest::keyClick(view, Qt::Key_Space);
        QVERIFY(box.selectedItems().isEmpty());
        QCOMPARE(spy.count(), 2);
        box.hidePopup();
    }
};

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below for the test
// to link.
QTEST_MAIN(MultiSelectComboBoxTest)
#include "tst_multiselectcombobox.moc"
