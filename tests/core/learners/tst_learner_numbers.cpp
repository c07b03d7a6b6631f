// One admission number is one learner whatever its case: every writer of a learner looks the
// number up inside its own write, so the enrolment form, an import and three desks importing
// at once never admit "adm-001" beside "ADM-001". Phones a spreadsheet stripped of their
// leading 0 are stored with it.

#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "core/util/Csv.h"
#include "support/AuditChain.h"
#include "support/OtherConnection.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/TextCases.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kNumbers = 40;

StudentRecord learner(const QString &admission, const QString &name) {
    StudentRecord record;
    record.admission_no = admission;
    record.full_name = name;
    record.grade_level = u"Grade 8 (JSS)"_s;
    record.stream = u"East"_s;
    return record;
}

int learnerId(const QString &admission) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(u"SELECT id FROM students WHERE admission_no = ?"_s);
    query.addBindValue(admission);
    return query.exec() && query.next() ? query.value(0).toInt() : 0;
}

QStringList numbersOnRegister() {
    QStringList numbers;
    QSqlQuery query(DatabaseManager::instance()->database());
    query.exec(u"SELECT admission_no FROM students ORDER BY id"_s);
    while (query.next())
        numbers << query.value(0).toString();
    return numbers;
}

// Another desk admits a learner through a connection of its own on the same file.
QString admittedElsewhere(const QString &admission) {
    return u"INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
           "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, created_at) VALUES "
           "('%1', 'Admitted at Desk Two', 'Female', '', '', 'Grade 8 (JSS)', 'East', '', 'Day', '', '', '', "
           "'2026-02-02T08:00:00')"_s.arg(admission);
}

// The class list each desk imports: the same 40 numbers, written in the desk's own letters.
QString classList(int desk) {
    QString text = u"Adm No,Name of Learner,Sex\n"_s;
    for (int i = 1; i <= kNumbers; ++i) {
        QString number = u"ADM-%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        if (desk == 1) number = number.toLower();
        if (desk == 2) number = u"Adm-%1"_s.arg(i, 4, 10, QLatin1Char('0'));
        text += u"%1,Learner %2 of desk %3,Female\n"_s.arg(number).arg(i).arg(desk);
    }
    return text;
}

bool waitForFile(const QString &path) {
    for (int waited = 0; !QFileInfo::exists(path); waited += 2) {
        if (waited > 60000) return false;
        QThread::msleep(2);
    }
    return true;
}

// Child mode: one desk, a program of its own on the school file, imports its class list when
// told to and prints how many learners it admitted.
int importInChild(const QStringList &args) {
    const QString school = args.value(0), ready = args.value(1), go = args.value(2);
    const int desk = args.value(3).toInt();
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(school)) return 3;
    const QString text = classList(desk);
    if (!writeFileBytes(ready, "ready") || !waitForFile(go)) return 4;
    const CsvImportResult result = dbm->importStudentsCsv(text);
    std::printf("%d", result.imported);
    return result.stopped ? 5 : 0;
}

} // namespace

class LearnerNumbersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        Clock::pin(QDateTime(QDate(2026, 2, 2), QTime(8, 0, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }

    // The register holds ADM-001 (Amina) and Ñ-01 (Baraka); the form saves a learner under
    // the number typed, new or as an edit of Baraka. "saved" is yes or no.
    void formRefusesANumberHeldInAnyCase_data() {
        addTextCases(
            {"typed", "edit", "saved"},
            {
                {"a new number", {u"ADM-002"_s, QString(), u"yes"_s}},
                {"the same number", {u"ADM-001"_s, QString(), u"no"_s}},
                {"in small letters", {u"adm-001"_s, QString(), u"no"_s}},
                {"with blanks round it", {u"  Adm-001 "_s, QString(), u"no"_s}},
                {"with a zero-width space", {u"ADM-\u200B001"_s, QString(), u"no"_s}},
                {"beyond ASCII in other letters", {u"ñ-01"_s, QString(), u"no"_s}},
                {"an edit taking another's number", {u"adm-001"_s, u"Baraka"_s, u"no"_s}},
                {"an edit keeping its own number in other letters", {u"ñ-01"_s, u"Baraka"_s, u"yes"_s}},
            });
    }
    void formRefusesANumberHeldInAnyCase() {
        QFETCH(QString, typed);
        QFETCH(QString, edit);
        QFETCH(QString, saved);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveStudent(learner(u"ADM-001"_s, u"Amina Hassan"_s)));
        QVERIFY(dbm->saveStudent(learner(u"Ñ-01"_s, u"Baraka Otieno"_s)));
        StudentRecord record = learner(typed, u"Chausiku Mwende"_s);
        if (!edit.isEmpty()) {
            record.id = learnerId(u"Ñ-01"_s);
            record.full_name = u"Baraka Otieno"_s;
        }
        const QStringList before = numbersOnRegister();
        QString error;
        const bool written = dbm->saveStudent(record, &error);
        QVERIFY2(written == (saved == u"yes"_s), qPrintable(error));
        if (written) return;
        QCOMPARE(numbersOnRegister(), before);
        QVERIFY2(error.startsWith(
                     u"Admission No %1 is already held by "_s.arg(withoutFormatCharacters(typed).trimmed())),
                 qPrintable(error));
    }

    // Another desk admits ADM-0001 (as "adm-0001") and ADM-0002 after the import has read the
    // register: the import's own look-up, under its write lock, refuses the first and gives the
    // blank row the next free number.
    void importLooksAgainUnderItsLock() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        OtherConnection desk(scratch.path());
        QVERIFY(desk.ok());
        bool admitted = false;
        const ImportProgress meanwhile = [&](int done, int) {
            if (done == 0 && !admitted)
                admitted = desk.exec(admittedElsewhere(u"adm-0001"_s)) &&
                           desk.exec(admittedElsewhere(u"ADM-0002"_s));
            return true;
        };
        const CsvImportResult result = DatabaseManager::instance()->importStudentsCsv(
            u"ADM-0001,Amina Hassan\n,Baraka Otieno\nADM-0009,Chausiku Mwende\n"_s, meanwhile);
        QVERIFY(admitted);
        QCOMPARE(result.messages, QStringList{u"Row 1: duplicate Admission No ADM-0001 skipped."_s});
        QCOMPARE(result.imported, 2);
        QCOMPARE(result.skipped, 1);
        QCOMPARE(numbersOnRegister(),
                 (QStringList{u"adm-0001"_s, u"ADM-0002"_s, u"ADM-0003"_s, u"ADM-0009"_s}));
        QVERIFY(auditChainIntact());
    }

    // Three desks, each a program of its own on the school file, import the same 40 numbers in
    // their own letters at once: 40 learners, one for each number.
    void threeDesksImportFortyNumbersOnce() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        const QString folder = scratch.folder();
        const QString go = folder + u"/go"_s;
        QList<QProcess *> desks;
        for (int i = 0; i < 3; ++i) {
            auto *desk = new QProcess(this);
            desk->start(QCoreApplication::applicationFilePath(),
                        {u"--import-in-child"_s, scratch.path(), folder + u"/ready%1"_s.arg(i), go,
                         QString::number(i)});
            desks << desk;
        }
        for (int i = 0; i < 3; ++i)
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(folder + u"/ready%1"_s.arg(i)), 60000);
        QVERIFY(writeFileBytes(go, "go"));
        int imported = 0;
        for (QProcess *desk : std::as_const(desks)) {
            QVERIFY(desk->waitForFinished(120000));
            QCOMPARE(desk->exitCode(), 0);
            imported += desk->readAllStandardOutput().toInt();
            delete desk;
        }
        QCOMPARE(imported, kNumbers);
        const QStringList numbers = numbersOnRegister();
        QCOMPARE(numbers.size(), kNumbers);
        QSet<QString> distinct;
        for (const QString &number : numbers)
            distinct.insert(number.toUpper());
        QCOMPARE(int(distinct.size()), kNumbers);
        QVERIFY(auditChainIntact());
    }

    // A phone as the form or a file gives it, and as it is stored: one form on every road, or
    // refused on every road.
    void phonesKeepOneForm_data() {
        addTextCases({"typed", "stored", "mended"},
                     {
                         {"a spreadsheet's 7", {u"729962626"_s, u"0729962626"_s, u"yes"_s}},
                         {"a spreadsheet's 1", {u"112345678"_s, u"0112345678"_s, u"yes"_s}},
                         {"typed with blanks", {u" 729 962 626 "_s, u"0729962626"_s, u"yes"_s}},
                         {"already whole", {u"0729962626"_s, u"0729962626"_s, u"no"_s}},
                         {"local with blanks", {u"0729 962 626"_s, u"0729962626"_s, u"no"_s}},
                         {"international", {u"+254729962626"_s, u"0729962626"_s, u"no"_s}},
                         {"international with blanks", {u"+254 729 962 626"_s, u"0729962626"_s, u"no"_s}},
                         {"international without the plus", {u"254729962626"_s, u"0729962626"_s, u"no"_s}},
                         {"abroad", {u"+44 20 7946 0958"_s, u"+442079460958"_s, u"no"_s}},
                         {"words round the number", {u"Mum 729962626"_s, u"0729962626"_s, u"yes"_s}},
                         {"empty", {QString(), QString(), u"no"_s}},
                         {"nine digits from another figure", {u"829962626"_s, u"refused"_s, u"no"_s}},
                         {"eight digits", {u"72996262"_s, u"refused"_s, u"no"_s}},
                     });
    }
    void phonesKeepOneForm() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, mended);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        StudentRecord record = learner(u"ADM-001"_s, u"Amina Hassan"_s);
        record.guardian_phone = typed;
        record.emergency_phone = typed;
        QString error;
        const bool refused = stored == u"refused"_s;
        QCOMPARE(dbm->saveStudent(record, &error), !refused);
        QCOMPARE(error.startsWith(u"Primary Mobile \"%1\" is not a phone number"_s.arg(typed.trimmed())),
                 refused);
        const CsvImportResult imported = dbm->importStudentsCsv(
            u"AdmissionNo,FullName,GuardianPhone\nADM-002,Baraka Otieno,\"%1\"\n"_s.arg(typed));
        QCOMPARE(imported.imported, refused ? 0 : 1);
        QCOMPARE(imported.messages.contains(u"1 guardian phone number(s) of nine digits from 7 or 1 had lost "
                                            "their leading 0 in the spreadsheet; it was put back."_s),
                 mended == u"yes"_s);
        QSqlQuery query(dbm->database());
        QVERIFY(query.exec(u"SELECT guardian_phone, emergency_phone FROM students ORDER BY id"_s));
        QStringList phones;
        while (query.next())
            phones << query.value(0).toString() + u'|' + query.value(1).toString();
        const QStringList expected =
            refused ? QStringList() : QStringList{stored + u'|' + stored, stored + u'|'};
        QCOMPARE(phones, expected);
        if (refused)
            QVERIFY2(imported.messages.value(0).startsWith(
                         u"Row 2: GuardianPhone \"%1\" is not a phone number"_s.arg(typed.trimmed())),
                     qPrintable(imported.messages.value(0)));
    }

    // A guardian's phone typed with a second number keeps the first; the second becomes the
    // emergency contact's where that is empty, and is refused where the contact has one.
    void twoNumbersAreTwoPhones() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        StudentRecord record = learner(u"ADM-001"_s, u"Amina Hassan"_s);
        record.guardian_phone = u"0712000004 / 0722000004"_s;
        QVERIFY(dbm->saveStudent(record));
        QCOMPARE(queryRows(dbm->database(), u"SELECT guardian_phone, emergency_phone FROM students"_s),
                 QStringList{u"0712000004|0722000004"_s});
        record = learner(u"ADM-002"_s, u"Baraka Otieno"_s);
        record.guardian_phone = u"0712000005 / 0722000005"_s;
        record.emergency_phone = u"0733000005"_s;
        QString error;
        QVERIFY(!dbm->saveStudent(record, &error));
        QCOMPARE(error, u"Primary Mobile \"0712000005 / 0722000005\" holds 2 numbers; it takes one."_s);
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 6 && qstrcmp(argv[1], "--import-in-child") == 0) {
        setApplicationIdentity();
        Clock::pin(QDateTime(QDate(2026, 2, 2), QTime(8, 0, 0)));
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return importInChild(args);
    }
    LearnerNumbersTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_learner_numbers.moc"
