// The boarding and welfare page and its first tab: the tabs and their order, opening a tab by
// index, the splitters at the narrow-window limit, and the dormitories with their vacancy
// colours, summary totals, dialogs and refused writes.

#include "WelfarePageFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/welfare/WelfareRecords.h"
#include "support/LearnerTyping.h"
#include "ui/pages/welfare/CampusWelfarePage.h"
#include "ui/pages/welfare/DormitoriesTab.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/ThemeTokens.h"
#include "ui/widgets/UnreadRecords.h"

#include "core/database/SqliteHandle.h"

#include <QHeaderView>
#include <QLabel>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include <algorithm>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

int addHouse(const QString &name, int capacity, int points = 0) {
    DormitoryRecord house;
    house.house_name = name;
    house.gender = u"Girls"_s;
    house.bed_capacity = capacity;
    house.matron_patron = u"Mrs. Wanjiku"_s;
    house.house_points = points;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->saveDormitory(house)) return 0;
    for (const DormitoryRecord &h : dbm->fetchDormitories().value())
        if (h.house_name == name) return h.id;
    return 0;
}

// Fills a house with that many new boarders.
bool fillHouse(int houseId, int boarders, const QString &prefix) {
    for (int i = 1; i <= boarders; ++i) {
        const int learner = WelfarePageFixture::addLearner(
            u"%1-%2"_s.arg(prefix).arg(i, 3, 10, QLatin1Char('0')), u"Boarder %1 %2"_s.arg(prefix).arg(i));
        if (!learner || !DatabaseManager::instance()->allocateDormitory(learner, houseId, u"Cube A"_s,
                                                                        u"Bed %1"_s.arg(i)))
            return false;
    }
    return true;
}

int rowOf(const DormitoriesTab &tab, const QString &house) {
    for (int r = 0; r < tab.shownHouses().size(); ++r)
        if (tab.shownHouses().at(r).house_name == house) return r;
    return -1;
}

// The page at a size, with the tab on screen.
bool showAt(CampusWelfarePage &page, int tab, const QSize &size) {
    page.resize(size);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page)) return false;
    page.openTab(tab);
    QApplication::processEvents();
    return true;
}

// The page as the window shows it on a laptop screen, with the tab on screen.
bool showOnLaptop(CampusWelfarePage &page, int tab) {
    return showAt(page, tab, kLaptopPage);
}

} // namespace

class WelfareFrameTest : public PageTest<WelfarePageFixture> {
    Q_OBJECT

private slots:
    void tabsInOrder() {
        CampusWelfarePage page;
        QTabWidget *tabs = page.tabWidget();
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        QCOMPARE(titles, (QStringList{u"Dormitories && Beds"_s, u"School Buses && Routes"_s,
                                      u"Sickbay / Dispensary"_s, u"Discipline && KNEC Certs"_s,
                                      u"Clubs && BOM Assets"_s, u"Pocket Money Wallet"_s}));
        QCOMPARE(page.findChild<QLabel *>(u"welfareTitle"_s)->text(),
                 u"Boarding Houses, School Buses, Sickbay, Discipline & Alumni KNEC Certs"_s);
        const QList<QPair<QString, QString>> buttons = {{u"+ Add Dormitory / House"_s, QString()},
                                                        {u"Edit Selected House"_s, u"SecondaryButton"_s},
                                                        {u"Assign Boarder to Bed"_s, u"SecondaryButton"_s},
                                                        {u"Award House Points"_s, u"SecondaryButton"_s}};
        QCOMPARE(buttonClassMismatches(&page, buttons), QStringList());
        QCOMPARE(buttonWithText(&page, u"+ Add Dormitory / House"_s)->objectName(), u"PrimaryButton"_s);
        QCOMPARE(headerTexts(page.dormitoriesTab()->houseTable()),
                 (QStringList{u"Dorm / House"_s, u"Gender"_s, u"Matron / Housemaster"_s, u"Capacity"_s,
                              u"Occupied"_s, u"Vacant"_s, u"House Points"_s}));
        QCOMPARE(headerTexts(page.dormitoriesTab()->allocationTable()),
                 (QStringList{u"Adm No"_s, u"Learner Name"_s, u"Grade"_s, u"Dormitory"_s, u"Cubicle"_s,
                              u"Bed No"_s, u"Assigned Date"_s}));
    }

    // Out-of-range indices keep the tab shown; every call reads the tab on screen, and the
    // others read when they are next shown.
    void openTabByIndex_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("current");
        QTest::newRow("first") << 0 << 0;
        QTest::newRow("last") << 5 << 5;
        QTest::newRow("negative") << -1 << 2;
        QTest::newRow("count") << 6 << 2;
        QTest::newRow("far beyond") << 4000 << 2;
    }
    void openTabByIndex() {
        QFETCH(int, index);
        QFETCH(int, current);
        CampusWelfarePage page;
        page.tabWidget()->setCurrentIndex(2);
        QCOMPARE(page.dormitoriesTab()->houseTable()->rowCount(), 0);
        QVERIFY(addHouse(u"Elgon"_s, 20));
        page.openTab(index);
        QCOMPARE(page.tabWidget()->currentIndex(), current);
        for (int tab = 0; tab < page.tabWidget()->count(); ++tab)
            QCOMPARE(page.tabWidget()->pageTab(tab)->isStale(), tab != current);
        page.openTab(0);
        QCOMPARE(page.dormitoriesTab()->houseTable()->rowCount(), 1);
    }

    // A refresh of the page reads the tab on screen and nothing of the others; another tab
    // reads when it is chosen, and a tab read since the refresh reads nothing when chosen again.
    void refreshReadsTheTabOnScreen_data() {
        QTest::addColumn<int>("tab");
        const QStringList titles{u"dormitories"_s, u"transport"_s,        u"sickbay"_s,
                                 u"discipline"_s,  u"clubs and assets"_s, u"pocket money"_s};
        for (int tab = 0; tab < titles.size(); ++tab)
            QTest::newRow(qPrintable(titles.at(tab))) << tab;
    }
    void refreshReadsTheTabOnScreen() {
        QFETCH(int, tab);
        QVERIFY(fillHouse(addHouse(u"Elgon"_s, 10), 2, u"ELG"_s));
        CampusWelfarePage page;
        QVERIFY(showOnLaptop(page, tab));
        PageTabs *tabs = page.tabWidget();
        const auto statementsOf = [](const std::function<void()> &work) {
            const SqliteStatementCounter counter(DatabaseManager::instance()->database());
            work();
            QApplication::processEvents();
            return counter.statements();
        };
        const int own = statementsOf([&] { tabs->pageTab(tab)->refresh(); });
        QVERIFY(own > 0);
        QCOMPARE(statementsOf([&] { page.refreshNow(); }), own);
        for (int other = 0; other < tabs->count(); ++other)
            QCOMPARE(tabs->pageTab(other)->isStale(), other != tab);

        const int next = (tab + 1) % int(tabs->count());
        const int chosen = statementsOf([&] { tabs->setCurrentIndex(next); });
        QVERIFY(chosen > 0);
        QVERIFY(!tabs->pageTab(next)->isStale());
        QCOMPARE(statementsOf([&] { tabs->pageTab(next)->refresh(); }), chosen);
        QCOMPARE(statementsOf([&] { tabs->setCurrentIndex(tab); }), 0);
    }

    // A column given a starting width starts at it where the page has room (on a laptop a name
    // column keeps no more than its longest name while the room is short) and is then the
    // user's: a refresh with longer names leaves the width the user chose.
    void startingWidths_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("width");
        QTest::newRow("boarder's name") << 0 << u"allocationTable"_s << 1 << 145;
        QTest::newRow("route's name and zones") << 1 << u"routeTable"_s << 0 << 175;
        QTest::newRow("rider's name") << 1 << u"riderTable"_s << 1 << 135;
    }
    void startingWidths() {
        QFETCH(int, tab);
        QFETCH(QString, table);
        QFETCH(int, column);
        QFETCH(int, width);
        CampusWelfarePage page;
        QVERIFY(showAt(page, tab, pageSizeOn(QSize(1920, 1080))));
        QHeaderView *header =
            page.tabWidget()->pageTab(tab)->findChild<QTableWidget *>(table)->horizontalHeader();
        QCOMPARE(header->sectionSize(column), width);
        QCOMPARE(header->sectionResizeMode(column), QHeaderView::Interactive);

        header->resizeSection(column, width + 40);
        const QString longName = u"Wanjiku Nyambura Achieng-Odhiambo Chepkoech"_s;
        const int learner = WelfarePageFixture::addLearner(u"ADM-0100"_s, longName);
        QVERIFY(DatabaseManager::instance()->allocateDormitory(learner, addHouse(u"Elgon"_s, 10), u"Cube A"_s,
                                                               u"Bed 1"_s));
        TransportRouteRecord route;
        route.route_name = u"RT-01 Thika Road Superhighway"_s;
        route.pickup_zones = u"Kahawa Sukari, Membley, Kimbo, Ruiru Bypass"_s;
        QVERIFY(DatabaseManager::instance()->saveTransportRoute(route));
        QVERIFY(DatabaseManager::instance()->allocateTransport(
            learner, DatabaseManager::instance()->fetchTransportRoutes().value().value(0).id, u"Both Ways"_s,
            u"Gate B"_s));
        page.refreshAllTabs();
        QApplication::processEvents();
        QCOMPARE(header->sectionSize(column), width + 40);
    }

    void splittersFollowTheWidth() {
        CampusWelfarePage page;
        page.resize(1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Side by side while each pane's registers show their columns whole, stacked otherwise.
        for (const auto &[width, orientation] : QList<QPair<int, Qt::Orientation>>{
                 {700, Qt::Vertical}, {1600, Qt::Horizontal}, {700, Qt::Vertical}}) {
            page.resize(width, 700);
            QApplication::processEvents();
            // The four switchable splitters turn as their tabs come on screen; the discipline
            // tab's stays stacked.
            int turned = 0;
            for (int tab = 0; tab < 6; ++tab) {
                page.selectTab(tab);
                QApplication::processEvents();
                for (QSplitter *splitter : page.findChildren<QSplitter *>()) {
                    if (!splitter->isVisible()) continue;
                    const bool discipline = splitter->objectName() == u"disciplineSplitter"_s;
                    QCOMPARE(splitter->orientation(), discipline ? Qt::Vertical : orientation);
                    turned += discipline ? 0 : 1;
                }
            }
            QCOMPARE(turned, 4);
        }
    }

    // The vacant cell: capacity less occupied, never below 0, red when nothing is left.
    void vacancyColours_data() {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("boarders");
        QTest::addColumn<QString>("vacant");
        QTest::addColumn<QString>("ink");
        QTest::newRow("full") << 30 << 30 << u"0"_s << u"#dc2626"_s;
        QTest::newRow("one bed left") << 30 << 29 << u"1"_s << u"#047857"_s;
        QTest::newRow("over-full") << 30 << 33 << u"0"_s << u"#dc2626"_s;
        QTest::newRow("empty") << 5 << 0 << u"5"_s << u"#047857"_s;
    }
    void vacancyColours() {
        QFETCH(int, capacity);
        QFETCH(int, boarders);
        QFETCH(QString, vacant);
        QFETCH(QString, ink);
        QVERIFY(fillHouse(addHouse(u"Kilimanjaro"_s, capacity), boarders, u"KLM"_s));
        DormitoriesTab tab;
        tab.refresh();
        QCOMPARE(cellText(tab.houseTable(), 0, 4), QString::number(boarders));
        QCOMPARE(cellText(tab.houseTable(), 0, 5), vacant);
        QCOMPARE(cellInk(tab.houseTable(), 0, 5), QColor(ink));
        QCOMPARE(tab.allocationTable()->rowCount(), boarders);
    }

    // The summary's vacant beds come from the totals, not from the vacant cells.
    void summaryTotals() {
        DormitoriesTab tab;
        tab.refresh();
        QCOMPARE(
            tab.summary()->text(),
            u"Boarding Houses: 0   •   Total Bed Capacity: 0   •   Occupied Beds: 0   •   Vacant Beds: 0"_s);
        QVERIFY(fillHouse(addHouse(u"Aberdare"_s, 10), 12, u"ABD"_s));
        QVERIFY(fillHouse(addHouse(u"Baringo"_s, 10), 5, u"BRG"_s));
        tab.refresh();
        QCOMPARE(cellText(tab.houseTable(), 0, 5), u"0"_s);
        QCOMPARE(cellText(tab.houseTable(), 1, 5), u"5"_s);
        QCOMPARE(
            tab.summary()->text(),
            u"Boarding Houses: 2   •   Total Bed Capacity: 20   •   Occupied Beds: 17   •   Vacant Beds: 3"_s);
    }

    // Houses that could not be read give no figures: the tab's notice says so and the summary is
    // not shown, rather than a school without boarders; the next read that succeeds gives the
    // figures back and takes the notice away.
    void unreadHousesGiveNoFigures() {
        QVERIFY(fillHouse(addHouse(u"Aberdare"_s, 10), 3, u"ABD"_s));
        const QSqlDatabase db = DatabaseManager::instance()->database();
        DormitoriesTab tab;
        QVERIFY(exec(db, u"ALTER TABLE dormitories RENAME TO away"_s));
        tab.refresh();
        QVERIFY(exec(db, u"ALTER TABLE away RENAME TO dormitories"_s));
        QVERIFY(tab.unreadNotice()->isVisibleTo(&tab));
        // The boarders are read with their house.
        QVERIFY2(tab.unreadNotice()->text().startsWith(
                     u"The boarding houses and the bed allocations could not be read ("_s),
                 qPrintable(tab.unreadNotice()->text()));
        QVERIFY(!tab.summary()->isVisibleTo(&tab));
        QCOMPARE(tab.houseTable()->rowCount(), 0);
        tab.refresh();
        QVERIFY(!tab.unreadNotice()->isVisibleTo(&tab));
        QVERIFY(tab.summary()->isVisibleTo(&tab));
        QCOMPARE(
            tab.summary()->text(),
            u"Boarding Houses: 1   •   Total Bed Capacity: 10   •   Occupied Beds: 3   •   Vacant Beds: 7"_s);
        QVERIFY(tab.summary()->toolTip().isEmpty());
    }

    // Every other tab the same: a register that could not be read gives no figures (no "0
    // routes", "0 visits" or "0.00 held") and no rows, and one notice on the tab names every
    // register whose read failed, and only those (the routes are read with their riders, the
    // houses with their boarders; unread certificates are not "the discipline register", unread
    // assets not "the clubs"), in the danger tone whatever the tab's own (the clubs' green band
    // read as good news), with no database words; read again, the notice goes and the figures
    // are back in the tab's own tone.
    void unreadRegistersGiveNoFigures_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("paged");
        const auto row = [](const char *name, int tab, const QString &table, const QString &said,
                            bool paged = false) { QTest::newRow(name) << tab << table << said << paged; };
        row("bed allocations", 0, u"dorm_allocations"_s, u"The boarding houses and the bed allocations"_s);
        row("bus routes", 1, u"transport_routes"_s, u"The bus routes and the bus riders"_s);
        row("bus riders", 1, u"transport_allocations"_s, u"The bus routes and the bus riders"_s);
        row("sickbay visits", 2, u"sickbay_visits"_s, u"The sickbay visits"_s, true);
        row("discipline cases", 3, u"discipline_records"_s, u"The discipline register"_s, true);
        row("certificate hand-overs", 3, u"certificate_collections"_s, u"The certificate register"_s);
        row("clubs", 4, u"cocurricular_clubs"_s, u"The club register and the club memberships"_s);
        row("club members", 4, u"club_memberships"_s, u"The club register and the club memberships"_s);
        row("assets", 4, u"school_assets"_s, u"The asset register"_s, true);
        row("pocket money", 5, u"pocket_money_ledger"_s,
            u"The pocket money wallets and the pocket money ledger"_s);
    }
    void unreadRegistersGiveNoFigures() {
        QFETCH(int, tab);
        QFETCH(QString, table);
        QFETCH(QString, said);
        QFETCH(bool, paged);
        QVERIFY(fillHouse(addHouse(u"Aberdare"_s, 10), 2, u"ABD"_s));
        CampusWelfarePage page;
        PageTab *shown = page.tabWidget()->pageTab(tab);
        const QList<QLabel *> labels = shown->findChildren<QLabel *>();
        const auto named = [&labels](const QString &end) {
            const auto found = std::find_if(labels.begin(), labels.end(), [&end](const QLabel *label) {
                return label->objectName().endsWith(end);
            });
            return found == labels.end() ? nullptr : *found;
        };
        QLabel *summary = named(u"Summary"_s);
        QLabel *notice = named(u"Unread"_s);
        QVERIFY(summary && notice);
        const QString ownTone = summary->property("tone").toString();
        QVERIFY(!ownTone.isEmpty());
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        shown->refresh();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        QVERIFY(notice->isVisibleTo(shown));
        QCOMPARE(notice->text(), said + u" could not be read (the school's records could not be read or "
                                        "updated). Please try again."_s);
        QCOMPARE(notice->property("tone").toString(), u"danger"_s);
        QVERIFY(!summary->isVisibleTo(shown));
        for (const QTableWidget *register_ : shown->findChildren<QTableWidget *>())
            QCOMPARE(register_->rowCount(), 0);
        // A register read a page at a time shows no pages of what it could not read.
        const QList<RegisterPager *> pagers = shown->findChildren<RegisterPager *>();
        const int pagesShown = int(std::count_if(pagers.begin(), pagers.end(), [shown](const QWidget *pager) {
            return pager->isVisibleTo(shown);
        }));
        QCOMPARE(pagesShown, int(pagers.size()) - (paged ? 1 : 0));
        shown->refresh();
        QVERIFY(!notice->isVisibleTo(shown));
        QVERIFY(summary->isVisibleTo(shown));
        QVERIFY2(!summary->text().contains(u"could not be read"_s), qPrintable(summary->text()));
        QCOMPARE(summary->property("tone").toString(), ownTone);
        QVERIFY(summary->toolTip().isEmpty());
    }

    // A tab whose routes, houses or clubs could not be read opens no form on an empty choice and
    // never says there are none to choose: it says they could not be read.
    void unreadRegistersOpenNoForm_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("said");
        QTest::newRow("assign a bed")
            << 0 << u"dormitories"_s << u"Assign Boarder to Bed"_s << u"The boarding houses"_s;
        QTest::newRow("assign a rider")
            << 1 << u"transport_routes"_s << u"Assign Learner to Bus"_s << u"The bus routes"_s;
        QTest::newRow("bill a route")
            << 1 << u"transport_routes"_s << u"Bill Selected Route Term Fees"_s << u"The bus routes"_s;
        QTest::newRow("enrol a member")
            << 4 << u"cocurricular_clubs"_s << u"Assign Learner to Club"_s << u"The club register"_s;
        QTest::newRow("update a case")
            << 3 << u"discipline_records"_s << u"Resolve / Update Status"_s << u"The discipline register"_s;
        QTest::newRow("summon a parent") << 3 << u"discipline_records"_s << u"Print Parent Summons / Letter"_s
                                         << u"The discipline register"_s;
    }
    void unreadRegistersOpenNoForm() {
        QFETCH(int, tab);
        QFETCH(QString, table);
        QFETCH(QString, button);
        QFETCH(QString, said);
        CampusWelfarePage page;
        PageTab *shown = page.tabWidget()->pageTab(tab);
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE %1 RENAME TO away"_s.arg(table)));
        shown->refresh();
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO %1"_s.arg(table)));
        int forms = 0;
        m_fixture->prompts.onDialog = [&](QDialog *) {
            ++forms;
            return int(QDialog::Rejected);
        };
        buttonWithText(shown, button)->click();
        QCOMPARE(forms, 0);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const ScriptedPrompts::Message &message = m_fixture->prompts.messages.first();
        QCOMPARE(message.title, u"Records Not Read"_s);
        QVERIFY2(message.text.startsWith(said + u" could not be read"_s), qPrintable(message.text));
    }

    void houseDialog() {
        QVERIFY(addHouse(u"Zero Beds"_s, 1));
        QVERIFY(exec(m_fixture->db(), u"UPDATE dormitories SET bed_capacity = 0"_s));
        DormitoriesTab tab;
        tab.refresh();
        // A new house starts with no gender allocation chosen and 40 beds; saved, it takes the
        // trimmed texts.
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(dialog->windowTitle(), u"Add Dormitory / Boarding House"_s);
            DIALOG_COMPARE(field<QComboBox>(dialog, "genderBox")->currentIndex(), -1);
            DIALOG_COMPARE(field<QSpinBox>(dialog, "capacitySpin")->value(), 40);
            field<QLineEdit>(dialog, "houseNameEdit")->setText(u"  Mt. Kenya House "_s);
            field<QComboBox>(dialog, "genderBox")->setCurrentText(u"Boys"_s);
            field<QLineEdit>(dialog, "matronEdit")->setText(u" Mr. Otieno "_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"+ Add Dormitory / House"_s)->click();
        const int kenya = rowOf(tab, u"Mt. Kenya House"_s);
        QVERIFY(kenya >= 0);
        QCOMPARE(rowTexts(tab.houseTable(), kenya),
                 (QStringList{u"Mt. Kenya House"_s, u"Boys"_s, u"Mr. Otieno"_s, u"40"_s, u"0"_s, u"40"_s,
                              u"0"_s}));

        // A stored capacity below 1 opens as 60; a double click edits that row.
        const int zero = rowOf(tab, u"Zero Beds"_s);
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(dialog->windowTitle(), u"Edit Dormitory / House"_s);
            DIALOG_COMPARE(field<QSpinBox>(dialog, "capacitySpin")->value(), 60);
            return int(QDialog::Rejected);
        };
        tab.houseTable()->setCurrentCell(zero, 0);
        emit tab.houseTable()->cellDoubleClicked(zero, 0);
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 2);

        // An empty name is refused and nothing is saved.
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            field<QLineEdit>(dialog, "houseNameEdit")->setText(u"   "_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"Edit Selected House"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Validation"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Dormitory name is required."_s);
        QCOMPARE(scalar(m_fixture->db(), u"SELECT COUNT(*) FROM dormitories WHERE house_name = 'Zero Beds'"_s)
                     .toInt(),
                 1);

        tab.houseTable()->setCurrentCell(-1, -1);
        buttonWithText(&tab, u"Edit Selected House"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(1).text, u"Select a dormitory row to edit."_s);
    }

    // Assigning a learner who already sleeps elsewhere moves them, dated today.
    void assignMovesABoarder() {
        DormitoriesTab tab;
        tab.refresh();
        buttonWithText(&tab, u"Assign Boarder to Bed"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(0).text, u"Add a dormitory / boarding house first."_s);
        const int from = addHouse(u"Aberdare"_s, 10);
        QVERIFY(addHouse(u"Baringo"_s, 10));
        tab.refresh();
        buttonWithText(&tab, u"Assign Boarder to Bed"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.at(1).text,
                 u"Enroll students before assigning boarding beds."_s);

        const int learner = WelfarePageFixture::addLearner(u"ADM-009"_s, u"Njeri Wambui"_s);
        Clock::pin(QDateTime(QDate(2026, 2, 1), QTime(8, 0)));
        QVERIFY(DatabaseManager::instance()->allocateDormitory(learner, from, u"Cube C"_s, u"Bed 1"_s));
        Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
        tab.refresh();
        tab.houseTable()->setCurrentCell(1, 0);
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            DIALOG_COMPARE(comboTexts(field<QComboBox>(dialog, "learnerBox")),
                           QStringList{u"Njeri Wambui (ADM-009) — Grade 8 (JSS) [Boarding]"_s});
            chooseLearnerOf(dialog, u"ADM-009"_s);
            DIALOG_COMPARE(field<QComboBox>(dialog, "houseBox")->currentText(),
                           u"Baringo (0/10 beds used)"_s);
            DIALOG_COMPARE(field<QLineEdit>(dialog, "cubicleEdit")->text(), u"Cube A"_s);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"Assign Boarder to Bed"_s)->click();
        QCOMPARE(cellText(tab.houseTable(), 0, 4), u"0"_s);
        QCOMPARE(cellText(tab.houseTable(), 1, 4), u"1"_s);
        QCOMPARE(rowTexts(tab.allocationTable(), 0),
                 (QStringList{u"ADM-009"_s, u"Njeri Wambui"_s, u"Grade 8 (JSS)"_s, u"Baringo"_s, u"Cube A"_s,
                              QString(), u"2026-03-01"_s}));
        QCOMPARE(m_fixture->prompts.messages.size(), 2);
    }

    void awardPoints() {
        DormitoriesTab tab;
        tab.refresh();
        buttonWithText(&tab, u"Award House Points"_s)->click();
        QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        QVERIFY(m_fixture->prompts.messages.isEmpty());
        QVERIFY(addHouse(u"Aberdare"_s, 10, 100));
        tab.refresh();
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            // No house is chosen for the user; the one listed is chosen by hand.
            DIALOG_COMPARE(field<QComboBox>(dialog, "houseBox")->currentIndex(), -1);
            field<QComboBox>(dialog, "houseBox")->setCurrentIndex(0);
            DIALOG_COMPARE(field<QComboBox>(dialog, "houseBox")->currentText(), u"Aberdare (100 pts)"_s);
            // The points are typed; 10 is only the placeholder.
            DIALOG_COMPARE(field<QSpinBox>(dialog, "pointsSpin")->text(), QString());
            DIALOG_COMPARE(field<QSpinBox>(dialog, "pointsSpin")->findChild<QLineEdit *>()->placeholderText(),
                           u"e.g. 10"_s);
            DIALOG_COMPARE(field<QSpinBox>(dialog, "pointsSpin")->minimum(), -500);
            field<QSpinBox>(dialog, "pointsSpin")->setValue(-500);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"Award House Points"_s)->click();
        QCOMPARE(cellText(tab.houseTable(), 0, 6), u"-400"_s);
    }

    // Another program holds the write lock: every writer of the tab shows the driver's words
    // under its own title and the houses and beds stay as they were.
    void heldLockChangesNothing() {
        const int house = addHouse(u"Aberdare"_s, 10, 5);
        QVERIFY(fillHouse(house, 1, u"ABD"_s));
        DormitoriesTab tab;
        tab.refresh();
        tab.houseTable()->setCurrentCell(0, 0);
        const QStringList tables{u"dormitories"_s, u"dorm_allocations"_s};
        const QString before = dumpTables(m_fixture->db(), tables);
        auto lock = m_fixture->holdWriteLock();
        QVERIFY(lock->ok());
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            chooseListedLearner(dialog);
            if (auto *name = field<QLineEdit>(dialog, "houseNameEdit")) name->setText(u"Renamed"_s);
            if (auto *bed = field<QLineEdit>(dialog, "bedEdit")) bed->setText(u"Bed 9"_s);
            if (auto *points = field<QSpinBox>(dialog, "pointsSpin")) points->setValue(10);
            // The house and its gender allocation, as the clerk chooses them.
            for (const char *name : {"houseBox", "genderBox"})
                if (auto *box = field<QComboBox>(dialog, name); box && box->currentIndex() < 0)
                    box->setCurrentIndex(0);
            return pressSave(dialog);
        };
        buttonWithText(&tab, u"+ Add Dormitory / House"_s)->click();
        buttonWithText(&tab, u"Edit Selected House"_s)->click();
        buttonWithText(&tab, u"Assign Boarder to Bed"_s)->click();
        buttonWithText(&tab, u"Award House Points"_s)->click();
        QStringList titles;
        for (const auto &message : std::as_const(m_fixture->prompts.messages)) {
            titles << message.title;
            QVERIFY2(message.text.contains(lock->shownReason()), qPrintable(message.text));
        }
        QCOMPARE(titles, (QStringList{u"Save Failed"_s, u"Save Failed"_s, u"Bed Assignment Failed"_s,
                                      u"Update Failed"_s}));
        QVERIFY(lock->lift());
        QCOMPARE(dumpTables(m_fixture->db(), tables), before);
        QCOMPARE(rowTexts(tab.houseTable(), 0), (QStringList{u"Aberdare"_s, u"Girls"_s, u"Mrs. Wanjiku"_s,
                                                             u"10"_s, u"1"_s, u"9"_s, u"5"_s}));
    }

    void screenshots() {
        const int kenya = addHouse(u"Mt. Kenya House"_s, 12, 140);
        const int elgon = addHouse(u"Elgon Dorm"_s, 8, 95);
        QVERIFY(addHouse(u"Kilimanjaro Wing"_s, 40, 60));
        QVERIFY(fillHouse(kenya, 5, u"KEN"_s));
        QVERIFY(fillHouse(elgon, 9, u"ELG"_s));
        CampusWelfarePage page;
        page.resize(kLaptopPage);
        QStringList cut;
        QVERIFY(keepBothThemes(
            &page, u"welfare-dormitories"_s, [&page] { page.refreshAllTabs(); }, &cut));
        QCOMPARE(cut, QStringList());
        page.resize(800, 900);
        QVERIFY(keepBothThemes(&page, u"welfare-dormitories-narrow"_s, [&page] { page.refreshAllTabs(); }));
    }
};

QTEST_MAIN(WelfareFrameTest)
#include "tst_welfareframe.moc"
