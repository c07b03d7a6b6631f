// The staff attendance page: its four figures and their captions, the duty roster's chips, one
// row per member of staff with its sign-in, room, load and duty, the button that opens the
// timetable, the cards' grid at each width, its colours and how it looks in both themes.

#include "OverviewFixture.h"
#include "support/HeldWork.h"
#include "ui/pages/dashboards/FacultyTelemetryPage.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/ThemeTokens.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>

#include <algorithm>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The page's figures come from a thread of their own: waited for, never assumed.
bool figuresRead(const FacultyTelemetryPage &page) {
    return QTest::qWaitFor([&page] { return !page.readingFigures(); }, 120000);
}

using Card = FacultyTelemetryPage::Card;

QString cardText(const FacultyTelemetryPage &page, Card card) {
    return page.valueLabel(card)->text() + u'|' + page.captionLabel(card)->text();
}

// The chips as "area/teacher", in the roster's order.
QStringList chips(const FacultyTelemetryPage &page) {
    QStringList shown;
    for (const QFrame *chip :
         page.chipHost()->findChildren<QFrame *>(u"TodChip"_s, Qt::FindDirectChildrenOnly)) {
        const QList<QLabel *> labels = chip->findChildren<QLabel *>();
        if (labels.size() == 2) shown << labels.at(0)->text() + u'/' + labels.at(1)->text();
    }
    return shown;
}

QColor inkAt(const QTableView *table, int row, int column) {
    return table->model()->index(row, column).data(Qt::ForegroundRole).value<QColor>();
}

} // namespace

class FacultyTelemetryTest : public PageTest<OverviewFixture> {
    Q_OBJECT

private slots:
    void cleanupTestCase() { applyLightTheme(qApp); }

    // Staff records of any status against the identities that clocked in today, unmatched
    // terminal users among them.
    void staffFigures_data() {
        QTest::addColumn<int>("staff");
        QTest::addColumn<int>("inactive");
        QTest::addColumn<int>("mapped");
        QTest::addColumn<int>("unmapped");
        QTest::addColumn<QString>("activeCard");
        QTest::addColumn<QString>("signedInCard");
        QTest::newRow("no staff") << 0 << 0 << 0 << 0 << u"0|No staff members added yet"_s
                                  << u"\u2014|Waiting for today's check-ins"_s;
        QTest::newRow("8 of 12") << 12 << 0 << 8 << 0 << u"12|8 signed in today"_s
                                 << u"66.7%|8/12 staff checked in today"_s;
        QTest::newRow("12 identities, 10 staff")
            << 10 << 0 << 10 << 2 << u"10|12 signed in today"_s << u"100.0%|12/10 staff checked in today"_s;
        QTest::newRow("one of 3 inactive")
            << 3 << 1 << 0 << 0 << u"3|0 signed in today"_s << u"0.0%|Waiting for today's check-ins"_s;
    }
    void staffFigures() {
        QFETCH(int, staff);
        QFETCH(int, inactive);
        QFETCH(int, mapped);
        QFETCH(int, unmapped);
        QFETCH(QString, activeCard);
        QFETCH(QString, signedInCard);
        QVERIFY(staff == 0 || m_fixture->addStaff(staff, inactive));
        QVERIFY(m_fixture->addPunches(mapped, unmapped));
        FacultyTelemetryPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(cardText(page, Card::ActiveStaffCard), activeCard);
        QCOMPARE(cardText(page, Card::SignedInCard), signedInCard);
        const QStringList rows = rowTexts(page.staffTable()->model());
        if (staff == 0) {
            QCOMPARE(rows,
                     QStringList{u"No staff members added yet|—|—|—|Go to Staff & Classes to add teachers "
                                 u"and staff|—|—|—"_s});
            QVERIFY(!inkAt(page.staffTable(), 0, 3).isValid());
            QVERIFY(!inkAt(page.staffTable(), 0, 7).isValid());
            return;
        }
        // Every member has a row, those who left included, in staff-number order.
        QCOMPARE(rows.size(), staff);
        QVERIFY(rows.last().startsWith(u"Teacher %1 (STF-%2)|"_s.arg(staff).arg(staff, 3, 10, QChar(u'0'))));
    }

    // The figures take the school's summary, which grows with the school: read on a thread of
    // their own while the window goes on turning, the cards showing no figure meanwhile.
    void readsItsFiguresOffTheWindow() {
        QVERIFY(m_fixture->addStaff(6));
        HeldWork figures;
        offthewindow::setReadHook([&] { figures.hold(); });
        const auto unhook = qScopeGuard([] { offthewindow::setReadHook({}); });
        QString whileHeld;
        FacultyTelemetryPage page;
        figures.watchWindow([&] { whileHeld = page.valueLabel(Card::ActiveStaffCard)->text(); });
        QTRY_COMPARE_WITH_TIMEOUT(page.valueLabel(Card::ActiveStaffCard)->text(), u"6"_s, 120000);
        QVERIFY2(figures.held() == 1 && figures.turnsWhileHeld() >= HeldWork::kTurnsHeld,
                 "the figures were read on the window's thread");
        QCOMPARE(whileHeld, u"\u2026"_s);
    }

    // The lesson and duty cards, the five chips of the lowest duty ids, and the roster emptied
    // again once the duties are gone.
    void lessonsAndDuties() {
        QVERIFY(m_fixture->addStaff(6));
        {
            FacultyTelemetryPage page;
            QVERIFY(figuresRead(page));
            QCOMPARE(cardText(page, Card::LessonsCard), u"0|No timetable generated yet"_s);
            QCOMPARE(cardText(page, Card::DutiesCard), u"0|Assign duties in Timetable & Duties"_s);
            const QList<QLabel *> empty = page.chipHost()->findChildren<QLabel *>();
            QCOMPARE(empty.size(), 1);
            QCOMPARE(empty.first()->text(),
                     u"No teacher duties assigned yet. Open Timetable & Duties to set up the "
                     u"weekly duty roster."_s);
        }
        QVERIFY(m_fixture->addLessons(120));
        // The seventh names a member who is no longer on the staff table.
        const QList<QPair<int, QString>> duties = {
            {99, u"Gate"_s},       {2, u"<b>Dining</b> Hall"_s}, {3, u"Games"_s}, {4, u"Library"_s},
            {5, u"Dormitories"_s}, {6, u"Assembly"_s},           {1, u"Chapel"_s}};
        for (const auto &[teacher, area] : duties)
            QVERIFY(m_fixture->addDuty(teacher, area));
        FacultyTelemetryPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(cardText(page, Card::LessonsCard), u"120|120 scheduled weekly lessons"_s);
        QCOMPARE(cardText(page, Card::DutiesCard), u"7|Active weekly duty posts"_s);
        QCOMPARE(chips(page),
                 (QStringList{u"Gate/Unassigned"_s, u"<b>Dining</b> Hall/Teacher 2"_s, u"Games/Teacher 3"_s,
                              u"Library/Teacher 4"_s, u"Dormitories/Teacher 5"_s}));
        // Duty posts come from records and show as typed.
        for (const QLabel *label : page.chipHost()->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);

        QVERIFY(m_fixture->run(u"DELETE FROM teacher_duties"_s));
        page.refreshFacultyTelemetry();
        QVERIFY(figuresRead(page));
        QCOMPARE(page.chipHost()->layout()->count(), 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(chips(page).isEmpty());
        QCOMPARE(page.chipHost()->findChildren<QLabel *>().size(), 1);
        QCOMPARE(cardText(page, Card::DutiesCard), u"0|Assign duties in Timetable & Duties"_s);
    }

    // Each member's row: sign-in, the room of the lesson running now or today's first, the week's
    // load and the duty, with the department and class filled in where the record has none.
    void staffRows() {
        const int joanne = addStaff(u"STF-001"_s, u"Joanne Wambui"_s, QString(), u"Grade 7 East"_s);
        const int peter = addStaff(u"STF-002"_s, u"Peter Kamau"_s);
        const int mary = addStaff(u"STF-003"_s, u"Mary <i>Achieng</i>"_s, QString(), u"Grade 8"_s);
        QVERIFY(joanne > 0 && peter > 0 && mary > 0);
        QVERIFY(m_fixture->run(
            u"UPDATE staff SET role_department = CASE id WHEN %1 THEN 'Sciences' WHEN %2 THEN '' "
            u"ELSE 'Languages' END"_s.arg(joanne)
                .arg(peter)));
        QVERIFY(m_fixture->addPunches(1, 0)); // Joanne, at 07:41
        QVERIFY(m_fixture->run(u"INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, "
                               u"subject, teacher_id, room) VALUES "
                               "('Grade 7 East', 'Wednesday', '09:40 - 10:20', 'Biology', %1, 'Lab 2'), "
                               "('Grade 8', 'Wednesday', '11:00 - 11:40', 'English', %2, '')"_s.arg(joanne)
                                   .arg(mary)));
        QVERIFY(m_fixture->addDuty(joanne, u"Gate Duty"_s));

        FacultyTelemetryPage page;

        QVERIFY(figuresRead(page));
        QCOMPARE(
            rowTexts(page.staffTable()->model()),
            (QStringList{
                u"Joanne Wambui (STF-001)|Sciences|Grade 7 East|07:41 — Clocked In| (Lab 2)|1 periods|"
                u"Gate Duty|Timetable"_s,
                u"Peter Kamau (STF-002)|Teaching|Unassigned|Not Clocked In| (—)|0 periods|—|Timetable"_s,
                u"Mary <i>Achieng</i> (STF-003)|Languages|Grade 8|Not Clocked In||1 periods|—|Timetable"_s}));
        const QTableView *table = page.staffTable();
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            QCOMPARE(inkAt(table, 0, 3), themeColour("settled", dark));
            QCOMPARE(inkAt(table, 1, 3), themeColour("faculty-unsigned", dark));
            QCOMPARE(inkAt(table, 0, 7), themeColour("palette-link", dark));
            QVERIFY(!inkAt(table, 0, 0).isValid());
        }
        applyLightTheme(qApp);
        // The member, the sign-in and the action stand out in bold.
        for (int column = 0; column < 8; ++column)
            QCOMPARE(table->model()->index(0, column).data(Qt::FontRole).value<QFont>().bold(),
                     column == 0 || column == 3 || column == 7);
        QCOMPARE(Qt::Alignment(table->model()->index(0, 7).data(Qt::TextAlignmentRole).toInt()),
                 Qt::Alignment(Qt::AlignCenter));
    }

    // Only the button opens the timetable; the table's "Timetable" cells are words, not links.
    void onlyTheButtonNavigates() {
        QVERIFY(m_fixture->addStaff(2));
        FacultyTelemetryPage page;
        QVERIFY(figuresRead(page));
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy asked(&page, &Page::navigateRequested);
        QTableView *table = page.staffTable();
        const QRect cell = table->visualRect(table->model()->index(0, 7));
        QVERIFY(cell.isValid());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(asked.size(), 0);
        page.openTimetableButton()->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toInt(), 7);
    }

    // Four cards in a row above 979 pixels, two by two above 519, one column below; each width
    // is visited in turn, and a resize within one mode leaves the grid alone.
    void cardColumns() {
        FacultyTelemetryPage page;
        QVERIFY(figuresRead(page));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QList<QPair<int, int>> widths = {{980, 4}, {979, 2}, {520, 2}, {519, 1}, {980, 4}};
        for (const auto &[width, columns] : widths) {
            page.resize(width, 700);
            QApplication::processEvents();
            QCOMPARE(page.width(), width);
            QCOMPARE(page.gridColumns(), columns);
            for (int i = 0; i < Card::CardCount; ++i) {
                int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
                page.cardGrid()->getItemPosition(page.cardGrid()->indexOf(page.cardFrame(Card(i))), &row,
                                                 &column, &rowSpan, &columnSpan);
                QCOMPARE(row, i / columns);
                QCOMPARE(column, i % columns);
            }
            for (int column = 0; column < 4; ++column)
                QCOMPARE(page.cardGrid()->columnStretch(column), column < columns ? 1 : 0);
        }
        QLayoutItem *first = page.cardGrid()->itemAt(0);
        page.resize(1300, 700);
        QApplication::processEvents();
        QCOMPARE(page.gridColumns(), 4);
        QCOMPARE(page.cardGrid()->itemAt(0), first);
    }

    // The page's given colours, each kept where it reads on its ground (4.5 : 1) and otherwise
    // the nearest shade of its hue that does.
    void coloursAreTheGivenOrTheNearestReadable_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("givenName");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QStringList>("grounds");
        const QStringList card = {u"#ffffff"_s};
        const QStringList darkCard = {u"#111827"_s};
        const QStringList rows = {u"#ffffff"_s, u"#f8fafc"_s};
        const QStringList darkRows = {u"#111827"_s, u"#161f30"_s};
        struct Row {
            const char *token;
            const char *light;
            const char *dark;
            QStringList lightGrounds;
            QStringList darkGrounds;
        };
        const QList<Row> table = {
            {"faculty-value-green", "#10b981", "#10b981", card, darkCard},
            {"faculty-value-sky", "#38bdf8", "#38bdf8", card, darkCard},
            {"faculty-value-violet", "#a855f7", "#a855f7", card, darkCard},
            {"settled", "#047857", "#34d399", rows, darkRows},
            {"faculty-caption-sky", "#0284c7", "#7dd3fc", card, darkCard},
            {"faculty-caption-violet", "#7c3aed", "#c084fc", card, darkCard},
            {"faculty-duty", "#f59e0b", "#f59e0b", card, darkCard},
            {"faculty-unsigned", "#64748b", "#64748b", rows, darkRows},
            {"palette-link", "#2563eb", "#38bdf8", rows, darkRows},
            {"muted", "#64748b", "#94a3b8", {u"#f8fafc"_s}, {u"#0b0f19"_s}},
            {"ink", "#0f172a", "#f8fafc", rows, darkRows},
            {"table-head-ink", "#475569", "#38bdf8", {u"#f8fafc"_s}, {u"#070a12"_s}},
        };
        for (const Row &row : table) {
            QTest::addRow("%s light", row.token)
                << QString::fromLatin1(row.token) << QString::fromLatin1(row.light) << false
                << row.lightGrounds;
            QTest::addRow("%s dark", row.token)
                << QString::fromLatin1(row.token) << QString::fromLatin1(row.dark) << true << row.darkGrounds;
        }
        // The grounds themselves keep their given colours.
        const QList<Row> grounds = {{"palette-window", "#f8fafc", "#0b0f19", {}, {}},
                                    {"content-card", "#ffffff", "#111827", {}, {}},
                                    {"content-card-edge", "#e2e8f0", "#1f2937", {}, {}},
                                    {"palette-alternate-base", "#f8fafc", "#161f30", {}, {}},
                                    {"faculty-head", "#f8fafc", "#070a12", {}, {}}};
        for (const Row &row : grounds) {
            QTest::addRow("%s light", row.token)
                << QString::fromLatin1(row.token) << QString::fromLatin1(row.light) << false << QStringList();
            QTest::addRow("%s dark", row.token)
                << QString::fromLatin1(row.token) << QString::fromLatin1(row.dark) << true << QStringList();
        }
    }
    void coloursAreTheGivenOrTheNearestReadable() {
        QFETCH(QString, token);
        QFETCH(QString, givenName);
        QFETCH(bool, dark);
        QFETCH(QStringList, grounds);
        const QColor given(givenName);
        const QColor used = themeColour(qPrintable(token), dark);
        const auto readsOnAll = [&grounds](const QColor &ink) {
            return std::all_of(grounds.begin(), grounds.end(), [&ink](const QString &ground) {
                return contrastRatio(ink, QColor(ground)) >= 4.5;
            });
        };
        if (readsOnAll(given)) {
            QCOMPARE(used.name(), given.name());
            return;
        }
        QVERIFY2(readsOnAll(used), qPrintable(used.name()));
        // The same hue, and no further from the given colour than a shade that just reads.
        QVERIFY(qAbs(used.hslHue() - given.hslHue()) <= 3);
        const int step = dark ? 3 : -3;
        QColor nearer = QColor::fromHsl(used.hslHue(), used.hslSaturation(), used.lightness() - step);
        QVERIFY2(!readsOnAll(nearer), qPrintable(nearer.name()));
    }

    // Filled and empty, in both themes, on a laptop's page: every text reads.
    void looksInBothThemes_data() {
        QTest::addColumn<bool>("filled");
        QTest::newRow("filled") << true;
        QTest::newRow("empty") << false;
    }
    void looksInBothThemes() {
        QFETCH(bool, filled);
        if (filled) {
            QVERIFY(m_fixture->addStaff(12, 1));
            QVERIFY(m_fixture->addPunches(8, 1));
            QVERIFY(m_fixture->addLessons(120));
            for (int id = 1; id <= 7; ++id)
                QVERIFY(m_fixture->addDuty(id, u"Zone %1 of the compound"_s.arg(id)));
        }
        FacultyTelemetryPage page;
        QVERIFY(figuresRead(page));
        const QString faults = faultsInBothThemes(
            &page,
            [&page] {
                page.refreshFacultyTelemetry();
                QVERIFY(figuresRead(page));
            },
            u"faculty-%1"_s.arg(filled ? u"filled"_s : u"empty"_s));
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }
};

QTEST_MAIN(FacultyTelemetryTest)
#include "tst_facultytelemetry.moc"
