// The dashboard page: what each role's view shows, the figures its cards work out, the teacher's
// own lessons and duty, navigation from quick actions and cards, the card grid at each width,
// record text shown as typed, and how the page looks in both themes.

#include "DashboardFixture.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/timetable/TimetableRecords.h"
#include "support/ContrastCheck.h"
#include "support/EngineSentence.h"
#include "support/HeldWork.h"
#include "support/TextCatcher.h"
#include "ui/pages/dashboards/ChartGeometry.h"
#include "ui/pages/dashboards/DashboardPage.h"
#include "ui/pages/dashboards/DashboardViews.h"
#include "ui/pages/dashboards/GpuAnalyticsWidget.h"
#include "ui/widgets/ReadOffTheWindow.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

QStringList visibleActions(const DashboardPage &page) {
    QStringList shown;
    const QList<QPair<QPushButton *, QString>> buttons = {{page.attendanceButton(), u"Attendance"_s},
                                                          {page.rubricsButton(), u"Rubrics"_s},
                                                          {page.reportsButton(), u"Reports"_s},
                                                          {page.enrollButton(), u"Enroll"_s},
                                                          {page.recordFeeButton(), u"Record Fee"_s}};
    for (const auto &[button, word] : buttons)
        if (!button->isHidden()) shown << word;
    return shown;
}

// The page's figures come from a thread of their own: waited for, never assumed.
bool figuresRead(const DashboardPage &page) {
    return QTest::qWaitFor([&page] { return !page.readingFigures(); }, 120000);
}

// Each card as "CAPTION|value|subtitle|target".
QStringList cardTexts(const DashboardPage &page) {
    QStringList cards;
    for (const DashboardPage::KpiCard &card : page.kpiCards())
        cards << u"%1|%2|%3|%4"_s.arg(card.captionLabel->text(), card.valueLabel->text(),
                                      card.subtitleLabel->text(),
                                      QString::number(card.frame->property("targetPage").toInt()));
    return cards;
}

// The texts the chart panel writes at a width where every chart has room.
QStringList chartTexts(const GpuAnalyticsWidget &panel) {
    const QSize size(1060, 500);
    TextCatcher catcher(size);
    QPainter painter(&catcher);
    panel.paintPanel(painter, size);
    painter.end();
    return catcher.texts();
}

QString money(double amount) {
    return LocalizationManager::instance()->formatCurrency(Money::fromDouble(amount));
}

// Sizes the page so that its scroll area's viewport is exactly `width` wide.
void setViewportWidth(DashboardPage &page, int width) {
    for (int attempt = 0; attempt < 4 && page.scrollArea()->viewport()->width() != width; ++attempt) {
        page.resize(page.width() + width - page.scrollArea()->viewport()->width(), 700);
        QApplication::processEvents();
    }
}

} // namespace

class DashboardPageTest : public PageTest<DashboardFixture> {
    Q_OBJECT

private slots:
    void views_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("firstCaption");
        QTest::addColumn<bool>("teacherPanel");
        const QStringList teacher = {u"Attendance"_s, u"Rubrics"_s, u"Reports"_s};
        const QStringList bursar = {u"Reports"_s, u"Record Fee"_s};
        const QStringList school = {u"Reports"_s, u"Enroll"_s, u"Record Fee"_s};
        QTest::newRow("Senior Teacher")
            << u"Senior Teacher"_s << u"Teacher Overview"_s << teacher << u"STUDENTS"_s << true;
        QTest::newRow("teacher") << u"teacher"_s << u"Teacher Overview"_s << teacher << u"STUDENTS"_s << true;
        QTest::newRow("finance officer") << u"finance officer"_s << u"Bursar Financial Overview"_s << bursar
                                         << u"FEES COLLECTED"_s << false;
        QTest::newRow("BURSAR") << u"BURSAR"_s << u"Bursar Financial Overview"_s << bursar
                                << u"FEES COLLECTED"_s << false;
        QTest::newRow("Teacher / Bursar")
            << u"Teacher / Bursar"_s << u"Teacher Overview"_s << teacher << u"STUDENTS"_s << true;
        QTest::newRow("Principal") << u"Principal"_s << u"School Overview"_s << school << u"ACTIVE STUDENTS"_s
                                   << false;
        QTest::newRow("Librarian") << u"Librarian"_s << u"School Overview"_s << school << u"ACTIVE STUDENTS"_s
                                   << false;
    }
    void views() {
        QFETCH(QString, role);
        QFETCH(QString, title);
        QFETCH(QStringList, actions);
        QFETCH(QString, firstCaption);
        QFETCH(bool, teacherPanel);
        DashboardFixture::signIn(role, u"Joanne Wambui"_s, u"jwambui"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(page.headerTitleLabel()->text(), title);
        QCOMPARE(visibleActions(page), actions);
        QCOMPARE(page.kpiCards().size(), 6);
        QCOMPARE(page.kpiCards().first().captionLabel->text(), firstCaption);
        QCOMPARE(!page.teacherPanel()->isHidden(), teacherPanel);
        QCOMPARE(page.analyticsWidget()->viewerRole(), role);
        // A teacher counts the learners of their own classes: the fixture's timetable files its
        // lessons under "Grade 7 East" and "Grade 8 West", no grade of a learner, so the scoped
        // teacher reaches nobody as the Students page does; the other roles count the school.
        QCOMPARE(page.analyticsWidget()->summary().learners.value().activeStudents,
                 role == u"teacher"_s ? 0 : 3);

        // Signed out and read again, the page is the school's overview, its teacher panel gone.
        DashboardFixture::signIn(u"BURSAR"_s);
        page.refreshData();
        QVERIFY(figuresRead(page));
        QVERIFY(page.teacherPanel()->isHidden());
        QCOMPARE(visibleActions(page), (QStringList{u"Reports"_s, u"Record Fee"_s}));
    }

    // Nobody signed in (started with auto-login, or the window behind the sign-in after a
    // restore) sees no figure of the school: no card, no chart, no quick action, and nothing
    // read before is kept for them. A sign-in brings the overview back.
    void nobodySeesNoSchoolFigure() {
        DashboardFixture::signIn(u"Principal"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(page.analyticsWidget()->summary().learners.value().activeStudents, 3);
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        page.refreshData();
        QVERIFY(figuresRead(page));
        QCOMPARE(page.headerTitleLabel()->text(), u"Nobody Is Signed In"_s);
        QCOMPARE(page.headerSubtitleLabel()->text(),
                 u"Sign in with Switch Signed-In User to see the school's figures."_s);
        QCOMPARE(visibleActions(page), QStringList());
        for (const DashboardPage::KpiCard &card : page.kpiCards())
            QVERIFY(card.frame->isHidden());
        QVERIFY(page.analyticsWidget()->isHidden());
        // Nothing read for nobody: no figure, not even a zero.
        QVERIFY(!page.analyticsWidget()->summary().learners.ok());
        QVERIFY(page.analyticsWidget()->viewerRole().isEmpty());

        DashboardFixture::signIn(u"Principal"_s);
        page.refreshData();
        QVERIFY(figuresRead(page));
        QCOMPARE(page.headerTitleLabel()->text(), u"School Overview"_s);
        for (const DashboardPage::KpiCard &card : page.kpiCards())
            QVERIFY(!card.frame->isHidden());
        QVERIFY(!page.analyticsWidget()->isHidden());
        QCOMPARE(page.analyticsWidget()->summary().learners.value().activeStudents, 3);
    }

    // The figures grow with the school, so they are read on a thread of their own: while that
    // read is held the window goes on turning and the cards show no figure they have not read;
    // let go, they show the school's. A sign-in reads the new user's figures the same way.
    void readsItsFiguresOffTheWindow() {
        DashboardFixture::signIn(u"Principal"_s);
        HeldWork figures;
        offthewindow::setReadHook([&] { figures.hold(); });
        const auto unhook = qScopeGuard([] { offthewindow::setReadHook({}); });
        const QString reading = u"\u2026|Reading the school's figures\u2026"_s;
        QStringList whileHeld;
        DashboardPage page;
        figures.watchWindow([&] { whileHeld = cardTexts(page); });
        QTRY_COMPARE_WITH_TIMEOUT(cardTexts(page).value(0),
                                  u"ACTIVE STUDENTS|3|Enrolled students in session|1"_s, 120000);
        QVERIFY2(figures.held() == 1 && figures.turnsWhileHeld() >= HeldWork::kTurnsHeld,
                 "the figures were read on the window's thread");
        QCOMPARE(whileHeld.size(), 6);
        for (const QString &card : std::as_const(whileHeld))
            QVERIFY2(card.contains(reading), qPrintable(card));

        // Another user signs in: the first user's figures are not shown while the next's are read.
        DashboardFixture::signIn(u"Bursar"_s);
        whileHeld.clear();
        page.refreshData();
        QTRY_COMPARE_WITH_TIMEOUT(cardTexts(page).value(4), u"ACTIVE STUDENTS|3|Enrolled students|1"_s,
                                  120000);
        QCOMPARE(figures.held(), 2);
        QCOMPARE(whileHeld.size(), 6);
        for (const QString &card : std::as_const(whileHeld))
            QVERIFY2(card.contains(reading), qPrintable(card));
    }

    void schoolCards() {
        DashboardFixture::signIn(u"Principal"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(cardTexts(page),
                 (QStringList{u"ACTIVE STUDENTS|3|Enrolled students in session|1"_s,
                              u"TEACHING STAFF|2|Active teachers & staff|6"_s,
                              u"FEES COLLECTED|%1|Fee payments recorded|3"_s.arg(money(1500.5)),
                              u"PENDING FEES|%1|Outstanding fee balances|3"_s.arg(money(2499.5)),
                              u"TODAY ATTENDANCE|\u2014|Attendance marked today|5"_s,
                              u"BOOK LOANS|0|Currently borrowed books|8"_s}));
        QCOMPARE(page.headerSubtitleLabel()->text(),
                 u"Daily overview of attendance, fee collection, classes, and school performance"_s);
    }

    // Shown, the overview follows the school's file: a payment another desk posts shows on it
    // without anyone refreshing it.
    void followsPaymentsPostedElsewhere() {
        DashboardFixture::signIn(u"Principal"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(cardTexts(page).at(2), u"FEES COLLECTED|%1|Fee payments recorded|3"_s.arg(money(1500.5)));
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"otherDesk"_s);
            other.setDatabaseName(DatabaseManager::instance()->databasePath());
            QVERIFY(other.open());
            QSqlQuery posting(other);
            QVERIFY2(posting.exec(u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                                  "payment_method, reference_code, amount, term, academic_year, tx_date, "
                                  "recorded_by) VALUES ('RCT-9', 2, 'PAYMENT', 'Tuition', 'Cash', '', 500, "
                                  "'Term 1', '2026', '2026-03-03', 'bursar')"_s),
                     qPrintable(posting.lastError().text()));
            other.close();
        }
        QSqlDatabase::removeDatabase(u"otherDesk"_s);
        QTRY_COMPARE_WITH_TIMEOUT(cardTexts(page).at(2),
                                  u"FEES COLLECTED|%1|Fee payments recorded|3"_s.arg(money(2000.5)),
                                  8 * DashboardPage::kFollowIntervalMs);
    }

    // The bursar's cards: the invoices counted over every term (the ledger's, which term billing
    // writes, and the itemised ones), and the receipt printer as stored.
    void bursarCards() {
        DashboardFixture::signIn(u"Bursar"_s);
        {
            DashboardPage page;
            QVERIFY(figuresRead(page));
            const QStringList cards = cardTexts(page);
            QCOMPARE(cards.at(2), u"COLLECTION RATE|37.5%|Of billed fees collected|3"_s);
            QCOMPARE(cards.at(3), u"FEE INVOICES|3|Generated fee invoices|3"_s);
            QCOMPARE(cards.at(4), u"ACTIVE STUDENTS|3|Enrolled students|1"_s);
            // No printer stored: the virtual spooler stands in, and is ready.
            QVERIFY(cards.at(5).startsWith(u"RECEIPT PRINTER|Ready|"_s));
            QVERIFY(cards.at(5).endsWith(u"|9"_s));
        }
        QVERIFY(m_fixture->run(
            u"INSERT INTO hardware_devices (device_uid, name, category, transport, endpoint, "
            u"is_default, last_seen) VALUES "
            "('P-1', '   ', 'RECEIPT_PRINTER', 'NETWORK_RAW_9100', '127.0.0.1:9100', 1, '')"_s));
        DashboardPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(cardTexts(page).at(5), u"RECEIPT PRINTER|Not Set|Connect printer in Printers & Devices|9"_s);
    }

    // With the ledger unreadable, no card shows a fee figure (a zero would read as a school that
    // took no fees): each says the totals could not be read, the database's reason in its tooltip.
    // The other cards keep their figures.
    void unreadLedgerShowsNoFeeFigure_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<int>>("feeCards");
        QTest::addColumn<QString>("otherCard");
        QTest::newRow("school") << u"Principal"_s << QList<int>{2, 3}
                                << u"ACTIVE STUDENTS|3|Enrolled students in session|1"_s;
        QTest::newRow("bursar") << u"Bursar"_s << QList<int>{0, 1, 2, 3}
                                << u"ACTIVE STUDENTS|3|Enrolled students|1"_s;
    }
    void unreadLedgerShowsNoFeeFigure() {
        QFETCH(QString, role);
        QFETCH(QList<int>, feeCards);
        QFETCH(QString, otherCard);
        DashboardFixture::signIn(role);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        const QStringList before = cardTexts(page);
        QVERIFY(m_fixture->run(u"ALTER TABLE fee_transactions RENAME TO away"_s));
        page.refreshData();
        QVERIFY(figuresRead(page));
        const QStringList cards = cardTexts(page);
        QVERIFY(cards.contains(otherCard));
        for (int slot : feeCards) {
            const QString caption = before.at(slot).section(u'|', 0, 0);
            QCOMPARE(cards.at(slot), u"%1|—|The totals could not be read|3"_s.arg(caption));
            const QString tip = page.kpiCards().at(slot).frame->toolTip();
            QVERIFY2(tip.startsWith(u"The totals could not be read: "_s) &&
                         tip.contains(sentenceForEngineWords(u"no such table: away"_s)),
                     qPrintable(tip));
        }
        QVERIFY(!page.analyticsWidget()->summary().fees.ok());

        // Readable again, the figures are back and the tooltips gone.
        QVERIFY(m_fixture->run(u"ALTER TABLE away RENAME TO fee_transactions"_s));
        page.refreshData();
        QVERIFY(figuresRead(page));
        QCOMPARE(cardTexts(page), before);
        QVERIFY(page.kpiCards().at(feeCards.first()).frame->toolTip().isEmpty());
    }

    // A table the summary reads that cannot be read: each card and chart it feeds shows "—" or
    // says it could not be read, the reason in the card's tooltip, never 0, 0.0 % or "nothing
    // recorded yet"; the figures the other reads gave stand.
    void unreadSchoolFiguresShowNoFigure_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<int>>("unreadCards");
        QTest::addColumn<QList<int>>("keptCards");
        QTest::addColumn<QStringList>("unreadCharts"); // their empty texts
        const QString week = u"No attendance marked this week yet"_s;
        const QStringList marks = {u"No assessments recorded yet"_s,
                                   u"No subject assessments recorded yet"_s};
        QTest::newRow("principal, attendance") << u"Principal"_s << u"attendance"_s << QList<int>{4}
                                               << QList<int>{0, 1, 2, 3, 5} << QStringList{week};
        QTest::newRow("teacher, attendance") << u"Teacher"_s << u"attendance"_s << QList<int>{1}
                                             << QList<int>{0, 2, 3, 4, 5} << QStringList{week};
        QTest::newRow("principal, staff") << u"Principal"_s << u"staff"_s << QList<int>{1}
                                          << QList<int>{0, 2, 3, 4, 5} << QStringList{week};
        // The teacher's own lessons and duty need the staff too; they show "—" of their own.
        // Whom the teacher reaches needs the staff as well: no learner, register or mark figure.
        QTest::newRow("teacher, staff")
            << u"Teacher"_s << u"staff"_s << QList<int>{0, 1, 2, 3} << QList<int>{}
            << (QStringList{week, u"No students enrolled yet"_s} + marks);
        QTest::newRow("principal, assessments")
            << u"Principal"_s << u"assessments"_s << QList<int>{} << QList<int>{0, 1, 2, 3, 4, 5} << marks;
        QTest::newRow("teacher, assessments")
            << u"Teacher"_s << u"assessments"_s << QList<int>{2, 3} << QList<int>{0, 1, 4, 5} << marks;
        QTest::newRow("principal, book loans") << u"Principal"_s << u"book_loans"_s << QList<int>{5}
                                               << QList<int>{0, 1, 2, 3, 4} << QStringList{};
        QTest::newRow("principal, learners")
            << u"Principal"_s << u"students"_s << QList<int>{} << QList<int>{1, 2, 3, 4, 5}
            << QStringList{u"No students enrolled yet"_s};
    }
    void unreadSchoolFiguresShowNoFigure() {
        QFETCH(QString, role);
        QFETCH(QString, table);
        QFETCH(QList<int>, unreadCards);
        QFETCH(QList<int>, keptCards);
        QFETCH(QStringList, unreadCharts);
        DashboardFixture::signIn(role, u"Joanne Wambui"_s, u"jwambui"_s);
        QVERIFY(m_fixture->run(u"INSERT INTO attendance (student_id, att_date, status, remarks) VALUES "
                               "(1, '2026-03-04', 'Present', ''), (2, '2026-03-04', 'Absent', '')"_s));
        DashboardPage page;
        QVERIFY(figuresRead(page));
        const QStringList before = cardTexts(page);
        QVERIFY(m_fixture->run(u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        page.refreshData();
        QVERIFY(figuresRead(page));
        const QStringList cards = cardTexts(page);
        QStringList tips;
        for (int slot : unreadCards)
            tips << page.kpiCards().at(slot).frame->toolTip();
        const QStringList charts = chartTexts(*page.analyticsWidget());
        const QString duty = page.dutyLabel()->text();
        QVERIFY(m_fixture->run(u"ALTER TABLE away RENAME TO %1"_s.arg(table)));

        for (qsizetype i = 0; i < unreadCards.size(); ++i) {
            const int slot = unreadCards.at(i);
            const QString caption = before.at(slot).section(u'|', 0, 0);
            QCOMPARE(cards.at(slot).section(u'|', 0, 2),
                     u"%1|—|The figures could not be read"_s.arg(caption));
            QVERIFY2(tips.at(i).startsWith(u"The figures could not be read: "_s) &&
                         tips.at(i).contains(sentenceForEngineWords(u"no such table: away"_s)),
                     qPrintable(tips.at(i)));
        }
        for (int slot : keptCards)
            QCOMPARE(cards.at(slot), before.at(slot));
        for (const QString &empty : unreadCharts)
            QVERIFY2(!charts.contains(empty), qPrintable(empty));
        QCOMPARE(charts.count(u"The figures could not be read"_s), unreadCharts.size());
        if (role == u"Teacher"_s) QVERIFY2(!duty.contains(u"None assigned"_s), qPrintable(duty));

        // Readable again, the figures are back and the tooltips gone.
        page.refreshData();
        QVERIFY(figuresRead(page));
        QCOMPARE(cardTexts(page), before);
        for (int slot : unreadCards)
            QVERIFY(page.kpiCards().at(slot).frame->toolTip().isEmpty());
    }

    // The invoice count reads the itemised invoices too: with them unread the card shows no
    // count (never 0), while the ledger's figures stand.
    void unreadInvoicesShowNoCount() {
        DashboardFixture::signIn(u"Bursar"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        const QStringList before = cardTexts(page);
        QVERIFY(m_fixture->run(u"ALTER TABLE fee_invoices RENAME TO away"_s));
        page.refreshData();
        QVERIFY(figuresRead(page));
        const QStringList cards = cardTexts(page);
        const QString tip = page.kpiCards().at(3).frame->toolTip();
        QVERIFY(m_fixture->run(u"ALTER TABLE away RENAME TO fee_invoices"_s));
        QCOMPARE(cards.at(3), u"FEE INVOICES|—|The totals could not be read|3"_s);
        QVERIFY2(tip.contains(sentenceForEngineWords(u"no such table: away"_s)), qPrintable(tip));
        QCOMPARE(cards.mid(0, 3), before.mid(0, 3));
        page.refreshData();
        QVERIFY(figuresRead(page));
        QCOMPARE(cardTexts(page), before);
    }

    // Learners that could not be counted show no count on any view's card, never 0.
    void uncountedLearnersShowNoCount_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("slot");
        QTest::newRow("school") << u"Principal"_s << 0;
        QTest::newRow("bursar") << u"Bursar"_s << 4;
    }
    void uncountedLearnersShowNoCount() {
        QFETCH(QString, role);
        QFETCH(int, slot);
        DashboardFixture::signIn(role);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(page.kpiCards().at(slot).valueLabel->text(), u"3"_s);
        QVERIFY(m_fixture->run(u"ALTER TABLE students RENAME TO away"_s));
        page.refreshData();
        QVERIFY(figuresRead(page));
        QVERIFY(m_fixture->run(u"ALTER TABLE away RENAME TO students"_s));
        QCOMPARE(page.kpiCards().at(slot).captionLabel->text(), u"ACTIVE STUDENTS"_s);
        QCOMPARE(page.kpiCards().at(slot).valueLabel->text(), u"—"_s);
        page.refreshData();
        QVERIFY(figuresRead(page));
        QCOMPARE(page.kpiCards().at(slot).valueLabel->text(), u"3"_s);
    }

    // A teacher's dashboard counts the learners and marks of the teacher's own classes (Ann's
    // homeroom, Grade 8 West, holds one active learner of the school's three, and one of the two
    // marks), and shows no money figure of the school: the fee panels say why instead.
    void teacherCountsOwnClassesAndNoMoney() {
        QVERIFY(
            m_fixture->run(u"UPDATE staff SET assigned_class = 'Grade 8 (West)' WHERE full_name = 'Ann'"_s));
        QVERIFY(m_fixture->run(u"DELETE FROM timetable_entries"_s));
        QVERIFY(m_fixture->run(
            u"INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
            "score, rubric_level, points, competency_summary, teacher_remarks, assessed_at) VALUES "
            "(1, 'kenyan_cbc', 'Mathematics', 'Term 1', '2026', 'End Term', 80, 'EE2', 7, '', '', "
            "'2026-03-01'), "
            "(3, 'kenyan_cbc', 'Mathematics', 'Term 1', '2026', 'End Term', 55, 'ME2', 5, '', '', '2026-03-01')"_s));
        DashboardFixture::signIn(u"Teacher"_s, u"Ann"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        const QStringList cards = cardTexts(page);
        QCOMPARE(cards.at(0), u"STUDENTS|1|Active enrolled students|1"_s);
        QCOMPARE(cards.at(2), u"ASSESSMENTS|1 Recs|Recorded marks & rubrics|2"_s);
        QCOMPARE(cards.at(3), u"TOP GRADE BAND|100% ME|Most frequent grade band|2"_s);
        const QStringList charts = chartTexts(*page.analyticsWidget());
        // The sentence is wrapped onto lines of its card's width: read across them.
        QCOMPARE(charts.join(u' ').simplified().count(
                     u"Fee figures are shown to the roles that keep the school's money"_s),
                 2);
        for (const QString &text : charts)
            QVERIFY2(!text.contains(u"Cash"_s) && !text.startsWith(u"Collected"_s), qPrintable(text));
        for (const QString &card : cards)
            QVERIFY2(!card.contains(money(1500.5)), qPrintable(card));
    }

    // The bursar's "FEES COLLECTED" counts the payments of the school's term and year, not the
    // ledger's every term; the collection rate beside it stays the ledger's.
    void bursarCollectedCountsThisTerm() {
        QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, u"Term 2"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(m_fixture->run(
            u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
            "reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES "
            "('RCT-2', 2, 'PAYMENT', 'Tuition', 'Cash', '', 700, 'Term 2', '2026', '2026-03-03', 'bursar'), "
            "('RCT-3', 2, 'PAYMENT', 'Tuition', 'Cash', '', 300, 'Term 2', '2025', '2025-06-03', 'bursar')"_s));
        DashboardFixture::signIn(u"Bursar"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(cardTexts(page).at(0), u"FEES COLLECTED|%1|Payments recorded this term|3"_s.arg(money(700)));
    }

    void figures_data() {
        QTest::addColumn<qint64>("billed");
        QTest::addColumn<qint64>("collected");
        QTest::addColumn<qint64>("pending");
        QTest::addColumn<QString>("rate");
        QTest::newRow("nothing billed") << qint64(0) << qint64(300) << qint64(100) << u"75.0%"_s;
        QTest::newRow("all zero") << qint64(0) << qint64(0) << qint64(0) << u"\u2014"_s;
        QTest::newRow("over collected") << qint64(1000) << qint64(1200) << qint64(0) << u"100.0%"_s;
        QTest::newRow("a share") << qint64(200000) << qint64(87500) << qint64(0) << u"43.8%"_s;
        // One learner's advance of 45,000 against a bill of 3,000: the others still owe 37,000 of
        // the 40,000 billed, and only the 3,000 of bills settled is collected.
        QTest::newRow("an advance pays its own bill only")
            << qint64(40000) << qint64(45000) << qint64(37000) << u"7.5%"_s;
    }
    void figures() {
        QFETCH(qint64, billed);
        QFETCH(qint64, collected);
        QFETCH(qint64, pending);
        QFETCH(QString, rate);
        const auto units = [](qint64 whole) { return Money::fromCents(whole * 100); };
        QCOMPARE(percentText(charts::collectedShare(units(billed), units(collected), units(pending))), rate);
    }

    void bandsAndDuty() {
        const BandFigures tie = bandFigures({{u"AE"_s, 5}, {u"EE"_s, 5}, {u"ME"_s, 2}});
        QCOMPARE(tie.total, qint64(12));
        QCOMPARE(tie.topBand, u"AE"_s);
        QCOMPARE(tie.topShare, 42);
        const BandFigures none = bandFigures({});
        QCOMPARE(none.total, qint64(0));
        QCOMPARE(none.topBand, u"—"_s);
        QCOMPARE(none.topShare, 0);

        TeacherDutyRecord done;
        done.teacher_id = 4;
        done.duty_area = u"Gate"_s;
        done.status = u"Completed"_s;
        TeacherDutyRecord lower = done;
        lower.duty_area = u"Dining"_s;
        lower.status = u"completed"_s;
        QCOMPARE(teacherDutyText({done, lower}, 4, QString()), u"Dining"_s);
        QCOMPARE(teacherDutyText({done}, 4, QString()), u"None Assigned"_s);
        QCOMPARE(teacherDutyText({done}, 4, u"Ann (Gate)"_s), u"Ann (Gate)"_s);
        QCOMPARE(teacherDutyText({lower}, 0, QString()), u"None Assigned"_s);
    }

    // The teacher sees the lessons and duty of the staff row the account is bound to: by login
    // name, then the exact name. "Ann" is not Joanne, and an account naming nobody sees nobody's.
    void teacherSeesOwnClasses_data() {
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("weekly");
        QTest::addColumn<QString>("duty");
        QTest::addColumn<QStringList>("lessons");
        const QString none =
            u"—|—|No classes scheduled for Wednesday yet — generate timetable in Timetable & Duties|—|Unscheduled"_s;
        QTest::newRow("Joanne by login")
            << u"J. Wambui"_s << u"jwambui"_s << u"4 Slots"_s << u"Active|Gate Duty"_s
            << QStringList{u"08:00 - 08:40|Grade 7 East|Mathematics|Lab 2|"
                           "Scheduled (Wednesday)"_s,
                           u"11:00 - 11:40|Grade 8 West|Clubs|Hall|Scheduled ()"_s,
                           u"09:20 - 10:00|Grade 8 West|Science|Classroom|"
                           "Scheduled (wednesday)"_s};
        QTest::newRow("Ann") << u"Ann"_s << QString() << u"1 Slots"_s << u"Active|Dining Hall"_s
                             << QStringList{none};
        QTest::newRow("nobody's name")
            << QString() << QString() << u"0 Slots"_s
            << u"Active|Joanne Wambui (Gate Duty) • Ann (Dining Hall)"_s << QStringList{none};
    }
    void teacherSeesOwnClasses() {
        QFETCH(QString, fullName);
        QFETCH(QString, username);
        QFETCH(QString, weekly);
        QFETCH(QString, duty);
        QFETCH(QStringList, lessons);
        DashboardFixture::signIn(u"Teacher"_s, fullName, username);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        const QStringList cards = cardTexts(page);
        QCOMPARE(cards.at(4), u"TIMETABLE SLOTS|%1|Scheduled weekly lessons|7"_s.arg(weekly));
        QCOMPARE(cards.at(5), u"DUTY ROSTER|%1|7"_s.arg(duty));
        QCOMPARE(cards.at(2), u"ASSESSMENTS|0 Recs|Recorded marks & rubrics|2"_s);
        QCOMPARE(cards.at(3), u"TOP GRADE BAND|—|No assessments yet|2"_s);
        QCOMPARE(rowTexts(page.teacherTable()->model()), lessons);
        QCOMPARE(page.dutyLabel()->text(), u"Duty Roster: Joanne Wambui (Gate Duty) • Ann (Dining Hall)"_s);
    }

    // Whose lessons and duty they are, unread, is not read as a teacher bound to nobody: no count,
    // no duty and no "no classes scheduled", but the timetable said unread where the lessons stand.
    void unreadBindingShowsNoLessons() {
        DashboardFixture::signIn(u"Teacher"_s, u"J. Wambui"_s, u"jwambui"_s);
        QVERIFY(m_fixture->run(u"ALTER TABLE staff RENAME COLUMN network_username TO away"_s));
        DashboardPage page;
        QVERIFY(figuresRead(page));
        const QStringList cards = cardTexts(page);
        const QStringList lessons = rowTexts(page.teacherTable()->model());
        QVERIFY(m_fixture->run(u"ALTER TABLE staff RENAME COLUMN away TO network_username"_s));
        QCOMPARE(cards.at(4), u"TIMETABLE SLOTS|—|Scheduled weekly lessons|7"_s);
        QCOMPARE(cards.at(5), u"DUTY ROSTER|—|—|7"_s);
        QCOMPARE(lessons,
                 QStringList{u"—|—|The timetable could not be read (the school's records could not be "
                             "read or updated). Please try again.|—|—"_s});
        page.refreshData();
        QVERIFY(figuresRead(page));
        QCOMPARE(cardTexts(page).at(4), u"TIMETABLE SLOTS|4 Slots|Scheduled weekly lessons|7"_s);
    }

    // Names from records show as typed, markup and all.
    void recordTextIsPlain() {
        DashboardFixture::signIn(u"Teacher"_s, u"<b>x</b>"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(page.headerSubtitleLabel()->text(),
                 u"Learning progress, class roll-call & teaching duties for <b>x</b>"_s);
        for (const QLabel *label :
             {page.headerSubtitleLabel(), page.dutyLabel(), page.kpiCards().at(5).subtitleLabel})
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    void quickActionsAndCardsNavigate() {
        DashboardFixture::signIn(u"Teacher"_s, u"Joanne Wambui"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        page.resize(1200, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy asked(&page, &Page::navigateRequested);
        const QList<QPair<QPushButton *, int>> actions = {{page.attendanceButton(), 5},
                                                          {page.rubricsButton(), 2},
                                                          {page.reportsButton(), 4},
                                                          {page.enrollButton(), 1},
                                                          {page.recordFeeButton(), 3}};
        for (const auto &[button, target] : actions) {
            asked.clear();
            button->click();
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked.first().first().toInt(), target);
        }
        // A release anywhere on a card, with either button, opens its page.
        const DashboardPage::KpiCard &card = page.kpiCards().at(4);
        for (QWidget *where : QList<QWidget *>{card.valueLabel, card.linkLabel, card.frame})
            for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
                asked.clear();
                QTest::mouseRelease(where, button, {}, QPoint(2, 2));
                QCOMPARE(asked.size(), 1);
                QCOMPARE(asked.first().first().toInt(), 7);
            }
        asked.clear();
        QTest::mouseRelease(page.scrollArea()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(asked.size(), 0);
    }

    void cardGridFollowsWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("100") << 100 << 1;
        QTest::newRow("579") << 579 << 1;
        QTest::newRow("580") << 580 << 2;
        QTest::newRow("1059") << 1059 << 2;
        QTest::newRow("1060") << 1060 << 3;
    }
    void cardGridFollowsWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        DashboardFixture::signIn(u"Principal"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        setViewportWidth(page, width);
        QCOMPARE(page.scrollArea()->viewport()->width(), width);
        QCOMPARE(page.kpiColumns(), columns);
        for (int i = 0; i < 6; ++i) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            page.kpiGrid()->getItemPosition(page.kpiGrid()->indexOf(page.kpiCards().at(i).frame), &row,
                                            &column, &rowSpan, &columnSpan);
            QCOMPARE(row, i / columns);
            QCOMPARE(column, i % columns);
        }
        // The chart panel takes the width less the content's margins.
        QCOMPARE(page.analyticsWidget()->columnCount(), charts::panelBandForWidth(width - 36).columns);
        if (width > 100) QCOMPARE(page.contentWidget()->width(), width);
    }

    // Within one band the grid is left alone; the chart panel still follows the width.
    void resizeWithinABand() {
        DashboardFixture::signIn(u"Principal"_s);
        DashboardPage page;
        QVERIFY(figuresRead(page));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        setViewportWidth(page, 1100);
        QCOMPARE(page.kpiColumns(), 3);
        QCOMPARE(page.analyticsWidget()->columnCount(), 3);
        QLayoutItem *first = page.kpiGrid()->itemAt(0);
        setViewportWidth(page, 1090);
        QCOMPARE(page.kpiColumns(), 3);
        QCOMPARE(page.kpiGrid()->itemAt(0), first);
        QCOMPARE(page.analyticsWidget()->columnCount(), 2);
        QCOMPARE(page.analyticsWidget()->height(), 720);
    }

    // Each view on a laptop's page in both themes: every text reads.
    void looksInBothThemes_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("unread"); // what makes a read fail; empty: nothing
        QTest::newRow("teacher") << u"Teacher"_s << QString();
        QTest::newRow("bursar") << u"Bursar"_s << QString();
        QTest::newRow("principal") << u"Principal"_s << QString();
        QTest::newRow("bursar, ledger unread")
            << u"Bursar"_s << u"ALTER TABLE fee_transactions RENAME TO away"_s;
        QTest::newRow("teacher, binding unread")
            << u"Teacher"_s << u"ALTER TABLE staff RENAME COLUMN network_username TO away"_s;
        QTest::newRow("principal, marks unread")
            << u"Principal"_s << u"ALTER TABLE assessments RENAME TO away"_s;
        QTest::newRow("nobody") << QString() << QString();
    }
    void looksInBothThemes() {
        QFETCH(QString, role);
        QFETCH(QString, unread);
        const bool damaged = !unread.isEmpty();
        DashboardFixture::signIn(role, u"Joanne Wambui"_s, u"jwambui"_s);
        if (damaged) QVERIFY(m_fixture->run(unread));
        DashboardPage page;
        QVERIFY(figuresRead(page));
        page.resize(pageSizeOn(QSize(1366, 768)));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            QApplication::processEvents();
            const QString theme = dark ? u"dark"_s : u"light"_s;
            QVERIFY(keepPicture(
                page.grab().toImage(),
                u"dashboard-%1%2-%3"_s.arg(role.toLower(), damaged ? u"-unread"_s : QString(), theme)));
            const QList<ContrastFault> faults = contrastFaults(&page);
            QVERIFY2(faults.isEmpty(), qPrintable(theme + u": "_s + describe(faults)));
        }
        applyLightTheme(qApp);
    }
};

QTEST_MAIN(DashboardPageTest)
#include "tst_dashboardpage.moc"
