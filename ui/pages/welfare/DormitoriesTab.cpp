// The first tab of the welfare page: boarding houses, the bed each boarder holds and the
// inter-house points.

#include "ui/pages/welfare/DormitoriesTab.h"

#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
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
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace quellora {

using namespace welfare;

namespace {

// What the tab's reads are named by when they fail.
const QString kHouses = QStringLiteral("boarding houses");
// A figure the reader cannot know from what they reach.
const QString kUnknown = QStringLiteral("\u2014");

// The order matches both the column titles in the constructor and the cells refreshTab appends for
// a house. A column added or moved here has to move in those two places as well, or figures land
// under the wrong title and the colouring of HouseVacant hits another cell.
enum HouseColumn {
    HouseName,
    HouseGender,
    HouseMatron,
    HouseCapacity,
    HouseOccupied,
    HouseVacant,
    HousePoints
};

// The house's free beds, when its occupied beds count every boarder.
QString vacantBedsText(const DormitoryRecord &house) {
    // A house holding more boarders than beds shows 0, not a negative: 40 beds with 43 occupied
    // gives max(0, -3) = 0. When the count covers just some of the boarders, the subtraction would
    // overstate the free beds, so the dash stands instead.
    return house.occupied_whole ? QString::number(std::max(0, house.bed_capacity - house.occupied))
                                : kUnknown;
}

// The houses as a dialog offers them, the one the user chose on the table chosen; with none
// chosen there, none: the first house is nobody's choice.
QComboBox *houseChoice(const QList<DormitoryRecord> &houses, int currentRow,
                       const std::function<QString(const DormitoryRecord &)> &text, QWidget *parent) {
    // Each item carries the house id as its data, which the save callbacks read back with
    // currentData(). The text is for display alone, so two houses of the same name stay distinct.
    QComboBox *box = makeFormCombo(QStringLiteral("houseBox"), parent);
    for (const DormitoryRecord &house : houses)
        box->addItem(text(house), house.id);
    takeOnlyListedChoices(box, QStringLiteral("— Choose a house —"));
    // The table row serves directly as the box index because the items were added in the list's
    // order, which is also the table's. A row of -1, or one past the end of the list, leaves the
    // box without a choice.
    if (currentRow >= 0 && currentRow < houses.size()) box->setCurrentIndex(currentRow);
    return box;
}

// Save with no house chosen names the box and stores nothing.
bool houseChosen(QComboBox *box, QWidget *form) {
    // The save callbacks that use a house box call this before reading its data: with nothing
    // chosen, currentData() is an invalid variant and toInt() would turn it into house id 0.
    return checkListChosen(box, QStringLiteral("No House Chosen"),
                           QStringLiteral("Choose the dormitory or house from the list. Nothing was saved."),
                           form);
}

} // namespace

// Builds the widgets and connects the buttons but reads no records: the tables stay empty and
// m_houses holds an empty list until refreshTab runs.
DormitoriesTab::DormitoriesTab(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout = makeTabColumn(this);
    m_summary = makeTabSummary("blue", QStringLiteral("boardingSummary"), this);
    layout->addWidget(m_summary);
    m_unread = new UnreadNotice(QStringLiteral("boardingUnread"), this);
    layout->addWidget(m_unread);

    QPushButton *add = mainButton(QStringLiteral("+ Add Dormitory / House"), this);
    QPushButton *edit = sideButton(QStringLiteral("Edit Selected House"), this);
    QPushButton *assign = sideButton(QStringLiteral("Assign Boarder to Bed"), this);
    QPushButton *award = sideButton(QStringLiteral("Award House Points"), this);
    // The lambdas fix the argument. clicked carries its own bool, the button's checked state,
    // which would otherwise arrive as editSelected; for a plain push button that is false, so Edit
    // would open an empty form.
    connect(add, &QPushButton::clicked, this, [this] { onSaveDormitory(false); });
    connect(edit, &QPushButton::clicked, this, [this] { onSaveDormitory(true); });
    connect(assign, &QPushButton::clicked, this, &DormitoriesTab::onAssignDormBed);
    connect(award, &QPushButton::clicked, this, &DormitoriesTab::onAwardHousePoints);
    layout->addWidget(makeFlowContainer({add, edit, assign, award}, this, 8, 8));

    m_splitter = makeSplitter(this);
    // The titles stand in HouseColumn order, and refreshTab supplies seven cells a row to match
    // them.
    m_houseTable = makeRecordTableWidget({{QStringLiteral("Dorm / House"), ColumnFit::Name},
                                          QStringLiteral("Gender"),
                                          {QStringLiteral("Matron / Housemaster"), ColumnFit::Name},
                                          QStringLiteral("Capacity"),
                                          QStringLiteral("Occupied"),
                                          QStringLiteral("Vacant"),
                                          QStringLiteral("House Points")},
                                         HouseName, this);
    m_houseTable->setObjectName(QStringLiteral("houseTable"));
    // A double click takes the same path as the Edit button. The clicked row is not passed on:
    // onSaveDormitory asks the table for its chosen row.
    connect(m_houseTable, &QTableWidget::cellDoubleClicked, this, [this] { onSaveDormitory(true); });
    // The learner's name starts 145 pixels wide and is then the user's to size; no column
    // stretches.
    m_allocationTable = makeRecordTableWidget({{QStringLiteral("Adm No"), ColumnFit::Code},
                                               {QStringLiteral("Learner Name"), ColumnFit::Name, 145},
                                               QStringLiteral("Grade"),
                                               {QStringLiteral("Dormitory"), ColumnFit::Name},
                                               QStringLiteral("Cubicle"),
                                               {QStringLiteral("Bed No"), ColumnFit::Code},
                                               QStringLiteral("Assigned Date")},
                                              -1, this);
    m_allocationTable->setObjectName(QStringLiteral("allocationTable"));
    m_splitter->addWidget(
        makeTablePane(QStringLiteral("Dormitories & Boarding Houses"), m_houseTable, m_splitter));
    m_splitter->addWidget(
        makeTablePane(QStringLiteral("Boarder Cubicle & Bed Allocations"), m_allocationTable, m_splitter));
    // Spare room is shared 5 to 6 between the panes, a little more going to the allocations. The
    // splitter itself is added with stretch 1, so it takes up the height the rows above it leave.
    m_splitter->setStretchFactor(0, 5);
    m_splitter->setStretchFactor(1, 6);
    layout->addWidget(m_splitter, 1);
}

// Reads houses and allocations afresh, reports both results to the notice, refills both tables and
// then writes the summary. The notice has to be told first, since summaryShown consults it before
// any figure is written. The two reads are independent: if one fails, the other's rows still show.
void DormitoriesTab::refreshTab() {
    DatabaseManager *dbm = DatabaseManager::instance();
    // Kept as a member because the edit, assign and award actions look houses up in it later. The
    // allocations serve this refresh alone and stay local.
    m_houses = dbm->fetchDormitories();
    const Fetched<QList<DormAllocationRecord>> allocations = dbm->fetchDormAllocations();
    m_unread->note(kHouses, m_houses);
    m_unread->note(QStringLiteral("bed allocations"), allocations);

    // A register that could not be read shows no rows; the notice names it.
    QList<QStringList> houseRows;
    // Running totals for the summary line. Houses of 40 beds with 38 occupied and 60 with 55 end
    // as capacity 100 and occupied 93.
    int capacity = 0, occupied = 0;
    // Held to some learners (a teacher's classes), the occupied beds are theirs alone and the free
    // ones are not known from them: those show "—", never a figure taken from the other boarders.
    bool whole = true;
    if (m_houses.ok()) {
        for (const DormitoryRecord &house : m_houses.value()) {
            houseRows.append({house.house_name, house.gender, house.matron_patron,
                              QString::number(house.bed_capacity), QString::number(house.occupied),
                              vacantBedsText(house), QString::number(house.house_points)});
            capacity += house.bed_capacity;
            occupied += house.occupied;
            // One partly counted house is enough to make the total of free beds unknown, so the
            // flag never returns to true once it has dropped.
            whole = whole && house.occupied_whole;
        }
    }
    // The loop is bounded by houseRows, not by m_houses: after a failed read there are no rows, so
    // the houses' value is not touched. Row n of the table is house n of the list, as both come
    // from the same read.
    fillRecordTable(m_houseTable, houseRows, [this, &houseRows] {
        for (int row = 0; row < houseRows.size(); ++row) {
            const DormitoryRecord &house = m_houses.value().at(row);
            // A house showing the dash keeps the ordinary ink, since neither colour could be
            // justified. Otherwise the raw difference decides: 40 beds with 40 occupied leaves 0
            // and is marked "record-alert", with 39 occupied it is "record-ok".
            if (house.occupied_whole)
                inkCell(m_houseTable, row, HouseVacant,
                        house.bed_capacity - house.occupied < 1 ? "record-alert" : "record-ok");
        }
    });

    // No enum names these columns, so the seven values appended below must follow the order of the
    // allocation titles in the constructor.
    QList<QStringList> allocationRows;
    if (allocations.ok())
        for (const DormAllocationRecord &bed : allocations.value())
            allocationRows.append({bed.admission_no, bed.student_name, bed.grade_level, bed.house_name,
                                   bed.cubicle, bed.bed_no, bed.assigned_at});
    fillRecordTable(m_allocationTable, allocationRows);

    // Houses that could not be read are no school without boarders: no figure is shown for them.
    if (!summaryShown(m_summary, m_unread)) return;
    // The vacant figure comes from the two totals, not from adding up the Vacant column: 100 beds
    // and 93 occupied give 7. It becomes a dash as soon as one house's count is partial, while
    // capacity and occupied are still shown.
    m_summary->setText(
        joinSummary({QStringLiteral("Boarding Houses: %1").arg(m_houses.value().size()),
                     QStringLiteral("Total Bed Capacity: %1").arg(capacity),
                     QStringLiteral("Occupied Beds: %1").arg(occupied),
                     QStringLiteral("Vacant Beds: %1")
                         .arg(whole ? QString::number(std::max(0, capacity - occupied)) : kUnknown)}));
}

// One form serves both adding and editing. The record's id tells them apart from here on: below 1
// it is a new house, above 0 a stored one. Cancelling leaves the tables as they are.
void DormitoriesTab::onSaveDormitory(bool editSelected) {
    DormitoryRecord house;
    if (editSelected) {
        // Adding needs no list, so a failed read blocks just the edit, which would have no record
        // to start from.
        if (unreadWarned(this, m_houses, kHouses)) return;
        const int row = chosenRow(m_houseTable);
        if (row < 0 || row >= m_houses.value().size()) {
            Prompts::instance()->information(this, QStringLiteral("Select House"),
                                             QStringLiteral("Select a dormitory row to edit."));
            return;
        }
        // A copy of the whole record, so the id and the other fields the form does not show travel
        // through to the save.
        house = m_houses.value().at(row);
    } else {
        // Starting figure for a new house. The 60 further down applies to a stored house whose
        // capacity is below 1.
        house.bed_capacity = 40;
    }

    const FormDialog form = makeFormDialog(this,
                                           house.id < 1 ? QStringLiteral("Add Dormitory / Boarding House")
                                                        : QStringLiteral("Edit Dormitory / House"),
                                           480, 380, 360, 280);
    QLineEdit *name = makeFormLine(QStringLiteral("houseNameEdit"),
                                   QStringLiteral("e.g. Mt. Kenya House / Kilimanjaro Dorm"), form.dialog);
    name->setText(house.house_name);
    QComboBox *gender = makeFormCombo(QStringLiteral("genderBox"), form.dialog);
    gender->addItems({QStringLiteral("Girls"), QStringLiteral("Boys"), QStringLiteral("Mixed")});
    // None chosen for the user: "Girls" stood for a house nobody said was one.
    takeOnlyListedChoices(gender, QStringLiteral("— Choose —"));
    if (!house.gender.isEmpty()) {
        // findText matches the whole text and its case by default, so a stored "girls" is not
        // found among the choices and is added as an entry of its own.
        int index = gender->findText(house.gender);
        // A stored allocation the list no longer offers is kept as it stands.
        if (index < 0) {
            gender->addItem(house.gender);
            index = gender->count() - 1;
        }
        gender->setCurrentIndex(index);
    }
    auto *capacity = new CheckedSpinBox(form.dialog);
    capacity->setObjectName(QStringLiteral("capacitySpin"));
    capacity->setRange(1, 1000);
    // The range is set first, because a spin box holds a value to the range in force when it is
    // set. A stored capacity of 0 would otherwise appear as 1; here it is offered as 60.
    capacity->setValue(house.bed_capacity < 1 ? 60 : house.bed_capacity);
    QLineEdit *matron =
        makeFormLine(QStringLiteral("matronEdit"),
                     QStringLiteral("e.g. Mrs. Wanjiku Mwangi / Mr. Otieno Ochieng"), form.dialog);
    matron->setText(house.matron_patron);
    QLineEdit *notes = makeFormLine(QStringLiteral("notesEdit"),
                                    QStringLiteral("Wing / Block / Fire Exit notes"), form.dialog);
    notes->setText(house.notes);
    form.form->addRow(QStringLiteral("House / Dormitory Name *:"), name);
    form.form->addRow(QStringLiteral("Gender Allocation:"), gender);
    form.form->addRow(QStringLiteral("Bed Capacity:"), capacity);
    form.form->addRow(QStringLiteral("Matron / Housemaster:"), matron);
    form.form->addRow(QStringLiteral("Wing / Notes:"), notes);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        // Trimmed before the test, so a name made of spaces counts as missing.
        const QString houseName = name->text().trimmed();
        if (houseName.isEmpty())
            return sayInvalid(form.dialog, QStringLiteral("Dormitory name is required."));
        if (!checkListChosen(gender, QStringLiteral("Validation"),
                             QStringLiteral("Choose the house's Gender Allocation. Nothing was saved."),
                             form.dialog))
            return false;
        // Each attempt starts from the record as it was when the form opened, so nothing typed in
        // a refused attempt lingers in house.
        DormitoryRecord edited = house;
        edited.house_name = houseName;
        edited.gender = gender->currentText();
        edited.bed_capacity = capacity->value();
        edited.matron_patron = matron->text().trimmed();
        edited.notes = notes->text().trimmed();
        // The form does not show the points: the house keeps the total it holds now, which
        // the portal may have raised since the table was read.
        if (edited.id > 0) {
            // Unread, the points on screen could undo an award made since: nothing is saved.
            const Fetched<QList<DormitoryRecord>> stored = DatabaseManager::instance()->fetchDormitories();
            if (unreadWarned(form.dialog, stored, kHouses)) return false;
            // If the table was read at 120 points and an award has since made it 130, the save
            // carries 130 and the award survives. A house no longer in the fresh list keeps the
            // points it was opened with.
            for (const DormitoryRecord &now : stored.value())
                if (now.id == edited.id) edited.house_points = now.house_points;
        }
        return writeOrSay(form.dialog, QStringLiteral("Save Failed"), [&](QString *error) {
            return DatabaseManager::instance()->saveDormitory(edited, error);
        });
    });
    if (saved) refreshAfterPosting();
}

// Checks what the form depends on before building it: the houses were read, there is at least one,
// and there are learners to offer. The read comes first so that a failed one is not reported as a
// school without dormitories.
void DormitoriesTab::onAssignDormBed() {
    if (unreadWarned(this, m_houses, kHouses)) return;
    if (m_houses.value().isEmpty()) {
        Prompts::instance()->information(this, QStringLiteral("No Dormitories"),
                                         QStringLiteral("Add a dormitory / boarding house first."));
        return;
    }
    const std::optional<OfferedLearners> offered = learnersForForm(
        this, QStringLiteral("Enroll students before assigning boarding beds."), QStringLiteral("Active"));
    if (!offered) return;
    // A reference into the optional, which lives until the end of this method and so outlasts the
    // form's callbacks.
    const OfferedLearners &learners = *offered;

    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Assign Boarder to Cubicle & Bed"), 500, 360, 380, 280);
    LearnerChoiceBox *learnerBox = makeLearnerChoice(
        learners,
        [](const StudentRecord &learner) {
            // The three values go in through a single arg() call, which substitutes them in one
            // pass: a percent sign inside a grade or status is not taken for a placeholder.
            return QStringLiteral(" (%1) — %2 [%3]")
                .arg(learner.admission_no, learner.grade_level, learner.boarding_status);
        },
        form.dialog);
    QComboBox *houseBox = houseChoice(
        m_houses.value(), chosenRow(m_houseTable),
        [](const DormitoryRecord &house) {
            // The used beds are left out when the count is partial, since "5/40 beds used" would
            // read as 35 free. Such a house reads "(40 beds)", a fully counted one "(38/40 beds
            // used)".
            if (!house.occupied_whole)
                return QStringLiteral("%1 (%2 beds)").arg(house.house_name).arg(house.bed_capacity);
            return QStringLiteral("%1 (%2/%3 beds used)")
                .arg(house.house_name)
                .arg(house.occupied)
                .arg(house.bed_capacity);
        },
        form.dialog);
    QLineEdit *cubicle = makeFormLine(QStringLiteral("cubicleEdit"), QString(), form.dialog);
    cubicle->setText(QStringLiteral("Cube A"));
    QLineEdit *bed = makeFormLine(QStringLiteral("bedEdit"), QStringLiteral("e.g. Bed B-04"), form.dialog);
    form.form->addRow(QStringLiteral("Learner:"), learnerBox);
    form.form->addRow(QStringLiteral("Dormitory / House:"), houseBox);
    form.form->addRow(QStringLiteral("Cubicle / Wing:"), cubicle);
    form.form->addRow(QStringLiteral("Bed Number *:"), bed);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        if (!houseChosen(houseBox, form.dialog)) return false;
        return writeOrSay(form.dialog, QStringLiteral("Bed Assignment Failed"), [&](QString *error) {
            return DatabaseManager::instance()->allocateDormitory(
                learnerBox->currentData().toInt(), houseBox->currentData().toInt(), cubicle->text().trimmed(),
                bed->text().trimmed(), error);
        });
    });
    if (saved) refreshAfterPosting();
}

// Adds to or takes from a house's points. The figure handed to the database is the change typed
// in, not a new total, so the total shown in the box, which dates from the last read, does not
// enter into the result.
void DormitoriesTab::onAwardHousePoints() {
    // The order matters: the list is looked at after the read is known to have succeeded. With no
    // houses the action ends without a message, unlike assigning a bed.
    if (unreadWarned(this, m_houses, kHouses) || m_houses.value().isEmpty()) return;
    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Award Inter-House Competition Points"), 440, 260, 340, 220);
    QComboBox *houseBox = houseChoice(
        m_houses.value(), chosenRow(m_houseTable),
        [](const DormitoryRecord &house) {
            // The points are turned into text first because the form of arg() that fills several
            // places at once takes strings.
            return QStringLiteral("%1 (%2 pts)").arg(house.house_name, QString::number(house.house_points));
        },
        form.dialog);
    auto *points = new CheckedSpinBox(form.dialog);
    points->setObjectName(QStringLiteral("pointsSpin"));
    // Negative values are allowed so that points can be deducted: -20 takes twenty away.
    points->setRange(-500, 1000);
    points->setValue(10);
    // Points are awarded as typed: an untouched form gave a house 10 nobody awarded.
    startEmpty(points);
    QLineEdit *reason = makeFormLine(
        QStringLiteral("reasonEdit"),
        QStringLiteral("e.g. Best Dorm Cleanliness Inspection / Inter-House Athletics"), form.dialog);
    form.form->addRow(QStringLiteral("House / Dormitory:"), houseBox);
    form.form->addRow(QStringLiteral("Points (+/-):"), points);
    form.form->addRow(QStringLiteral("Reason:"), reason);
    addSaveCancel(form);
    const bool saved = runFormDialog(form, [&] {
        if (!houseChosen(houseBox, form.dialog)) return false;
        return writeOrSay(form.dialog, QStringLiteral("Update Failed"), [&](QString *error) {
            return DatabaseManager::instance()->awardHousePoints(houseBox->currentData().toInt(),
                                                                 points->value(), error);
        });
    });
    if (saved) refreshAfterPosting();
}

} // namespace quellora
