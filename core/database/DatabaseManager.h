#pragma once

#include "core/accounts/UserRecord.h"
#include "core/database/ChangeMark.h"
#include "core/database/Fetched.h"
#include "core/database/RecordPage.h"
#include "core/util/ImportProgress.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <functional>
#include <optional>

namespace quellora {

// The records the operations below take and return, declared here so that a change to one
// area's records recompiles only the code that uses them; include the area's record header
// where a record is used.
class Money;
struct ActingSession;
struct AssessmentRecord;
struct AttendanceRecord;
struct AttendanceSummary;
struct MarkTotals;
struct AuditLogRecord;
struct ChainCheck;
struct BiometricEnrollmentRecord;
struct BiometricPunchLogRecord;
struct BookLoanRecord;
struct BursaryAllocation;
struct BatchInvoicePlan;
struct BatchInvoiceDone;
struct LongWork;
enum class AlreadyInvoiced;
struct CbcProjectRecord;
struct CertificateCollectionRecord;
struct ClassRegister;
struct ClassResults;
struct ClassStreamRecord;
struct ClubMembershipRecord;
struct ClubRecord;
struct CsvImportResult;
struct DashboardSummary;
struct DisciplineCasePage;
struct DisciplineCaseRecord;
struct DormAllocationRecord;
struct DormitoryRecord;
struct ExamPaperRecord;
struct ExpenseRecord;
struct FeeInvoiceRecord;
struct FeeLockPolicy;
struct FeeStructureRecord;
struct FeeTransactionRecord;
struct GatePassRecord;
struct HardwareDeviceRecord;
struct InventoryItemRecord;
struct InventoryTransactionRecord;
struct LibraryBookRecord;
struct MpesaStatementReading;
struct MpesaStatementRow;
struct ParentNoticeRecord;
struct PeriodCloseOptions;
struct PeriodClosePreview;
struct SandboxActivity;
struct PeriodCloseResult;
struct PayslipRecord;
struct PocketMoneyBalanceRecord;
struct PocketMoneyTxRecord;
struct ReliefAssignmentRecord;
struct SchoolAssetPage;
struct SchoolAssetRecord;
struct SickbayVisitPage;
struct SickbayVisitRecord;
struct StaffRecord;
struct StudentRecord;
struct SubjectRecord;
struct TeacherDutyRecord;
struct TeacherScope;
struct TimetableEntryRecord;
struct TransportAllocationRecord;
struct TransportRouteRecord;

class AttendanceStore;
class AuditTrail;
class SettingsStore;
class StudentStore;
class TimetableStore;
class UserStore;
// academics
class AssessmentStore;
class CbcProjectStore;
class ClassResultsBuilder;
class ClassStore;
class ExamPaperStore;
class ReportCardStore;
// finance
class FeeBillingStore;
class FeeLedgerStore;
class MpesaStore;
// library
class LibraryStore;
// notices
class ParentNoticeStore;
// devices
class DeviceStore;
// gate passes
class GatePassStore;
// boarding and welfare
class ClubAssetStore;
class DormitoryStore;
class PocketMoneyStore;
class TransportStore;
class WelfareRegisterStore;
// expenses and the school store
class ExpenseStore;
class InventoryStore;
// staff and payroll
class PayrollStore;
class StaffStore;
// the demonstration school
class DemoSeed;
// dashboards
class DashboardStore;

// The one object through which the program reaches its SQLite file: the connection and its
// lifecycle, the settings, the signed-in user and who the current operation acts for. The
// operations of each data area live in that area's store under core/<area>/; the names
// below forward to them, so callers keep one front. Failures are reported through return
// values, never thrown.
class DatabaseManager {
public:
    static DatabaseManager *instance();

    DatabaseManager(const DatabaseManager &) = delete;
    DatabaseManager &operator=(const DatabaseManager &) = delete;

    // --- connection and lifecycle
    // Each connection's page cache, in KiB. A five-year school's dashboard summary reads about
    // 26 MB of pages on a school day, and 50 MB on a day without register marks, when it also
    // counts every mark (23 MB of index pages); with a smaller cache every summary, digest and
    // phone's poll would read them from the disk again. The cache only grows as pages are
    // read, so a small school never takes it all.
    static constexpr int kPageCacheKiB = 65536;

    // longWork, when given, says where the keying an earlier version's file needs once runs (the
    // window's worker thread, on a connection of its own, with its progress and Cancel); a file
    // with nothing to key opens without it. While it runs the file's upgrade lock is held, so a
    // second start can say so (upgradeUnderway) instead of waiting on the write lock.
    bool openDatabase(const QString &path = QString(), const LongWork *longWork = nullptr);
    // The school's file an open of path (empty: the default one) works on.
    static QString schoolFilePath(const QString &path = QString());
    // Whether another start holds the upgrade lock of the school's file at path.
    static bool upgradeUnderway(const QString &path);
    void closeDatabase();
    bool reopenDatabase(QString *error = nullptr);
    // Why the last open failed, in the driver's or the program's words; empty after a success.
    QString openError() const { return m_openError; }
    // The connection of the calling thread: the window's own on the thread that opened the
    // file, otherwise one the thread gets for itself on first use and keeps until it ends,
    // opened on the same file with the same settings. A connection never crosses threads.
    QSqlDatabase database() const;
    bool isOpen() const;

    QString databasePath() const { return m_databasePath; }
    QString primaryDatabasePath() const { return m_primaryDatabasePath; }
    QString sandboxLabel() const { return m_sandboxLabel; }
    QString connectionName() const { return m_connectionName; }
    bool isSandboxOpen() const;
    static QString defaultDatabaseFolder();
    // How long a statement waits for another program's write lock before it fails (5000 ms);
    // applies to connections opened afterwards. Tests shorten it to see a busy file quickly.
    static void setBusyTimeout(int milliseconds);

    // --- backup, restore and the consultant sandbox (core/backup/)
    // The open database, snapshotted and encrypted into a vault at targetPath; an earlier file
    // there is replaced only by a complete new one. longWork, when given, says where it runs (the
    // window's worker thread, with its progress and Cancel); a Cancel is heeded until the backup
    // has its name and its record.
    bool createEncryptedBackup(const QString &targetPath, const QString &password, QString *error = nullptr,
                               const LongWork *longWork = nullptr);
    bool createPasswordlessBackup(const QString &targetPath, QString *error = nullptr);
    // Replaces the open database (the sandbox's while one is open) with the image inside a full
    // backup, after a passwordless safety backup beside it; nothing is replaced unless the safety
    // backup was written and the new image is complete and authenticated.
    // Each restore's safety backup has a dated name of its own (the newest five are kept);
    // safetyBackupPath receives it on success.
    // longWork, when given, says where its long parts run (the window's worker thread, with its
    // progress and Cancel); a Cancel is heeded until the image takes the school's place.
    bool restoreEncryptedBackup(const QString &backupPath, const QString &password, QString *error = nullptr,
                                QString *safetyBackupPath = nullptr, const LongWork *longWork = nullptr);
    bool restoreEncryptedBackup(const QString &backupPath, QString *error = nullptr);
    // Whether the acting user may restore: restoring replaces every account, so only an active
    // principal or administrator as the school's own file holds their account now (a file with no
    // account at all has nobody to ask). error receives the refusal. The restore asks it itself;
    // a page asks it first so as not to ask for a file in vain.
    bool admitRestore(QString *error = nullptr) const;
    // Writes the "DB_RESTORE" entry a restore left waiting in the image it put in the school's
    // place; the start calls it, so a restore killed before its entry has it all the same.
    // True when nothing waits.
    bool finishRestoreEntry(QString *error = nullptr);
    // Opens the image inside a full backup as a new file under "consultant_workspaces" beside
    // the school's own database and works on it until reopenDatabase. longWork as for a restore.
    bool openConsultantSandbox(const QString &backupPath, const QString &password, QString *label = nullptr,
                               QString *error = nullptr, const LongWork *longWork = nullptr);
    // Counts the times another school file took the open one's place (a restore, a sandbox opened
    // or left): whatever was granted against the earlier file (the portal's sessions) ends.
    quint64 openFileSwaps() const { return m_openFileSwaps; }
    // What the open sandbox gained since it was opened: the rows changed, and the backups and
    // packages saved from it by its activity log. What leaving it discards unless it was saved.
    SandboxActivity sandboxActivity() const;

    // --- closing an academic period and its package (core/backup/PeriodClosing.cpp)
    // After the safety backup, everything the closing changes (gate passes, learners, classes,
    // the session settings, fee lines, invoices and its audit entry) commits together or not at
    // all. result is filled only on success, error only on failure.
    // longWork, when given, says where it runs (the window's worker thread, with its progress and
    // Cancel); a Cancel is heeded until the closing commits. So for applying a package.
    bool closeAcademicPeriod(const PeriodCloseOptions &options, PeriodCloseResult *result = nullptr,
                             QString *error = nullptr, const LongWork *longWork = nullptr);
    // What the closing would change, counted now, for the question asked before it runs.
    Fetched<PeriodClosePreview> previewPeriodClose(const PeriodCloseOptions &options) const;
    // Reads what the package carries and seals it; longWork as for a closing, its Cancel heeded
    // until the package is written.
    bool exportPeriodClosingPackage(const QString &targetPath, const PeriodCloseOptions &options,
                                    const QString &password, QString *error = nullptr,
                                    const LongWork *longWork = nullptr);
    // Takes its safety backup before any change; the package's rows and settings and the closing
    // then commit together or not at all.
    bool applyPeriodClosingPackage(const QString &packagePath, const QString &password,
                                   PeriodCloseResult *result = nullptr, QString *error = nullptr,
                                   const LongWork *longWork = nullptr);
    // What applying the package would change, counted now, for the question asked before it
    // runs; the reason instead when the package would be refused or the school could not be read.
    Fetched<PeriodClosePreview> previewPeriodClosingPackage(const QString &packagePath,
                                                            const QString &password) const;

    // --- schema
    // Creates and migrates the open file's tables; false, with openError() saying which step
    // failed and why, when the file could not be brought up to date.
    bool createSchema(const LongWork *longWork = nullptr);
    // What every open does to a school file before anything of it is read, on a connection of the
    // caller's: set up as every connection is, and brought to today's tables. A restore does it to
    // a backup's image before judging it.
    static bool prepareSchoolFile(const QSqlDatabase &db, QString *error);

    // --- settings and module flags
    // The stored text, or defaultValue when the key was never written; a read that failed is a
    // failure, never the default: a school's name, term or key is not made up.
    Fetched<QString> getSetting(const QString &key, const QString &defaultValue = QString()) const;
    // The same read, under the name the backup and period closing call it by.
    Fetched<QString> readSetting(const QString &key, const QString &defaultValue = QString()) const;
    // Every write of a setting through here asks the acting role (AccessPolicy::mayWriteSetting)
    // when it writes: the school's set-up is a head's, a page's texts its users', a personal
    // AI key its owner's.
    bool setSetting(const QString &key, const QString &value);
    // Deletes the key's row; its readers get their default again. error says why it failed.
    bool deleteSetting(const QString &key, QString *error = nullptr);
    // Runs the set-up wizard's writes, all or none, for a principal or administrator only:
    // anyone else is refused with error before anything is written; writes answers whether all
    // went through, and only then is the whole committed.
    bool applySchoolSetup(const std::function<bool()> &writes, QString *error);
    Fetched<bool> isModuleEnabled(const QString &module, bool defaultValue = true) const;
    void setModuleEnabled(const QString &module, bool enabled);
    Fetched<QString> campusName() const;
    void setCampusName(const QString &name);

    // --- learner register (balance and fee lock computed on reading)
    Fetched<QList<StudentRecord>> fetchStudents(const QString &search, const QString &grade,
                                                const QString &status) const;
    Fetched<StudentRecord> fetchStudentById(int id) const;
    Fetched<QList<StudentRecord>> fetchActiveStudentsForClass(const QString &grade,
                                                              const QString &stream) const;
    bool saveStudent(const StudentRecord &record, QString *error = nullptr);
    bool deleteStudent(int id, QString *error = nullptr);
    Fetched<int> countActiveStudents() const;
    bool exportKnecCandidatesCsv(const QString &series, const QString &grade, const QString &path,
                                 int *count = nullptr, QString *error = nullptr) const;

    // --- fee-lock policy
    Fetched<FeeLockPolicy> feeLockPolicy() const;
    // Only a role that keeps the school's money may, as by every fee writer.
    bool setFeeLockThreshold(Money threshold);
    bool setFeeLockEnabled(bool enabled);
    Fetched<bool> isStudentFeeLocked(int id) const;
    // An empty role stands for the signed-in user's role.
    Fetched<bool> canReleaseReportCard(int id, const QString &role = QString()) const;

    // --- teacher scope
    bool learnerInScope(const StudentRecord &learner, const TeacherScope &scope) const;
    Fetched<TeacherScope> resolveTeacherScope(const UserRecord &user) const;
    Fetched<QList<StudentRecord>> fetchStudentsForUser(const UserRecord &user, const QString &search,
                                                       const QString &grade, const QString &stream,
                                                       const QString &status) const;

    // --- classes, streams and subjects
    // The term and year a writer files a row under (see SettingsStore::readTerm).
    Fetched<QString> readTermSetting(const QString &defaultTerm = QStringLiteral("Term 1")) const;
    Fetched<QString> readAcademicYearSetting() const;
    Fetched<QList<ClassStreamRecord>> fetchClassStreams(const QString &search,
                                                        const QString &curriculum) const;
    Fetched<ClassRegister> fetchClassRegister(const QString &search) const;
    bool saveClassStream(const ClassStreamRecord &record, QString *error = nullptr);
    bool deleteClassStream(int id, QString *error = nullptr);
    bool batchGenerateClassStreams(const QStringList &gradeLevels, const QStringList &streamNames,
                                   int capacity, QString *error = nullptr,
                                   const QString &curriculum = QString());
    Fetched<QList<SubjectRecord>> fetchSubjects(const QString &search, const QString &department,
                                                const QString &category, const QString &curriculum) const;
    bool saveSubject(const SubjectRecord &record, QString *error = nullptr);
    bool deleteSubject(int id, QString *error = nullptr);
    bool toggleSubjectCategory(int id, QString *error = nullptr);
    Fetched<QStringList> fetchActiveSubjectNames(const QString &category) const;
    // The school's spelling of a subject typed for a learner of this curriculum; none when the
    // text names none of its subjects (see ClassStore::schoolSubjectNamed).
    Fetched<std::optional<QString>> schoolSubjectNamed(const QString &typed,
                                                       const QString &curriculumId) const;
    Fetched<QStringList> fetchSubjectDepartments() const;
    Fetched<QStringList> fetchStreamsForGrade(const QString &grade) const;
    Fetched<QStringList> fetchGradeLevels() const;
    Fetched<QStringList> fetchHeldGradeLevels() const;

    // --- assessment marks
    bool saveAssessment(const AssessmentRecord &record, QString *error = nullptr);
    // An empty academic year narrows nothing.
    Fetched<QList<AssessmentRecord>> fetchAssessments(const QString &grade, const QString &term,
                                                      int studentId,
                                                      const QString &academicYear = QString()) const;
    Fetched<QList<AssessmentRecord>> fetchAssessmentsForUser(const UserRecord &user, const QString &grade,
                                                             const QString &term, int studentId,
                                                             const QString &academicYear = QString()) const;
    Fetched<QHash<int, MarkTotals>> fetchMarkTotals(const QString &grade) const;
    Fetched<double> classMeanScore(const QString &grade, const QString &stream, const QString &term) const;
    Fetched<QStringList> fetchAssessmentExamTypes(const QString &academicYear) const;
    bool deleteAssessment(int id, QString *error = nullptr);

    // --- CSV imports (row by row; texts above the size cap are refused whole)
    // Enrolment roles only, as for a single learner.
    CsvImportResult importStudentsCsv(const QString &csvText, const ImportProgress &progress = {});
    // A teacher's import reaches only the learners of the signed-in teacher's scope.
    CsvImportResult importAssessmentsCsv(const QString &csvText, const QString &term,
                                         const QString &academicYear, const QString &examType,
                                         const ImportProgress &progress = {});

    // --- class results and the school-based assessment return
    Fetched<ClassResults> buildClassResults(const QString &grade, const QString &stream, const QString &term,
                                            const QString &academicYear, const QString &examType,
                                            const QString &curriculum) const;
    Fetched<QString> exportSbaCsv(const QString &grade, const QString &term, const QString &academicYear,
                                  const QString &subject) const;
    // The same results over the learners of the user's teacher scope only.
    Fetched<ClassResults> buildClassResultsForUser(const UserRecord &user, const QString &grade,
                                                   const QString &stream, const QString &term,
                                                   const QString &academicYear, const QString &examType,
                                                   const QString &curriculum) const;

    // --- attendance
    Fetched<QList<AttendanceRecord>> fetchAttendanceRegister(const QString &grade, const QString &date) const;
    // The register a teacher may see: the learners of the classes they teach.
    Fetched<QList<AttendanceRecord>>
    fetchAttendanceRegisterForUser(const UserRecord &user, const QString &grade, const QString &date) const;
    Fetched<QList<AttendanceRecord>> fetchStudentAttendanceHistory(int studentId, int limit) const;
    // None when nothing is stored for the learner on that date.
    Fetched<std::optional<AttendanceRecord>> fetchAttendanceEntry(int studentId, const QString &date) const;
    Fetched<QHash<int, AttendanceSummary>> fetchAttendanceSummaries(const QList<int> &studentIds, int limit,
                                                                    const QString &date) const;
    bool saveAttendanceMark(int studentId, const QString &date, const QString &status, const QString &remarks,
                            QString *error = nullptr);
    bool saveAttendanceRegister(const QList<AttendanceRecord> &records, QString *error = nullptr);
    Fetched<int> countPresentToday(const QString &grade, const QString &stream) const;

    // --- timetable, duties and relief
    Fetched<QList<TimetableEntryRecord>> fetchTimetableForTeacher(int teacherId,
                                                                  const QString &weekday) const;
    Fetched<QList<TimetableEntryRecord>> fetchAllTimetableEntries() const;
    Fetched<QList<TimetableEntryRecord>> fetchTimetableForGrade(const QString &grade) const;
    bool saveTimetableEntry(const TimetableEntryRecord &entry, QString *error = nullptr);
    bool deleteTimetableSlot(const QString &grade, const QString &weekday, const QString &slot);
    bool clearTimetable();
    Fetched<QList<TeacherDutyRecord>> fetchTeacherDuties(const QString &week) const;
    bool saveTeacherDuty(const TeacherDutyRecord &duty, QString *error = nullptr);
    bool clearTeacherDuties(QString *error);
    Fetched<QList<ReliefAssignmentRecord>> fetchReliefAssignments(const QString &date) const;
    bool addReliefAssignment(const ReliefAssignmentRecord &relief, QString *error = nullptr);

    // --- exam papers
    Fetched<QList<ExamPaperRecord>> fetchExamPapers(const QString &search) const;
    Fetched<QList<ExamPaperRecord>> fetchExamPaperList() const;
    Fetched<std::optional<ExamPaperRecord>> fetchExamPaper(int id) const;
    bool saveExamPaper(const ExamPaperRecord &paper, QString *error = nullptr);
    bool deleteExamPaper(int id, QString *error = nullptr);

    // --- CBC projects
    bool saveCbcProject(const CbcProjectRecord &project, QString *error = nullptr);
    bool deleteCbcProject(int id, QString *error = nullptr);
    Fetched<QList<CbcProjectRecord>> fetchCbcProjects(int studentId, const QString &grade) const;
    Fetched<QList<CbcProjectRecord>> fetchCbcProjectsForUser(const UserRecord &user, int studentId,
                                                             const QString &grade) const;

    // --- finance: the fee ledger, billing, bursaries and mobile-money statements (only a role
    // that keeps the school's money writes them, AccessPolicy::mayHandleFees)
    bool recordFeeTransaction(FeeTransactionRecord &record, QString *error = nullptr);
    Fetched<QList<FeeTransactionRecord>> fetchFeeTransactions(const QString &search,
                                                              const QString &txType) const;
    Fetched<RecordPage<FeeTransactionRecord>>
    fetchFeeTransactionPage(const QString &search, const QString &txType, const PageWindow &window) const;
    Fetched<QList<FeeTransactionRecord>> fetchLearnerFeeTransactions(int studentId) const;
    Fetched<std::optional<FeeTransactionRecord>> fetchLatestFeePayment(int studentId) const;
    Fetched<std::optional<FeeTransactionRecord>> fetchFeeTransactionById(int id) const;
    Fetched<Money> totalFeePayments() const;
    bool addFeeStructure(const FeeStructureRecord &record, QString *error = nullptr);
    bool deleteFeeStructure(int id, QString *error = nullptr);
    Fetched<QList<FeeStructureRecord>> fetchFeeStructures(const QString &grade) const;
    bool saveFeeInvoice(const FeeInvoiceRecord &record, QString *error = nullptr);
    Fetched<QList<FeeInvoiceRecord>> fetchFeeInvoices(const QString &search, const QString &term) const;
    Fetched<int> countFeeInvoices() const;
    int batchInvoiceTerm(const QString &grade, const QString &term, const QString &academicYear,
                         QString *error = nullptr);
    int batchInvoiceTerm(const QString &grade, const QString &term, const QString &academicYear,
                         QString *error, AlreadyInvoiced others, BatchInvoiceDone *done);
    Fetched<BatchInvoicePlan> planBatchInvoice(const QString &grade, const QString &term,
                                               const QString &academicYear) const;
    int allocateBursaryBatch(const QString &sponsorName, const QString &reference, const QString &votehead,
                             const QList<BursaryAllocation> &allocations, QString *error = nullptr);
    Fetched<MpesaStatementReading> reconcileMpesaStatement(const QString &statementText) const;
    int postMatchedMpesaRows(const QList<MpesaStatementRow> &rows, QString *error = nullptr);
    // --- library: the catalogue and the loans of copies to learners
    bool saveLibraryBook(const LibraryBookRecord &book, QString *error = nullptr);
    bool deleteLibraryBook(int id, QString *error = nullptr);
    Fetched<QList<LibraryBookRecord>> fetchLibraryBooks(const QString &search) const;
    Fetched<RecordPage<LibraryBookRecord>> fetchLibraryBookPage(const PageWindow &window) const;
    Fetched<std::optional<LibraryBookRecord>> findLibraryBookByIsbn(const QString &isbn) const;
    bool borrowBook(int bookId, int studentId, const QString &dueDate, QString *error = nullptr);
    bool returnBook(int loanId, QString *error = nullptr);
    Fetched<QList<BookLoanRecord>> fetchActiveLoans(bool onlyBorrowed) const;
    Fetched<RecordPage<BookLoanRecord>> fetchLoanPage(const PageWindow &window) const;

    // --- notices: the log of messages sent to parents
    bool logParentNotice(const ParentNoticeRecord &notice, QString *error = nullptr);
    bool logParentNotices(const QList<ParentNoticeRecord> &notices, QString *error = nullptr);
    bool logDeliveredNotice(int afterId, const ParentNoticeRecord &notice, QString *error = nullptr);
    Fetched<int> lastParentNoticeId() const;
    Fetched<QList<ParentNoticeRecord>> fetchParentNoticesAfter(int afterId) const;
    // The 100 newest, the last one logged first.
    Fetched<QList<ParentNoticeRecord>> fetchParentNotices() const;

    // --- devices: the device register, biometric enrolments and the punch log
    bool saveHardwareDevice(const HardwareDeviceRecord &device, QString *error = nullptr);
    bool assignDeviceRole(const QString &deviceUid, const QString &role, bool isDefault);
    Fetched<QList<HardwareDeviceRecord>> fetchHardwareDevices(const QString &category) const;
    bool saveBiometricEnrollment(const BiometricEnrollmentRecord &enrollment, QString *error = nullptr);
    bool deleteBiometricEnrollment(int id);
    Fetched<QList<BiometricEnrollmentRecord>> fetchBiometricEnrollments(const QString &search) const;
    Fetched<RecordPage<BiometricEnrollmentRecord>>
    fetchBiometricEnrollmentPage(const PageWindow &window) const;
    // A punch already in the log (same endpoint, user id and time) is skipped: true, with
    // alreadyLogged set.
    bool addBiometricPunchLog(const BiometricPunchLogRecord &punch, QString *error = nullptr,
                              bool *alreadyLogged = nullptr);
    Fetched<QList<BiometricPunchLogRecord>> fetchBiometricPunchLogs(int limit) const;
    Fetched<RecordPage<BiometricPunchLogRecord>> fetchBiometricPunchLogPage(const PageWindow &window) const;

    // --- gate passes: the exeat register
    // A new pass (id 0) gets its id filled in.
    bool saveGatePass(GatePassRecord &record, QString *error = nullptr);
    bool markGatePassReturned(int id, const QString &returnTime, QString *error = nullptr);
    bool deleteGatePass(int id, QString *error = nullptr);
    Fetched<QList<GatePassRecord>> fetchGatePasses(const QString &status, const QString &search) const;

    // --- boarding and welfare: houses and beds, transport, the sickbay, discipline and
    // certificate registers, clubs and assets, pocket money
    bool saveDormitory(const DormitoryRecord &record, QString *error = nullptr);
    bool awardHousePoints(int dormitoryId, int points, QString *error = nullptr);
    bool allocateDormitory(int studentId, int dormitoryId, const QString &cubicle, const QString &bedNo,
                           QString *error = nullptr);
    Fetched<QList<DormitoryRecord>> fetchDormitories() const;
    Fetched<QList<DormAllocationRecord>> fetchDormAllocations() const;
    bool saveTransportRoute(const TransportRouteRecord &record, QString *error = nullptr);
    bool allocateTransport(int studentId, int routeId, const QString &tripMode, const QString &stopPoint,
                           QString *error = nullptr);
    // Posts through the fee ledger; store-only roles are refused, as by every fee writer.
    int billTransportRoute(int routeId, const QString &term, const QString &academicYear,
                           QString *error = nullptr);
    Fetched<QList<TransportRouteRecord>> fetchTransportRoutes() const;
    Fetched<QList<TransportAllocationRecord>> fetchTransportAllocations() const;
    bool recordSickbayVisit(const SickbayVisitRecord &record, QString *error = nullptr,
                            int *visitId = nullptr);
    Fetched<QList<SickbayVisitRecord>> fetchSickbayVisits(int studentId) const;
    bool recordDisciplineCase(const DisciplineCaseRecord &record, QString *error = nullptr);
    bool updateDisciplineStatus(int caseId, const QString &status, const QString &actionTaken,
                                QString *error = nullptr);
    Fetched<QList<DisciplineCaseRecord>> fetchDisciplineRecords(int studentId) const;
    bool recordCertificateCollection(const CertificateCollectionRecord &record, QString *error = nullptr);
    Fetched<QList<CertificateCollectionRecord>> fetchCertificateCollections(int studentId) const;
    Fetched<SickbayVisitPage> fetchSickbayVisitPage(const QString &search, PageWindow window) const;
    Fetched<DisciplineCasePage> fetchDisciplineCasePage(const QString &status, PageWindow window) const;
    bool saveClub(const ClubRecord &record, QString *error = nullptr);
    bool addClubMembership(int studentId, int clubId, const QString &role, const QString &achievement,
                           QString *error = nullptr);
    Fetched<QList<ClubRecord>> fetchClubs() const;
    Fetched<QList<ClubMembershipRecord>> fetchClubMemberships(int clubId, int studentId) const;
    bool saveSchoolAsset(const SchoolAssetRecord &record, QString *error = nullptr);
    bool deleteSchoolAsset(int id, QString *error = nullptr);
    Fetched<QList<SchoolAssetRecord>> fetchAssets(const QString &category) const;
    Fetched<SchoolAssetPage> fetchAssetPage(const QString &category, PageWindow window) const;
    bool recordPocketMoney(const PocketMoneyTxRecord &record, QString *receiptNo = nullptr,
                           QString *error = nullptr);
    Fetched<QList<PocketMoneyBalanceRecord>> fetchPocketMoneyBalances() const;
    Fetched<QList<PocketMoneyTxRecord>> fetchPocketMoneyLedger(int studentId) const;
    // --- the welfare page: a sickbay visit's guardian text goes after the visit is stored
    bool markSickbayParentNotified(int visitId, QString *error = nullptr);
    // --- expenses: payment vouchers (only a role that keeps the school's money writes them)
    Fetched<QString> nextVoucherNumber() const;
    bool recordExpense(const ExpenseRecord &expense, QString *error = nullptr, QString *recordedNo = nullptr);
    bool updateExpenseStatus(int id, const QString &status, QString *error = nullptr);
    Fetched<QList<ExpenseRecord>> fetchExpenses(const QString &category) const;
    Fetched<Money> totalExpenses() const;
    // --- the school store: items and stock movements
    Fetched<QString> nextStockItemCode() const;
    bool saveInventoryItem(const InventoryItemRecord &item, QString *error = nullptr,
                           QString *savedCode = nullptr);
    bool recordStockMovement(const InventoryTransactionRecord &movement, QString *error = nullptr);
    Fetched<QList<InventoryItemRecord>> fetchInventoryItems(const QString &search,
                                                            const QString &category) const;
    Fetched<QList<InventoryTransactionRecord>> fetchInventoryTransactions(int itemId) const;
    Fetched<int> countLowStockItems() const;
    // --- staff registry and payroll
    // A new member (id 0 or less) gets a row and newId its id; every saved member gets a login
    // with the default staff password unless they have one.
    bool saveStaff(const StaffRecord &record, QString *error = nullptr, int *newId = nullptr,
                   StaffLoginSaved *login = nullptr);
    // Also switches off the member's login.
    bool deleteStaff(int id);
    Fetched<QList<StaffRecord>> fetchStaff(const QString &search) const;
    static PayslipRecord computePayslip(const StaffRecord &staff, const QString &payPeriod, bool statutory,
                                        Money houseAllowance, Money transportAllowance, Money otherAllowance,
                                        Money otherDeduction);
    bool savePayslip(const PayslipRecord &slip, QString *error = nullptr);
    Fetched<QList<PayslipRecord>> fetchPayslips(const QString &payPeriod) const;
    // Paid slips are left as they are; returns the number of slips saved or kept paid. month,
    // when given, receives the month's slips as they stand after the run's commit.
    int generateMonthlyPayroll(const QString &payPeriod, bool statutory, QString *error = nullptr,
                               QList<PayslipRecord> *month = nullptr);
    bool markPayslipPaid(int payslipId, const QString &reference, QString *error = nullptr);

    // --- audit trail
    // Appends one hash-chained entry signed by the acting user. False, with the reason in the
    // "quellora.sql" log, when it could not be written; inside a caller's transaction the
    // caller then rolls its change back with it.
    bool logAudit(const QString &action, const QString &details);
    Fetched<ChainCheck> verifyAuditChain() const;
    Fetched<QList<AuditLogRecord>> fetchAuditLogs(int limit) const;

    // --- secret settings (encrypted under this workstation's key, "enc:v1:")
    // Refuses, with a message, a value that cannot be encrypted: a secret is never stored plain.
    // Asks the acting role as setSetting does.
    bool setSecretSetting(const QString &key, const QString &value, QString *error = nullptr);
    // The plain value; one that cannot be decrypted here reads as empty text. A read that
    // failed is a failure, never defaultValue.
    Fetched<QString> getSecretSetting(const QString &key, const QString &defaultValue = QString()) const;

    // --- users and sign-in
    // Desktop sign-in: on success the user becomes currentUser(). An account whose password
    // someone else set is refused here: its owner chooses their own in the sign-in window.
    bool authenticateUser(const QString &username, const QString &password, UserRecord *user = nullptr,
                          QString *error = nullptr);
    // The desktop's checks, lock and audit entries without making anyone the signed-in user
    // and without a "USER_LOGIN" entry: a principal's consent asked for at the desk, or the
    // first step of the sign-in window, which then calls completeDeskSignIn.
    bool verifyDeskUser(const QString &username, const QString &password, UserRecord *user = nullptr,
                        QString *error = nullptr);
    // Makes a user verifyDeskUser admitted the signed-in user and writes the sign-in's
    // "USER_LOGIN" entry.
    void completeDeskSignIn(const UserRecord &user);
    // A LAN portal sign-in: the same password check and entries, but its failures (the
    // portal's attempt number given) never count towards the lock at the desk, it never
    // replaces the desktop's signed-in user, and its refusals never tell a known name.
    bool authenticatePortalUser(const QString &username, const QString &password, UserRecord *user = nullptr,
                                QString *error = nullptr, int attempt = 1);
    bool changePassword(const QString &username, const QString &newPassword);
    // The signed-in user's own password, and what a principal or administrator does with every
    // account (see UserStore).
    bool changeOwnPassword(const QString &currentPassword, const QString &newPassword, QString *error);
    Fetched<QList<AccountRecord>> fetchUserAccounts() const;
    bool setUserPassword(const QString &username, const QString &newPassword, QString *error);
    bool setUserRole(const QString &username, const QString &role, QString *error);
    bool setUserActive(const QString &username, bool active, QString *error);
    bool unlockUser(const QString &username, QString *error);
    // accountUsername receives the login the staff member ended up with: the derived name, or
    // that name with a number added when the derived one is another person's account.
    bool createUserAccount(const StaffRecord &staff, const QString &initialPassword,
                           QString *accountUsername = nullptr);
    // Whether any account exists. A damaged accounts table is not a school without accounts:
    // it is a failed read.
    Fetched<bool> checkHasUsers() const;
    // What the staff registry and the timetable engine pass as a new login's password: such a
    // login gets none, and signs in nowhere until a head gives it one. A failure when it could
    // not be read.
    Fetched<QString> defaultStaffPassword() const;

    // --- first-run school registration
    // Stores the school's profile and curricula, adds their default classes and subjects,
    // creates (or resets) the "Principal" account and signs it in. Written step by step:
    // only the account decides the result, and what came before it stays on failure.
    // clearDemoData first empties every table of demonstration rows, accounts included.
    bool registerSchool(const QString &schoolName, const QString &campusName,
                        const QStringList &curriculumIds, const QString &principalName,
                        const QString &adminUsername, const QString &adminPassword, const QString &phone,
                        const QString &email, const QString &motto, const QString &address,
                        const QString &county, bool clearDemoData, QString *error = nullptr);
    // One curriculum id; empty text means "kenyan_cbc".
    bool registerSchool(const QString &schoolName, const QString &campusName, const QString &curriculum,
                        const QString &principalName, const QString &adminUsername,
                        const QString &adminPassword, const QString &phone, const QString &email,
                        const QString &motto, const QString &address, const QString &county,
                        bool clearDemoData, QString *error = nullptr);

    // --- report cards: the one gate of every report-card output (teacher scope, fee lock) and
    // the marks of the chosen term and year, acting for actingUser()
    ReportCardStore reportCards() const;

    // --- the school's headline figures (dashboards, the daily digest, the portal's status)
    DashboardSummary fetchDashboardSummary() const;

    // --- the demonstration school (the headless modes' data)
    // The school seed, then the operations seed.
    void seedDemoData();
    // Only on a file without accounts and without a registered school; signs the demonstration
    // administrator in. True when the school was written.
    bool seedDemoSchool();
    // Vouchers, store movements, boarding, transport and welfare rows, each block only while its
    // table is empty.
    void seedDemoOperations();
    void seedDemoSubjects();

    // --- signed-in user, and who an operation acts for
    const UserRecord &currentUser() const { return m_currentUser; }
    // The same as signInAtDesk: a test or bench that sets the user meets the desk's watch as a
    // desk does.
    void setCurrentUser(const UserRecord &user);
    // A sign-in at the desk (the sign-in window, registration, the window adopting a user): the
    // user becomes currentUser(), and every action the desk takes as that user on the open file
    // (every read and write through SqlQuery, a page switch, the window's idle check) is
    // admitted only while the account stands in the file as it signed in: there, active, the
    // same role and username, and its session counter (the portal's) unmoved. Once it is
    // disabled, removed, renamed, given another role or a password by someone else (at another
    // desk), even when changed back, the desk reads and writes nothing more as it: each
    // statement is refused with the reason (EngineTrouble::SignedOut), and the sign-out handler
    // is told once. Nobody (id 0) watches nothing. Statements run for someone else (an
    // ActingUserScope: a portal request, a sign-in check) are theirs. A user the file does not
    // hold under that id and username (a test's made-up user) has no session in it to follow.
    void signInAtDesk(const UserRecord &user);
    // How many times the desk has signed a user in (signInAtDesk, setCurrentUser): what a window
    // or chooser opened under one sign-in compares to tell that another user may be at the desk.
    quint64 deskSignIns() const { return m_deskSignIns; }
    // Asks the desk's admission now (the window's idle timer, a page switch): the reason the desk
    // was signed out, or empty while its account stands as it signed in.
    QString checkDeskSession();
    // Why the desk's account may no longer write, once a write found it changed; empty while it
    // may, or after the next signInAtDesk.
    const QString &deskSignOutReason() const { return m_deskSignOutReason; }
    // Told, from inside the refused write, when the desk's account is first found changed; the
    // window signs the desk out once that write has returned. An empty function removes it.
    void setDeskSignOutHandler(std::function<void(const QString &why)> handler) {
        m_deskSignOutHandler = std::move(handler);
    }
    // The innermost ActingUserScope of this thread, else the signed-in user.
    UserRecord actingUser() const;
    // The session the calling thread acts for, as a value an operation takes where it starts
    // and carries (ActingUserScope) to wherever it writes: each of its writes then commits only
    // while the account stands as the session began (active, same role, no change counted
    // since), asked inside the write's transaction on that thread's connection. The innermost
    // ActingUserScope's, else the desk's sign-in; nobody signed in writes nothing.
    ActingSession actingSession() const;

    // --- the areas' stores, on the calling thread's connection, acting for actingUser()
    AttendanceStore attendance() const;
    TimetableStore timetable() const;
    StudentStore learners() const;
    // academics
    ClassStore classes() const;
    AssessmentStore assessments() const;
    ClassResultsBuilder classResults() const;
    ExamPaperStore examPapers() const;
    CbcProjectStore cbcProjects() const;
    // finance
    FeeLedgerStore feeLedger() const;
    FeeBillingStore feeBilling() const;
    MpesaStore mpesa() const;
    // library
    LibraryStore library() const;
    // notices
    ParentNoticeStore parentNotices() const;
    // devices
    DeviceStore devices() const;
    // gate passes
    GatePassStore gatePasses() const;
    // boarding and welfare
    DormitoryStore dormitories() const;
    TransportStore transport() const;
    WelfareRegisterStore welfareRegisters() const;
    ClubAssetStore clubsAndAssets() const;
    PocketMoneyStore pocketMoney() const;
    // expenses and the school store
    ExpenseStore expenses() const;
    InventoryStore inventory() const;
    // staff and payroll
    StaffStore staff() const;
    PayrollStore payroll() const;
    // the demonstration school
    DemoSeed demoSeed() const;
    // dashboards
    DashboardStore dashboards() const;
    UserStore accounts() const;
    AuditTrail auditTrail() const;
    SettingsStore settings() const;

    // Set by the sandbox opener; a sandbox is open while the primary path differs from the open one.
    void setSandboxState(const QString &primaryPath, const QString &label) {
        m_primaryDatabasePath = primaryPath;
        m_sandboxLabel = label;
    }

private:
    DatabaseManager() = default;
    bool openConnection(QString *error);
    QSqlDatabase threadConnection() const;

    // Reloads the school's curriculum selection, language and currency after the open file changed.
    void reloadSchoolPreferences();
    // The closing's changes after its safety backup, on the open transaction of the caller.
    bool closePeriodInTransaction(const PeriodCloseOptions &options, PeriodCloseResult *done, QString *error);
    // The open sandbox's count of changed rows lives in its connection: carried over before the
    // connection closes, and begun again on each connection its file is opened on.
    void carrySandboxCount();
    void resumeSandboxCount();
    // Writes a closing's safety backup at path, or beside it under a free name when a file is
    // there already; written receives where it went. Recorded as the school's last backup unless
    // unrecordedAt is given (see writeBackup).
    bool writeSafetyBackup(const QString &path, const QString &password, QString *written, QString *error,
                           QString *unrecordedAt, const LongWork &work);
    // A backup of the open school at targetPath. With createdAt null it is recorded as the
    // school's last backup, the record committing as the file takes its name; otherwise the school
    // is not changed at all, and createdAt receives the backup's time for the caller's own record
    // (recordBackup) once what the backup was taken for has come about.
    // work, run in place, shows its progress and takes its Cancel.
    bool writeBackup(const QString &targetPath, const QString &password, QString *createdAt, QString *error,
                     const LongWork &work);
    // A period-closing package of the school as options ask, read and sealed on the calling
    // thread's connection; work, run in place, shows its progress and takes its Cancel.
    bool writePeriodClosingPackage(const QString &targetPath, const PeriodCloseOptions &options,
                                   const QString &password, QString *error, const LongWork &work);
    // The record of a backup written, on the caller's open transaction: its "DB_BACKUP" entry and,
    // when nameIt, the school's last backup.
    bool recordBackup(const QString &targetPath, const QString &createdAt, bool nameIt, QString *error);

    QString m_databasePath;
    QString m_openError;
    // Guards the path and the generation, which worker threads read to open their connections;
    // a new generation (another file opened, the file closed) retires every thread's connection.
    mutable QMutex m_pathMutex;
    quint64 m_generation = 0;
    QThread *m_ownerThread = nullptr;
    QString m_primaryDatabasePath;
    QString m_sandboxLabel;
    quint64 m_openFileSwaps = 0;
    // The newest activity log entry of the sandbox when it was opened; a failure when it could
    // not be read, so no entry of the client's own log is counted as a change made here.
    Fetched<qint64> m_sandboxAuditMark = Fetched<qint64>::rows(0);
    // What the open sandbox gained, kept across every reopening of its file (a restore inside it
    // included): the rows counted on its connections closed since it was opened, and the backups
    // and packages saved from it.
    // A count lost on the way (its connection's counter unreadable) stays lost, never zero.
    Fetched<int> m_sandboxChangesCarried = Fetched<int>::rows(0);
    // The open connection counts the sandbox's changes: only its count is carried, never the read
    // of a connection that never counted (a file that would not open).
    bool m_sandboxCounting = false;
    int m_sandboxBackups = 0;
    int m_sandboxPackages = 0;
    // Safety backups a closing or a package wrote in the open sandbox: saved as backups like
    // those the user saves, but holding the state before the change rather than after it.
    int m_sandboxSafetyCopies = 0;
    const QString m_connectionName = QStringLiteral("quellora_main_conn");
    UserRecord m_currentUser;
    // The account the desk signed in with, as it stood then, and why it may no longer write.
    UserRecord m_deskAccount;
    quint64 m_deskSignIns = 0;
    QString m_deskSignOutReason;
    std::function<void(const QString &why)> m_deskSignOutHandler;
    // The file's change mark when the account was last found unchanged, and its session counter
    // at the sign-in (none until read).
    ChangeMark m_deskMark;
    std::optional<qint64> m_deskSessionChanges;
    // The refusal of an action the desk takes, or empty (see signInAtDesk).
    QString admitDeskAction();
};

} // namespace quellora
