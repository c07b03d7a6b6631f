// The fifth tab of the welfare page: clubs and teams with their members, and the Board of
// Management's register of tagged assets.

#include "ui/pages/welfare/ClubsAssetsTab.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"
#include "core/welfare/WelfareRecords.h"
#include "ui/pages/welfare/WelfareTabKit.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace quellora {

using namespace welfare;

namespace {

// The asset register grows with the school's equipment; it is read a page at a time.
constexpr int kAssetsPerPage = 100;

// What the club read is named by when it fails.
const QString kClubs = QStringLiteral("club register");

constexpr RecordTableLook kPlainRows{.wholeRows = true, .alternatingRows = false};
constexpr RecordTableLook kPlainCells{.wholeRows = false, .alternatingRows = false};

// The margin goes on the side that faces the splitter handle: the left pane passes 0 and 4, the
// right pane 4 and 0. The outer edges so get no margin of their own, and the handle has 4 pixels
// on either side.
QVBoxLayout *paneColumn(QWidget *pane, int left, int right) {
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(left, 0, right, 0);
    column->setSpacing(6);
    return column;
}

} // namespace

// Builds the widgets and wires them; the tables get their rows from refreshTab. The order of the
// headings given here is the order in which refreshTab must append its cells, so a column added or
// moved needs both places changed.
ClubsAssetsTab::ClubsAssetsTab(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout = makeTabColumn(this);
    m_summary = makeTabSummary("green", QStringLiteral("clubsSummary"), this);
    layout->addWidget(m_summary);
    m_unread = new UnreadNotice(QStringLiteral("clubsUnread"), this);
    layout->addWidget(m_unread);

    QPushButton *addClub = mainButton(QStringLiteral("+ Add Club / Sports Team"), this);
    QPushButton *enrol = sideButton(QStringLiteral("Assign Learner to Club"), this);
    auto *addAsset = new QPushButton(QStringLiteral("+ Register BOM Asset"), this);
    addAsset->setObjectName(QStringLiteral("SuccessButton"));
    addAsset->setCursor(Qt::PointingHandCursor);
    QPushButton *removeAsset = sideButton(QStringLiteral("Delete Asset"), this, "DangerButton");
    connect(addClub, &QPushButton::clicked, this, &ClubsAssetsTab::onSaveClub);
    connect(enrol, &QPushButton::clicked, this, &ClubsAssetsTab::onEnrollClubMember);
    connect(addAsset, &QPushButton::clicked, this, &ClubsAssetsTab::onSaveAsset);
    connect(removeAsset, &QPushButton::clicked, this, &ClubsAssetsTab::onDeleteAsset);
    layout->addWidget(makeFlowContainer({addClub, enrol, addAsset, removeAsset}, this, 8, 8));

    m_splitter = makeSplitter(this);
    auto *left = new QWidget(m_splitter);
    QVBoxLayout *leftColumn = paneColumn(left, 0, 4);
    leftColumn->addWidget(
        makePaneHeading(QStringLiteral("Co-Curricular Clubs, Sports & Music/Drama Patrons"), left));
    m_clubTable = makeRecordTableWidget({{QStringLiteral("Club / Team"), ColumnFit::Name},
                                         QStringLiteral("Category"),
                                         {QStringLiteral("Patron"), ColumnFit::Name},
                                         QStringLiteral("Schedule"),
                                         QStringLiteral("Members")},
                                        0, left, kPlainRows);
    m_clubTable->setObjectName(QStringLiteral("clubTable"));
    leftColumn->addWidget(m_clubTable, 1);
    leftColumn->addWidget(makePaneHeading(QStringLiteral("Registered Club / Squad Members"), left));
    m_membershipTable = makeRecordTableWidget({{QStringLiteral("Club"), ColumnFit::Name},
                                               {QStringLiteral("Learner"), ColumnFit::Name},
                                               QStringLiteral("Role"),
                                               {QStringLiteral("Achievement"), ColumnFit::Text}},
                                              1, left, kPlainCells);
    m_membershipTable->setObjectName(QStringLiteral("membershipTable"));
    leftColumn->addWidget(m_membershipTable, 1);

    auto *right = new QWidget(m_splitter);
    QVBoxLayout *rightColumn = paneColumn(right, 4, 0);
    rightColumn->addWidget(makePaneHeading(QStringLiteral("BOM Fixed Assets & Equipment Register"), right));
    m_assetTable = makeRecordTableWidget({{QStringLiteral("Asset Tag"), ColumnFit::Code},
                                          {QStringLiteral("Asset Name"), ColumnFit::Name},
                                          QStringLiteral("Category"),
                                          {QStringLiteral("Location"), ColumnFit::Text},
                                          QStringLiteral("Value"),
                                          QStringLiteral("Condition"),
                                          {QStringLiteral("Custodian"), ColumnFit::Name}},
                                         1, right, kPlainRows);
    m_assetTable->setObjectName(QStringLiteral("assetTable"));
    rightColumn->addWidget(m_assetTable, 1);
    m_assetPager = new RegisterPager({kAssetsPerPage}, kAssetsPerPage, right);
    m_assetPager->setObjectName(QStringLiteral("assetPager"));
    // The pager fits in the pane the splitter gives the register; it asks for no share of its
    // own, which would take the room of the clubs' names beside it.
    m_assetPager->setSizePolicy(QSizePolicy::Ignored, m_assetPager->sizePolicy().verticalPolicy());
    connect(m_assetPager, &RegisterPager::pageChanged, this, &ClubsAssetsTab::refresh);
    rightColumn->addWidget(m_assetPager);

    m_splitter->addWidget(left);
    m_splitter->addWidget(right);
    // These are weights, not a fixed split of four to five: Qt combines them with the panes' own
    // initial sizes. The asset pane, with seven columns, gets the heavier one.
    m_splitter->setStretchFactor(0, 4);
    m_splitter->setStretchFactor(1, 5);
    layout->addWidget(m_splitter, 1);
}

// Reads clubs, memberships and one page of assets, then reports failures, fills the tables and
// writes the summary last. A failed read does not stop the others: its table is filled with an
// empty list, which clears the rows of the earlier read. The clubs go into m_clubs because
// onEnrollClubMember offers them later; the other two results are needed only until this method
// returns.
void ClubsAssetsTab::refreshTab() {
    DatabaseManager *dbm = DatabaseManager::instance();
    LocalizationManager *money = LocalizationManager::instance();
    m_clubs = dbm->fetchClubs();
    const Fetched<QList<ClubMembershipRecord>> memberships = dbm->fetchClubMemberships(0, 0);
    // The offset is taken from the pager when the lambda runs, not when it is made, so the second
    // call below reads the page the pager has moved to. With 201 assets and the third page shown
    // (offset 200), deleting one leaves 200; setTotal steps back to the second page and the repeat
    // read starts at offset 100.
    const auto readAssets = [&] {
        return dbm->fetchAssetPage(QString(), {m_assetPager->offset(), m_assetPager->pageSize()});
    };
    Fetched<SchoolAssetPage> assets = readAssets();
    // The register got shorter than the page shown: the last page is read instead.
    if (assets.ok() && m_assetPager->setTotal(assets.value().total)) assets = readAssets();
    m_unread->note(kClubs, m_clubs);
    m_unread->note(QStringLiteral("club memberships"), memberships);
    m_unread->note(QStringLiteral("asset register"), assets);
    // A register that could not be read shows no rows and no pages; the notice names it.
    m_assetPager->setVisible(assets.ok());

    QList<QStringList> clubRows;
    // Counted by the clubs, whose counts cover every membership the user reaches: the register
    // beside them shows the newest few hundred only.
    int membershipCount = 0;
    // The loop gathers the table's rows and the membership figure together: two clubs of 12 and 8
    // members give a count of 20. After a failed read the rows stay empty, the count stays 0 and
    // value() is not touched.
    if (m_clubs.ok())
        for (const ClubRecord &club : m_clubs.value()) {
            clubRows.append({club.club_name, club.category, club.patron_name, club.meeting_day,
                             QString::number(club.members)});
            membershipCount += club.members;
        }
    fillRecordTable(m_clubTable, clubRows);

    // The learner's cell joins name and grade. Both go into one arg call, which replaces the
    // markers in a single pass, so a percent sign followed by a digit inside a name is left as it
    // stands; two chained calls could replace it.
    QList<QStringList> memberRows;
    if (memberships.ok())
        for (const ClubMembershipRecord &member : memberships.value())
            memberRows.append({member.club_name,
                               QStringLiteral("%1 (%2)").arg(member.student_name, member.grade_level),
                               member.role_in_club, member.achievement});
    fillRecordTable(m_membershipTable, memberRows);

    QList<QStringList> assetRows;
    if (assets.ok())
        for (const SchoolAssetRecord &asset : assets.value().rows)
            assetRows.append({asset.asset_tag, asset.asset_name, asset.category, asset.location,
                              money->formatCurrency(asset.purchase_value), asset.condition_status,
                              asset.custodian});
    // Needs the cells to exist already, and stores each asset's id in the first one, where
    // onDeleteAsset looks for it. Row numbers of the table and of the page read agree because
    // assetRows gets one entry for each record, in the same order. After a failed read assetRows
    // is empty, so the loop does not reach assets.value(). The lambda refers to locals and must
    // not be kept after this method returns.
    fillRecordTable(m_assetTable, assetRows, [this, &assets, &assetRows] {
        for (int row = 0; row < assetRows.size(); ++row)
            m_assetTable->item(row, 0)->setData(Qt::UserRole, assets.value().rows.at(row).id);
    });

    // Clubs or assets that could not be read are no school without them: no figure is shown.
    if (!summaryShown(m_summary, m_unread)) return;
    // The total and the valuation come with the page read and are not added up from its rows: with
    // 250 assets the table holds one page of 100 and the line still says 250. value() is used
    // without asking ok(), which relies on the check above. The two counts become strings first
    // because the arg form that fills two markers at once takes strings.
    m_summary->setText(QStringList{
        QStringLiteral("Active Clubs & Teams: %1 (%2 Learner Memberships)")
            .arg(QString::number(m_clubs.value().size()), QString::number(membershipCount)),
        QStringLiteral("BOM Registered Assets: %1").arg(assets.value().total),
        QStringLiteral("Total Asset Valuation: %1").arg(money->formatCurrency(assets.value().valuation))}
                           .join(QStringLiteral("  •  ")));
}

// Asks for a club and saves it. The lambda given to runFormDialog does the write while the form
// still exists, so a refusal can be shown over it; its result says whether the club was saved, and
// the tables are read again only after a save.
void ClubsAssetsTab::onSaveClub() {
    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Add Co-Curricular Club / Sports Team"), 460, 290, 380, 240);
    spaceFormOut(form);
    QLineEdit *name = makeFormLine(QStringLiteral("clubNameEdit"),
                                   QStringLiteral("e.g. Debate & Journalism Club"), form.dialog);
    QComboBox *category = makeFormCombo(QStringLiteral("clubCategoryBox"), form.dialog);
    category->addItems({QStringLiteral("Academic Club"), QStringLiteral("Games & Sports"),
                        QStringLiteral("Music & Drama"), QStringLiteral("Scouting & Community")});
    QLineEdit *patron =
        makeFormLine(QStringLiteral("patronEdit"), QStringLiteral("Staff patron / coach name"), form.dialog);
    QLineEdit *schedule = makeFormLine(QStringLiteral("scheduleEdit"), QString(), form.dialog);
    // A real starting value, unlike the placeholder texts of the name and patron lines: left
    // untouched, it is saved as the meeting day, while an untouched placeholder is saved as an
    // empty text.
    schedule->setText(QStringLiteral("Thursday 3:45 PM"));
    form.form->addRow(QStringLiteral("Club / Team Name *:"), name);
    form.form->addRow(QStringLiteral("Category:"), category);
    form.form->addRow(QStringLiteral("Patron / Coach:"), patron);
    form.form->addRow(QStringLiteral("Meeting Schedule:"), schedule);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        ClubRecord club;
        club.club_name = name->text().trimmed();
        club.category = category->currentText();
        club.patron_name = patron->text().trimmed();
        club.meeting_day = schedule->text().trimmed();
        return writeOrSay(form.dialog, QStringLiteral("Save Failed"),
                          [&](QString *error) { return DatabaseManager::instance()->saveClub(club, error); });
    });
    if (saved) refreshAfterPosting();
}

// Three things are checked before the form is built, and the order matters. The clubs must have
// been read, or value() cannot be asked; there must be a club, or the club box would be empty; and
// there must be learners to offer. A check that fails ends the method with nothing written.
void ClubsAssetsTab::onEnrollClubMember() {
    if (unreadWarned(this, m_clubs, kClubs)) return;
    if (m_clubs.value().isEmpty()) {
        Prompts::instance()->information(this, QStringLiteral("Co-Curricular"),
                                         QStringLiteral("Create a club or sports team first."));
        return;
    }
    const std::optional<OfferedLearners> offered = learnersForForm(
        this, QStringLiteral("Enroll learners before assigning them to clubs."), QStringLiteral("Active"));
    if (!offered) return;
    const OfferedLearners &learners = *offered;

    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Assign Learner to Club / Sports Squad"), 460, 290, 380, 240);
    spaceFormOut(form);
    // The lambda supplies the text that goes with a learner: admission number 1042 in Grade 7
    // gives (1042 - Grade 7), which keeps learners of the same name apart.
    LearnerChoiceBox *learnerBox = makeLearnerChoice(
        learners,
        [](const StudentRecord &learner) {
            return QStringLiteral(" (%1 - %2)").arg(learner.admission_no, learner.grade_level);
        },
        form.dialog);
    QComboBox *clubBox = makeFormCombo(QStringLiteral("clubBox"), form.dialog);
    // Takes the clubs from the last refresh, in the order of the club table. The id travels as the
    // item's data, so two clubs with the same name and category are still told apart when the
    // choice is saved.
    for (const ClubRecord &club : m_clubs.value())
        clubBox->addItem(QStringLiteral("%1 [%2]").arg(club.club_name, club.category), club.id);
    QComboBox *role = makeFormCombo(QStringLiteral("roleBox"), form.dialog);
    // Lets the user type a role that is not in the list, which is why the text is trimmed before
    // it is saved.
    role->setEditable(true);
    role->addItems({QStringLiteral("Member"), QStringLiteral("Captain"), QStringLiteral("Chairperson"),
                    QStringLiteral("Secretary"), QStringLiteral("Choir Soloist")});
    QLineEdit *achievement = makeFormLine(QStringLiteral("achievementEdit"), QString(), form.dialog);
    achievement->setText(QStringLiteral("Active"));
    form.form->addRow(QStringLiteral("Learner *:"), learnerBox);
    form.form->addRow(QStringLiteral("Club / Team *:"), clubBox);
    form.form->addRow(QStringLiteral("Role:"), role);
    form.form->addRow(QStringLiteral("Achievement / Award:"), achievement);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        return writeOrSay(form.dialog, QStringLiteral("Enroll Failed"), [&](QString *error) {
            return DatabaseManager::instance()->addClubMembership(
                learnerBox->currentData().toInt(), clubBox->currentData().toInt(),
                role->currentText().trimmed(), achievement->text().trimmed(), error);
        });
    });
    if (saved) refreshAfterPosting();
}

// Works like onSaveClub, with more fields. The record's id is not set here, and a tag left blank
// is passed on empty, as nothing in this method makes one up.
void ClubsAssetsTab::onSaveAsset() {
    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Register BOM School Asset"), 500, 420, 400, 320);
    spaceFormOut(form);
    QLineEdit *tag = makeFormLine(QStringLiteral("assetTagEdit"),
                                  QStringLiteral("Auto-generated if blank e.g. BOM-LAB-022"), form.dialog);
    QLineEdit *name =
        makeFormLine(QStringLiteral("assetNameEdit"),
                     QStringLiteral("e.g. HP LaserJet Pro Printer / Bus / Lab Microscope"), form.dialog);
    QComboBox *category = makeFormCombo(QStringLiteral("assetCategoryBox"), form.dialog);
    category->addItems({QStringLiteral("ICT & Tablets"), QStringLiteral("Lab Equipment"),
                        QStringLiteral("Furniture"), QStringLiteral("School Bus/Vehicle"),
                        QStringLiteral("Sports Gear"), QStringLiteral("Buildings/Infra")});
    QLineEdit *serial = makeFormLine(QStringLiteral("serialEdit"), QString(), form.dialog);
    QLineEdit *location = makeFormLine(QStringLiteral("locationEdit"), QString(), form.dialog);
    QDoubleSpinBox *value = makeAmountSpin(QStringLiteral("valueSpin"), 0, 500000000, 25000, form.dialog);
    startEmpty(value);
    QComboBox *condition = makeFormCombo(QStringLiteral("conditionBox"), form.dialog);
    condition->addItems({QStringLiteral("Good"), QStringLiteral("Fair"), QStringLiteral("Needs Repair"),
                         QStringLiteral("Condemned")});
    QLineEdit *custodian = makeFormLine(QStringLiteral("custodianEdit"), QString(), form.dialog);
    form.form->addRow(QStringLiteral("Asset Tag:"), tag);
    form.form->addRow(QStringLiteral("Asset Name *:"), name);
    form.form->addRow(QStringLiteral("Category:"), category);
    form.form->addRow(QStringLiteral("Serial / Reg No:"), serial);
    form.form->addRow(QStringLiteral("Location / Room:"), location);
    form.form->addRow(QStringLiteral("Purchase Value:"), value);
    form.form->addRow(QStringLiteral("Condition:"), condition);
    form.form->addRow(QStringLiteral("Custodian:"), custodian);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        SchoolAssetRecord asset;
        asset.asset_tag = tag->text().trimmed();
        asset.asset_name = name->text().trimmed();
        asset.category = category->currentText();
        asset.serial_or_reg_no = serial->text().trimmed();
        asset.location = location->text().trimmed();
        // The spin box works in doubles; the amount becomes Money here, the type the record holds
        // and formatCurrency gets in refreshTab.
        asset.purchase_value = Money::fromDouble(value->value());
        asset.condition_status = condition->currentText();
        asset.custodian = custodian->text().trimmed();
        return writeOrSay(form.dialog, QStringLiteral("Save Failed"), [&](QString *error) {
            return DatabaseManager::instance()->saveSchoolAsset(asset, error);
        });
    });
    if (saved) refreshAfterPosting();
}

// Deletes the chosen asset after a question. The asset is found by the id stored in its row's
// first cell, not by its place in a list, because the page of assets is not kept after refreshTab.
void ClubsAssetsTab::onDeleteAsset() {
    const int row = chosenRow(m_assetTable);
    const QTableWidgetItem *first = row < 0 ? nullptr : m_assetTable->item(row, 0);
    // No chosen row, a missing cell and a cell without an id all end as 0, since toInt on an empty
    // value gives 0. The one test below covers the three, and no delete is sent for them.
    const int id = first ? first->data(Qt::UserRole).toInt() : 0;
    if (id < 1) {
        Prompts::instance()->information(this, QStringLiteral("Select Asset"),
                                         QStringLiteral("Select an asset row to delete."));
        return;
    }
    if (!Prompts::instance()->question(this, QStringLiteral("Delete Asset"),
                                       QStringLiteral("Remove selected BOM asset record?")))
        return;
    QString error;
    // A refusal is said, not left for the user to spot in the refreshed register.
    if (!DatabaseManager::instance()->deleteSchoolAsset(id, &error))
        Prompts::instance()->warning(this, QStringLiteral("Delete Failed"), error);
    // Runs after a refusal as well, so the table shows what the register holds now, whichever way
    // the delete went. If the asset was the only one on the last page, refreshTab steps back a
    // page.
    refreshAfterPosting();
}

} // namespace quellora
