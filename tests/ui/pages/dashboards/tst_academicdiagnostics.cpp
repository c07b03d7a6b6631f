// The academic summary page: learners by gender and boarding, the share with a registration
// number, fee collection progress, the subject leaderboard with its ranks and statuses, the
// cards' grid at each width and how the page looks in both themes.

#include "OverviewFixture.h"
#include "core/accounts/ActingUser.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/dashboards/DashboardStore.h"
#include "support/EngineSentence.h"
#include "support/HeldWork.h"
#include "support/UnreadableColumn.h"
#include "ui/pages/dashboards/AcademicDiagnosticsPage.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/ThemeTokens.h"

#include <QAbstractItemModel>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScopeGuard>
#include <QTableView>

#include <optional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// The page's figures come from a thread of their own: waited for, never assumed.
bool figuresRead(const AcademicDiagnosticsPage &page) {
    return QTest::qWaitFor([&page] { return !page.readingFigures(); }, 120000);
}

QStringList learnerLabels(const AcademicDiagnosticsPage &page) {
    return {page.boysLabel()->text(), page.girlsLabel()->text(), page.boardersLabel()->text(),
            page.dayScholarsLabel()->text(), page.registrationLabel()->text()};
}

QString money(qint64 cents) {
    return LocalizationManager::instance()->formatCurrency(Money::fromCents(cents));
}

// A learner as (gender, boarding status, registration number, status).
using LearnerRows = QList<QStringList>;
// Ledger rows as (transaction type, amount).
using Ledger = QList<QPair<QString, double>>;

} // namespace

class AcademicDiagnosticsTest : public PageTest<OverviewFixture> {
    Q_OBJECT

private slots:
    void cleanupTestCase() { applyLightTheme(qApp); }

    // The figures take the school's summary, which grows with the school: read on a thread of
    // their own while the window goes on turning, no label showing a figure meanwhile.
    void readsItsFiguresOffTheWindow() {
        QVERIFY(m_fixture->addLearnerWith(u"Male"_s, u"Day"_s, u"U1"_s, u"Active"_s));
        HeldWork figures;
        offthewindow::setReadHook([&] { figures.hold(); });
        const auto unhook = qScopeGuard([] { offthewindow::setReadHook({}); });
        QString whileHeld;
        AcademicDiagnosticsPage page;
        figures.watchWindow([&] { whileHeld = page.boysLabel()->text(); });
        QTRY_VERIFY_WITH_TIMEOUT(page.boysLabel()->text().startsWith(u"Boys: 1 "_s), 120000);
        QVERIFY2(figures.held() == 1 && figures.turnsWhileHeld() >= HeldWork::kTurnsHeld,
                 "the figures were read on the window's thread");
        QCOMPARE(whileHeld, u"Reading\u2026"_s);
    }

    // Every learner counts, whatever the status: a gender beginning with "M" (either case, not
    // trimmed) is a boy and anything else a girl, "board" anywhere a boarder, a number with
    // more than blanks registered.
    void learnerFigures_data() {
        QTest::addColumn<LearnerRows>("learners");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("no learners") << LearnerRows{}
                                     << QStringList{u"Boys: 0 (0.0%)"_s, u"Girls: 0 (0.0%)"_s,
                                                    u"Boarders: 0 (0.0%)"_s, u"Day Scholars: 0 (0.0%)"_s,
                                                    u"0% (0/0 Students Registered)"_s};
        QTest::newRow("genders") << LearnerRows{{u"male"_s, u"Day"_s, u"U1"_s, u"Active"_s},
                                                {u"M"_s, u"Day"_s, u""_s, u"Active"_s},
                                                {u" Male"_s, u"Day"_s, u""_s, u"Active"_s},
                                                {u"Female"_s, u"Day"_s, u""_s, u"Transferred"_s},
                                                {u""_s, u"Day"_s, u""_s, u"Active"_s}}
                                 << QStringList{u"Boys: 2 (40.0%)"_s, u"Girls: 3 (60.0%)"_s,
                                                u"Boarders: 0 (0.0%)"_s, u"Day Scholars: 5 (100.0%)"_s,
                                                u"20% (1/5 Students Registered)"_s};
        // Two of three registered read 66%: the share is cut, not rounded; blanks alone are no
        // number.
        QTest::newRow("boarding") << LearnerRows{{u"Female"_s, u"Boarder"_s, u"U1"_s, u"Active"_s},
                                                 {u"Male"_s, u"weekly boarding"_s, u"U2"_s, u"Graduated"_s},
                                                 {u"Male"_s, u"Day"_s, u" \t\u00a0"_s, u"Active"_s}}
                                  << QStringList{u"Boys: 2 (66.7%)"_s, u"Girls: 1 (33.3%)"_s,
                                                 u"Boarders: 2 (66.7%)"_s, u"Day Scholars: 1 (33.3%)"_s,
                                                 u"66% (2/3 Students Registered)"_s};
    }
    void learnerFigures() {
        QFETCH(LearnerRows, learners);
        QFETCH(QStringList, labels);
        for (const QStringList &learner : learners)
            QVERIFY(m_fixture->addLearnerWith(learner.at(0), learner.at(1), learner.at(2), learner.at(3)));
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(learnerLabels(page), labels);

        // The figures counted in SQL are those the register's own records give by the same rules.
        int boys = 0, boarders = 0, registered = 0;
        const QList<StudentRecord> all =
            DatabaseManager::instance()->fetchStudents(QString(), QString(), QString()).value();
        for (const StudentRecord &s : all) {
            boys += s.gender.startsWith(u'M', Qt::CaseInsensitive);
            boarders += s.boarding_status.contains(u"Board"_s, Qt::CaseInsensitive);
            registered += !s.nemis_upi.trimmed().isEmpty();
        }
        const Fetched<LearnerFigures> counted =
            DatabaseManager::instance()->dashboards().fetchLearnerFigures();
        QVERIFY2(counted.ok(), qPrintable(counted.why()));
        QCOMPARE(counted.value(), (LearnerFigures{int(all.size()), boys, boarders, registered}));
    }

    void manyLearnersRegistered() {
        QVERIFY(m_fixture->addLearners(200, 170));
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(page.registrationLabel()->text(), u"85% (170/200 Students Registered)"_s);
        QCOMPARE(page.boysLabel()->text(), u"Boys: 100 (50.0%)"_s);
    }

    // A register that could not be read, whole or in one column, has no figures: each says "—"
    // and the registration card why, never "Boys: 0 (0.0%)" or "0/0 Students Registered".
    void unreadRegisterShowsNoFigure_data() {
        QTest::addColumn<QString>("column"); // empty: the whole table
        QTest::newRow("table") << QString();
        QTest::newRow("gender") << u"gender"_s;
        QTest::newRow("registration number") << u"nemis_upi"_s;
    }
    void unreadRegisterShowsNoFigure() {
        QFETCH(QString, column);
        QVERIFY(m_fixture->addLearnerWith(u"Male"_s, u"Boarder"_s, u"U-1"_s));
        QVERIFY(m_fixture->addLearnerWith(u"Female"_s, u"Day"_s, QString()));
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        const QStringList before = learnerLabels(page);
        QCOMPARE(before.first(), u"Boys: 1 (50.0%)"_s);
        std::optional<UnreadableColumn> unreadable;
        if (column.isEmpty())
            QVERIFY(m_fixture->run(u"ALTER TABLE students RENAME TO away"_s));
        else
            QVERIFY(unreadable.emplace(m_fixture->db(), u"students"_s, column).ok());
        page.refreshDiagnostics();
        QVERIFY(figuresRead(page));
        const QStringList labels = learnerLabels(page);
        const QString tip = page.registrationLabel()->parentWidget()->toolTip();
        const Fetched<LearnerFigures> read = DatabaseManager::instance()->dashboards().fetchLearnerFigures();
        if (column.isEmpty())
            QVERIFY(m_fixture->run(u"ALTER TABLE away RENAME TO students"_s));
        else
            unreadable.reset();

        QVERIFY(!read.ok());
        QCOMPARE(labels.mid(0, 4),
                 (QStringList{u"Boys: —"_s, u"Girls: —"_s, u"Boarders: —"_s, u"Day Scholars: —"_s}));
        QVERIFY2(labels.at(4).startsWith(u"The learner register could not be read"_s),
                 qPrintable(labels.at(4)));
        QCOMPARE(tip, labels.at(4));
        page.refreshDiagnostics();
        QVERIFY(figuresRead(page));
        QCOMPARE(learnerLabels(page), before);
        QVERIFY(page.registrationLabel()->parentWidget()->toolTip().isEmpty());
    }

    // Marks that could not be read rank no subject and are not "no assessments yet".
    void unreadMarksShowNoLeaderboard() {
        QVERIFY(m_fixture->addLearnerWith(u"Female"_s, u"Day"_s, QString()));
        QVERIFY(m_fixture->addMarks(u"Mathematics"_s, 70.0));
        QVERIFY(m_fixture->run(u"ALTER TABLE assessments RENAME TO away"_s));
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        const QStringList unread = rowTexts(page.leaderboardTable()->model()).value(0).split(u'|');
        QVERIFY(m_fixture->run(u"ALTER TABLE away RENAME TO assessments"_s));
        QCOMPARE(unread.size(), 6);
        QVERIFY2(unread.at(1).startsWith(u"The assessment marks could not be read"_s),
                 qPrintable(unread.at(1)));
        QCOMPARE(unread.at(4), u"\u2014"_s);
        page.refreshDiagnostics();
        QVERIFY(figuresRead(page));
        QCOMPARE(rowTexts(page.leaderboardTable()->model()).value(0).section(u'|', 1, 1), u"Mathematics"_s);
    }

    // The collected share of what was billed, else of what was collected and is still owed;
    // amounts shown from exact cents.
    void feeCollection_data() {
        QTest::addColumn<Ledger>("ledger");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("summaryText");
        QTest::newRow("over collected")
            << Ledger{{u"INVOICE"_s, 1000}, {u"PAYMENT"_s, 1200}} << u"Collection Rate: 100.0%"_s
            << u"%1 collected (%2 outstanding)"_s.arg(money(120000), money(0));
        QTest::newRow("nothing billed") << Ledger{{u"PAYMENT"_s, 300}} << u"Collection Rate: 100.0%"_s
                                        << u"%1 collected (%2 outstanding)"_s.arg(money(30000), money(0));
        QTest::newRow("a share in cents")
            << Ledger{{u"INVOICE"_s, 4000}, {u"PAYMENT"_s, 1500.1}, {u"PAYMENT"_s, 0.2}}
            << u"Collection Rate: 37.5%"_s
            << u"%1 collected (%2 outstanding)"_s.arg(money(150030), money(249970));
        QTest::newRow("nothing") << Ledger{} << u"Collection Rate: \u2014"_s
                                 << u"No fee payments recorded yet"_s;
        QTest::newRow("billed, unpaid")
            << Ledger{{u"INVOICE"_s, 500}} << u"Collection Rate: 0.0%"_s << u"No fee payments recorded yet"_s;
    }
    void feeCollection() {
        QFETCH(Ledger, ledger);
        QFETCH(QString, rate);
        QFETCH(QString, summaryText);
        QVERIFY(m_fixture->addLearnerWith(u"Female"_s, u"Day"_s, QString()));
        for (const auto &[type, amount] : ledger)
            QVERIFY(m_fixture->addLedger(type, amount));
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(page.collectionRateLabel()->text(), rate);
        QCOMPARE(page.feeSummaryLabel()->text(), summaryText);
    }

    // A ledger that cannot be read shows no rate and no "nothing yet": the card says the totals
    // could not be read, the reason in its tooltip; readable again, the figures come back.
    void unreadLedgerShowsNoFeeFigure() {
        QVERIFY(m_fixture->addLearnerWith(u"Female"_s, u"Day"_s, QString()));
        QVERIFY(m_fixture->addLedger(u"INVOICE"_s, 1000));
        QVERIFY(m_fixture->addLedger(u"PAYMENT"_s, 400));
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        const QStringList before = {page.collectionRateLabel()->text(), page.feeSummaryLabel()->text()};
        QCOMPARE(before.first(), u"Collection Rate: 40.0%"_s);
        QVERIFY(m_fixture->run(u"ALTER TABLE fee_transactions RENAME TO away"_s));
        page.refreshDiagnostics();
        QVERIFY(figuresRead(page));
        QCOMPARE(page.collectionRateLabel()->text(), u"Collection Rate: \u2014"_s);
        QCOMPARE(page.feeSummaryLabel()->text(), u"The totals could not be read"_s);
        const QString tip = page.feeCard()->toolTip();
        QVERIFY2(tip.startsWith(u"The totals could not be read: "_s) &&
                     tip.contains(sentenceForEngineWords(u"no such table: away"_s)),
                 qPrintable(tip));

        QVERIFY(m_fixture->run(u"ALTER TABLE away RENAME TO fee_transactions"_s));
        page.refreshDiagnostics();
        QVERIFY(figuresRead(page));
        QCOMPARE((QStringList{page.collectionRateLabel()->text(), page.feeSummaryLabel()->text()}), before);
        QVERIFY(page.feeCard()->toolTip().isEmpty());
    }

    // A teacher's summary counts the learners of the teacher's own classes, nobody's for a
    // teacher of no class, and shows no figure of the school's money; the heads and the bursar
    // count the school and see its fees. Two learners of Grade 7 East (a boy registered, a girl
    // boarding) and a registered boy boarding in Grade 8 West; 1000 billed, 400 paid.
    void teacherCountsOnlyTheirLearners_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("homeroom"); // the teacher's staff row's; null for no row
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("seesMoney");
        const QStringList school{u"Boys: 2 (66.7%)"_s, u"Girls: 1 (33.3%)"_s, u"Boarders: 2 (66.7%)"_s,
                                 u"Day Scholars: 1 (33.3%)"_s, u"66% (2/3 Students Registered)"_s};
        const QStringList nobody{u"Boys: 0 (0.0%)"_s, u"Girls: 0 (0.0%)"_s, u"Boarders: 0 (0.0%)"_s,
                                 u"Day Scholars: 0 (0.0%)"_s, u"0% (0/0 Students Registered)"_s};
        QTest::newRow("teacher of Grade 7 East")
            << u"Teacher"_s << u"Grade 7 (East)"_s
            << QStringList{u"Boys: 1 (50.0%)"_s, u"Girls: 1 (50.0%)"_s, u"Boarders: 1 (50.0%)"_s,
                           u"Day Scholars: 1 (50.0%)"_s, u"50% (1/2 Students Registered)"_s}
            << false;
        QTest::newRow("teacher of no class") << u"Teacher"_s << u""_s << nobody << false;
        QTest::newRow("teacher without a staff row") << u"teacher"_s << QString() << nobody << false;
        QTest::newRow("principal") << u"Principal"_s << QString() << school << true;
        QTest::newRow("bursar") << u"Bursar"_s << QString() << school << true;
    }
    void teacherCountsOnlyTheirLearners() {
        QFETCH(QString, role);
        QFETCH(QString, homeroom);
        QFETCH(QStringList, labels);
        QFETCH(bool, seesMoney);
        QVERIFY(m_fixture->addLearnerWith(u"Male"_s, u"Day"_s, u"U-1"_s));
        QVERIFY(m_fixture->addLearnerWith(u"Female"_s, u"Boarder"_s, QString()));
        QVERIFY(m_fixture->addLearnerWith(u"Male"_s, u"Boarder"_s, u"U-3"_s));
        QVERIFY(m_fixture->run(u"UPDATE students SET grade_level = 'Grade 8', stream = 'West' WHERE "
                               "nemis_upi = 'U-3'"_s));
        QVERIFY(m_fixture->addLedger(u"INVOICE"_s, 1000));
        QVERIFY(m_fixture->addLedger(u"PAYMENT"_s, 400));
        if (!homeroom.isNull())
            QVERIFY(m_fixture->run(u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, "
                                   "phone, email, qualification, assigned_class, network_username) VALUES "
                                   "('STF-001', 'Joanne Wambui', 'T1', 'Teacher', '', '', '', '%1', "
                                   "'jwambui')"_s.arg(homeroom)));
        DatabaseManager::instance()->setCurrentUser(userWith(role, u"jwambui"_s, u"Joanne Wambui"_s));
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        QCOMPARE(learnerLabels(page), labels);
        QCOMPARE(page.collectionRateLabel()->text(),
                 seesMoney ? u"Collection Rate: 40.0%"_s : u"Collection Rate: \u2014"_s);
        QCOMPARE(page.feeSummaryLabel()->text(),
                 seesMoney ? u"%1 collected (%2 outstanding)"_s.arg(money(40000), money(60000))
                           : u"Fee figures are shown to the roles that keep the school's money"_s);
    }

    // Fee figures the summary withheld from the role it acted for read as not shown to that role,
    // never as a ledger that could not be read, whoever the desk's user is.
    void withheldMoneyIsNotShownMoney() {
        QVERIFY(m_fixture->addLearnerWith(u"Female"_s, u"Day"_s, QString()));
        QVERIFY(m_fixture->addLedger(u"PAYMENT"_s, 400));
        DatabaseManager::instance()->setCurrentUser(userWith(u"Principal"_s, u"head"_s, u"Head Teacher"_s));
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        {
            const ActingUserScope teacher(userWith(u"Teacher"_s, u"jwambui"_s, u"Joanne Wambui"_s));
            page.refreshDiagnostics();
            QVERIFY(figuresRead(page));
        }
        QCOMPARE(page.collectionRateLabel()->text(), u"Collection Rate: \u2014"_s);
        QCOMPARE(page.feeSummaryLabel()->text(),
                 u"Fee figures are shown to the roles that keep the school's money"_s);
        QVERIFY(page.feeCard()->toolTip().isEmpty());
    }

    // Ranked by mean; the status follows the unrounded mean, the average shows one decimal.
    void leaderboard() {
        QVERIFY(m_fixture->addLearnerWith(u"Female"_s, u"Day"_s, QString()));
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        {
            AcademicDiagnosticsPage page;
            QVERIFY(figuresRead(page));
            QCOMPARE(
                rowTexts(page.leaderboardTable()->model()),
                QStringList{u"—|No assessments recorded for 2026 yet — enter student marks in Assessments & "
                            u"Grades|—|—|0|No Data"_s});
        }
        const QList<QPair<QString, double>> means = {
            {u"Kiswahili"_s, 64.99}, {u"Mathematics"_s, 85.0}, {u"<b>Art</b>"_s, 79.9}, {u"English"_s, 80.0}};
        for (const auto &[subject, mean] : means)
            QVERIFY(m_fixture->addMarks(subject, mean));
        QVERIFY(m_fixture->addMarks(u"English"_s, 80.0));
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        QStringList rows = rowTexts(page.leaderboardTable()->model());
        QCOMPARE(rows.size(), 4);
        // The band is the curriculum's grade of the mean; the rest is the page's own.
        QStringList withoutBands;
        for (const QString &row : rows) {
            QStringList cells = row.split(u'|');
            QVERIFY(!cells.at(3).isEmpty());
            cells.removeAt(3);
            withoutBands << cells.join(u'|');
        }
        QCOMPARE(withoutBands,
                 (QStringList{u"#1|Mathematics|85.0%|1|High Performance"_s,
                              u"#2|English|80.0%|2|High Performance"_s, u"#3|<b>Art</b>|79.9%|1|On Target"_s,
                              u"#4|Kiswahili|65.0%|1|Needs Support"_s}));
        const QAbstractItemModel *model = page.leaderboardTable()->model();
        const QList<const char *> inks = {"settled", "settled", "ledger-charge", "tile-amber-ink"};
        for (int row = 0; row < inks.size(); ++row)
            QCOMPARE(model->index(row, 5).data(Qt::ForegroundRole).value<QColor>(),
                     themeColour(inks.at(row)));
        QCOMPARE(Qt::Alignment(model->index(0, 0).data(Qt::TextAlignmentRole).toInt()),
                 Qt::Alignment(Qt::AlignCenter));
        // The averages are of the school's year, which the board names; after the year closing
        // the new year has no marks yet and says so, rather than look like a school without marks.
        QCOMPARE(page.leaderboardNote()->text(),
                 u"Subject performance averages across all active grades & streams for 2026"_s);
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2027"_s));
        page.refreshDiagnostics();
        QVERIFY(figuresRead(page));
        QCOMPARE(page.leaderboardNote()->text(),
                 u"Subject performance averages across all active grades & streams for 2027"_s);
        QCOMPARE(rowTexts(page.leaderboardTable()->model()),
                 QStringList{u"—|No assessments recorded for 2027 yet — enter student marks in Assessments & "
                             u"Grades|—|—|0|No Data"_s});
    }

    // A mean binary arithmetic leaves a hair below 80 is shown as 80.0% and graded at 80: its
    // status is the one of 80 too, not the band below.
    void leaderboardMeanOnABound() {
        QVERIFY(m_fixture->addLearnerWith(u"Female"_s, u"Day"_s, QString()));
        const double mean = (79.8 + 83.6 + 76.6) / 3.0;
        QVERIFY(mean < 80.0);
        QVERIFY(m_fixture->addMarks(u"Science"_s, mean));
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        const QStringList cells = rowTexts(page.leaderboardTable()->model()).value(0).split(u'|');
        QCOMPARE(cells.value(2), u"80.0%"_s);
        QCOMPARE(cells.value(5), u"High Performance"_s);
        QCOMPARE(page.leaderboardTable()->model()->index(0, 5).data(Qt::ForegroundRole).value<QColor>(),
                 themeColour("settled"));
    }

    // Two columns from 860 pixels, one below; a resize within a mode leaves the grid alone.
    void cardColumns() {
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const QList<QPair<int, int>> widths = {{800, 1}, {859, 1}, {860, 2}, {900, 2}, {859, 1}};
        QFrame *const cards[] = {page.genderCard(), page.boardingCard(), page.feeCard(),
                                 page.registrationCard()};
        for (const auto &[width, columns] : widths) {
            page.resize(width, 700);
            QApplication::processEvents();
            QCOMPARE(page.width(), width);
            QCOMPARE(page.gridColumns(), columns);
            for (int i = 0; i < 4; ++i) {
                int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
                page.cardGrid()->getItemPosition(page.cardGrid()->indexOf(cards[i]), &row, &column, &rowSpan,
                                                 &columnSpan);
                QCOMPARE(row, i / columns);
                QCOMPARE(column, i % columns);
            }
            QCOMPARE(page.cardGrid()->columnStretch(1), columns == 2 ? 1 : 0);
        }
        QLayoutItem *first = page.cardGrid()->itemAt(0);
        page.resize(700, 700);
        QApplication::processEvents();
        QCOMPARE(page.cardGrid()->itemAt(0), first);
    }

    void looksInBothThemes_data() {
        QTest::addColumn<bool>("filled");
        QTest::addColumn<bool>("ledgerUnread");
        QTest::addColumn<bool>("recordsUnread"); // the register and the marks
        QTest::newRow("filled") << true << false << false;
        QTest::newRow("empty") << false << false << false;
        QTest::newRow("filled, ledger unread") << true << true << false;
        QTest::newRow("filled, records unread") << true << false << true;
    }
    void looksInBothThemes() {
        QFETCH(bool, filled);
        QFETCH(bool, ledgerUnread);
        QFETCH(bool, recordsUnread);
        if (filled) {
            QVERIFY(m_fixture->addLearners(230, 170));
            QVERIFY(m_fixture->addLearnerWith(u"Female"_s, u"Boarder"_s, u"U-9"_s));
            QVERIFY(m_fixture->addLedger(u"INVOICE"_s, 250000));
            QVERIFY(m_fixture->addLedger(u"PAYMENT"_s, 187500.5));
            const QList<QPair<QString, double>> means = {{u"Mathematics"_s, 85.0},
                                                         {u"English"_s, 80.0},
                                                         {u"Science & Technology"_s, 79.9},
                                                         {u"Kiswahili"_s, 64.99}};
            for (const auto &[subject, mean] : means)
                QVERIFY(m_fixture->addMarks(subject, mean));
        }
        if (ledgerUnread) QVERIFY(m_fixture->run(u"ALTER TABLE fee_transactions RENAME TO away"_s));
        if (recordsUnread) {
            QVERIFY(m_fixture->run(u"ALTER TABLE students RENAME TO away_students"_s));
            QVERIFY(m_fixture->run(u"ALTER TABLE assessments RENAME TO away_marks"_s));
        }
        AcademicDiagnosticsPage page;
        QVERIFY(figuresRead(page));
        const QString faults = faultsInBothThemes(
            &page,
            [&page] {
                page.refreshDiagnostics();
                QVERIFY(figuresRead(page));
            },
            u"academic-%1%2"_s.arg(filled ? u"filled"_s : u"empty"_s,
                                   ledgerUnread ? u"-unread"_s
                                                : (recordsUnread ? u"-records-unread"_s : QString())));
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
    }
};

QTEST_MAIN(AcademicDiagnosticsTest)
#include "tst_academicdiagnostics.moc"
