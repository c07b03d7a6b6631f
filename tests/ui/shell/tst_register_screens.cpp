// Every register of the program drawn in the main window at a laptop's and a desktop's size, in
// both themes, on the demonstration school with learners of 40, 53 and 57 characters, the longest
// codes and references a school writes, more fee payments than a screen of the ledger shows and
// the month's payroll: no code cell (admission number, ISBN, receipt, tag, serial, endpoint) and
// no amount, date or count is cut to "…", no name of up to 24 characters either (a longer one shows
// its first 24, a code joined to it whole), and none of up
// to 40 (learner, book, club, patron, route, driver, subject) where the register's columns fit
// with names at 40; no register runs past the edge of the pane that holds it; none hides an
// amount, date, status or code off its right edge while free text or a name beyond 24
// characters is wider than it must be, nor scrolls sideways where its columns would fit once
// headers wider than what they hold go onto two lines. Where that is all, the table scrolls
// sideways instead; at a laptop's size only the registers listed below still do. The fee ledger
// keeps eight rows in view on a laptop's screen.
// With QUELLORA_SCREENSHOT_DIR set, each page and tab is kept there.

#include "MainWindowFixture.h"
#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceRecords.h"
#include "core/finance/ExpenseRecords.h"
#include "core/finance/FinanceRecords.h"
#include "core/gatepasses/GatePassRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/library/LibraryRecords.h"
#include "core/payroll/PayrollRecords.h"
#include "core/staff/StaffRecords.h"
#include "core/store/StoreRecords.h"
#include "core/util/Clock.h"
#include "core/util/Money.h"
#include "core/welfare/WelfareRecords.h"
#include "support/CatalogueBook.h"
#include "support/ElidedCells.h"
#include "ui/pages/PageIndex.h"
#include "ui/pages/assessments/ProjectBrowser.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/RecordCellDelegate.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <algorithm>

using namespace quellora;
using namespace quellora::test;

namespace {

// Learners with names as long as a school writes them: one of 40 characters, which always shows
// whole, and one of 57, which a register may cut after its first 40.
const QString kFortyCharacterName = QStringLiteral("Akinyi Muthoni Kamau-Otieno Achieng Mwai");
const QString kLongName = QStringLiteral("Wanjiku Nyambura Achieng-Odhiambo Chepkoech Wairimu Njeri");
// A learner of 53 characters who pays term after term by mobile money: with the demonstration
// school's rows the fee ledger holds more than a screen of them, so its scroll bar shows.
const QString kPayingLongName = QStringLiteral("Nyokabi Wambui Chepkoech-Odhiambo Achieng Wairimu Ayo");
constexpr int kLongNamePayments = 4;

int saveLearner(const QString &admissionNo, const QString &name) {
    DatabaseManager *dbm = DatabaseManager::instance();
    StudentRecord learner;
    learner.admission_no = admissionNo;
    learner.full_name = name;
    learner.grade_level = QStringLiteral("Grade 7 (JSS)");
    learner.stream = QStringLiteral("East");
    learner.nemis_upi = QStringLiteral("UPI-KE-2026-00%1").arg(admissionNo.right(7));
    learner.boarding_status = QStringLiteral("Boarding");
    learner.guardian_phone = QStringLiteral("+254712345678");
    if (!dbm->saveStudent(learner)) return 0;
    return dbm->fetchStudents(learner.admission_no, QString(), QString()).value().value(0).id;
}

bool payFees(int learner, const QString &reference) {
    FeeTransactionRecord payment;
    payment.student_id = learner;
    payment.tx_type = QStringLiteral("PAYMENT");
    payment.payment_method = QStringLiteral("Mobile Money");
    payment.reference_code = reference;
    payment.votehead = QStringLiteral("Term 1 Tuition & Fees");
    payment.amount = Money::fromCents(1500000);
    payment.term = QStringLiteral("Term 1");
    payment.academic_year = QStringLiteral("2026");
    return DatabaseManager::instance()->recordFeeTransaction(payment);
}

// A learner's bill for the third term of 2026.
FeeTransactionRecord termThreeInvoice(int learner, const QString &reference, const QString &votehead,
                                      qint64 cents) {
    FeeTransactionRecord charge;
    charge.student_id = learner;
    charge.tx_type = QStringLiteral("INVOICE");
    charge.payment_method = QStringLiteral("Invoice");
    charge.reference_code = reference;
    charge.votehead = votehead;
    charge.amount = Money::fromCents(cents);
    charge.term = QStringLiteral("Term 3");
    charge.academic_year = QStringLiteral("2026");
    return charge;
}

bool recordMark(int learner) {
    AssessmentRecord mark;
    mark.student_id = learner;
    mark.subject = QStringLiteral("Pre-Technical & Computer Studies");
    mark.term = QStringLiteral("Term 3");
    mark.academic_year = QStringLiteral("2026");
    mark.exam_type = QStringLiteral("End-Term Assessment");
    mark.score = 78;
    mark.teacher_remarks = QStringLiteral("Very good competency in the strand");
    // Filed by a role that records marks.
    const ActingUserScope recorder(userOfRole(QStringLiteral("Principal")));
    return DatabaseManager::instance()->saveAssessment(mark);
}

// A learner's pass out to the dentist, authorised by the principal.
GatePassRecord dentalPass(const StudentRecord &learner) {
    GatePassRecord pass;
    pass.student_id = learner.id;
    pass.admission_no = learner.admission_no;
    pass.student_name = learner.full_name;
    pass.grade_level = learner.grade_level;
    pass.stream = learner.stream;
    pass.pass_type = QStringLiteral("Medical / Hospital");
    pass.reason = QStringLiteral("Dental review at the Sub-County Hospital");
    pass.authorized_by = QStringLiteral("Dr. Jane Njeri Karanja (Principal)");
    pass.departure_time = QStringLiteral("2026-11-12 09:00");
    pass.expected_return_time = QStringLiteral("2026-11-12 16:30");
    pass.guardian_phone = learner.guardian_phone;
    return pass;
}

// The two long-named learners, and a row in each register with codes and references as long as a
// school writes them.
bool seedLongNamesAndCodes() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const int id = saveLearner(QStringLiteral("ADM-2026-00042-B"), kLongName);
    const int forty = saveLearner(QStringLiteral("ADM-2026-00043-B"), kFortyCharacterName);
    const int paying = saveLearner(QStringLiteral("ADM-2026-00044-B"), kPayingLongName);
    if (id < 1 || forty < 1 || paying < 1) return false;
    for (int payment = 0; payment < kLongNamePayments; ++payment)
        // A reference is posted once to a learner: each term's payment has its own.
        if (!payFees(paying, QStringLiteral("MPESA-QX7Y8Z9W0V-REF-2026-LON%1").arg(payment))) return false;
    const StudentRecord learner = dbm->fetchStudentById(id).value();

    LibraryBookRecord book;
    book.isbn = QStringLiteral("978-9966-01-200-1-COPY-042");
    book.title = QStringLiteral("Secondary Mathematics Form Two");
    book.author = QStringLiteral("Kenya Literature Bureau");
    book.category = QStringLiteral("Mathematics");
    book.total_copies = 3;
    book.available_copies = 3;
    if (!dbm->saveLibraryBook(book) ||
        !dbm->borrowBook(catalogueBookId(book.isbn), id, QStringLiteral("2026-12-29")))
        return false;

    SickbayVisitRecord visit;
    visit.student_id = id;
    visit.symptoms = QStringLiteral("Fever 38.4C, headache");
    visit.treatment_given = QStringLiteral("Paracetamol 500mg");
    visit.recorded_by = QStringLiteral("School Nurse");
    DisciplineCaseRecord incident;
    incident.student_id = id;
    incident.category = QStringLiteral("Lateness");
    incident.description = QStringLiteral("Late for morning preps three times this week");
    CertificateCollectionRecord certificate;
    certificate.student_id = id;
    certificate.cert_type = QStringLiteral("KCSE Original Certificate");
    certificate.cert_serial_no = QStringLiteral("KNEC/KCSE/2025/00912345");
    certificate.collected_by = QStringLiteral("Self");
    certificate.collector_id_no = QStringLiteral("34567812");
    SchoolAssetRecord asset;
    asset.asset_tag = QStringLiteral("BOM-ICT-2026-000123");
    asset.asset_name = QStringLiteral("Projector");
    asset.category = QStringLiteral("ICT & Tablets");
    asset.purchase_value = Money::fromCents(8500000);
    PocketMoneyTxRecord deposit;
    deposit.student_id = id;
    deposit.tx_type = QStringLiteral("DEPOSIT");
    deposit.amount = Money::fromCents(150000);
    deposit.ref_code = QStringLiteral("QWE12RTY34");
    HardwareDeviceRecord device;
    device.device_uid = QStringLiteral("USB_HID:1A86:7523:BARCODE_QR_WEDGE");
    device.name = QStringLiteral("2D QR / Barcode Scanner");
    device.category = QStringLiteral("Barcode Scanner");
    device.transport = QStringLiteral("USB");
    device.endpoint = QStringLiteral("/dev/input/by-id/usb-1a86_7523-event-kbd");
    device.vendor_product_id = QStringLiteral("1A86:7523");
    device.status = QStringLiteral("Online");
    BiometricEnrollmentRecord enrolment;
    enrolment.person_type = QStringLiteral("STUDENT");
    enrolment.person_id = id;
    enrolment.person_code = learner.admission_no;
    enrolment.person_name = learner.full_name;
    enrolment.device_user_id = QStringLiteral("2026000042");
    enrolment.card_uid = QStringLiteral("RFID-KE-0000912345");
    enrolment.template_hash = QStringLiteral("ZKFP10-SHA256-AUTO-0042");
    BiometricPunchLogRecord punch;
    punch.device_name = QStringLiteral("ZKTeco K40 Pro");
    punch.device_endpoint = QStringLiteral("192.168.100.201:4370");
    punch.device_user_id = enrolment.device_user_id;
    punch.verify_mode = QStringLiteral("FINGERPRINT");
    punch.punch_timestamp = QStringLiteral("2026-03-02 07:48:00");
    punch.mapped_person_type = QStringLiteral("STUDENT");
    punch.mapped_person_id = id;
    punch.mapped_code = learner.admission_no;
    punch.mapped_name = learner.full_name;
    punch.match_strategy = QStringLiteral("DEVICE_USER_ID");
    punch.notes = QStringLiteral("100% match");
    punch.attendance_action = QStringLiteral("MARKED_PRESENT");
    // The reference a statement gives a paybill payment, as long as it comes.
    if (!payFees(id, QStringLiteral("MPESA-SLK4H7Q2ZX-000912-PAYBILL-522533")) ||
        !payFees(forty, QStringLiteral("MPESA-SLK4H7Q2ZX-000913")) || !recordMark(id) || !recordMark(forty))
        return false;
    GatePassRecord pass = dentalPass(learner);
    ExpenseRecord voucher;
    voucher.expense_date = QStringLiteral("2026-11-05");
    voucher.category = QStringLiteral("Science Lab & CBC Consumables");
    voucher.amount = Money::fromCents(14500000);
    voucher.payee = QStringLiteral("Kenya Literature Bureau (KLB)");
    voucher.payment_mode = QStringLiteral("Bank Transfer");
    voucher.ref_code = QStringLiteral("EFT-KCB-2026-000912345-NAIROBI-BRANCH");
    voucher.approved_by = QStringLiteral("Dr. Jane Njeri Karanja");
    voucher.notes = QStringLiteral("Term 3 laboratory restock");
    InventoryItemRecord stock;
    stock.item_code = QStringLiteral("STK-KITCHEN-2026-000123");
    stock.item_name = QStringLiteral("Cooking Oil (20 Litre Jerrican)");
    stock.category = QStringLiteral("Food & Kitchen Rations");
    stock.unit = QStringLiteral("Litres");
    stock.quantity_in_stock = 40;
    stock.unit_cost = Money::fromCents(520000);
    stock.supplier = QStringLiteral("Bidco Africa");
    if (!dbm->saveInventoryItem(stock)) return false;
    // The month's payroll, so its register has rows to show.
    if (dbm->generateMonthlyPayroll(Clock::currentDate().toString(QStringLiteral("yyyy-MM")), true) < 1)
        return false;
    return dbm->recordSickbayVisit(visit) && dbm->recordDisciplineCase(incident) &&
           dbm->recordCertificateCollection(certificate) && dbm->saveSchoolAsset(asset) &&
           dbm->recordPocketMoney(deposit) && dbm->saveHardwareDevice(device) &&
           dbm->saveBiometricEnrollment(enrolment) && dbm->addBiometricPunchLog(punch) &&
           dbm->saveGatePass(pass) && dbm->recordExpense(voucher);
}

// A school of long names as schools write them, beside the demonstration school's rows: two
// learners of 54 characters, each billed a votehead of 40 characters and paying it by mobile
// money, one of them out on a gate pass, and two staff members of 54 characters on the month's
// payroll, which the registers show among the demonstration school's.
const QString kFiftyFourLearners[] = {
    QStringLiteral("Nyokabi Wambui Chepkoech-Odhiambo Achieng Wairimu Ayoo"),
    QStringLiteral("Wanjiru Nyambura Achieng-Odhiambo Chepkoech Wairimu Nj")};
const QString kFiftyFourStaff[] = {QStringLiteral("Kiprotich Cheruiyot Kipchumba-Langat Kimutai Rotich Bo"),
                                   QStringLiteral("Akinyi Muthoni Kamau-Otieno Achieng Mwai Chepkoech Wam")};
const QString kFortyCharacterVotehead = QStringLiteral("Boarding, Meals & Co-Curricular Activity");

bool seedFiftyFourCharacterNames() {
    DatabaseManager *dbm = DatabaseManager::instance();
    int number = 50;
    for (const QString &name : kFiftyFourLearners) {
        ++number;
        const int id = saveLearner(QStringLiteral("ADM-2026-000%1").arg(number), name);
        if (id < 1) return false;
        FeeTransactionRecord charge =
            termThreeInvoice(id, QStringLiteral("BILL-T3-0%1").arg(number), kFortyCharacterVotehead, 1850000);
        FeeTransactionRecord payment = charge;
        payment.tx_type = QStringLiteral("PAYMENT");
        payment.payment_method = QStringLiteral("Mobile Money");
        payment.reference_code = QStringLiteral("SLK4H7Q%1ZX").arg(number);
        payment.amount = Money::fromCents(1200000);
        if (!dbm->recordFeeTransaction(charge) || !dbm->recordFeeTransaction(payment)) return false;
        if (number > 51) continue;
        GatePassRecord pass = dentalPass(dbm->fetchStudentById(id).value());
        if (!dbm->saveGatePass(pass)) return false;
    }
    // The registry is a head's, as the school's accounts hold them.
    const UserRecord before = dbm->currentUser();
    signInHead();
    bool saved = true;
    for (const QString &name : kFiftyFourStaff) {
        StaffRecord member;
        member.staff_no = QStringLiteral("STF-%1").arg(++number);
        member.full_name = name;
        member.tsc_number = QStringLiteral("TSC-8011%1").arg(number);
        member.role_department = QStringLiteral("STEM & Mathematics");
        member.qualification = QStringLiteral("B.Ed (Science)");
        member.phone = QStringLiteral("0712345%1").arg(number, 3, 10, QLatin1Char('0'));
        member.basic_salary = Money::fromCents(6800000);
        member.status = QStringLiteral("Active");
        saved = saved && dbm->saveStaff(member);
    }
    dbm->setCurrentUser(before);
    return saved;
}

// Whether a register runs past the edge of a pane that holds it (a splitter's side, a card, a
// page that does not scroll sideways): what lies beyond is never seen. Empty when it does not.
QString clippedByItsPane(const QWidget *table) {
    const QWidget *window = table->window();
    const QRect whole(table->mapTo(window, QPoint(0, 0)), table->size());
    for (const QWidget *pane = table->parentWidget(); pane && pane != window; pane = pane->parentWidget()) {
        const QRect shown(pane->mapTo(window, QPoint(0, 0)), pane->size());
        if (whole.right() > shown.right() + 1)
            return QStringLiteral("%1 cut %2 px short by %3 \"%4\"")
                .arg(table->objectName())
                .arg(whole.right() - shown.right())
                .arg(QString::fromLatin1(pane->metaObject()->className()), pane->objectName());
    }
    return {};
}

// A register that scrolls sideways while another pane stands beside it: stacked, it would have
// had the page's width.
QString scrollsBesideAPane(const QTableView *table) {
    if (!table->horizontalScrollBar()->isVisible()) return {};
    for (const QWidget *pane = table; pane; pane = pane->parentWidget()) {
        const auto *splitter = qobject_cast<const QSplitter *>(pane->parentWidget());
        if (!splitter || splitter->orientation() != Qt::Horizontal) continue;
        int shown = 0;
        for (int i = 0; i < splitter->count(); ++i)
            shown += splitter->widget(i)->isVisible() ? 1 : 0;
        if (shown > 1)
            return QStringLiteral("%1 scrolls sideways beside another pane (%2 of %3 px)")
                .arg(table->objectName())
                .arg(table->viewport()->width())
                .arg(table->horizontalHeader()->length());
    }
    return {};
}

// What a column of a register must keep: its least width, and whether it may give way at all (an
// amount, date, status or code never does). Read from what the cells hold, not only from what
// the column declares: a text beyond 40 characters holding a blank is a name or free text,
// whatever the column calls itself ("Name (ADM-…)" and "Mobile Money (REF)" are names). A name
// keeps its first nameCap characters (whole when it is no longer), a text that reads as one in
// a column of another kind its first 40; free text keeps the table's
// floor; what never gives way keeps its widest value. None is narrower than its header (header:
// one line, or two broken at a blank); a starting width is where a column starts, not room it
// keeps while something else leaves the view.
struct ColumnLeast {
    int width = 0;
    bool givesWay = false;
};

ColumnLeast leastColumnWidth(const QTableView *table, int column, int header, int nameCap) {
    const QAbstractItemModel *model = table->model();
    const ColumnFit fit = columnFitOf(table, column);
    const int grid = table->showGrid() ? 1 : 0;
    const QFontMetrics metrics = table->fontMetrics();
    // Free text gives way to its floor whatever width it starts at.
    if (fit == ColumnFit::Text) return {std::max(header, table->property(kTextFloorProperty).toInt()), true};
    int least = header;
    int whole = least;
    bool wordsBeyondForty = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const QString text = index.data().toString();
        const int drawn = table->sizeHintForIndex(index).width() + grid;
        whole = std::max(whole, drawn);
        wordsBeyondForty = wordsBeyondForty || (text.size() > kWholeNameLength && text.contains(u' '));
        // A column that does not call itself a name is held to the first 40 characters of what
        // reads as one.
        const int cap = fit == ColumnFit::Name ? nameCap : kWholeNameLength;
        if (nameLength(text) <= cap) {
            least = std::max(least, drawn);
            continue;
        }
        const int padding = drawn - metrics.horizontalAdvance(text);
        least = std::max(least, padding + metrics.horizontalAdvance(nameShownAt(text, cap)));
    }
    return fit == ColumnFit::Name || wordsBeyondForty ? ColumnLeast{least, true} : ColumnLeast{whole, false};
}

// The width a register's columns need once free text is at its floor, names keep their first
// nameCap characters and headers wider than what their column holds are broken onto two lines;
// a pixel a column more, the view's rounding.
int leastColumnsWidth(const QTableView *table, int nameCap) {
    const QHeaderView *header = table->horizontalHeader();
    int least = 0;
    for (int column = 0; column < header->count(); ++column)
        if (!header->isSectionHidden(column))
            least +=
                leastColumnWidth(table, column, twoLineHeaderSize(header, column).width(), nameCap).width + 1;
    return least;
}

// The name cells cut to "…" that had to show whole: a name of up to 24 characters always does,
// one of up to 40 wherever the register's columns fit with names at their first 40.
QStringList namesCutThoughTheyFit(const QTableView *table) {
    const bool roomForForty = leastColumnsWidth(table, kWholeNameLength) <= table->viewport()->width();
    return elidedCells(table, {ColumnFit::Name}, roomForForty ? kWholeNameLength : kShortestNameLength);
}

// A register that scrolls sideways with an amount, date, status or code column out past its
// right edge, while free text or names beyond 24 characters are wider than they must be: had
// they given way, the column would have shown. Empty when it does not.
QString hidesWhatCouldShow(const QTableView *table) {
    const QHeaderView *header = table->horizontalHeader();
    const int room = table->viewport()->width();
    if (header->length() <= room) return {};
    int slack = 0;
    QStringList hidden;
    for (int column = 0; column < header->count(); ++column) {
        if (header->isSectionHidden(column)) continue;
        const ColumnLeast least =
            leastColumnWidth(table, column, header->sectionSizeHint(column), kShortestNameLength);
        if (least.givesWay)
            slack += std::max(0, header->sectionSize(column) - least.width);
        else if (header->sectionPosition(column) + header->sectionSize(column) > room)
            hidden << table->model()->headerData(column, Qt::Horizontal).toString();
    }
    // A pixel a column is the view's rounding, not room.
    if (hidden.isEmpty() || slack <= header->count()) return {};
    return QStringLiteral("%1 hides \"%2\" past its right edge while %3 px of free text and names "
                          "could give way")
        .arg(table->objectName(), hidden.join(QStringLiteral("\", \"")))
        .arg(slack);
}

// A register that scrolls sideways though its columns fit the view once free text is at its
// floor, names keep their first 24 characters, and headers wider than what their column holds
// are broken onto two lines. Empty when it does not.
QString scrollsThoughItFits(const QTableView *table) {
    const int room = table->viewport()->width();
    if (table->horizontalHeader()->length() <= room) return {};
    const int least = leastColumnsWidth(table, kShortestNameLength);
    if (least > room) return {};
    return QStringLiteral("%1 scrolls sideways (%2 of %3 px) though its columns fit in %4 px once free "
                          "text, names and wide headers give way")
        .arg(table->objectName())
        .arg(table->horizontalHeader()->length())
        .arg(room)
        .arg(least);
}

// The registers that still scroll sideways at 1366x768 on the demonstration school with the rows
// above, though free text is at its floor, names are at 24 characters and no column keeps room
// beyond what it holds, or have nothing left to give (the Students register's curriculum and
// grade with its pathway and the gate passes' grade and stream, which are codes, and their pass
// types, whole as a status is; the payroll's amounts): how wide their columns are, and their view,
// in the light theme and the dark. A name at 24 characters shows them all, then "…", and one
// joined to its code ("Name (ADM-…)") keeps 24 characters of the name besides its code: the fee
// ledger, the punch log and the certificate register, which cut such names to a few letters,
// scroll now. A channel joined to a reference longer than 24 characters gives way as a name does
// (the fee ledger's and the vouchers' "Channel & Ref"), so those two scroll less; a name cut
// after its first characters keeps the pixel its fractional advance needs, a column's width
// a pixel more. The Students register and the gate passes show their codes, amounts, dates and
// status first and scroll to the names and free text after them.
struct StillScrolls {
    const char *table;
    int lightColumns;
    int lightView;
    int darkColumns;
    int darkView;
};
constexpr StillScrolls kStillScrolls[] = {
    {"studentsTable", 1348, 1084, 1350, 1084},    {"expenseTable", 1140, 1058, 1143, 1056},
    {"gatePassTable", 1492, 1058, 1490, 1056},    {"payrollTable", 1165, 1058, 1165, 1056},
    {"financeLedger", 1114, 1062, 1122, 1060},    {"punchTable", 1205, 1058, 1202, 1056},
    {"certificateTable", 1141, 1058, 1140, 1056},
};

// A register at 1366x768 that scrolls sideways off the list, or further than the list says.
// Empty when it does not.
QString scrollsOffTheList(const QTableView *table, bool dark) {
    const int columns = table->horizontalHeader()->length();
    const int view = table->viewport()->width();
    if (columns <= view) return {};
    for (const StillScrolls &listed : kStillScrolls) {
        if (table->objectName() != QLatin1String(listed.table)) continue;
        const int listedColumns = dark ? listed.darkColumns : listed.lightColumns;
        const int listedView = dark ? listed.darkView : listed.lightView;
        if (columns - view <= listedColumns - listedView) return {};
        return QStringLiteral("%1 scrolls sideways (%2 of %3 px), further than the %4 of %5 px listed")
            .arg(table->objectName())
            .arg(columns)
            .arg(view)
            .arg(listedColumns)
            .arg(listedView);
    }
    return QStringLiteral("%1 scrolls sideways (%2 of %3 px) and is not on the list of those that still do")
        .arg(table->objectName())
        .arg(columns)
        .arg(view);
}

// The name cells that show fewer than their first 24 characters (before a joined code, which
// stays whole): where room is short a name gives way to its first 24, and no further.
QStringList namesCutBelowTheShortest(const QTableView *table) {
    QStringList cut;
    const QAbstractItemModel *model = table->model();
    for (int column = 0; column < model->columnCount(); ++column) {
        if (table->isColumnHidden(column) || columnFitOf(table, column) != ColumnFit::Name) continue;
        if (table->columnViewportPosition(column) + table->columnWidth(column) > table->viewport()->width())
            continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, column);
            const QString whole = index.data().toString();
            const QString shown = shownCellText(table, index);
            const QString kept = whole.left(std::min<qsizetype>(nameLength(whole), kShortestNameLength));
            if (shown != whole && !shown.startsWith(kept))
                cut << QStringLiteral("%1 row %2 cuts \"%3\" to \"%4\"")
                           .arg(table->objectName())
                           .arg(row)
                           .arg(whole, shown);
        }
    }
    return cut;
}

// What a register shows cut at any place of its sideways scroll bar, and where its scroll hides
// what it holds: at every place, each code, amount, date, status or class whole in view shows
// whole in a column wide enough for it, and a cell the view's edge cuts shows its text whole in
// its part in view or ends in "…" there (never "202" for a date); a name whole in view shows its
// first 24 characters at least; the widths are those of the first place; every column a scroll
// can show whole is whole at some place, and a register that scrolls has its bar in view. Empty
// when nothing is cut.
QStringList cutAtSomeBarPlace(QTableView *table) {
    QStringList faults;
    const QAbstractItemModel *model = table->model();
    QScrollBar *bar = table->horizontalScrollBar();
    const int before = bar->value();
    const int room = table->viewport()->width();
    const int grid = table->showGrid() ? 1 : 0;
    const int columns = model->columnCount();
    QList<int> widths;
    for (int column = 0; column < columns; ++column)
        widths << table->columnWidth(column);
    QList<bool> seenWhole(columns, false);
    const auto header = [model](int column) { return model->headerData(column, Qt::Horizontal).toString(); };
    for (int place = bar->minimum(); place <= bar->maximum(); ++place) {
        bar->setValue(place);
        QApplication::processEvents();
        for (int column = 0; column < columns; ++column) {
            if (table->isColumnHidden(column)) continue;
            if (table->columnWidth(column) != widths.at(column)) {
                faults << QStringLiteral("%1 at place %2 sizes \"%3\" %4 px, not %5")
                              .arg(table->objectName())
                              .arg(place)
                              .arg(header(column))
                              .arg(table->columnWidth(column))
                              .arg(widths.at(column));
                continue;
            }
            const int left = table->columnViewportPosition(column);
            const int right = left + table->columnWidth(column);
            if (right <= 0 || left >= room) continue;
            const bool whole = left >= 0 && right <= room;
            seenWhole[column] = seenWhole.at(column) || whole;
            // A column the view's edge cuts is judged with every cell in view below.
            const ColumnFit fit = columnFitOf(table, column);
            if (fit == ColumnFit::Text || !whole) continue;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, column);
                const QString text = index.data().toString();
                const QString shown = shownCellText(table, index);
                bool cut = false;
                if (fit == ColumnFit::Name)
                    cut = shown != text && !shown.startsWith(text.left(
                                               std::min<qsizetype>(nameLength(text), kShortestNameLength)));
                else
                    cut = shown != text || table->sizeHintForIndex(index).width() + grid > widths.at(column);
                if (cut)
                    faults << QStringLiteral("%1 at place %2 of %3 shows \"%4\" for \"%5\" in \"%6\"")
                                  .arg(table->objectName())
                                  .arg(place)
                                  .arg(bar->maximum())
                                  .arg(shown, text, header(column));
            }
        }
        for (const QString &cut : cutWithoutMark(table))
            faults << QStringLiteral("at place %1 of %2: %3").arg(place).arg(bar->maximum()).arg(cut);
    }
    bar->setValue(before);
    QApplication::processEvents();
    for (int column = 0; column < columns; ++column)
        if (!table->isColumnHidden(column) && !seenWhole.at(column) && widths.at(column) <= room)
            faults << QStringLiteral("%1 never shows \"%2\" whole").arg(table->objectName(), header(column));
    if (table->horizontalHeader()->length() > room && !bar->isVisible())
        faults << QStringLiteral("%1 scrolls sideways with no bar in view").arg(table->objectName());
    return faults;
}

// The name columns of a register wider than their longest text, header or starting width,
// or wider than their longest text while the register scrolls sideways: the room is another
// column's.
QStringList namesWiderThanTheirText(const QTableView *table) {
    QStringList faults;
    const QAbstractItemModel *model = table->model();
    const QHeaderView *header = table->horizontalHeader();
    const bool scrolls = header->length() > table->viewport()->width();
    const int grid = table->showGrid() ? 1 : 0;
    for (int column = 0; column < model->columnCount(); ++column) {
        if (table->isColumnHidden(column) || columnFitOf(table, column) != ColumnFit::Name) continue;
        int widest = header->sectionSizeHint(column);
        for (int row = 0; row < model->rowCount(); ++row)
            widest = std::max(widest, table->sizeHintForIndex(model->index(row, column)).width() + grid);
        const int start = model->headerData(column, Qt::Horizontal, ColumnStartWidthRole).toInt();
        if (header->sectionSize(column) > (scrolls ? widest : std::max(widest, start)) + 1)
            faults << QStringLiteral("%1 gives \"%2\" %3 px for texts of %4 px")
                          .arg(table->objectName(), model->headerData(column, Qt::Horizontal).toString())
                          .arg(header->sectionSize(column))
                          .arg(widest);
    }
    return faults;
}

// The column of a table whose header starts so.
int columnHeaded(const QTableView *table, const QString &start) {
    for (int column = 0; column < table->model()->columnCount(); ++column)
        if (table->model()->headerData(column, Qt::Horizontal).toString().startsWith(start)) return column;
    return -1;
}

// The demonstration school and one of long names, each in the light and the dark theme.
void addSchoolAndThemeRows() {
    QTest::addColumn<bool>("longNames");
    QTest::addColumn<bool>("dark");
    for (bool longNames : {false, true})
        for (bool dark : {false, true})
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                longNames ? QStringLiteral("long names") : QStringLiteral("demonstration school"),
                dark ? QStringLiteral("dark") : QStringLiteral("light"))))
                << longNames << dark;
}

// Brings a register on screen: its page, and the tab of each tab widget that holds it.
QTableView *showRegister(MainWindow &window, int page, const QString &name) {
    if (!window.switchToPage(page)) return nullptr;
    auto *table = window.findChild<QTableView *>(name);
    for (QWidget *child = table; child && child != &window; child = child->parentWidget()) {
        // A tab widget holds its tabs in a stack of its own.
        QWidget *stack = child->parentWidget();
        if (auto *tabs = qobject_cast<QTabWidget *>(stack ? stack->parentWidget() : nullptr);
            tabs && tabs->indexOf(child) >= 0)
            tabs->setCurrentWidget(child);
    }
    QApplication::processEvents();
    return table;
}

// A register's columns and their widths, and its view's.
QString columnLayout(const QTableView *table) {
    QStringList columns;
    const QHeaderView *header = table->horizontalHeader();
    for (int column = 0; column < header->count(); ++column)
        columns << QStringLiteral("%1 %2")
                       .arg(table->model()->headerData(column, Qt::Horizontal).toString())
                       .arg(header->sectionSize(column));
    return QStringLiteral("%1 (%2 of %3 px: %4)")
        .arg(table->objectName())
        .arg(header->length())
        .arg(table->viewport()->width())
        .arg(columns.join(QStringLiteral(", ")));
}

// The window at a laptop's size, shown and drawn.
bool shownAtLaptopSize(QWidget &window) {
    window.resize(1366, 768);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

} // namespace

class RegisterScreensTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { MainWindowFixture::prepareProgram(); }

    // On the demonstration school at the size the window opens on a laptop, and with learners of
    // 53 characters beside a 40-character votehead, in both themes: every fee-ledger row shows
    // its learner's admission number and its amount whole, within the view; every balance of the
    // students register shows whole, or ends in "…" where the register scrolls sideways with its
    // bar in view, never a figure cut to read as another.
    void theDeskShowsEveryAdmissionNumberAndFigure_data() { addSchoolAndThemeRows(); }

    void theDeskShowsEveryAdmissionNumberAndFigure() {
        QFETCH(bool, longNames);
        QFETCH(bool, dark);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        QVERIFY(fixture.seedDemoSchool());
        if (longNames) {
            QVERIFY(seedLongNamesAndCodes());
            const int learner =
                saveLearner(QStringLiteral("ADM-2026-00045-B"), kPayingLongName + QStringLiteral("x"));
            QVERIFY(learner > 0);
            FeeTransactionRecord charge =
                termThreeInvoice(learner, QStringLiteral("BILL-T3-045"),
                                 QStringLiteral("Boarding, Meals & Co-Curricular Activity"), 1850000);
            QCOMPARE(charge.votehead.size(), kWholeNameLength);
            QVERIFY(DatabaseManager::instance()->recordFeeTransaction(charge));
        }
        MainWindow window;
        QVERIFY(shownAtLaptopSize(window));
        if (dark) window.toggleDarkLightMode();
        QStringList faults;

        window.openFinanceTab(0);
        QApplication::processEvents();
        auto *ledger = window.findChild<QTableView *>(QStringLiteral("financeLedger"));
        QVERIFY(ledger && ledger->isVisible());
        const int learner = columnHeaded(ledger, QStringLiteral("Learner"));
        const int amount = columnHeaded(ledger, QStringLiteral("Amount"));
        QVERIFY(learner >= 0 && amount >= 0);
        QVERIFY(ledger->model()->rowCount() > 10);
        // With learners' names at their first 24 characters beside their admission numbers, the
        // ledger may scroll to its amounts: then with its bar in view.
        const bool amountPastTheEdge = ledger->columnViewportPosition(amount) + ledger->columnWidth(amount) >
                                       ledger->viewport()->width();
        if (amountPastTheEdge && (!longNames || !ledger->horizontalScrollBar()->isVisible()))
            faults << QStringLiteral("financeLedger puts \"Amount\" past its right edge");
        for (int row = 0; row < ledger->model()->rowCount(); ++row) {
            const QModelIndex name = ledger->model()->index(row, learner);
            const QString whole = name.data().toString();
            const QString code = whole.mid(whole.lastIndexOf(QStringLiteral(" (")) + 1);
            if (!code.startsWith(QStringLiteral("(ADM-")) || !shownCellText(ledger, name).endsWith(code))
                faults << QStringLiteral("financeLedger row %1 shows \"%2\" for \"%3\"")
                              .arg(row)
                              .arg(shownCellText(ledger, name), whole);
            const QModelIndex figure = ledger->model()->index(row, amount);
            // Past the edge, the amount is drawn as far as the view goes: the bar brings it whole.
            if (amountPastTheEdge) {
                if (ledger->sizeHintForIndex(figure).width() > ledger->columnWidth(amount) + 1)
                    faults << QStringLiteral("financeLedger row %1 cuts the amount \"%2\"")
                                  .arg(row)
                                  .arg(figure.data().toString());
                continue;
            }
            if (shownCellText(ledger, figure) != figure.data().toString() ||
                ledger->sizeHintForIndex(figure).width() > ledger->columnWidth(amount) + 1)
                faults << QStringLiteral("financeLedger row %1 cuts the amount \"%2\"")
                              .arg(row)
                              .arg(figure.data().toString());
        }

        QVERIFY(window.switchToPage(StudentsPageIndex));
        QApplication::processEvents();
        auto *students = window.findChild<QTableView *>(QStringLiteral("studentsTable"));
        QVERIFY(students && students->isVisible());
        const int balance = columnHeaded(students, QStringLiteral("Balance"));
        QVERIFY(balance >= 0);
        const bool balanceCut = students->columnViewportPosition(balance) + students->columnWidth(balance) >
                                students->viewport()->width();
        if (balanceCut && !students->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("studentsTable cuts its balances with no scroll bar in view");
        for (int row = 0; row < students->model()->rowCount(); ++row) {
            const QModelIndex figure = students->model()->index(row, balance);
            const QString shown = shownCellText(students, figure);
            // Wholly past the edge, nothing of it is drawn.
            if (students->columnViewportPosition(balance) >= students->viewport()->width()) continue;
            // Whole, or cut by the view's edge, it is drawn as it stands whole, the edge cutting
            // off the rest; never another figure.
            if (!shown.isEmpty() && shown != figure.data().toString() && !shown.contains(QChar(0x2026)))
                faults << QStringLiteral("studentsTable row %1 shows \"%2\" for \"%3\"")
                              .arg(row)
                              .arg(shown, figure.data().toString());
            if (!balanceCut &&
                students->sizeHintForIndex(figure).width() > students->columnWidth(balance) + 1)
                faults << QStringLiteral("studentsTable row %1 cuts \"%2\"")
                              .arg(row)
                              .arg(figure.data().toString());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The month's payroll at the size the window opens on a laptop, in both themes, on the
    // demonstration school and with staff of 53-character names. Its twelve columns, in their
    // order, are wider than the view even with no name to give way (8 amounts written with their
    // currency, a status with its reference), so it scrolls sideways with its bar in view: names
    // longer than 24 characters give way first, together; no amount shown reads as another figure
    // (whole, or ended in "…" at the edge); scrolled to its end, every Net Pay and Status / Ref
    // shows whole inside the view.
    void payrollShowsNetPayAndStatus_data() { addSchoolAndThemeRows(); }

    void payrollShowsNetPayAndStatus() {
        QFETCH(bool, longNames);
        QFETCH(bool, dark);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(fixture.seedDemoSchool());
        if (longNames) {
            // The registry is a head's, as the school's accounts hold them.
            const UserRecord before = dbm->currentUser();
            signInHead();
            int number = 100;
            for (const QString &name :
                 {kPayingLongName, QStringLiteral("Wanjiru Nyambura Achieng-Odhiambo Chepkoech Wairimu N"),
                  QStringLiteral("Kiprotich Cheruiyot Kipchumba-Langat Kimutai Rotich B")}) {
                QCOMPARE(name.size(), 53);
                StaffRecord member;
                member.staff_no = QStringLiteral("STF-%1").arg(++number);
                member.full_name = name;
                member.tsc_number = QStringLiteral("TSC-8011%1").arg(number);
                member.role_department = QStringLiteral("STEM & Mathematics");
                member.basic_salary = Money::fromCents(6800000);
                member.status = QStringLiteral("Active");
                QVERIFY(dbm->saveStaff(member));
            }
            dbm->setCurrentUser(before);
        }
        const QString period = Clock::currentDate().toString(QStringLiteral("yyyy-MM"));
        QVERIFY(dbm->generateMonthlyPayroll(period, true) > 0);
        // A paid row carries the longest status the register shows, its reference with it.
        const Fetched<QList<PayslipRecord>> read = dbm->fetchPayslips(period);
        QVERIFY2(read.ok(), qPrintable(read.why()));
        const QList<PayslipRecord> &payslips = read.value();
        QVERIFY(!payslips.isEmpty());
        QVERIFY(dbm->markPayslipPaid(payslips.first().id, QStringLiteral("EFT-KCB-2026-000912")));
        MainWindow window;
        QVERIFY(shownAtLaptopSize(window));
        if (dark) window.toggleDarkLightMode();
        QVERIFY(window.switchToPage(StaffPageIndex));
        auto *payroll = window.findChild<QTableView *>(QStringLiteral("payrollTable"));
        QVERIFY(payroll);
        for (QTabWidget *tabs : window.findChildren<QTabWidget *>())
            for (int tab = 0; tab < tabs->count(); ++tab)
                if (tabs->widget(tab)->isAncestorOf(payroll)) tabs->setCurrentIndex(tab);
        QApplication::processEvents();
        QVERIFY(payroll->isVisible());
        QVERIFY(payroll->model()->rowCount() > 0);
        QStringList headers;
        for (int column = 0; column < payroll->model()->columnCount(); ++column)
            headers << payroll->model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{QStringLiteral("Staff No"), QStringLiteral("Full Name"),
                                       QStringLiteral("Role / Dept"), QStringLiteral("Basic Salary"),
                                       QStringLiteral("Allowances"), QStringLiteral("Gross Pay"),
                                       QStringLiteral("NSSF"), QStringLiteral("SHIF"),
                                       QStringLiteral("H. Levy"), QStringLiteral("PAYE Tax"),
                                       QStringLiteral("Net Pay"), QStringLiteral("Status / Ref")}));
        const int name = headers.indexOf(QStringLiteral("Full Name"));
        const int net = headers.indexOf(QStringLiteral("Net Pay"));
        const int status = headers.indexOf(QStringLiteral("Status / Ref"));
        QStringList faults;
        QStringList widths;
        for (int column = 0; column < headers.size(); ++column)
            widths << QStringLiteral("%1 %2").arg(headers.at(column)).arg(payroll->columnWidth(column));
        const QString measured = QStringLiteral("columns %1 px in a view of %2 px: %3")
                                     .arg(payroll->horizontalHeader()->length())
                                     .arg(payroll->viewport()->width())
                                     .arg(widths.join(QStringLiteral(", ")));
        // Names beyond 24 characters gave way before an amount or the status left the view.
        const QString hides = hidesWhatCouldShow(payroll);
        if (!hides.isEmpty()) faults << hides;
        const bool scrolls = payroll->horizontalHeader()->length() > payroll->viewport()->width();
        if (scrolls && !payroll->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("the payroll scrolls sideways with no bar in view");
        for (int row = 0; row < payroll->model()->rowCount(); ++row) {
            // A name of up to 24 characters shows whole; a longer one may give way, its tooltip
            // holding it whole.
            const QModelIndex cell = payroll->model()->index(row, name);
            const QString whole = cell.data().toString();
            if (whole.size() <= kShortestNameLength && shownCellText(payroll, cell) != whole)
                faults << QStringLiteral("row %1 cuts the name \"%2\"").arg(row).arg(whole);
            // An amount in view is whole, or cut at the view's edge with "…": never another figure.
            for (int column = headers.indexOf(QStringLiteral("Basic Salary")); column <= net; ++column) {
                const QModelIndex figure = payroll->model()->index(row, column);
                if (payroll->columnViewportPosition(column) >= payroll->viewport()->width()) continue;
                const QString shown = shownCellText(payroll, figure);
                if (shown != figure.data().toString() && !shown.isEmpty() && !shown.endsWith(QChar(0x2026)))
                    faults << QStringLiteral("row %1 shows \"%2\" for \"%3\"")
                                  .arg(row)
                                  .arg(shown, figure.data().toString());
                if (payroll->sizeHintForIndex(figure).width() > payroll->columnWidth(column) + 1)
                    faults << QStringLiteral("row %1 gives \"%2\" a column too narrow")
                                  .arg(row)
                                  .arg(figure.data().toString());
            }
        }
        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(QDir().mkpath(folder) &&
                    window.grab().toImage().save(
                        QStringLiteral("%1/payroll-1366x768-%2-%3.png")
                            .arg(folder, longNames ? QStringLiteral("long") : QStringLiteral("demo"),
                                 dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        // Scrolled as far as the bar goes, the net pay and the status stand whole in the view.
        payroll->horizontalScrollBar()->setValue(payroll->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        const QRect view = payroll->viewport()->rect();
        for (const int column : {net, status}) {
            const QRect shown(payroll->columnViewportPosition(column), 0, payroll->columnWidth(column), 1);
            if (!view.contains(shown))
                faults << QStringLiteral("\"%1\" stands at %2-%3 px of a %4-px view")
                              .arg(headers.at(column))
                              .arg(shown.left())
                              .arg(shown.right() + 1)
                              .arg(view.width());
            for (int row = 0; row < payroll->model()->rowCount(); ++row) {
                const QModelIndex cell = payroll->model()->index(row, column);
                if (shownCellText(payroll, cell) != cell.data().toString() ||
                    payroll->sizeHintForIndex(cell).width() > payroll->columnWidth(column) + 1)
                    faults << QStringLiteral("row %1 cuts \"%2\" to \"%3\"")
                                  .arg(row)
                                  .arg(cell.data().toString(), shownCellText(payroll, cell));
            }
        }
        qInfo("payroll at 1366x768: %s", qPrintable(measured));
        if (!faults.isEmpty()) faults << measured;
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // At the size the window opens on a laptop, in both themes, on the demonstration school and on
    // one with learners and staff of 54 characters and a votehead of 40: the Students register,
    // the gate passes, the fee ledger, the payroll, the staff registry and the store's items show
    // every class, code, amount, date and status whole wherever it is whole in view, at every place
    // of the sideways scroll bar, and ended in "…" where the view's edge cuts it, and the columns a bursar
    // and a clerk work from stay in view; a class and a curriculum are codes, who authorised a pass a name;
    // names give way together, down to their first 24 characters, before anything else leaves the view, and
    // none is wider than its longest text while the register scrolls.
    void laptopRegistersKeepTheirStatusInView_data() { addSchoolAndThemeRows(); }

    void laptopRegistersKeepTheirStatusInView() {
        QFETCH(bool, longNames);
        QFETCH(bool, dark);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(fixture.seedDemoSchool());
        if (longNames) QVERIFY(seedFiftyFourCharacterNames());
        QVERIFY(dbm->generateMonthlyPayroll(Clock::currentDate().toString(QStringLiteral("yyyy-MM")), true) >
                0);
        MainWindow window;
        QVERIFY(shownAtLaptopSize(window));
        if (dark) window.toggleDarkLightMode();
        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) QVERIFY(QDir().mkpath(folder));
        struct Register {
            int page;
            const char *table;
            // Columns of classes and curricula, codes; and of people, names.
            QStringList codes;
            QStringList names;
            // Columns whole in view as the register opens, on both schools and on the
            // demonstration school.
            QStringList inView;
            QStringList inViewOnTheDemonstration;
        };
        // The Students register opens with its balance in view, its guardians a step of the bar
        // away (its fee lock too, beside the longest codes); the gate passes show each pass type
        // and time whole (and the status on the demonstration school, a step of the bar away
        // beside the longest names), the reason and who authorized the pass after them;
        // the payroll every figure up to the tax (and its net pay on the demonstration school,
        // where its headers on two lines bring it), the staff registry each member's phone,
        // appraisal and basic salary.
        const Register registers[] = {
            {StudentsPageIndex,
             "studentsTable",
             {QStringLiteral("Curriculum"), QStringLiteral("Grade & Pathway")},
             {QStringLiteral("Learner Full Name"), QStringLiteral("Guardian & Mobile")},
             {QStringLiteral("Residency"), QStringLiteral("Balance")},
             {QStringLiteral("Report Lock")}},
            {AttendancePageIndex,
             "gatePassTable",
             {QStringLiteral("Grade & Stream")},
             {QStringLiteral("Learner Name"), QStringLiteral("Reason / Destination"),
              QStringLiteral("Authorized By")},
             {QStringLiteral("Pass Type"), QStringLiteral("Departure"), QStringLiteral("Expected Return"),
              QStringLiteral("Actual Return")},
             {QStringLiteral("Status")}},
            {FinancePageIndex,
             "financeLedger",
             {QStringLiteral("Grade")},
             {QStringLiteral("Learner Name")},
             {QStringLiteral("Amount")},
             {}},
            {StaffPageIndex,
             "payrollTable",
             {},
             {QStringLiteral("Full Name"), QStringLiteral("Role / Dept")},
             {QStringLiteral("PAYE Tax")},
             {QStringLiteral("Net Pay")}},
            {StaffPageIndex,
             "staffTable",
             {QStringLiteral("Homeroom Class Assigned")},
             {QStringLiteral("Full Name")},
             {QStringLiteral("Phone"), QStringLiteral("TPAD Score"), QStringLiteral("Basic Salary")},
             {}},
            {FinancePageIndex,
             "storeItemTable",
             {},
             {},
             {QStringLiteral("Unit Cost"), QStringLiteral("Valuation")},
             {}},
        };
        QStringList faults;
        for (const Register &shown : registers) {
            QTableView *table = showRegister(window, shown.page, QString::fromLatin1(shown.table));
            QVERIFY2(table && table->isVisible() && table->model()->rowCount() > 0, shown.table);
            const int room = table->viewport()->width();
            for (const QString &header : shown.codes + shown.names) {
                const int column = columnHeaded(table, header);
                QVERIFY2(column >= 0, qPrintable(header));
                const ColumnFit fit = shown.codes.contains(header) ? ColumnFit::Code : ColumnFit::Name;
                if (columnFitOf(table, column) != fit)
                    faults << QStringLiteral("%1 does not count \"%2\" as a %3")
                                  .arg(table->objectName(), header,
                                       fit == ColumnFit::Code ? QStringLiteral("code")
                                                              : QStringLiteral("name"));
            }
            for (const QString &header :
                 shown.inView + (longNames ? QStringList() : shown.inViewOnTheDemonstration)) {
                const int column = columnHeaded(table, header);
                QVERIFY2(column >= 0, qPrintable(header));
                const int left = table->columnViewportPosition(column);
                if (table->isColumnHidden(column) || left < 0 || left + table->columnWidth(column) > room)
                    faults << QStringLiteral("%1 puts \"%2\" out of view").arg(columnLayout(table), header);
            }
            faults += namesCutBelowTheShortest(table);
            faults += namesWiderThanTheirText(table);
            for (const QString &fault : {hidesWhatCouldShow(table), scrollsThoughItFits(table)})
                if (!fault.isEmpty()) faults << fault;
            if (!folder.isEmpty())
                QVERIFY(
                    window.grab().save(QStringLiteral("%1/%2-1366x768-%3-%4.png")
                                           .arg(folder, QString::fromLatin1(shown.table),
                                                longNames ? QStringLiteral("long") : QStringLiteral("demo"),
                                                dark ? QStringLiteral("dark") : QStringLiteral("light"))));
            faults += cutAtSomeBarPlace(table);
            qInfo("%s", qPrintable(columnLayout(table)));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // A theme switched on a register scrolled to its end, then the page left and shown again:
    // the payroll's "Status / Ref" and the fee ledger's amount stand whole in the view where the
    // bar was left, and show their text; widths measured in the other theme never leave the
    // last column past the edge, where it would show nothing.
    void aThemeChangeNeverBlanksAColumn_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("payroll") << int(StaffPageIndex) << QStringLiteral("payrollTable")
                                 << QStringLiteral("Status / Ref");
        QTest::newRow("fee ledger") << int(FinancePageIndex) << QStringLiteral("financeLedger")
                                    << QStringLiteral("Amount");
    }

    void aThemeChangeNeverBlanksAColumn() {
        QFETCH(int, page);
        QFETCH(QString, table);
        QFETCH(QString, column);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(fixture.seedDemoSchool());
        QVERIFY(seedLongNamesAndCodes());
        const QString period = Clock::currentDate().toString(QStringLiteral("yyyy-MM"));
        const Fetched<QList<PayslipRecord>> read = dbm->fetchPayslips(period);
        QVERIFY(read.ok() && !read.value().isEmpty());
        QVERIFY(dbm->markPayslipPaid(read.value().first().id, QStringLiteral("EFT-KCB-2026-000912")));
        MainWindow window;
        QVERIFY(shownAtLaptopSize(window));
        QTableView *shown = showRegister(window, page, table);
        QVERIFY(shown && shown->isVisible());
        const int last = columnHeaded(shown, column);
        QVERIFY(last >= 0);
        QScrollBar *bar = shown->horizontalScrollBar();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        QStringList faults;
        const auto check = [&](const QString &when) {
            const QRect cell(shown->columnViewportPosition(last), 0, shown->columnWidth(last), 1);
            if (cell.left() < 0 || cell.right() >= shown->viewport()->width())
                faults << QStringLiteral("%1: \"%2\" at %3-%4 px of a %5-px view, place %6 of %7")
                              .arg(when, column)
                              .arg(cell.left())
                              .arg(cell.right() + 1)
                              .arg(shown->viewport()->width())
                              .arg(bar->value())
                              .arg(bar->maximum());
            for (int row = 0; row < shown->model()->rowCount(); ++row) {
                const QModelIndex index = shown->model()->index(row, last);
                if (shownCellText(shown, index) != index.data().toString())
                    faults << QStringLiteral("%1: row %2 shows \"%3\" for \"%4\"")
                                  .arg(when)
                                  .arg(row)
                                  .arg(shownCellText(shown, index), index.data().toString());
            }
        };
        check(QStringLiteral("light"));
        window.toggleDarkLightMode();
        QApplication::processEvents();
        check(QStringLiteral("dark"));
        QVERIFY(window.switchToPage(DashboardPageIndex));
        QApplication::processEvents();
        shown = showRegister(window, page, table);
        check(QStringLiteral("dark, left and shown again"));
        window.toggleDarkLightMode();
        QApplication::processEvents();
        check(QStringLiteral("light again"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The CBC projects register as it opens over the window on a laptop's screen, with learners
    // of 40 and 57 characters: the learner, the learning area and the evidence are names, the
    // grade a code, the title and the remarks free text; names give way, down to their first 24
    // characters, before the score or the rubric leaves the view, and only then does it scroll.
    void projectsKeepTheirScoreAndRubricInView() {
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(fixture.seedDemoSchool());
        int number = 60;
        for (const QString &name : {kFortyCharacterName, kLongName}) {
            CbcProjectRecord project;
            project.student_id = saveLearner(QStringLiteral("ADM-2026-000%1").arg(++number), name);
            QVERIFY(project.student_id > 0);
            project.subject = QStringLiteral("Integrated Science");
            project.project_title = QStringLiteral("Rainwater Harvesting Gutter Prototype");
            project.evidence_type = QStringLiteral("Prototype");
            project.strand_substrand = QStringLiteral("Resource Conservation");
            project.score = 16;
            project.facilitator_remarks = QStringLiteral("Shows initiative and careful measurement");
            QVERIFY(dbm->saveCbcProject(project));
        }
        signInHead();
        MainWindow window;
        QVERIFY(shownAtLaptopSize(window));
        ProjectBrowser browser(&window);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        QApplication::processEvents();
        auto *table = browser.findChild<QTableView *>(QStringLiteral("projectTable"));
        QVERIFY(table && table->model()->rowCount() >= 2);
        QStringList faults;
        const QList<QPair<QString, ColumnFit>> kinds = {{QStringLiteral("Learner"), ColumnFit::Name},
                                                        {QStringLiteral("Grade"), ColumnFit::Code},
                                                        {QStringLiteral("Learning Area"), ColumnFit::Name},
                                                        {QStringLiteral("Project Title"), ColumnFit::Text},
                                                        {QStringLiteral("Evidence Type"), ColumnFit::Name},
                                                        {QStringLiteral("Facilitator"), ColumnFit::Text}};
        for (const auto &[header, fit] : kinds)
            if (columnFitOf(table, columnHeaded(table, header)) != fit)
                faults << QStringLiteral("projectTable does not count \"%1\" as it is").arg(header);
        const int room = table->viewport()->width();
        // With a learner's name at 24 characters beside the admission number, the rubric may
        // still need the bar; the score never does.
        const int score = columnHeaded(table, QStringLiteral("Score"));
        if (table->columnViewportPosition(score) + table->columnWidth(score) > room)
            faults << QStringLiteral("%1 puts \"Score\" out of view").arg(columnLayout(table));
        faults += namesCutBelowTheShortest(table);
        faults += elidedCells(table, {ColumnFit::Code, ColumnFit::Content});
        for (const QString &fault : {hidesWhatCouldShow(table), scrollsThoughItFits(table)})
            if (!fault.isEmpty()) faults << fault;
        faults += cutAtSomeBarPlace(table);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // At every place of the sideways bar of a register that scrolls, on a laptop's screen with
    // learners and staff of 54 characters, each row says whose it is: past the first place, the
    // leading code and name stand over the view's left, drawn whole (a name at its first 24
    // characters at least), and the columns beside them start at their edge, none cut there.
    void everyPlaceShowsWhoseARowIs_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("identity");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("payroll, %s", theme)
                << int(StaffPageIndex) << QStringLiteral("payrollTable")
                << QStringList{QStringLiteral("Staff No"), QStringLiteral("Full Name")} << dark;
            QTest::addRow("students, %s", theme)
                << int(StudentsPageIndex) << QStringLiteral("studentsTable")
                << QStringList{QStringLiteral("Adm No"), QStringLiteral("Learner Full Name")} << dark;
            QTest::addRow("gate passes, %s", theme)
                << int(AttendancePageIndex) << QStringLiteral("gatePassTable")
                << QStringList{QStringLiteral("Pass ID"), QStringLiteral("Learner Name")} << dark;
        }
    }

    void everyPlaceShowsWhoseARowIs() {
        QFETCH(int, page);
        QFETCH(QString, table);
        QFETCH(QStringList, identity);
        QFETCH(bool, dark);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(fixture.seedDemoSchool());
        QVERIFY(seedFiftyFourCharacterNames());
        QVERIFY(dbm->generateMonthlyPayroll(Clock::currentDate().toString(QStringLiteral("yyyy-MM")), true) >
                0);
        MainWindow window;
        QVERIFY(shownAtLaptopSize(window));
        if (dark) window.toggleDarkLightMode();
        QTableView *shown = showRegister(window, page, table);
        QVERIFY(shown && shown->isVisible() && shown->model()->rowCount() > 0);
        QScrollBar *bar = shown->horizontalScrollBar();
        QVERIFY2(bar->maximum() > 0, qPrintable(columnLayout(shown)));
        QList<int> columns;
        int edge = 0;
        for (const QString &header : identity) {
            columns << columnHeaded(shown, header);
            QVERIFY(columns.last() >= 0);
            edge += shown->columnWidth(columns.last());
        }
        const int room = shown->viewport()->width();
        QStringList faults;
        for (int place = 0; place <= bar->maximum(); ++place) {
            bar->setValue(place);
            QApplication::processEvents();
            const auto *over = shown->findChild<QTableView *>(table + QStringLiteral("Identity"));
            const bool overlaid = place > 0;
            const QTableView *drawn = overlaid ? over : shown;
            if (overlaid && (!over || !over->isVisible() ||
                             over->geometry().left() != shown->viewport()->x() || over->width() != edge)) {
                faults
                    << QStringLiteral("%1 at place %2 shows no identity over its left").arg(table).arg(place);
                continue;
            }
            for (const int column : columns) {
                const int left = drawn->columnViewportPosition(column);
                if (left < 0 || left + drawn->columnWidth(column) > (overlaid ? edge : room))
                    faults << QStringLiteral("%1 at place %2 puts \"%3\" out of view")
                                  .arg(table)
                                  .arg(place)
                                  .arg(shown->model()->headerData(column, Qt::Horizontal).toString());
                for (int row = 0; row < shown->model()->rowCount(); ++row) {
                    const QModelIndex index = shown->model()->index(row, column);
                    const QString text = index.data().toString();
                    const QString cut = shownCellText(drawn, index);
                    if (cut != text && !cut.startsWith(text.left(
                                           std::min<qsizetype>(nameLength(text), kShortestNameLength))))
                        faults << QStringLiteral("%1 at place %2 shows \"%3\" for \"%4\"")
                                      .arg(table)
                                      .arg(place)
                                      .arg(cut, text);
                }
            }
            // Beside them, a column starts at their edge or lies wholly under them.
            if (overlaid)
                for (int column = 0; column < shown->model()->columnCount(); ++column) {
                    const int left = shown->columnViewportPosition(column);
                    const int right = left + shown->columnWidth(column);
                    if (!columns.contains(column) && left < edge && right > edge)
                        faults << QStringLiteral("%1 at place %2 cuts \"%3\" under its identity")
                                      .arg(table)
                                      .arg(place)
                                      .arg(shown->model()->headerData(column, Qt::Horizontal).toString());
                }
        }
        faults += cutAtSomeBarPlace(shown);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // At the size the window opens on a laptop, in both themes, with a learner owing
    // "KES 3,456,789.00", a pass authorised by a name of 34 characters for a reason of 40, and
    // the ledger's references as long as a school writes them: every code, amount and date of
    // the Students register, the gate passes and the fee ledger, and the passes' type and
    // status, is drawn whole; names give way to their first 24 characters, and names and free
    // text follow the figures, so that the register opens with them in view. Beside names and
    // codes this long, what still does not fit once names are at 24 characters (the Students
    // register's balance in the dark theme's wider letters, the passes' status) is a step of the
    // bar away, whole there.
    void figuresCodesAndDatesOpenWholeInView_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("reached");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char *theme = dark ? "dark" : "light";
            QTest::addRow("students, %s", theme)
                << int(StudentsPageIndex) << QStringLiteral("studentsTable")
                << QStringList{QStringLiteral("Adm No"), QStringLiteral("NEMIS UPI"),
                               QStringLiteral("Curriculum"), QStringLiteral("Grade & Pathway")}
                << QStringList{QStringLiteral("Balance")} << dark;
            QTest::addRow("gate passes, %s", theme)
                << int(AttendancePageIndex) << QStringLiteral("gatePassTable")
                << QStringList{QStringLiteral("Pass ID"),        QStringLiteral("Adm No"),
                               QStringLiteral("Grade & Stream"), QStringLiteral("Pass Type"),
                               QStringLiteral("Departure"),      QStringLiteral("Expected Return"),
                               QStringLiteral("Actual Return")}
                << QStringList{QStringLiteral("Status")} << dark;
            QTest::addRow("fee ledger, %s", theme)
                << int(FinancePageIndex) << QStringLiteral("financeLedger")
                << QStringList{QStringLiteral("Voucher / Receipt"), QStringLiteral("Date"),
                               QStringLiteral("Grade"), QStringLiteral("Type"), QStringLiteral("Amount")}
                << QStringList{} << dark;
        }
    }

    void figuresCodesAndDatesOpenWholeInView() {
        QFETCH(int, page);
        QFETCH(QString, table);
        QFETCH(QStringList, values);
        QFETCH(QStringList, reached);
        QFETCH(bool, dark);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        QVERIFY(fixture.seedDemoSchool());
        QVERIFY(seedLongNamesAndCodes());
        // A boarder's years of unpaid fees: the widest balance and amount the registers show.
        const int learner = saveLearner(QStringLiteral("ADM-2026-00046-B"), kFortyCharacterName.left(34));
        QVERIFY(learner > 0);
        FeeTransactionRecord arrears = termThreeInvoice(learner, QStringLiteral("BILL-T3-046"),
                                                        QStringLiteral("Arrears Brought Forward"), 345678900);
        QVERIFY(DatabaseManager::instance()->recordFeeTransaction(arrears));
        MainWindow window;
        QVERIFY(shownAtLaptopSize(window));
        if (dark) window.toggleDarkLightMode();
        QTableView *shown = showRegister(window, page, table);
        QVERIFY(shown && shown->isVisible() && shown->model()->rowCount() > 0);
        const QAbstractItemModel *model = shown->model();
        const int room = shown->viewport()->width();
        const int grid = shown->showGrid() ? 1 : 0;
        QStringList faults;
        bool widestShown = false;
        for (const QString &header : values + reached) {
            const int column = columnHeaded(shown, header);
            QVERIFY2(column >= 0, qPrintable(header));
            const int left = shown->columnViewportPosition(column);
            if (shown->isColumnHidden(column) ||
                (values.contains(header) && (left < 0 || left + shown->columnWidth(column) > room)))
                faults << QStringLiteral("%1 opens with \"%2\" out of view").arg(columnLayout(shown), header);
            for (int row = 0; row < model->rowCount(); ++row) {
                const QModelIndex index = model->index(row, column);
                const QString text = index.data().toString();
                widestShown = widestShown || text.contains(QStringLiteral("3,456,789.00")) ||
                              text == QStringLiteral("Family Emergency / Bereavement");
                // One a step of the bar away has its whole width; how it is drawn at its place
                // is cutAtSomeBarPlace's to say.
                if ((values.contains(header) && shownCellText(shown, index) != text) ||
                    shown->sizeHintForIndex(index).width() + grid > shown->columnWidth(column))
                    faults << QStringLiteral("%1 row %2 draws \"%3\" as \"%4\" in %5 px of \"%6\"")
                                  .arg(table)
                                  .arg(row)
                                  .arg(text, shownCellText(shown, index))
                                  .arg(shown->columnWidth(column))
                                  .arg(header);
            }
        }
        // The ledger and the register hold the widest figure, the passes the longest pass type.
        QVERIFY2(widestShown, qPrintable(table));
        // Whatever gave way keeps its whole text in reach.
        faults += cutAtSomeBarPlace(shown);
        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(QDir().mkpath(folder) &&
                    window.grab().save(
                        QStringLiteral("%1/opening-%2-%3.png")
                            .arg(folder, table, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void noCodeIsCut_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (const QSize &size : {QSize(1366, 768), QSize(1920, 1080)})
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3")
                                             .arg(size.width())
                                             .arg(size.height())
                                             .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))))
                    << size << dark;
    }

    void noCodeIsCut() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        MainWindowFixture fixture;
        QVERIFY(fixture.ok());
        QVERIFY(fixture.seedDemoSchool());
        QVERIFY(seedLongNamesAndCodes());
        MainWindow window;
        window.resize(size);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (dark) window.toggleDarkLightMode();
        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) QVERIFY(QDir().mkpath(folder));
        const QString look = QStringLiteral("%1x%2-%3")
                                 .arg(size.width())
                                 .arg(size.height())
                                 .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"));

        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        QStringList cut;
        QSet<QString> checked;
        QSet<QString> scrolling;
        const auto checkShown = [&](QWidget *page, const QString &name) {
            QApplication::processEvents();
            for (QTableView *table : page->findChildren<QTableView *>()) {
                if (!table->isVisible() || !table->model()) continue;
                bool declared = false;
                for (int column = 0; column < table->model()->columnCount(); ++column)
                    declared = declared || declaresFit(table, column);
                if (!declared) continue;
                checked.insert(table->objectName());
                cut += elidedCells(table, {ColumnFit::Code, ColumnFit::Content});
                cut += namesCutThoughTheyFit(table);
                cut += namesCutBelowTheShortest(table);
                if (size.width() <= 1366) {
                    const QString scroll = scrollsOffTheList(table, dark);
                    if (!scroll.isEmpty()) cut << QStringLiteral("%1 on %2").arg(scroll, name);
                    if (table->horizontalHeader()->length() > table->viewport()->width())
                        scrolling.insert(table->objectName());
                }
                const QString beside = scrollsBesideAPane(table);
                if (!beside.isEmpty()) cut << QStringLiteral("%1 on %2").arg(beside, name);
                // The fee desk works from its ledger: on a laptop's screen it keeps eight rows in
                // view above the structures.
                if (table->objectName() == QLatin1String("financeLedger") && size.height() <= 768 &&
                    table->viewport()->height() < 8 * table->rowHeight(0))
                    cut << QStringLiteral("financeLedger shows %1 px of rows of %2 px on %3")
                               .arg(table->viewport()->height())
                               .arg(table->rowHeight(0))
                               .arg(name);
                // Its votehead is the description typed with each posting (a credit note's reason):
                // free text, which gives way before any name; where it is cut, its tooltip holds it
                // whole.
                if (table->objectName() == QLatin1String("financeLedger")) {
                    const int votehead = columnHeaded(table, QStringLiteral("Votehead"));
                    const QAbstractItemModel *model = table->model();
                    if (columnFitOf(table, votehead) != ColumnFit::Text)
                        cut << QStringLiteral("financeLedger does not count its votehead as free text on %1")
                                   .arg(name);
                    for (int row = 0; row < model->rowCount(); ++row) {
                        const QModelIndex index = model->index(row, votehead);
                        const QRect cell = table->visualRect(index);
                        if (table->sizeHintForIndex(index).width() <= table->columnWidth(votehead) ||
                            !table->viewport()->rect().contains(cell))
                            continue;
                        QToolTip::hideText();
                        QHelpEvent help(QEvent::ToolTip, cell.center(),
                                        table->viewport()->mapToGlobal(cell.center()));
                        QApplication::sendEvent(table->viewport(), &help);
                        if (!QToolTip::isVisible() || QToolTip::text() != index.data().toString())
                            cut << QStringLiteral(
                                       "financeLedger cuts the votehead \"%1\" with no whole tip on %2")
                                       .arg(index.data().toString(), name);
                        QToolTip::hideText();
                        break;
                    }
                }
                // ...more than a screen of them, so its columns share the view with its scroll bar.
                if (table->objectName() == QLatin1String("financeLedger") &&
                    !table->verticalScrollBar()->isVisible())
                    cut << QStringLiteral("financeLedger shows all its rows on %1").arg(name);
                const QString hides = hidesWhatCouldShow(table);
                if (!hides.isEmpty()) cut << QStringLiteral("%1 on %2").arg(hides, name);
                const QString fits = scrollsThoughItFits(table);
                if (!fits.isEmpty()) cut << QStringLiteral("%1 on %2").arg(fits, name);
                const QString edge = clippedByItsPane(table);
                if (!edge.isEmpty()) cut << QStringLiteral("%1 on %2").arg(edge, name);
            }
            if (!folder.isEmpty())
                QVERIFY(window.grab().toImage().save(
                    QStringLiteral("%1/registers-%2-%3.png").arg(folder, look, name)));
        };
        for (int page = 0; page < stack->count(); ++page) {
            if (!window.switchToPage(page)) continue;
            QWidget *shown = stack->currentWidget();
            QList<QTabWidget *> tabs;
            for (QTabWidget *tab : shown->findChildren<QTabWidget *>())
                if (tab->window() == &window && tab->isVisible()) tabs << tab;
            const QString pageName = QStringLiteral("page%1").arg(page, 2, 10, QLatin1Char('0'));
            if (tabs.isEmpty()) {
                checkShown(shown, pageName);
                continue;
            }
            for (int tab = 0; tab < tabs.first()->count(); ++tab) {
                tabs.first()->setCurrentIndex(tab);
                checkShown(shown, pageName + QStringLiteral("-tab%1").arg(tab));
            }
        }
        // Every register that shows codes was on screen and declares them.
        for (const char *table :
             {"studentsTable", "assessmentsTable", "catalogueTable",  "loansTable",    "allocationTable",
              "routeTable",    "riderTable",       "visitTable",      "caseTable",     "certificateTable",
              "assetTable",    "walletTable",      "ledgerTable",     "financeLedger", "storeItemTable",
              "deviceTable",   "punchTable",       "enrollmentTable", "registerTable", "gatePassTable",
              "streamTable",   "expenseTable",     "payrollTable"})
            QVERIFY2(checked.contains(QString::fromLatin1(table)), table);
        if (size.width() <= 1366)
            for (const StillScrolls &listed : kStillScrolls)
                if (!scrolling.contains(QString::fromLatin1(listed.table)))
                    cut << QStringLiteral("%1 no longer scrolls sideways: it comes off the list")
                               .arg(QString::fromLatin1(listed.table));
        for (const QString &line : cut)
            qWarning("%s", qPrintable(line));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(RegisterScreensTest)
#include "tst_register_screens.moc"
