// A card scanned into a learner box names its own learner: it replaces whatever the box held,
// however the card before it ended; its Enter chooses and moves on as Tab does, so the figure
// typed next reaches the next box; a card of nobody chooses nobody and says so beside the box.
// The field Enter moves to in a long form is brought into view, as Tab's is, and Tab leaves a
// multi-line box.

#include "devices/scanner/BarcodeScannerService.h"
#include "support/LearnerTyping.h"
#include "support/TestDatabase.h"
#include "ui/widgets/CardReading.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

QList<LearnerChoice> school() {
    const auto learner = [](int id, const QString &number, const QString &name) {
        return LearnerChoice{id, number, name, QString(), u" (%1)"_s.arg(number)};
    };
    return {learner(16, u"ADM-016"_s, u"Amani Wanjiku"_s), learner(17, u"ADM-017"_s, u"Brian Otieno"_s),
            learner(18, u"ADM-018"_s, u"Chebet Korir"_s)};
}

QList<StudentRecord> cards() {
    QList<StudentRecord> records;
    for (const LearnerChoice &learner : school()) {
        StudentRecord record;
        record.id = learner.id;
        record.admission_no = learner.admission_no;
        record.full_name = learner.full_name;
        record.nemis_upi = u"UPI-%1"_s.arg(learner.id);
        records << record;
    }
    return records;
}

QString qrOf(const QString &number, int id) {
    return u"QUELLORA|ID|%1|UPI-%2|2026"_s.arg(number).arg(id);
}

// A payment form as the desk has it: the learner, then the amount and the reference.
struct Form {
    QDialog dialog;
    LearnerChoiceBox *box = new LearnerChoiceBox(&dialog);
    QLineEdit *amount = new QLineEdit(&dialog);
    QLineEdit *reference = new QLineEdit(&dialog);

    Form() {
        auto *rows = new QFormLayout(&dialog);
        rows->addRow(u"Learner:"_s, box);
        rows->addRow(u"Amount:"_s, amount);
        rows->addRow(u"Reference:"_s, reference);
        box->setLearners(school());
        box->setLearnerCards(cards());
        box->setOutsideScope({u"ADM-099"_s});
        dialog.show();
    }
    bool shown() {
        if (!QTest::qWaitForWindowActive(&dialog)) return false;
        box->setFocus(Qt::TabFocusReason);
        return box->hasFocus();
    }
};

} // namespace

class DeskScansTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        applyLightTheme(qApp);
        keepEnterFromSaving(qApp);
    }

    // The second card, read into the box however the first ended, names the second learner.
    void secondCardNamesItsLearner_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<bool>("firstEnded");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("chosen");
        QTest::newRow("QR after QR") << qrOf(u"ADM-016"_s, 16) << true << qrOf(u"ADM-017"_s, 17) << 17;
        QTest::newRow("barcode after barcode") << u"ADM-016-UPI-16"_s << true << u"ADM-017-UPI-17"_s << 17;
        QTest::newRow("QR after a name typed") << u"amani"_s << false << qrOf(u"ADM-018"_s, 18) << 18;
        QTest::newRow("QR of nobody after a QR")
            << qrOf(u"ADM-016"_s, 16) << true << qrOf(u"ADM-555"_s, 5) << 0;
    }
    void secondCardNamesItsLearner() {
        QFETCH(QString, first);
        QFETCH(bool, firstEnded);
        QFETCH(QString, second);
        QFETCH(int, chosen);
        Form form;
        QVERIFY(form.shown());
        // Straight to the box, as a scanner held at it types: no visit to the box between.
        QTest::keyClicks(form.box, first);
        if (firstEnded) QTest::keyClick(form.box, Qt::Key_Return);
        QVERIFY(form.box->currentLearnerId() > 0);
        QTest::keyClicks(form.box, second);
        QTest::keyClick(form.box, Qt::Key_Return);
        QVERIFY2(
            form.box->currentLearnerId() == chosen,
            qPrintable(u"the box kept learner %1 for the second card"_s.arg(form.box->currentLearnerId())));
    }

    // A scan's Enter chooses and moves on, with the list closed or open: the amount and reference
    // typed by keys alone land in their boxes, the learner scanned still chosen.
    void enterMovesOnAsTab_data() {
        QTest::addColumn<LearnerTyping>("how");
        QTest::newRow("list closed") << LearnerTyping::Closed;
        QTest::newRow("list open") << LearnerTyping::OpenList;
    }
    void enterMovesOnAsTab() {
        QFETCH(LearnerTyping, how);
        Form form;
        QVERIFY(form.shown());
        typeLearner(form.box, qrOf(u"ADM-017"_s, 17), how);
        if (how == LearnerTyping::Closed) QTest::keyClick(form.box, Qt::Key_Return);
        QTRY_VERIFY2(form.amount->hasFocus(), "Enter left the focus in the learner box");
        QTest::keyClicks(QApplication::focusWidget(), u"500"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), u"QK12ABC"_s);
        QCOMPARE(form.box->currentLearnerId(), 17);
        QCOMPARE(form.amount->text(), u"500"_s);
        QCOMPARE(form.reference->text(), u"QK12ABC"_s);
    }

    // A card that names nobody the user reaches chooses nobody, replacing the learner chosen, and
    // says why beside the box, naming the card's number; the focus stays where the card was read
    // (in the box, for the next card), and a field it was read in is left as it was.
    void cardOfNobodyIsSaidSo_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("inTheBox");
        const QString unknown = u"names the admission number \"ADM-555\""_s;
        const QString outside = u"\"ADM-099\" is not in a class you teach"_s;
        for (const bool inTheBox : {true, false}) {
            const char *where = inTheBox ? "in the box" : "in the next field";
            QTest::addRow("unknown, %s", where) << qrOf(u"ADM-555"_s, 5) << unknown << inTheBox;
            QTest::addRow("outside the classes, %s", where) << qrOf(u"ADM-099"_s, 9) << outside << inTheBox;
            QTest::addRow("barcode outside the classes, %s", where)
                << u"ADM-099-UPI-9"_s << outside << inTheBox;
        }
    }
    void cardOfNobodyIsSaidSo() {
        QFETCH(QString, card);
        QFETCH(QString, said);
        QFETCH(bool, inTheBox);
        readCardsAsOneEvent(qApp);
        BarcodeScannerService::instance()->setKeyClock([] { return qint64(0); });
        Form form;
        QVERIFY(form.shown());
        QTest::keyClicks(form.box, qrOf(u"ADM-016"_s, 16));
        QTest::keyClick(form.box, Qt::Key_Return);
        QVERIFY(form.amount->hasFocus());
        if (inTheBox) form.box->setFocus(Qt::TabFocusReason);
        QWidget *at = QApplication::focusWidget();
        QTest::keyClicks(at, card);
        QTest::keyClick(at, Qt::Key_Return);
        BarcodeScannerService::instance()->setKeyClock({});
        QCOMPARE(form.box->currentLearnerId(), 0);
        QCOMPARE(form.amount->text(), QString());
        QVERIFY(at->hasFocus());
        QTRY_VERIFY2(QToolTip::text().contains(said), qPrintable(QToolTip::text()));
        QVERIFY(form.box->noneChosenRefusal().second.contains(said));
    }

    // Enter after Enter through a form taller than its scroll area: each field reached is in
    // view when it takes the keys.
    void fieldEnterReachesIsInView() {
        QDialog dialog;
        dialog.resize(420, 260);
        auto *outer = new QVBoxLayout(&dialog);
        auto *area = new QScrollArea(&dialog);
        area->setWidgetResizable(true);
        outer->addWidget(area);
        auto *page = new QWidget;
        auto *rows = new QFormLayout(page);
        QList<QLineEdit *> fields;
        for (int i = 0; i < 14; ++i) {
            fields << new QLineEdit(page);
            rows->addRow(u"Field %1:"_s.arg(i + 1), fields.last());
        }
        area->setWidget(page);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        fields.first()->setFocus(Qt::TabFocusReason);
        for (int i = 1; i < fields.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), fields.at(i));
            const QRect shown(fields.at(i)->mapTo(area->viewport(), QPoint(0, 0)), fields.at(i)->size());
            QVERIFY2(area->viewport()->rect().contains(shown),
                     qPrintable(u"Enter moved to field %1 out of sight"_s.arg(i + 1)));
        }
    }

    // Tab leaves a multi-line box (an incident's details, a note) for the next field, as it
    // leaves every other; Enter there still starts a new line.
    void tabLeavesAMultiLineBox() {
        QDialog dialog;
        auto *rows = new QFormLayout(&dialog);
        auto *details = new QPlainTextEdit(&dialog);
        auto *rich = new QTextEdit(&dialog);
        auto *next = new QLineEdit(&dialog);
        rows->addRow(u"Incident Details:"_s, details);
        rows->addRow(u"Action Taken:"_s, rich);
        rows->addRow(u"Reported By:"_s, next);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        details->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(details, u"Fought at break"_s);
        QTest::keyClick(details, Qt::Key_Return);
        QTest::keyClick(details, Qt::Key_Tab);
        QVERIFY2(rich->hasFocus(), "Tab stayed in the details box");
        QCOMPARE(details->toPlainText(), u"Fought at break\n"_s);
        QTest::keyClick(rich, Qt::Key_Tab);
        QVERIFY2(next->hasFocus(), "Tab stayed in the second multi-line box");
        QVERIFY(!rich->toPlainText().contains(u'\t'));
    }

    // The button Tab reaches is marked in both themes: the focused button differs from its twin
    // A card that no learner box or search reads is typed into no field: in a form, or with a box
    // that takes typing focused, it is refused beside the field; on a page with a button focused
    // its keys go on to the desk's scanner, which reads it as any scan.
    void cardNothingReadsIsTypedNowhere_data() {
        QTest::addColumn<bool>("form");
        QTest::addColumn<bool>("lineFocused");
        QTest::addColumn<int>("scans");
        QTest::newRow("form, text box focused") << true << true << 0;
        QTest::newRow("form, button focused") << true << false << 0;
        QTest::newRow("page, text box focused") << false << true << 0;
        QTest::newRow("page, button focused") << false << false << 1;
    }
    void cardNothingReadsIsTypedNowhere() {
        QFETCH(bool, form);
        QFETCH(bool, lineFocused);
        QFETCH(int, scans);
        const ScratchDatabase database;
        QVERIFY(database.ok());
        BarcodeScannerService *scanner = BarcodeScannerService::instance();
        scanner->setKeyClock([] { return qint64(0); });
        scanner->attachTo(qApp);
        // Ahead of the scanner, as the program starts them.
        readCardsAsOneEvent(qApp);
        QSignalSpy read(scanner, &BarcodeScannerService::barcodeNotification);
        QDialog dialog;
        QWidget page;
        QWidget *window = form ? static_cast<QWidget *>(&dialog) : &page;
        auto *rows = new QVBoxLayout(window);
        auto *line = new QLineEdit(window);
        auto *button = new QPushButton(u"Refresh"_s, window);
        rows->addWidget(line);
        rows->addWidget(button);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QWidget *focused = lineFocused ? static_cast<QWidget *>(line) : button;
        focused->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(focused, qrOf(u"ADM-016"_s, 16));
        QTest::keyClick(focused, Qt::Key_Return);
        qApp->removeEventFilter(scanner);
        scanner->setKeyClock({});
        QCOMPARE(line->text(), QString());
        QCOMPARE(read.size(), scans);
        if (form || lineFocused)
            QVERIFY2(QToolTip::text().contains(u"nothing here takes a card"_s), qPrintable(QToolTip::text()));
    }

    // beside it by a mark that stands out from the button's fill (3:1 or more), so keys alone
    // show which button Enter or Space will press.
    void focusedButtonIsMarked_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("kind");
        for (const bool dark : {false, true})
            for (const char *kind : {"", "SecondaryButton"})
                QTest::addRow("%s, %s", dark ? "dark" : "light", *kind ? kind : "plain")
                    << dark << QString::fromLatin1(kind);
    }
    void focusedButtonIsMarked() {
        QFETCH(bool, dark);
        QFETCH(QString, kind);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        QDialog dialog;
        auto *rows = new QVBoxLayout(&dialog);
        auto *field = new QLineEdit(&dialog);
        auto *focused = new QPushButton(u"Save"_s, &dialog);
        auto *twin = new QPushButton(u"Save"_s, &dialog);
        for (QPushButton *button : {focused, twin}) {
            if (!kind.isEmpty()) button->setProperty("class", kind);
            button->setFixedSize(120, 36);
        }
        rows->addWidget(field);
        rows->addWidget(focused);
        rows->addWidget(twin);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(field, Qt::Key_Tab);
        QVERIFY(focused->hasFocus());
        const QImage marked = focused->grab().toImage();
        const QImage plain = twin->grab().toImage();
        if (!qEnvironmentVariableIsEmpty("QUELLORA_SCREENSHOTS"))
            dialog.grab().save(qEnvironmentVariable("QUELLORA_SCREENSHOTS") + u"/focus-%1-%2.png"_s.arg(
                                                                                  dark ? u"dark"_s : u"light"_s,
                                                                                  kind.isEmpty() ? u"plain"_s : kind));
        double strongest = 1.0;
        for (int y = 0; y < std::min(marked.height(), plain.height()); ++y)
            for (int x = 0; x < std::min(marked.width(), plain.width()); ++x)
                strongest = std::max(strongest, contrastRatio(marked.pixelColor(x, y), plain.pixelColor(x, y)));
        applyLightTheme(qApp);
        QVERIFY2(strongest >= 3.0, qPrintable(u"the focused button's mark stands out %1:1"_s.arg(strongest)));
    }
};

QTEST_MAIN(DeskScansTest)
#include "tst_deskscans.moc"
