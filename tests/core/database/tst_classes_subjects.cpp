/*
 * Checks how class streams and school subjects are saved, refused, generated in batches, listed,
 * toggled and deleted, and what the lookups give while the tables are empty. A case opens its own
 * ScratchDatabase first and then works through DatabaseManager::instance(), so no rows pass from
 * one case to the next. Results are checked from three sides: the records that are fetched, the
 * stored row read by SQL, and the text of the audit entry. The pinned Clock is the one state the
 * cases share, and a case that moves it has to put it back.
 */
#include "AcademicFixture.h"
#include "core/academics/AcademicRecords.h"
#include "core/academics/ClassStore.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/EngineWords.h"
#include "core/util/Clock.h"

#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a record with just the keys set; capacity, room and teacher keep the defaults of
// ClassStreamRecord until a case changes them.
ClassStreamRecord stream(const QString &grade, const QString &name, const QString &curriculum = QString()) {
    ClassStreamRecord r;
    r.grade_level = grade;
    r.stream_name = name;
    // Tests for null, not for empty: with the argument left out the record keeps its default
    // curriculum, while a given empty string would overwrite it.
    if (!curriculum.isNull()) r.curriculum_id = curriculum;
    return r;
}

// Unlike stream above, this overwrites department and category even when they are left out. A
// subject built from code and name alone therefore goes to saveSubject with both empty, whatever
// defaults the record has.
SubjectRecord subject(const QString &code, const QString &name, const QString &department = QString(),
                      const QString &category = QString()) {
    SubjectRecord r;
    r.code = code;
    r.name = name;
    r.department = department;
    r.category = category;
    return r;
}

// Flattens the streams to "curriculum/grade/stream" and keeps their order, so one comparison
// covers both the filter and the sorting.
QStringList streamKeys(const QList<ClassStreamRecord> &streams) {
    QStringList keys;
    for (const ClassStreamRecord &s : streams)
        keys << QStringLiteral("%1/%2/%3").arg(s.curriculum_id, s.grade_level, s.stream_name);
    return keys;
}

// Keeps the order of the list, so the expected codes also fix how fetchSubjects sorts.
QStringList subjectCodes(const QList<SubjectRecord> &subjects) {
    QStringList codes;
    for (const SubjectRecord &s : subjects)
        codes << s.code;
    return codes;
}

} // namespace

// The data-driven slots run once for each data row and build a new scratch database each time, so
// a row may change or break its tables freely.
class ClassesAndSubjectsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        // Creation times are compared as exact text, which needs a clock that stands still.
        Clock::pin(QDateTime(QDate(2026, 1, 31), QTime(9, 15, 0)));
    }
    void cleanupTestCase() { Clock::unpin(); }

    void saveStreamStoresDefaultsAndHomeroom() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // The year differs from the pinned 2026, so the 2027 found in the row below can only have
        // come from this setting.
        dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2027"));
        const int teacher = addStaff(QStringLiteral("T12"), QStringLiteral("Mercy Chebet"));
        // The blanks around the grade, and around the teacher's name below, must be gone from the
        // stored row but are still there in the audit text.
        ClassStreamRecord r = stream(QStringLiteral(" Grade 4 "), QStringLiteral("East"));
        // A capacity of 0 means not given, and is stored as 45.
        r.capacity = 0;
        r.class_teacher_id = teacher;
        r.class_teacher_name = QStringLiteral(" Mercy Chebet ");
        r.room = QStringLiteral("Room 4");
        QString error;
        QVERIFY2(dbm->saveClassStream(r, &error), qPrintable(error));
        QSqlQuery row(scratch.db());
        QVERIFY(
            row.exec(QStringLiteral("SELECT curriculum_id, grade_level, capacity, academic_year, created_at, "
                                    "class_teacher_name FROM classes_and_streams")));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toString(), QStringLiteral("kenyan_cbc"));
        QCOMPARE(row.value(1).toString(), QStringLiteral("Grade 4"));
        QCOMPARE(row.value(2).toInt(), 45);
        QCOMPARE(row.value(3).toString(), QStringLiteral("2027"));
        QCOMPARE(row.value(4).toString(), QStringLiteral("2026-01-31T09:15:00"));
        QCOMPARE(row.value(5).toString(), QStringLiteral("Mercy Chebet"));
        // Saving the stream also writes the homeroom into the teacher's staff row, from the
        // trimmed grade. The query needs no WHERE because the case adds a single staff member.
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT assigned_class FROM staff")).toString(),
                 QStringLiteral("Grade 4 (East)"));
        // The audit entry quotes the record as it was passed in, hence the double blanks around
        // the grade and the blank before the comma.
        QCOMPARE(lastAuditDetails(QStringLiteral("CLASS_STREAM_SAVED")),
                 QStringLiteral("Saved class stream [kenyan_cbc]:  Grade 4  - East (Teacher:  Mercy Chebet , "
                                "Room: Room 4)"));

        // An update keeps the id and creation time; a teacher id of 0 leaves the class without a
        // class teacher, and the staff row that named it as her homeroom names none.
        const int id = scalar(scratch.db(), QStringLiteral("SELECT id FROM classes_and_streams")).toInt();
        // Starts from the fetched record because its id is what makes the next save an update; a
        // new record with the same grade and stream would be refused as a duplicate.
        ClassStreamRecord update = dbm->fetchClassStreams(QString(), QString()).value().first();
        QCOMPARE(update.id, id);
        // The teacher's name stays in the record and just the id is cleared, so it is the id that
        // decides whether the homeroom is taken away.
        update.class_teacher_id = 0;
        update.room = QStringLiteral("Lab");
        // Moved to the next day, so that an update which wrote the creation time again would show
        // as 2026-02-01.
        Clock::pin(QDateTime(QDate(2026, 2, 1), QTime(8, 0, 0)));
        QVERIFY(dbm->saveClassStream(update));
        // Back to the time set in initTestCase, which the cases after this one expect.
        Clock::pin(QDateTime(QDate(2026, 1, 31), QTime(9, 15, 0)));
        QCOMPARE(
            scalar(scratch.db(), QStringLiteral("SELECT created_at || '|' || room FROM classes_and_streams"))
                .toString(),
            QStringLiteral("2026-01-31T09:15:00|Lab"));
        // A null and an empty QString compare equal, so the check accepts a cleared column in
        // either form.
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT assigned_class FROM staff")).toString(), QString());
    }

    // A row names the write to try and the message it must give. Checks made before the write have
    // fixed sentences that are compared in full; duplicates are found by the database itself, so
    // for them the row holds a mere marker.
    void refusedWrites_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // "UNIQUE": the driver's constraint text
        QTest::newRow("stream without grade") << "stream-no-grade"
                                              << "Please specify both Grade Level and Stream Name.";
        QTest::newRow("stream without name") << "stream-no-name"
                                             << "Please specify both Grade Level and Stream Name.";
        QTest::newRow("duplicate stream") << "stream-duplicate"
                                          << "UNIQUE";
        QTest::newRow("subject without code") << "subject-no-code"
                                              << "Subject Code and Name are required.";
        QTest::newRow("subject without name") << "subject-no-name"
                                              << "Subject Code and Name are required.";
        // The code " ict " is trimmed and put in capitals before it is stored, and so meets the
        // "ICT" already there.
        QTest::newRow("duplicate code after trimming") << "subject-duplicate"
                                                       << "UNIQUE";
        QTest::newRow("batch without streams")
            << "batch-empty"
            << "Please specify at least one Grade Level and one Stream Name.";
    }

    void refusedWrites() {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveClassStream(stream(QStringLiteral("Grade 1"), QStringLiteral("East"))));
        QVERIFY(dbm->saveSubject(subject(QStringLiteral("ICT"), QStringLiteral("Computing"))));
        // Counted after the two good saves, which write audit entries themselves; from here on the
        // number must not move.
        const int audits = countTableRows(scratch.db(), QStringLiteral("audit_logs")).value();

        QString error;
        // Starts as true so that a kind which matches no branch below fails the test instead of
        // passing as a refusal.
        bool saved = true;
        // The branches feed blanks as well as empty strings: a grade of two blanks counts as
        // missing, and "Grade 1 " with " East" is the same stream as the one saved above.
        if (kind == QLatin1String("stream-no-grade"))
            saved = dbm->saveClassStream(stream(QStringLiteral("  "), QStringLiteral("East")), &error);
        else if (kind == QLatin1String("stream-no-name"))
            saved = dbm->saveClassStream(stream(QStringLiteral("Grade 2"), QString()), &error);
        else if (kind == QLatin1String("stream-duplicate"))
            saved = dbm->saveClassStream(stream(QStringLiteral("Grade 1 "), QStringLiteral(" East")), &error);
        else if (kind == QLatin1String("subject-no-code"))
            saved = dbm->saveSubject(subject(QStringLiteral(" "), QStringLiteral("Art")), &error);
        else if (kind == QLatin1String("subject-no-name"))
            saved = dbm->saveSubject(subject(QStringLiteral("ART"), QString()), &error);
        else if (kind == QLatin1String("subject-duplicate"))
            saved = dbm->saveSubject(subject(QStringLiteral(" ict "), QStringLiteral("Other")), &error);
        else if (kind == QLatin1String("batch-empty"))
            saved = dbm->batchGenerateClassStreams({QStringLiteral("Grade 2")}, {}, 40, &error);
        QVERIFY(!saved);
        // The engine's wording may vary around the word, so it is searched for in any case; the
        // error itself is printed if it is not found.
        if (message == QLatin1String("UNIQUE"))
            QVERIFY2(error.contains(message, Qt::CaseInsensitive), qPrintable(error));
        else
            QCOMPARE(error, message);
        // One stream and one subject remain from the setup, so a refused write has added neither a
        // row nor an audit entry.
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("classes_and_streams")).value(), 1);
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("school_subjects")).value(), 1);
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("audit_logs")).value(), audits);
    }

    void batchCreatesMissingCombinations() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QString error;
        // Three grades and two streams make six pairs, but one grade is blank and one stream
        // empty. Two pairs have both parts: Grade 1 East and Grade 2 East.
        const QStringList grades = {QStringLiteral("Grade 1"), QStringLiteral("  "),
                                    QStringLiteral("Grade 2")};
        const QStringList streams = {QStringLiteral("East"), QString()};
        QVERIFY2(dbm->batchGenerateClassStreams(grades, streams, 0, &error), qPrintable(error));
        // The entry counts the streams that were really made but the grades as they were passed,
        // so the blank grade is among the 3.
        QCOMPARE(lastAuditDetails(QStringLiteral("CLASS_BATCH_GENERATION")),
                 QStringLiteral("Batch generated 2 class streams across 3 grades."));
        // The batch fills in what the caller does not give: a room named after grade and stream,
        // 45 places for a capacity of 0, and "Unassigned" as the teacher.
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT group_concat(room || ':' || capacity || ':' || "
                                                     "class_teacher_name, ',') FROM classes_and_streams"))
                     .toString(),
                 QStringLiteral("Room Grade 1 East:45:Unassigned,Room Grade 2 East:45:Unassigned"));
        // Running the same batch again succeeds and creates nothing: pairs that exist are passed
        // over, not refused as saveClassStream refuses a duplicate.
        QVERIFY(dbm->batchGenerateClassStreams(grades, streams, 30, &error));
        QCOMPARE(lastAuditDetails(QStringLiteral("CLASS_BATCH_GENERATION")),
                 QStringLiteral("Batch generated 0 class streams across 3 grades."));
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("classes_and_streams")).value(), 2);

        QVERIFY(dbm->batchGenerateClassStreams(
            {QStringLiteral("PP1"), QStringLiteral("Grade 10-12 (SSS)"), QStringLiteral("Grade 7-9 (JSS)")},
            {QStringLiteral("East")}, 40, &error));
        // The room name takes the first ten characters of the grade. "Grade 10-12 (SSS)" is cut to
        // "Grade 10-1", and "Grade 7-9 (JSS)" to "Grade 7-9 " with its blank, which gives two
        // blanks before East. The id condition skips the two streams made earlier.
        QCOMPARE(scalar(scratch.db(), QStringLiteral("SELECT group_concat(room, '|') FROM (SELECT room FROM "
                                                     "classes_and_streams WHERE id > 2 ORDER BY id)"))
                     .toString(),
                 QStringLiteral("Room PP1 East|Room Grade 10-1 East|Room Grade 7-9  East"));
    }

    // A failure in the middle of a batch leaves none of that batch's streams and no audit entry.
    void batchFailingHalfWayRollsBack() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // RAISE(ABORT) undoes just the statement that fired the trigger and leaves the transaction
        // open, so the rows put in before Grade 3 go away only if the batch rolls back itself.
        QVERIFY(exec(scratch.db(),
                     QStringLiteral("CREATE TRIGGER refuse_grade_3 BEFORE INSERT ON classes_and_streams "
                                    "WHEN NEW.grade_level = 'Grade 3' BEGIN SELECT RAISE(ABORT, "
                                    "'classroom block closed'); END")));
        QString error;
        QVERIFY(!dbm->batchGenerateClassStreams({QStringLiteral("Grade 1"), QStringLiteral("Grade 2"),
                                                 QStringLiteral("Grade 3"), QStringLiteral("Grade 4")},
                                                {QStringLiteral("East"), QStringLiteral("West")}, 40,
                                                &error));
        // The failure reaches the caller as the general engine sentence; contains leaves room for
        // other words around it.
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("classes_and_streams")).value(), 0);
        // The audit entry belongs to the same unit of work as the streams: a batch that leaves no
        // rows must not be on record as done.
        QCOMPARE(auditCount(QStringLiteral("CLASS_BATCH_GENERATION")), 0);
        // The connection is usable afterwards: no transaction was left open.
        QVERIFY(dbm->saveClassStream(stream(QStringLiteral("Grade 1"), QStringLiteral("East"))));
        QCOMPARE(countTableRows(scratch.db(), QStringLiteral("classes_and_streams")).value(), 1);
    }

    // Four streams are listed under different searches and curricula. The curriculum may be given
    // as an id, as a name, as one of the "All" wordings or as blanks, and the last two mean no
    // filter.
    void streamListFiltersAndEnrolment_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("curriculum");
        QTest::addColumn<QStringList>("expected");
        // Plain text order of the stored ids: the row stored with an empty id comes first.
        const QStringList all = {u"kenyan_cbc/Grade 5/North"_s, u"kenyan_844/Form 1/East"_s,
                                 u"kenyan_cbc/Grade 4/East"_s, u"kenyan_cbc/Grade 4/West"_s};
        QTest::newRow("no filter") << ""
                                   << "" << all;
        QTest::newRow("all curricula") << ""
                                       << "All Curricula" << all;
        QTest::newRow("all in lower case") << ""
                                           << "all" << all;
        QTest::newRow("blanks") << ""
                                << "   " << all;
        // The stream stored without a curriculum id is read back as kenyan_cbc and is found under
        // that filter, although it sorts by its empty id, ahead of kenyan_844.
        QTest::newRow("cbc, empty id counts")
            << ""
            << "kenyan_cbc"
            << QStringList{u"kenyan_cbc/Grade 5/North"_s, u"kenyan_cbc/Grade 4/East"_s,
                           u"kenyan_cbc/Grade 4/West"_s};
        // The curriculum's name is resolved to its id, kenyan_844, before the rows are compared.
        QTest::newRow("by name") << ""
                                 << "8-4-4" << QStringList{u"kenyan_844/Form 1/East"_s};
        // The search is trimmed and ignores case: " chebet " finds Mercy Chebet. "Lab" below finds
        // the room "Lab 2", so part of a value is enough.
        QTest::newRow("search teacher") << " chebet "
                                        << "" << QStringList{u"kenyan_cbc/Grade 4/West"_s};
        QTest::newRow("search room") << "Lab"
                                     << "" << QStringList{u"kenyan_844/Form 1/East"_s};
    }

    void streamListFiltersAndEnrolment() {
        QFETCH(QString, search);
        QFETCH(QString, curriculum);
        QFETCH(QStringList, expected);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->saveClassStream(stream(QStringLiteral("Grade 4"), QStringLiteral("East"))));
        ClassStreamRecord west = stream(QStringLiteral("Grade 4"), QStringLiteral("West"));
        west.class_teacher_name = QStringLiteral("Mercy Chebet");
        QVERIFY(dbm->saveClassStream(west));
        ClassStreamRecord form =
            stream(QStringLiteral("Form 1"), QStringLiteral("East"), QStringLiteral("kenyan_844"));
        form.room = QStringLiteral("Lab 2");
        QVERIFY(dbm->saveClassStream(form));
        // Written by SQL to get a row with an empty curriculum id; a stream saved with the
        // record's defaults gets kenyan_cbc.
        QVERIFY(exec(scratch.db(),
                     QStringLiteral("INSERT INTO classes_and_streams (curriculum_id, grade_level, "
                                    "stream_name, created_at) VALUES ('', 'Grade 5', 'North', 'x')")));
        addLearner(QStringLiteral("A1"), QStringLiteral("One"), QStringLiteral("Grade 4"),
                   QStringLiteral("East"));
        addLearner(QStringLiteral("A2"), QStringLiteral("Two"), QStringLiteral("Grade 4"),
                   QStringLiteral("East"));
        // A graduate of the same class, who must not count as enrolled: Grade 4 East has 2
        // learners, not 3.
        addLearner(QStringLiteral("A3"), QStringLiteral("Three"), QStringLiteral("Grade 4"),
                   QStringLiteral("East"), QStringLiteral("Graduated"));
        const QList<ClassStreamRecord> streams = dbm->fetchClassStreams(search, curriculum).value();
        QCOMPARE(streamKeys(streams), expected);
        // Grade and stream have to match together. Form 1 East shares its stream name with Grade 4
        // East and must still show 0.
        for (const ClassStreamRecord &s : streams)
            QCOMPARE(s.enrolled,
                     s.grade_level == QLatin1String("Grade 4") && s.stream_name == QLatin1String("East") ? 2
                                                                                                         : 0);
    }

    // Follows three subjects through their life: saved with gaps, listed under filters, toggled
    // and deleted. The steps build on one another, so the filter checks have to come before the
    // toggles change the categories.
    void subjectWritesAndList() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        // Stored as "ICT" and "Computing", and the blank category becomes Compulsory. The zero
        // lessons and the empty status set below become 5 and Active.
        SubjectRecord ict = subject(QStringLiteral(" ict "), QStringLiteral(" Computing "),
                                    QStringLiteral("Mathematics & Computing"), QStringLiteral("  "));
        ict.weekly_lessons = 0;
        ict.status.clear();
        ict.sort_order = 2;
        QVERIFY(dbm->saveSubject(ict));
        QCOMPARE(
            lastAuditDetails(QStringLiteral("SUBJECT_SAVED")),
            QStringLiteral("Saved subject [kenyan_cbc]:  Computing  ( ict ) - Mathematics & Computing [  ]"));
        SubjectRecord art = subject(QStringLiteral("art"), QStringLiteral("Art"), QStringLiteral("Creative"),
                                    QStringLiteral("Optional"));
        art.sort_order = 1;
        // Given by name here, yet the subject is found further down under the id kenyan_844.
        art.curriculum_id = QStringLiteral("8-4-4");
        QVERIFY(dbm->saveSubject(art));
        SubjectRecord bio =
            subject(QStringLiteral("BIO"), QStringLiteral("Biology"), QStringLiteral("Sciences"));
        bio.sort_order = 2;
        QVERIFY(dbm->saveSubject(bio));

        QSqlQuery row(scratch.db());
        QVERIFY(
            row.exec(QStringLiteral("SELECT code, name, category, applicable_grades, weekly_lessons, status "
                                    "FROM school_subjects WHERE code = 'ICT'")));
        QVERIFY(row.next());
        QCOMPARE(row.value(1).toString(), QStringLiteral("Computing"));
        QCOMPARE(row.value(2).toString(), QStringLiteral("Compulsory"));
        QCOMPARE(row.value(3).toString(), QStringLiteral("All Grades"));
        QCOMPARE(row.value(4).toInt(), 5);
        QCOMPARE(row.value(5).toString(), QStringLiteral("Active"));

        // ART comes first with sort order 1. BIO and ICT share order 2, and BIO leads although it
        // was saved later, so ties do not follow the order of saving.
        QCOMPARE(subjectCodes(dbm->fetchSubjects(QString(), QString(), QString(), QString()).value()),
                 (QStringList{u"ART"_s, u"BIO"_s, u"ICT"_s}));
        // The "All" wordings lift their filters in any case. The search "o" finds Biology and
        // Computing but not Art, whose category Optional also has an o: the category is not
        // searched.
        QCOMPARE(subjectCodes(dbm->fetchSubjects(QStringLiteral("o"), QStringLiteral("All Departments"),
                                                 QStringLiteral("all categories"), QStringLiteral("ALL"))
                                  .value()),
                 (QStringList{u"BIO"_s, u"ICT"_s}));
        // The department filter is trimmed before it is compared.
        QCOMPARE(
            subjectCodes(
                dbm->fetchSubjects(QString(), QStringLiteral(" Sciences "), QString(), QString()).value()),
            QStringList{u"BIO"_s});
        QCOMPARE(subjectCodes(
                     dbm->fetchSubjects(QString(), QString(), QStringLiteral("Optional"), QString()).value()),
                 QStringList{u"ART"_s});
        QCOMPARE(
            subjectCodes(
                dbm->fetchSubjects(QString(), QString(), QString(), QStringLiteral("kenyan_844")).value()),
            QStringList{u"ART"_s});

        // saveSubject reports just success, so the ids are looked up by code; each of the three
        // codes matches one subject here.
        const int artId =
            dbm->fetchSubjects(QStringLiteral("ART"), QString(), QString(), QString()).value().first().id;
        const int ictId =
            dbm->fetchSubjects(QStringLiteral("ICT"), QString(), QString(), QString()).value().first().id;
        QVERIFY(dbm->toggleSubjectCategory(artId));
        QVERIFY(dbm->toggleSubjectCategory(ictId));
        // Set by SQL to a third category. The toggle turns Compulsory into Optional, and both
        // Optional and Elective into Compulsory, so BIO ends as Compulsory.
        QVERIFY(exec(scratch.db(),
                     QStringLiteral("UPDATE school_subjects SET category = 'Elective' WHERE code='BIO'")));
        const int bioId =
            dbm->fetchSubjects(QStringLiteral("BIO"), QString(), QString(), QString()).value().first().id;
        QVERIFY(dbm->toggleSubjectCategory(bioId));
        QCOMPARE(
            scalar(scratch.db(), QStringLiteral("SELECT group_concat(code || '=' || category, ',') FROM "
                                                "(SELECT code, category FROM school_subjects ORDER BY code)"))
                .toString(),
            QStringLiteral("ART=Compulsory,BIO=Compulsory,ICT=Optional"));
        // Every toggle writes an entry of its own, so the last one names BIO.
        QCOMPARE(lastAuditDetails(QStringLiteral("SUBJECT_TOGGLE")),
                 QStringLiteral("Toggled core/elective category for subject ID: %1").arg(bioId));

        QVERIFY(dbm->deleteSubject(artId));
        // No subject has this id. Deleting it still succeeds and is still audited, which makes two
        // entries below; the class stream 777 behaves in the same way.
        QVERIFY(dbm->deleteSubject(9999));
        QCOMPARE(lastAuditDetails(QStringLiteral("SUBJECT_DELETED")),
                 QStringLiteral("Deleted subject ID: 9999"));
        QCOMPARE(auditCount(QStringLiteral("SUBJECT_DELETED")), 2);
        QVERIFY(dbm->deleteClassStream(777));
        QCOMPARE(lastAuditDetails(QStringLiteral("CLASS_STREAM_DELETED")),
                 QStringLiteral("Deleted class stream ID: 777"));
    }

    // While the tables are empty the lookups answer from the curriculum registry, and once there
    // are matching rows they answer from those alone. The first checks must therefore run before
    // anything is saved.
    void lookupsFallBackToCatalogue() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        DatabaseManager *dbm = DatabaseManager::instance();
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        QCOMPARE(dbm->fetchGradeLevels().value(), registry->mergedGradeLevels());
        QCOMPARE(dbm->fetchStreamsForGrade(QStringLiteral("Grade 4")).value(), registry->mergedStreamNames());
        QCOMPARE(dbm->fetchActiveSubjectNames(QString()).value(), registry->mergedLearningAreas());
        QCOMPARE(dbm->fetchSubjectDepartments().value().size(), 7);
        QCOMPARE(dbm->fetchSubjectDepartments().value().first(), QStringLiteral("Languages & Linguistics"));

        QVERIFY(dbm->saveClassStream(stream(QStringLiteral("Grade 2"), QStringLiteral("West"))));
        QVERIFY(dbm->saveClassStream(stream(QStringLiteral("Grade 10"), QStringLiteral("East"))));
        QVERIFY(dbm->saveClassStream(stream(QStringLiteral("Grade 2"), QStringLiteral("East"))));
        // Saved without a department, so History adds nothing to the department list checked at
        // the end.
        SubjectRecord history =
            subject(QStringLiteral("HIS"), QStringLiteral("History"), QString(), QStringLiteral("Optional"));
        QVERIFY(dbm->saveSubject(history));
        SubjectRecord dormant =
            subject(QStringLiteral("LAT"), QStringLiteral("Latin"), QStringLiteral("Languages"));
        dormant.status = QStringLiteral("Inactive");
        QVERIFY(dbm->saveSubject(dormant));
        // Sorted as text, not by number: "Grade 10" stands before "Grade 2" because '1' sorts
        // before '2'.
        QCOMPARE(dbm->fetchGradeLevels().value(), (QStringList{u"Grade 10"_s, u"Grade 2"_s}));
        QCOMPARE(dbm->fetchStreamsForGrade(QStringLiteral("Grade 2")).value(),
                 (QStringList{u"East"_s, u"West"_s}));
        // The grade is not trimmed here, so the leading blank matches no stored stream and the
        // registry's names come back.
        QCOMPARE(dbm->fetchStreamsForGrade(QStringLiteral(" Grade 2")).value(),
                 registry->mergedStreamNames());
        QCOMPARE(dbm->fetchActiveSubjectNames(QStringLiteral("All Categories")).value(),
                 QStringList{u"History"_s});
        QCOMPARE(dbm->fetchActiveSubjectNames(QStringLiteral("Optional")).value(), QStringList{u"History"_s});
        // History is Optional and Latin is inactive, so no active subject is Compulsory and the
        // lookup falls back to the registry.
        QCOMPARE(dbm->fetchActiveSubjectNames(QStringLiteral("Compulsory")).value(),
                 registry->mergedLearningAreas());
        // Latin is inactive and still gives its department: this list does not ask for the status.
        QCOMPARE(dbm->fetchSubjectDepartments().value(), QStringList{u"Languages"_s});
    }

    // The catalogue's list read again in place holds what a fresh read gives, whichever field
    // changed and whichever search narrows or widens it, and says whether anything changed.
    void subjectsReadAgainInPlace_data() {
        // Holds the SET part of an UPDATE on XBIO, or nothing. Apart from the id, every field that
        // the test compares has a row of its own here.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("search");
        QTest::newRow("nothing") << QString() << QString();
        QTest::newRow("curriculum") << u"curriculum_id = '8-4-4'"_s << QString();
        QTest::newRow("code") << u"code = 'XBIO2'"_s << QString();
        QTest::newRow("name") << u"name = 'Life Science'"_s << QString();
        QTest::newRow("department") << u"department = 'Humanities'"_s << QString();
        QTest::newRow("category") << u"category = 'Optional'"_s << QString();
        QTest::newRow("grades") << u"applicable_grades = 'Grade 9'"_s << QString();
        QTest::newRow("lessons") << u"weekly_lessons = 3"_s << QString();
        QTest::newRow("status") << u"status = 'Inactive'"_s << QString();
        // Order 0 lifts XBIO above XART, so the held list has to change its sequence and not just
        // a value.
        QTest::newRow("order") << u"sort_order = 0"_s << QString();
        QTest::newRow("narrowed") << QString() << u"xbio"_s;
        // The row is renamed and the other one drops out in the same step, so the list has to
        // shrink and also update what remains.
        QTest::newRow("narrowed past a change") << u"name = 'Xbiology II'"_s << u"xbio"_s;
    }
    void subjectsReadAgainInPlace() {
        QFETCH(QString, change);
        QFETCH(QString, search);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Written by SQL, so the rows hold exactly these values, with none of the trimming or
        // defaults that saveSubject applies.
        QVERIFY(execStatement(
            scratch.db(),
            u"INSERT INTO school_subjects (curriculum_id, code, name, department, category, "
            "applicable_grades, weekly_lessons, status, sort_order, created_at) VALUES "
            "('kenyan_cbc', 'XART', 'Xart Studio', 'Creative', 'Core', 'All', 4, 'Active', 1, '2026-03-02'), "
            "('kenyan_cbc', 'XBIO', 'Xbiology', 'Sciences', 'Core', 'All', 5, 'Active', 2, '2026-03-02')"_s));
        const ClassStore store = DatabaseManager::instance()->classes();
        QList<SubjectRecord> held = store.fetchSubjects(QString(), QString(), QString(), QString()).value();
        QVERIFY(held.size() >= 2);
        // The update goes straight to the table, so the held list is out of date until it is
        // refreshed.
        if (!change.isEmpty())
            QVERIFY(execStatement(scratch.db(),
                                  u"UPDATE school_subjects SET %1 WHERE code = 'XBIO'"_s.arg(change)));
        // The list is passed by pointer and changed in place; the returned value tells whether it
        // differs from before.
        const bool changed = store.refreshSubjects(&held, search, QString(), QString(), QString()).value();
        // A changed field counts as a change, and so does a search, because "xbio" drops XART from
        // the list. With neither, the answer must be false.
        QCOMPARE(changed, !change.isEmpty() || !search.isEmpty());
        const QList<SubjectRecord> fresh =
            store.fetchSubjects(search, QString(), QString(), QString()).value();
        // Turns a record into strings, so a mismatch prints the values. A new field of
        // SubjectRecord has to be added here, and as a data row above, or a refresh that misses it
        // would go unnoticed.
        const auto fields = [](const SubjectRecord &r) {
            return QStringList{QString::number(r.id),
                               r.curriculum_id,
                               r.code,
                               r.name,
                               r.department,
                               r.category,
                               r.applicable_grades,
                               QString::number(r.weekly_lessons),
                               r.status,
                               QString::number(r.sort_order)};
        };
        // Comes before the loop because the loop runs over the fresh rows and reads the held list
        // at the same index.
        QCOMPARE(held.size(), fresh.size());
        for (qsizetype row = 0; row < fresh.size(); ++row)
            QCOMPARE(fields(held.at(row)), fields(fresh.at(row)));
    }
};

// The moc include has to follow the class, since the class with its Q_OBJECT is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(ClassesAndSubjectsTest)
#include "tst_classes_subjects.moc"
