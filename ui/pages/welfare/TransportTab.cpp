// The second tab of the welfare page: school bus routes, their riders and the term's transport
// invoices.

#include "ui/pages/welfare/TransportTab.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"
#include "core/welfare/TransportStore.h"
#include "core/welfare/WelfareRecords.h"
#include "ui/pages/welfare/WelfareTabKit.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quellora {

using namespace welfare;

namespace {

// What the tab's reads are named by when they fail.
const QString kRoutes = QStringLiteral("bus routes");

// Column positions of the route table, in the order of its headings and of the cells in
// refreshTab. The rider table needs no such list, as none of its cells is addressed singly.
enum RouteColumn { RouteName, RouteReg, RouteDriver, RouteFee, RouteRiders, RouteDates };

// A route is in alert when its insurance or inspection runs out within 30 days, or already has;
// a text that is no ISO date never raises one.
bool expiresSoon(const QString &stored, const QDate &limit) {
    // An empty or malformed text gives an invalid date, hence the check before comparing. With the
    // limit 30 days ahead, a paper that ends on day 30 is in alert, one that ends on day 31 is
    // not, and one already past always is.
    const QDate date = QDate::fromString(stored, Qt::ISODate);
    return date.isValid() && date <= limit;
}

} // namespace

// Builds the two tables side by side under one row of buttons. The buttons for editing and
// billing, and the preset of the assignment form, all work on the row chosen in the route table.
TransportTab::TransportTab(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout = makeTabColumn(this);
    m_summary = makeTabSummary("teal", QStringLiteral("transportSummary"), this);
    layout->addWidget(m_summary);
    m_unread = new UnreadNotice(QStringLiteral("transportUnread"), this);
    layout->addWidget(m_unread);

    QPushButton *add = mainButton(QStringLiteral("+ Add Bus Route"), this);
    QPushButton *edit = sideButton(QStringLiteral("Edit Selected Route"), this);
    QPushButton *assign = sideButton(QStringLiteral("Assign Learner to Bus"), this);
    QPushButton *bill = sideButton(QStringLiteral("Bill Selected Route Term Fees"), this);
    // A lambda is needed because clicked() carries a checked flag of its own. Connected directly,
    // that flag would arrive as editSelected and the edit button would open an empty form.
    connect(add, &QPushButton::clicked, this, [this] { onSaveTransportRoute(false); });
    connect(edit, &QPushButton::clicked, this, [this] { onSaveTransportRoute(true); });
    connect(assign, &QPushButton::clicked, this, &TransportTab::onAssignTransportRider);
    connect(bill, &QPushButton::clicked, this, &TransportTab::onBillTransportRouteFees);
    layout->addWidget(makeFlowContainer({add, edit, assign, bill}, this, 8, 8));

    // The route's name and the learner's start at their own widths and are then the user's to
    // size; no column stretches.
    m_splitter = makeSplitter(this);
    // The last number of a heading is its starting width, here 175, and -1 in place of a column
    // means that none takes the spare width. The order of headings is that of RouteColumn.
    m_routeTable = makeRecordTableWidget({{QStringLiteral("Route Name & Zones"), ColumnFit::Name, 175},
                                          {QStringLiteral("Bus Reg"), ColumnFit::Code},
                                          {QStringLiteral("Driver & Phone"), ColumnFit::Name},
                                          QStringLiteral("Term Fee"),
                                          QStringLiteral("Riders"),
                                          QStringLiteral("PSV Ins / NTSA Insp")},
                                         -1, this);
    m_routeTable->setObjectName(QStringLiteral("routeTable"));
    // The signal's row and column are dropped: the slot asks for the chosen row itself, so a
    // double click and the edit button follow the same path and the same checks.
    connect(m_routeTable, &QTableWidget::cellDoubleClicked, this, [this] { onSaveTransportRoute(true); });
    m_riderTable = makeRecordTableWidget({{QStringLiteral("Adm No"), ColumnFit::Code},
                                          {QStringLiteral("Learner"), ColumnFit::Name, 135},
                                          QStringLiteral("Grade"),
                                          {QStringLiteral("Route"), ColumnFit::Name},
                                          {QStringLiteral("Pickup Stage"), ColumnFit::Name},
                                          QStringLiteral("Trip Plan")},
                                         -1, this);
    m_riderTable->setObjectName(QStringLiteral("riderTable"));
    m_splitter->addWidget(
        makeTablePane(QStringLiteral("School Bus Fleet & Route Zones"), m_routeTable, m_splitter));
    m_splitter->addWidget(
        makeTablePane(QStringLiteral("Registered Bus Riders & Stage Allocations"), m_riderTable, m_splitter));
    // The route table gets the larger share when the splitter is resized, in the proportion 6 to
    // 5.
    m_splitter->setStretchFactor(0, 6);
    m_splitter->setStretchFactor(1, 5);
    layout->addWidget(m_splitter, 1);
}

// Reads routes and riders, fills both tables and writes the summary. Either read may fail without
// emptying the other's table, but the summary is written only if summaryShown agrees after both
// have been noted.
void TransportTab::refreshTab() {
    DatabaseManager *dbm = DatabaseManager::instance();
    LocalizationManager *money = LocalizationManager::instance();
    // Kept in a member, while the riders are local: the slots below find a route by using the
    // table's row as an index into this list. List and table must therefore be replaced together
    // and keep the same order.
    m_routes = dbm->fetchTransportRoutes();
    const Fetched<QList<TransportAllocationRecord>> riders = dbm->fetchTransportAllocations();
    m_unread->note(kRoutes, m_routes);
    m_unread->note(QStringLiteral("bus riders"), riders);
    // Worked out once, so all routes of one refresh are judged against the same day, even around
    // midnight.
    const QDate limit = Clock::currentDate().addDays(30);

    // A register that could not be read shows no rows; the notice names it.
    QList<QStringList> routeRows;
    // One entry per route row, filled in the same loop, so the ink below matches the warning text
    // in the cell and the date test is not run twice.
    QList<bool> alerts;
    // Riders are summed from the count each route carries, not from the rider list: routes with 12
    // and 8 riders give 20. A route counts once in the alerts, even when both its papers run out.
    int riderCount = 0, alertCount = 0;
    if (m_routes.ok()) {
        for (const TransportRouteRecord &route : m_routes.value()) {
            const bool alert =
                expiresSoon(route.insurance_expiry, limit) || expiresSoon(route.inspection_expiry, limit);
            // Zones are added in brackets only when there are some, so a route without them shows
            // no empty pair. The last cell shows the dates as stored, which leaves an unreadable
            // one visible although it raises no alert.
            routeRows.append(
                {route.pickup_zones.isEmpty()
                     ? route.route_name
                     : QStringLiteral("%1 (%2)").arg(route.route_name, route.pickup_zones),
                 route.vehicle_reg, QStringLiteral("%1 (%2)").arg(route.driver_name, route.driver_phone),
                 money->formatCurrency(route.term_fee), QString::number(route.riders),
                 (alert ? QStringLiteral("⚠ Renew: Ins %1 / Insp %2") : QStringLiteral("✓ Ins %1 • Insp %2"))
                     .arg(route.insurance_expiry, route.inspection_expiry)});
            alerts.append(alert);
            riderCount += route.riders;
            alertCount += alert ? 1 : 0;
        }
    }
    // Runs over alerts, which is empty after a failed read. Each route row is inked one way or the
    // other, so the dates column shows at a glance which papers need renewing.
    fillRecordTable(m_routeTable, routeRows, [this, &alerts] {
        for (int row = 0; row < alerts.size(); ++row)
            inkCell(m_routeTable, row, RouteDates, alerts.at(row) ? "record-alert" : "record-ok");
    });

    QList<QStringList> riderRows;
    if (riders.ok())
        for (const TransportAllocationRecord &rider : riders.value())
            riderRows.append({rider.admission_no, rider.student_name, rider.grade_level, rider.route_name,
                              rider.stop_point, rider.trip_mode});
    fillRecordTable(m_riderTable, riderRows);

    // Routes that could not be read are no school without buses: no figure is shown for them.
    if (!summaryShown(m_summary, m_unread)) return;
    // Past the check above, m_routes is known to have been read, and value() can be asked for the
    // number of routes.
    m_summary->setText(
        joinSummary({QStringLiteral("Active School Bus Routes: %1").arg(m_routes.value().size()),
                     QStringLiteral("Enrolled Learners: %1").arg(riderCount),
                     QStringLiteral("NTSA/Insurance Alerts (30d): %1").arg(alertCount)}));
}

// Serves both adding and editing. Adding starts from a blank record and editing from a copy of the
// chosen route; from there on the form, the checks and the save are the same.
void TransportTab::onSaveTransportRoute(bool editSelected) {
    TransportRouteRecord route;
    if (editSelected) {
        // Asked before anything else, because the row check below needs the list, and a list that
        // was not read has no route to offer.
        if (unreadWarned(this, m_routes, kRoutes)) return;
        const int row = chosenRow(m_routeTable);
        // The upper bound matters as much as the missing choice: the row indexes m_routes, and a
        // row beyond its end must not reach at().
        if (row < 0 || row >= m_routes.value().size()) {
            Prompts::instance()->information(this, QStringLiteral("Select Route"),
                                             QStringLiteral("Select a bus route row to edit."));
            return;
        }
        route = m_routes.value().at(row);
    }

    // An id below 1 marks a route that is not stored yet, and the title follows from that, not
    // from the flag.
    const FormDialog form = makeFormDialog(
        this, route.id < 1 ? QStringLiteral("Add School Bus Route") : QStringLiteral("Edit School Bus Route"),
        540, 480, 400, 340);
    // Each text box is made and filled from the record in one step. For a new route the text is
    // empty, so the placeholder shows through as an example.
    const auto line = [&form](const char *name, const QString &placeholder, const QString &text) {
        QLineEdit *edit = makeFormLine(QString::fromLatin1(name), placeholder, form.dialog);
        edit->setText(text);
        return edit;
    };
    QLineEdit *name =
        line("routeNameEdit", QStringLiteral("e.g. RT-01 Thika Road / Ruiru Route"), route.route_name);
    QLineEdit *reg = line("vehicleRegEdit", QStringLiteral("e.g. KDL 412B"), route.vehicle_reg);
    QLineEdit *driver = line("driverNameEdit", QString(), route.driver_name);
    QLineEdit *phone = line("driverPhoneEdit", QString(), route.driver_phone);
    QLineEdit *zones =
        line("pickupZonesEdit", QStringLiteral("e.g. Kahawa Sukari, Membley, Kimbo"), route.pickup_zones);
    // The fee may lie between 0 and 500,000. A stored fee above zero is shown as it is; a new
    // route, or one stored with no fee, gets 9,500 here and is then emptied again below.
    QDoubleSpinBox *fee =
        makeAmountSpin(QStringLiteral("termFeeSpin"), 0, 500000,
                       route.term_fee > Money() ? route.term_fee.toDouble() : 9500.0, form.dialog);
    fee->setPrefix(LocalizationManager::instance()->currencyCode() + QLatin1Char(' '));
    // A new route's fee is typed; 9,500 is only what one looks like.
    if (route.term_fee <= Money()) startEmpty(fee);
    // Dates the school typed: a date nobody typed would hold off the alert nobody earned.
    QLineEdit *insurance = line("insuranceEdit", QStringLiteral("YYYY-MM-DD"), route.insurance_expiry);
    QLineEdit *inspection = line("inspectionEdit", QStringLiteral("YYYY-MM-DD"), route.inspection_expiry);
    form.form->addRow(QStringLiteral("Route Name *:"), name);
    form.form->addRow(QStringLiteral("Bus Plate / Reg *:"), reg);
    form.form->addRow(QStringLiteral("Driver Full Name:"), driver);
    form.form->addRow(QStringLiteral("Driver Mobile:"), phone);
    form.form->addRow(QStringLiteral("Pickup Estates / Stages:"), zones);
    form.form->addRow(QStringLiteral("Term Fee:"), fee);
    form.form->addRow(QStringLiteral("PSV Insurance Expiry (YYYY-MM-DD):"), insurance);
    form.form->addRow(QStringLiteral("NTSA Inspection Expiry (YYYY-MM-DD):"), inspection);
    addSaveCancel(form);
    // Checks run from the required names to the two dates, and the record is built only when all
    // have passed. Each failed check returns at once, so the user hears of one problem at a time.
    const bool saved = runFormDialog(form, [&] {
        if (name->text().trimmed().isEmpty() || reg->text().trimmed().isEmpty())
            return sayInvalid(form.dialog,
                              QStringLiteral("Route name and bus registration plate are required."));
        // A date typed another way would be stored as text no alert ever reads as a date.
        for (const auto &[box, what] : {std::pair{insurance, QStringLiteral("PSV insurance expiry")},
                                        std::pair{inspection, QStringLiteral("NTSA inspection expiry")}}) {
            // The same trimming is applied again when the record is filled, so the text checked
            // here is the text stored.
            const QString typed = box->text().trimmed();
            // Both dates are required. An empty box gets its own message, with today's date as the
            // pattern, and receives the focus; the message below quotes the typed text and would
            // have nothing to quote.
            if (typed.isEmpty()) {
                box->setFocus(Qt::OtherFocusReason);
                return sayInvalid(form.dialog, QStringLiteral("Type the %1, written YYYY-MM-DD as in %2. "
                                                              "Nothing was saved.")
                                                   .arg(what, Clock::currentDate().toString(Qt::ISODate)));
            }
            // The parsing matches expiresSoon, so whatever passes here can also be read by the
            // alert. A 30 February has the right form but is refused, because no such day exists.
            if (!QDate::fromString(typed, Qt::ISODate).isValid())
                return sayInvalid(form.dialog,
                                  QStringLiteral("The %1 takes a date written YYYY-MM-DD, as in %2: \"%3\" "
                                                 "is no such date: %4. Nothing was saved.")
                                      .arg(what, Clock::currentDate().toString(Qt::ISODate), typed,
                                           whyNoSuchDate(typed, QStringLiteral("yyyy-MM-dd"))));
        }
        // Begins as a copy of the original, so the id and the fields the form does not show
        // survive an edit. The original itself stays as it was, ready for another attempt.
        TransportRouteRecord edited = route;
        edited.route_name = name->text().trimmed();
        // Plates are stored in capitals, so "kdl 412b" becomes "KDL 412B" and one bus is not
        // written in two ways.
        edited.vehicle_reg = reg->text().trimmed().toUpper();
        edited.driver_name = driver->text().trimmed();
        edited.driver_phone = phone->text().trimmed();
        edited.pickup_zones = zones->text().trimmed();
        edited.term_fee = Money::fromDouble(fee->value());
        edited.insurance_expiry = insurance->text().trimmed();
        edited.inspection_expiry = inspection->text().trimmed();
        // Fills the status only where there is none, as with a new route; an existing status is
        // not overwritten by an edit.
        if (edited.status.isEmpty()) edited.status = QStringLiteral("Active");
        return writeOrSay(form.dialog, QStringLiteral("Save Failed"), [&](QString *error) {
            return DatabaseManager::instance()->saveTransportRoute(edited, error);
        });
    });
    if (saved) refreshAfterPosting();
}

// Puts a learner on a route with a stage and a trip plan. Routes come from the last refresh and
// are not read again, so the form offers exactly what the table shows.
void TransportTab::onAssignTransportRider() {
    // A failed read is told apart from an empty list: the first says the routes are unknown, and
    // only the second may ask the user to add one.
    if (unreadWarned(this, m_routes, kRoutes)) return;
    if (m_routes.value().isEmpty()) {
        Prompts::instance()->information(this, QStringLiteral("No Bus Routes"),
                                         QStringLiteral("Add a school bus route first."));
        return;
    }
    const std::optional<OfferedLearners> offered = learnersForForm(
        this, QStringLiteral("Enroll learners before assigning bus routes."), QStringLiteral("Active"));
    if (!offered) return;
    const OfferedLearners &learners = *offered;

    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Assign Learner to School Bus Route"), 500, 360, 380, 280);
    LearnerChoiceBox *learnerBox = makeLearnerChoice(
        learners,
        [](const StudentRecord &learner) {
            return QStringLiteral(" (%1) — %2").arg(learner.admission_no, learner.grade_level);
        },
        form.dialog);
    QComboBox *routeBox = makeFormCombo(QStringLiteral("routeBox"), form.dialog);
    const QString currency = LocalizationManager::instance()->currencyCode();
    // Items go in by list order and carry the route's id as data. The label shows the fee without
    // decimals, so a fee of 9500.00 reads 9,500 where the locale groups thousands with commas.
    for (const TransportRouteRecord &route : m_routes.value())
        routeBox->addItem(QStringLiteral("%1 (%2 • %3 %4)")
                              .arg(route.route_name, route.vehicle_reg, currency,
                                   QLocale().toString(route.term_fee.toDouble(), 'f', 0)),
                          route.id);
    const int row = chosenRow(m_routeTable);
    // The route of the row chosen on the page, else none: the route chosen is the one billed.
    startUnchosen(routeBox, QStringLiteral("Bus Route"));
    // The table's row serves directly as the box's index, because both were filled from m_routes
    // in the same order. It has to follow startUnchosen, which would otherwise clear the preset.
    if (row >= 0 && row < m_routes.value().size()) routeBox->setCurrentIndex(row);
    QLineEdit *stage =
        makeFormLine(QStringLiteral("stageEdit"), QStringLiteral("e.g. Membley Estate Gate B"), form.dialog);
    QComboBox *trip = makeFormCombo(QStringLiteral("tripBox"), form.dialog);
    // These texts are what is stored as the trip plan and shown again in the rider table, so
    // rewording one leaves older riders under the former wording.
    trip->addItems(
        {QStringLiteral("Both Ways"), QStringLiteral("Morning Pickup"), QStringLiteral("Evening Dropoff")});
    form.form->addRow(QStringLiteral("Learner:"), learnerBox);
    form.form->addRow(QStringLiteral("Bus Route:"), routeBox);
    form.form->addRow(QStringLiteral("Pickup / Drop-off Stage *:"), stage);
    form.form->addRow(QStringLiteral("Trip Plan:"), trip);
    addSaveCancel(form);
    // Learner and route are passed by the ids held in their items, not by their labels, so two
    // learners of the same name stay apart.
    const bool saved = runFormDialog(form, [&] {
        return writeOrSay(form.dialog, QStringLiteral("Route Assignment Failed"), [&](QString *error) {
            return DatabaseManager::instance()->allocateTransport(
                learnerBox->currentData().toInt(), routeBox->currentData().toInt(), trip->currentText(),
                stage->text().trimmed(), error);
        });
    });
    if (saved) refreshAfterPosting();
}

// Bills one route for the school's current term. The order is route, term, question, billing,
// refresh, and only then the message; each step before the billing can end the method with nothing
// posted.
void TransportTab::onBillTransportRouteFees() {
    if (unreadWarned(this, m_routes, kRoutes)) return;
    if (m_routes.value().isEmpty()) {
        Prompts::instance()->information(this, QStringLiteral("No Routes"),
                                         QStringLiteral("Create a bus route and assign learners first."));
        return;
    }
    // Only the route the bursar chose is billed: the first route in its place would post
    // invoices to riders nobody chose.
    const int row = chosenRow(m_routeTable);
    if (row < 0 || row >= m_routes.value().size()) {
        Prompts::instance()->information(this, QStringLiteral("Select Route"),
                                         QStringLiteral("Select a bus route row to bill."));
        return;
    }
    // A copy, not a reference: the refresh after billing replaces m_routes, and an entry referred
    // to there would be gone.
    const TransportRouteRecord route = m_routes.value().at(row);
    DatabaseManager *dbm = DatabaseManager::instance();
    // Never billed under a term the settings did not give.
    const Fetched<SchoolPeriod> period = dbm->settings().readPeriod();
    // The reason comes from the read itself. Without a term there is nothing to ask about, so the
    // method ends before the question.
    if (!period.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Records Not Read"), period.why());
        return;
    }
    // Both refer into period, which lives to the end of the method and is not read anew. They
    // therefore keep the term the user agreed to, also for the comparison after billing.
    const QString &term = period.value().term;
    const QString &year = period.value().year;
    // Names the route, the plate and the term, so the user agrees to one definite run. Any answer
    // but yes ends here, before a single invoice is posted.
    if (!Prompts::instance()->question(
            this, QStringLiteral("Bill School Transport Term Fees"),
            QStringLiteral(
                "Post transport fee invoices to fee accounts for unbilled riders on:\n%1\nTerm: %2 "
                "%3\n\nAlready-billed riders for this term are skipped automatically.")
                .arg(QStringLiteral("%1 (%2)").arg(route.route_name, route.vehicle_reg), term, year)))
        return;

    QString error;
    // The term asked about must still be the school's when the run bills: another desk may close it
    // while the question is open.
    const int posted = dbm->transport().billTransportRoute(route.id, term, year, &error, true);
    // Refreshed whatever came of the run, and before any message opens, so the tables behind the
    // message are already up to date.
    refreshAfterPosting();
    // The term is read a second time to explain a run that posted nothing. If Term 1 was asked
    // about and the settings now say Term 2, that is the reason given. If invoices were posted, or
    // this read fails, the messages below apply instead.
    if (const Fetched<SchoolPeriod> now = dbm->settings().readPeriod();
        posted == 0 && now.ok() && (now.value().term != term || now.value().year != year)) {
        Prompts::instance()->warning(
            this, QStringLiteral("Term Changed"),
            QStringLiteral("The school moved to %1 %2 while billing %3 %4 was asked, so nothing was billed. "
                           "Bill the route again to bill its riders for %1 %2.")
                .arg(now.value().term, now.value().year, term, year));
        return;
    }
    // The number is turned into text first because this form of arg() takes strings only; it fills
    // all three markers in one call.
    if (posted > 0) {
        Prompts::instance()->information(this, QStringLiteral("Transport Billing Complete"),
                                         QStringLiteral("Posted %1 transport fee invoice(s) for %2 %3.")
                                             .arg(QString::number(posted), term, year));
        return;
    }
    // Nothing was posted and the term has not been seen to change. An empty error means there was
    // no one left to bill; otherwise the store's own reason is shown in its place.
    Prompts::instance()->information(
        this, QStringLiteral("No Pending Transport Bills"),
        error.isEmpty()
            ? QStringLiteral("All assigned riders on this route are already billed for this term.")
            : error);
}

} // namespace quellora
