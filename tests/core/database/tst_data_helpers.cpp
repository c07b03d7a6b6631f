#include "core/academics/AssessmentStore.h"
#include "core/database/DataHelpers.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/TeacherScopes.h"
#include "core/util/Csv.h"
#include "core/util/DiskFaults.h"
#include "core/util/Files.h"
#include "support/LimitedWrite.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <qplatformdefs.h>

#include <sys/stat.h>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

class DataHelpersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setApplicationIdentity(); }

    // Spreadsheet exports write text that would run as a formula with a leading apostrophe;
    // numbers, signed or not, stay numbers.
    void csvQuoting_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("quoted");
        QTest::addColumn<QString>("forSpreadsheets");
        const auto same = [](const char *name, const QString &input, const QString &quoted) {
            QTest::newRow(name) << input << quoted << quoted;
        };
        same("empty", QString(), QStringLiteral("\"\""));
        same("one quote", QStringLiteral("\""), QStringLiteral("\"\"\"\""));
        same("comma kept inside", QStringLiteral("Otieno, Amani"), QStringLiteral("\"Otieno, Amani\""));
        same("line break kept", QStringLiteral("a\nb"), QStringLiteral("\"a\nb\""));
        same("plain", QStringLiteral("ADM-1"), QStringLiteral("\"ADM-1\""));
        same("negative number", QStringLiteral("-300"), QStringLiteral("\"-300\""));
        same("phone number with its plus", QStringLiteral("+254712345678"),
             QStringLiteral("\"+254712345678\""));
        same("exponent", QStringLiteral("1.25e+06"), QStringLiteral("\"1.25e+06\""));
        same("formula after a blank", QStringLiteral(" =1+1"), QStringLiteral("\" =1+1\""));
        for (const char *formula :
             {"=1+1", "+1+1", "-1-1", "@SUM(A1)", "-", "=HYPERLINK(\"x\")", "+254 712 345 678", "---"}) {
            const QString text = QString::fromUtf8(formula);
            const QString inner = QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\""));
            QTest::addRow("formula %s", formula)
                << text << QStringLiteral("\"%1\"").arg(inner) << QStringLiteral("\"'%1\"").arg(inner);
        }
    }

    void csvQuoting() {
        QFETCH(QString, input);
        QFETCH(QString, quoted);
        QFETCH(QString, forSpreadsheets);
        QCOMPARE(csvQuote(input), quoted);
        QCOMPARE(csvQuote(input, CsvCells::ForSpreadsheets), forSpreadsheets);
    }

    // A target that is not a regular file is left as it is: renaming over it would swap a
    // device, folder or pipe for a plain file (a root process may rename inside /dev).
    void atomicWritesLeaveOtherFilesAlone_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("written");
        QTest::newRow("new file") << QStringLiteral("new") << true;
        QTest::newRow("existing file") << QStringLiteral("file") << true;
        QTest::newRow("folder") << QStringLiteral("folder") << false;
        QTest::newRow("pipe") << QStringLiteral("pipe") << false;
        QTest::newRow("link to a pipe") << QStringLiteral("link") << false;
        QTest::newRow("missing folder") << QStringLiteral("missing") << false;
    }

    void atomicWritesLeaveOtherFilesAlone() {
        QFETCH(QString, kind);
        QFETCH(bool, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(QStringLiteral("target"));
        const QByteArray pipe = QFile::encodeName(dir.filePath(QStringLiteral("pipe")));
        if (kind == QLatin1String("file")) {
            QVERIFY(writeFileBytes(path, "old"));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("pipe") || kind == QLatin1String("link")) {
            QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
            if (kind == QLatin1String("pipe"))
                path = QFile::decodeName(pipe);
            else
                QVERIFY(QFile::link(QFile::decodeName(pipe), path));
        } else if (kind == QLatin1String("missing")) {
            path = dir.filePath(QStringLiteral("no/such/target"));
        }
        QString reason;
        QCOMPARE(writeFileAtomically(path, "new bytes\n", &reason), written);
        QCOMPARE(reason.isEmpty(), written);
        if (written) {
            QCOMPARE(readFileBytes(path), QByteArray("new bytes\n"));
        }
        if (kind == QLatin1String("pipe") || kind == QLatin1String("link")) {
            QT_STATBUF info;
            QCOMPARE(QT_STAT(pipe.constData(), &info), 0);
            QVERIFY(S_ISFIFO(info.st_mode));
        }
        if (kind == QLatin1String("folder")) QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("target.")),
                 QStringList());
    }

    // The temporary the writer makes while it writes is one start-up knows for the writer's, a
    // long target's name cut short included; it is gone once the write is done.
    void writerTemporaryIsKnownForOne_data() {
        QTest::addColumn<QString>("target");
        QTest::newRow("backup") << QStringLiteral("school.qlabackup");
        QTest::newRow("long name") << QString(QString(90, u'n') + QStringLiteral(".qlaclose"));
        QTest::newRow("one letter") << QStringLiteral("a");
        // Where the name is cut: whole, and one past.
        QTest::newRow("64 characters") << QString(QString(55, u'x') + QStringLiteral(".qlaclose"));
        QTest::newRow("65 characters") << QString(QString(56, u'x') + QStringLiteral(".qlaclose"));
        QTest::newRow("64 letters of two bytes each") << QString(64, QChar(0x00e9));
        // The desk's suggested backup name, for a school whose name runs past the cut.
        QTest::newRow("suggested backup of a long school name") << QStringLiteral(
            "St_Bakhita_Mixed_Day_and_Boarding_Secondary_School_Kajiado_North_Backup_2026_12_"
            "15.qlabackup");
    }

    void writerTemporaryIsKnownForOne() {
        QFETCH(QString, target);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto present = [&dir] {
            return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        };
        QStringList during;
        QVERIFY(writeFileAtomically(dir.filePath(target), {}, [&](QFileDevice &file) {
            during = present();
            return writeWhole(file, "bytes");
        }));
        QCOMPARE(during.size(), 1);
        QVERIFY2(isAtomicWriteTemporary(during.first()), qPrintable(during.first()));
        QCOMPARE(present(), QStringList{target});
    }

    // Names the writer never makes, however like its own they look, are a user's: start-up
    // leaves them.
    void namesTheWriterNeverMakes_data() {
        QTest::addColumn<QString>("name");
        const QString mark = QStringLiteral(".quellora-tmp-");
        QTest::newRow("65 characters before the mark")
            << QString(u'.' + QString(65, u'x') + mark + u"abcdefghij"_s);
        QTest::newRow("nine random characters") << QString(u".school.qlabackup"_s + mark + u"abcdefghi"_s);
        QTest::newRow("eleven random characters")
            << QString(u".school.qlabackup"_s + mark + u"abcdefghijk"_s);
        QTest::newRow("capitals in the random part")
            << QString(u".school.qlabackup"_s + mark + u"ABCDEFGHIJ"_s);
        QTest::newRow("no leading dot") << QString(u"school.qlabackup"_s + mark + u"abcdefghij"_s);
        QTest::newRow("nothing before the mark") << QString(u'.' + mark + u"abcdefghij"_s);
        QTest::newRow("the older numbered shape") << u".notes.sqlite3.12345"_s;
    }

    void namesTheWriterNeverMakes() {
        QFETCH(QString, name);
        QVERIFY2(!isAtomicWriteTemporary(name), qPrintable(name));
    }

    // A write that runs out of space part-way (a real short write: a file-size limit the
    // kernel enforces like a full disk) is a failure with the system's reason, and leaves an
    // earlier file whole and no partial file behind.
    void atomicWriteThatRunsOutOfSpace_data() {
        QTest::addColumn<QByteArray>("before"); // empty: no earlier file
        QTest::newRow("earlier file kept whole") << QByteArray("yesterday's list\n");
        QTest::newRow("no partial new file") << QByteArray();
    }

    void atomicWriteThatRunsOutOfSpace() {
        QFETCH(QByteArray, before);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("list.csv"));
        if (!before.isEmpty()) QVERIFY(writeFileBytes(path, before));

        const LimitedWrite write = writeUnderFileSizeLimit(path, 64 * 1024);
        QVERIFY(write.finished);
        QCOMPARE(write.exitCode, 0);
        QCOMPARE(write.message, QStringLiteral("File too large"));
        QCOMPARE(QFileInfo::exists(path), !before.isEmpty());
        if (!before.isEmpty()) QCOMPARE(readFileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before.isEmpty() ? QStringList() : QStringList{QStringLiteral("list.csv")});
    }

    // On a folder without hard links (a FAT stick) the earlier file cannot keep a second name
    // while the new one takes its place: a write refused after the rename (its record's commit
    // declined) still puts the earlier file back, and one that succeeds leaves nothing beside it.
    // With no room left for a copy of the earlier file either, the write is refused before the
    // rename: nothing could put the earlier file back after it.
    void atomicWriteWithoutHardLinks_data() {
        QTest::addColumn<bool>("declined");
        QTest::addColumn<bool>("roomForCopy");
        QTest::addColumn<bool>("placed");
        QTest::newRow("declined after the rename") << true << true << false;
        QTest::newRow("placed") << false << true << true;
        QTest::newRow("no room for the earlier file's copy") << false << false << false;
    }

    void atomicWriteWithoutHardLinks() {
        QFETCH(bool, declined);
        QFETCH(bool, roomForCopy);
        QFETCH(bool, placed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(u"school.qlabackup"_s);
        const QByteArray before("last week's backup\n");
        const QByteArray after("this week's backup\n");
        QVERIFY(writeFileBytes(path, before));
        setHardLinksRefused(true);
        // Room for the new file alone: the copy of the earlier one does not fit beside it.
        if (!roomForCopy) setDiskFault(DiskFault::FullDisk, after.size());
        QString reason;
        const bool written = writeFileAtomically(
            path, {}, [&](QFileDevice &file) { return file.write(after) == after.size(); }, &reason,
            [&](QString *why) {
                if (!declined) return true;
                *why = u"the record was not committed"_s;
                return false;
            });
        setDiskFault(DiskFault::None);
        setHardLinksRefused(false);
        QCOMPARE(written, placed);
        QCOMPARE(readFileBytes(path), placed ? after : before);
        if (!roomForCopy) QCOMPARE(reason, qt_error_string(ENOSPC));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"school.qlabackup"_s});
    }

    void countRowsOnlyForSchemaTables() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // The four defaults and the marks of the one-time steps a new file has been through.
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("school_settings")).value(), 8);
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("students")).value(), 0);
        // Any other name is refused, never counted as empty.
        for (const QString &name : {QStringLiteral("no_such_table"), QStringLiteral("sqlite_master"),
                                    QStringLiteral("school_settings WHERE 1=1 UNION SELECT 99")}) {
            const Fetched<int> refused = countTableRows(scratch.db(), name);
            QVERIFY2(!refused.ok() && refused.why().startsWith(u"No such table"_s), qPrintable(name));
        }
        QVERIFY(isSchemaTable(QStringLiteral("pocket_money_ledger")));
        QVERIFY(!isSchemaTable(QStringLiteral("Students")));

        // The audited row deletion formats its table name into SQL too: a name that would be a
        // valid statement deleting every mark is refused before anything runs.
        QString error;
        QVERIFY(!DatabaseManager::instance()->assessments().deleteLearnerRowWithTrace(
            QStringLiteral("assessments WHERE 1 OR id = ? --"), QStringLiteral("Assessment"),
            QStringLiteral("ASSESSMENT_DELETED"), 1, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("audit_logs")).value(), 0);
    }

    void scope_data() {
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QString>("ownGrade");
        QTest::addColumn<QString>("ownStream");
        QTest::addColumn<QStringList>("grades");
        QTest::addColumn<QString>("grade");
        QTest::addColumn<QString>("stream");
        QTest::addColumn<bool>("visible");
        // Whether the learner's grade is one the scope offers (any of its streams).
        QTest::addColumn<bool>("gradeOffered");
        const QStringList none;
        QTest::newRow("unrestricted") << false << QString() << QString() << none << "Grade 9"
                                      << "X" << true << true;
        QTest::newRow("own grade, no stream") << true << "Grade 5" << QString() << none << "Grade 5"
                                              << "West" << true << true;
        QTest::newRow("other grade") << true << "Grade 5" << QString() << none << "Grade 6"
                                     << "West" << false << false;
        QTest::newRow("own stream") << true << "Grade 5"
                                    << "East" << none << "Grade 5"
                                    << "east" << true << true;
        QTest::newRow("other stream") << true << "Grade 5"
                                      << "East" << none << "Grade 5"
                                      << "West" << false << true;
        QTest::newRow("other stream, grade taught")
            << true << "Grade 5"
            << "East" << QStringList{QStringLiteral("grade 5")} << "Grade 5"
            << "West" << true << true;
        QTest::newRow("case of grade") << true << "GRADE 5" << QString() << none << "grade 5"
                                       << "" << true << true;
        QTest::newRow("nothing assigned") << true << QString() << QString() << none << "Grade 5"
                                          << "" << false << false;
        QTest::newRow("empty own grade never matches empty learner grade")
            << true << QString() << QString() << none << ""
            << "" << false << false;
        // A scope whose account is bound to no staff row reaches nobody, whatever its lists say.
        QTest::newRow("bound to no staff row")
            << true << "Grade 5" << QString() << QStringList{QStringLiteral("Grade 5")} << "Grade 5"
            << "West" << false << false;
    }

    void scope() {
        QFETCH(bool, restricted);
        QFETCH(QString, ownGrade);
        QFETCH(QString, ownStream);
        QFETCH(QStringList, grades);
        QFETCH(QString, grade);
        QFETCH(QString, stream);
        QFETCH(bool, visible);
        QFETCH(bool, gradeOffered);
        TeacherScope scope;
        scope.restricted = restricted;
        // A teacher's scope is bound to a staff row, but for the row that says it is not.
        if (restricted && !QByteArray(QTest::currentDataTag()).startsWith("bound to no")) scope.staff_id = 7;
        scope.grade_level = ownGrade;
        scope.stream = ownStream;
        scope.grades = grades;
        StudentRecord learner;
        learner.grade_level = grade;
        learner.stream = stream;
        QCOMPARE(DatabaseManager::instance()->learnerInScope(learner, scope), visible);
        QCOMPARE(gradeInScope(grade, scope), gradeOffered);
    }

    void newLearnerRecordDefaults() {
        const QMetaType type = QMetaType::fromType<StudentRecord>();
        void *made = type.create();
        const StudentRecord fromMetaType = *static_cast<StudentRecord *>(made);
        type.destroy(made);
        for (const StudentRecord &record : {StudentRecord(), fromMetaType}) {
            QCOMPARE(record.id, 0);
            QCOMPARE(record.balance.cents(), qint64(0));
            QCOMPARE(record.enrollment_type, QStringLiteral("NEW_ADMISSION"));
            QCOMPARE(record.curriculum, QStringLiteral("Kenyan CBC (2-6-3-3-3)"));
            QCOMPARE(record.curriculum_id, QStringLiteral("kenyan_cbc"));
            QVERIFY(!record.fee_locked);
            QVERIFY(record.status.isEmpty());
            QVERIFY(record.admission_no.isEmpty());
        }
    }
};

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int exitCode = 0;
    const auto writeLargeFile = [](const QString &path, QString *reason) {
        return writeFileAtomically(path, QByteArray(1 << 20, 'x'), reason);
    };
    if (runLimitedWriteChild(argc, argv, writeLargeFile, &exitCode)) return exitCode;
    DataHelpersTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_data_helpers.moc"
