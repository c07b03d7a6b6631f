#pragma once

#include "core/database/DataStore.h"
#include "core/database/RecordPage.h"
#include "core/devices/DeviceRecords.h"
#include "core/finance/FinanceRecords.h"
#include "core/library/LibraryRecords.h"
#include "core/staff/StaffRecords.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace quellora {

// What the peripherals know of the school's devices: the device register with each device's
// role, the biometric enrolments that bind a terminal's user numbers to people, and the log
// of every punch the terminals delivered. Only an enrolment is audited.
class DeviceStore : public DataStore {
public:
    DeviceStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Keyed by the device uid. A device seen again keeps the role and default flag the user
    // gave it, and its vendor and product id when the new sighting has none.
    bool saveHardwareDevice(const HardwareDeviceRecord &device, QString *error = nullptr);
    // With the flag set, the device becomes the only default of the role.
    bool assignDeviceRole(const QString &deviceUid, const QString &role, bool isDefault);
    // Default devices first, then by category and name; "ALL" or an empty filter lists every one.
    Fetched<QList<HardwareDeviceRecord>> fetchHardwareDevices(const QString &category) const;

    // Keyed by the terminal's user number: enrolling a number again moves it to the new person.
    bool saveBiometricEnrollment(const BiometricEnrollmentRecord &enrollment, QString *error = nullptr);
    bool deleteBiometricEnrollment(int id);
    // By person code; the search matches name, code, user number or card anywhere. A limit
    // reads only the first ones; a negative limit reads every one.
    Fetched<QList<BiometricEnrollmentRecord>> fetchBiometricEnrollments(const QString &search,
                                                                        int limit = -1) const;
    // One page of every enrolment, by person code, and how many there are.
    Fetched<RecordPage<BiometricEnrollmentRecord>>
    fetchBiometricEnrollmentPage(const PageWindow &window) const;

    // A punch the log already holds (same terminal endpoint, user number and time), as a
    // repeated sync delivers it, is not logged again; alreadyLogged then says so and the
    // result is still true.
    bool addBiometricPunchLog(const BiometricPunchLogRecord &punch, QString *error = nullptr,
                              bool *alreadyLogged = nullptr);
    // The newest punches, newest first; a negative limit reads none.
    Fetched<QList<BiometricPunchLogRecord>> fetchBiometricPunchLogs(int limit) const;
    // One page of the log, newest first, with the number of punches the log holds.
    Fetched<RecordPage<BiometricPunchLogRecord>> fetchBiometricPunchLogPage(const PageWindow &window) const;
    // Whether the log holds this terminal's punch already: a terminal sends its whole log on
    // every sync.
    Fetched<bool> isPunchLogged(const QString &endpoint, const QString &userId,
                                const QString &timestamp) const;

    // Every learner of any status with the codes a punch or a scan can name, by admission
    // number; without the balances the register computes. A limit reads only the first ones;
    // a negative limit reads every one.
    Fetched<QList<LearnerCode>> fetchLearnerCodes(int limit = -1) const;
    // Every learner's codes read again into the list an earlier read gave: a learner read as
    // the list holds it is kept rather than made again, so a list refreshed while nothing
    // changed costs the read alone. Whether the list changed; a failed read empties it and
    // fails.
    Fetched<bool> refreshLearnerCodes(QList<LearnerCode> *learners) const;
    // None when no learner has that id.
    Fetched<std::optional<LearnerCode>> fetchLearnerCode(int id) const;
    // The first enrolment, by person code, whose device user id or (non-empty) template equals
    // the identifier, or with byCard whose card does; compared without regard to case.
    Fetched<std::optional<BiometricEnrollmentRecord>> findEnrollment(const QString &identifier,
                                                                     bool byCard) const;

    // Scanned codes, each compared whole and without regard to case; empty codes never match.
    // Each look-up finds none when nothing matches; a failed read is no such answer.
    // The newest transaction whose receipt number is one of the codes.
    Fetched<std::optional<FeeTransactionRecord>> findTransactionByReceipt(const QStringList &codes) const;
    // The first learner, by admission number, whose admission number or UPI is one of them.
    Fetched<std::optional<int>> findLearnerIdByCode(const QStringList &codes) const;
    // The admission number of the learner whose ID card's barcode ("<admission>-<UPI>") is the
    // code, letter case ignored; none for a learner without a UPI, whose card prints no such code.
    Fetched<std::optional<QString>> findAdmissionByCardBarcode(const QString &code) const;
    // The first book, by title, whose ISBN is one of them.
    Fetched<std::optional<LibraryBookRecord>> findBookByIsbn(const QStringList &codes) const;
};

} // namespace quellora
