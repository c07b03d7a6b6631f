/*
 * Seeds classes and subjects through CurriculumRegistry into a scratch database and reads the rows
 * back with plain SQL. Each test opens its own ScratchDatabase before it touches the registry,
 * then passes the selection it wants, because the registry is one shared object that outlives the
 * database. The helpers turn rows into short strings, so a whole table can be compared at once.
 * The tests move from one curriculum to two, then to clashing codes and rows that are already
 * there, and end with writes the database refuses, after which nothing may have changed.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DataHelpers.h"
#include "core/database/EngineWords.h"
#include "support/RefusedWrites.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// "code|name|department|sort_order" of one curriculum's subjects, in sort order.
QStringList subjectRows(const QSqlDatabase &db, const QString &curriculumId) {
    // A query that fails returns an empty list, which looks the same as a curriculum without
    // subjects. The form of arg() that takes several strings fills all places in one pass, so a
    // percent sign inside a name is not mistaken for a place.
    QStringList rows;
    QSqlQuery query(db);
    query.prepare(
        u"SELECT code, name, department, sort_order, category, applicable_grades, weekly_lessons, status "
        "FROM school_subjects WHERE curriculum_id = ? ORDER BY sort_order"_s);
    query.addBindValue(curriculumId);
    if (!query.exec()) return rows;
    while (query.next())
        rows << u"%1|%2|%3|%4"_s.arg(query.value(0).toString(), query.value(1).toString(),
                                     query.value(2).toString(), query.value(3).toString());
    return rows;
}

// "grade stream room capacity" of one curriculum's classes, in insertion order.
QStringList classRows(const QSqlDatabase &db, const QString &curriculumId) {
    // Sorting by id shows the order in which the classes were added, and the room numbers expected
    // below depend on that order.
    QStringList rows;
    QSqlQuery query(db);
    query.prepare(u"SELECT grade_level, stream_name, room, capacity FROM classes_and_streams "
                  "WHERE curriculum_id = ? ORDER BY id"_s);
    query.addBindValue(curriculumId);
    if (!query.exec()) return rows;
    while (query.next())
        rows << u"%1 %2 %3 %4"_s.arg(query.value(0).toString(), query.value(1).toString(),
                                     query.value(2).toString(), query.value(3).toString());
    return rows;
}

// Gives an empty string both when the query fails and when no subject has the name, so a
// comparison with an expected code fails in either case. The name must match exactly, including
// letter case.
QString codeOf(const QSqlDatabase &db, const QString &curriculumId, const QString &name) {
    QSqlQuery query(db);
    query.prepare(u"SELECT code FROM school_subjects WHERE curriculum_id = ? AND name = ?"_s);
    query.addBindValue(curriculumId);
    query.addBindValue(name);
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

} // namespace

// The row counts and room numbers expected in these tests hold only if the scratch database
// contains no classes or subjects seeded by an earlier test.
class DefaultStructureTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the other slots, so the identity is set before the
    // first scratch database is opened.
    void initTestCase() { setApplicationIdentity(); }

    // Follows the simplest case through: 14 grades with an East and a West class each give 28
    // classes, and the 9 learning areas give 9 subjects. A repeated call must then leave all of it
    // as it was.
    void cbcAloneGivesTheWorkedStructure() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Set before seeding, because the new classes take their academic year from this setting;
        // the count below looks for 2027.
        DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2027"_s);
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        // Filled beforehand to show that a successful call leaves the caller's text alone, instead
        // of clearing it.
        QString error = u"untouched"_s;
        QVERIFY(registry->seedClassesAndSubjects({u"kenyan_cbc"_s}, &error));
        QCOMPARE(error, u"untouched"_s);

        const QStringList classes = classRows(scratch.db(), u"kenyan_cbc"_s);
        QCOMPARE(classes.size(), 28);
        QCOMPARE(classes.at(0), u"PP1 East Room 101 40"_s);
        QCOMPARE(classes.at(1), u"PP1 West Room 102 40"_s);
        QCOMPARE(classes.at(2), u"PP2 East Room 103 40"_s);
        // Rooms count up from 101 across all grades, not within one, so class 28 gets room 128.
        QCOMPARE(classes.last(), u"Grade 12 (Senior) West Room 128 40"_s);
        // A teacher id of 0 with an empty name is how a class without a teacher is stored.
        QCOMPARE(scalar(scratch.db(),
                        u"SELECT COUNT(*) FROM classes_and_streams WHERE academic_year = '2027' "
                        "AND class_teacher_id = 0 AND class_teacher_name = ''"_s)
                     .toInt(),
                 28);
        // With a single curriculum the code is the first four letters of the name in capitals,
        // with no prefix. Other characters are passed over, so "Pre-Technical" gives PRET.
        QCOMPARE(subjectRows(scratch.db(), u"kenyan_cbc"_s),
                 (QStringList{u"MATH|Mathematics|Mathematics & Computing|1"_s,
                              u"ENGL|English Language|Languages & Literature|2"_s,
                              u"KISW|Kiswahili Lugha|Languages & Literature|3"_s,
                              u"INTE|Integrated Science|Sciences & Technology|4"_s,
                              u"SOCI|Social Studies & Citizenship|Humanities & Social Sciences|5"_s,
                              u"PRET|Pre-Technical & Computer Studies|Applied & Creative Arts|6"_s,
                              u"AGRI|Agriculture & Nutrition|Applied & Creative Arts|7"_s,
                              u"CREA|Creative Arts & Sports|Applied & Creative Arts|8"_s,
                              u"RELI|Religious Education (CRE/IRE)|Humanities & Social Sciences|9"_s}));
        // The text for the grades is made from the short name, here "CBC", followed by "Grades";
        // the two-curriculum test expects "8-4-4 Grades" in the same way.
        QCOMPARE(scalar(scratch.db(),
                        u"SELECT COUNT(*) FROM school_subjects WHERE category = 'Compulsory' AND "
                        "applicable_grades = 'CBC Grades' AND weekly_lessons = 5 AND status = "
                        "'Active'"_s)
                     .toInt(),
                 9);
        // 28 classes and 9 subjects make 37, one entry for each added row, which leaves none over
        // for the year setting or the stored selection.
        QCOMPARE(countTableRows(scratch.db(), u"audit_logs"_s).value(), 37);

        // A second call with the same selection adds nothing and audits nothing.
        QVERIFY(registry->seedClassesAndSubjects({u"CBC"_s}, &error));
        QCOMPARE(countTableRows(scratch.db(), u"classes_and_streams"_s).value(), 28);
        QCOMPARE(countTableRows(scratch.db(), u"school_subjects"_s).value(), 9);
        QCOMPARE(countTableRows(scratch.db(), u"audit_logs"_s).value(), 37);
        // The second call named the curriculum by its short name "CBC", yet the selection holds
        // the id. Short names are therefore resolved before the selection is compared or stored.
        QCOMPARE(registry->selectedCurriculumIds(), QStringList{u"kenyan_cbc"_s});
    }

    // With two curricula selected, subject codes start with the short name, because both have a
    // Mathematics and plain codes would collide. Rooms, by contrast, are numbered separately for
    // each curriculum.
    void twoCurriculaCarryTheirShortNames() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        QVERIFY(registry->seedClassesAndSubjects({u"kenyan_cbc"_s, u"kenyan_844"_s}));
        // The selection keeps the order in which the ids were passed.
        QCOMPARE(registry->selectedCurriculumIds(), (QStringList{u"kenyan_cbc"_s, u"kenyan_844"_s}));

        const QStringList cbc = subjectRows(scratch.db(), u"kenyan_cbc"_s);
        QCOMPARE(cbc.size(), 9);
        QVERIFY(cbc.first().startsWith(u"CBC-MATH|"_s));
        QVERIFY(cbc.last().startsWith(u"CBC-RELI|"_s));
        const QStringList old = subjectRows(scratch.db(), u"kenyan_844"_s);
        // The short name has hyphens of its own, so the part before the first hyphen is not the
        // whole prefix.
        QVERIFY(old.first().startsWith(u"8-4-4-MATH|"_s));
        QVERIFY(old.last().startsWith(u"8-4-4-COMP|"_s));
        QCOMPARE(codeOf(scratch.db(), u"kenyan_844"_s, u"CRE / IRE"_s), u"8-4-4-CREI"_s);
        QCOMPARE(scalar(scratch.db(),
                        u"SELECT DISTINCT applicable_grades FROM school_subjects WHERE curriculum_id "
                        "= 'kenyan_844'"_s)
                     .toString(),
                 u"8-4-4 Grades"_s);

        const QStringList forms = classRows(scratch.db(), u"kenyan_844"_s);
        const QStringList grades = registry->findCurriculum(u"kenyan_844"_s).gradeLevels;
        // Two classes per grade: the 12 grades of this curriculum give 24.
        QCOMPARE(forms.size(), 2 * grades.size());
        QCOMPARE(forms.first(), u"%1 East Room 101 40"_s.arg(grades.first()));
        // Numbering starts again at 101 for this curriculum, so its 24 classes end at room 124
        // even though the other curriculum already uses these numbers.
        QCOMPARE(forms.last(), u"%1 West Room %2 40"_s.arg(grades.last()).arg(100 + forms.size()));

        // Seeding the same pair again changes nothing.
        const int audits = countTableRows(scratch.db(), u"audit_logs"_s).value();
        // The ids come in the opposite order this time. Whatever the order, existing rows must be
        // recognised and no audit entry written.
        QVERIFY(registry->seedClassesAndSubjects({u"kenyan_844"_s, u"kenyan_cbc"_s}));
        QCOMPARE(countTableRows(scratch.db(), u"audit_logs"_s).value(), audits);
    }

    // Each row names one subject of a curriculum seeded alone, with the code and department it
    // must get. The first column holds SQL to run before seeding, for codes that are already in
    // use.
    void codesAndDepartmentsAtTheirEdges_data() {
        QTest::addColumn<QStringList>("existingSql");
        QTest::addColumn<QString>("curriculum");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("department");
        const QStringList none;
        // The plain literals end up as QString, since Qt Test converts a const char pointer when
        // it is streamed into a row. This subject comes first and so takes the unprefixed ENGL.
        QTest::newRow("first English keeps the prefix") << none << "british_cambridge"
                                                        << "English as a First Language"
                                                        << "ENGL"
                                                        << "Languages & Literature";
        // ENGL already belongs to the subject above, so the code is built from the short name, the
        // four letters and a number: IGCSE-ENGL1.
        QTest::newRow("second English is numbered with the short name") << none << "british_cambridge"
                                                                        << "English Literature"
                                                                        << "IGCSE-ENGL1"
                                                                        << "Languages & Literature";
        QTest::newRow("IB language") << none << "ib_international"
                                     << "Language & Literature"
                                     << "LANG"
                                     << "Languages & Literature";
        QTest::newRow("IB second language") << none << "ib_international"
                                            << "Language Acquisition (French/Spanish)"
                                            << "IB-LANG1"
                                            << "Languages & Literature";
        // Codes must be unique across curricula, not just within one. The MATH inserted here
        // belongs to the CBC, so the 8-4-4 subject has to move aside, and it gets the number 1
        // straight away.
        QTest::newRow("code taken by another curriculum")
            << QStringList{u"INSERT INTO school_subjects (curriculum_id, code, name, department, created_at) "
                           "VALUES ('kenyan_cbc', 'MATH', 'Mathematics', 'Maths', 'x')"_s}
            << "kenyan_844"
            << "Mathematics"
            << "8-4-4-MATH1"
            << "Mathematics & Computing";
        // A name that matches no keyword falls back to the humanities department, here a subject
        // about computers.
        QTest::newRow("no keyword") << none << "kenyan_844"
                                    << "Computer Studies"
                                    << "COMP"
                                    << "Humanities & Social Sciences";
        // Keywords are looked for inside the name and the science ones are tried before the
        // humanities, so "Science" decides although the subject is history and civics.
        QTest::newRow("Sci inside a humanities name") << none << "indian_cbse"
                                                      << "Social Science (History/Civics/Geog)"
                                                      << "SOCI"
                                                      << "Sciences & Technology";
        // Agriculture alone goes to the arts department, as the CBC list shows, but "Science" in
        // the same name is matched earlier and wins.
        QTest::newRow("science row before arts row") << none << "waec_west_africa"
                                                     << "Agricultural Science"
                                                     << "AGRI"
                                                     << "Sciences & Technology";
        QTest::newRow("Phys in physical education") << none << "american_k12"
                                                    << "Physical Education & Health"
                                                    << "PHYS"
                                                    << "Sciences & Technology";
        // Departments follow the words in the name, not its meaning: nothing in this one matches
        // the mathematics keyword, so it gets the fallback.
        QTest::newRow("no Math in Algebra") << none << "american_k12"
                                            << "Algebra & Geometry / Pre-Calculus"
                                            << "ALGE"
                                            << "Humanities & Social Sciences";
        // The four letters may come from more than one word: U and S from the first, W and O from
        // "World".
        QTest::newRow("blanks and ampersand passed over") << none << "american_k12"
                                                          << "US & World History"
                                                          << "USWO"
                                                          << "Humanities & Social Sciences";
        QTest::newRow("slash passed over") << none << "kenyan_844"
                                           << "CRE / IRE"
                                           << "CREI"
                                           << "Humanities & Social Sciences";
    }

    void codesAndDepartmentsAtTheirEdges() {
        QFETCH(QStringList, existingSql);
        QFETCH(QString, curriculum);
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, department);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // Has to run before seeding, so that the code is already taken when the new subject looks
        // for one.
        for (const QString &sql : existingSql)
            QVERIFY(exec(scratch.db(), sql));
        QVERIFY(CurriculumRegistry::instance()->seedClassesAndSubjects({curriculum}));
        QCOMPARE(codeOf(scratch.db(), curriculum, name), code);
        // Looking up by code alone is enough, as the expected code belongs to one subject. In the
        // row with an earlier MATH, the new subject is found under its own longer code.
        QCOMPARE(scalar(scratch.db(), u"SELECT department FROM school_subjects WHERE code = '%1'"_s.arg(code))
                     .toString(),
                 department);
        // Untouched: rows of another curriculum keep their own code.
        if (!existingSql.isEmpty())
            QCOMPARE(codeOf(scratch.db(), u"kenyan_cbc"_s, u"Mathematics"_s), u"MATH"_s);
    }

    // Rows entered by hand are respected: a subject with the same name, whatever its letter case,
    // is not added again, and a grade that has any class gets no default classes.
    void existingRowsAreJudgedByWhatExists() {
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        QVERIFY(exec(scratch.db(), u"INSERT INTO school_subjects (curriculum_id, code, name, department, "
                                   "created_at) VALUES ('kenyan_cbc', 'M1', 'mathematics', 'Maths', 'x')"_s));
        QVERIFY(exec(scratch.db(),
                     u"INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, "
                     "created_at) VALUES ('kenyan_cbc', 'Grade 4', 'Blue', 'x')"_s));
        QVERIFY(CurriculumRegistry::instance()->seedClassesAndSubjects({u"kenyan_cbc"_s}));
        QCOMPARE(
            scalar(scratch.db(), u"SELECT COUNT(*) FROM school_subjects WHERE lower(name) = 'mathematics'"_s)
                .toInt(),
            1);
        // The position comes from the curriculum's own list, not from the number of rows added.
        // English stays second although Mathematics before it was skipped.
        QCOMPARE(
            scalar(scratch.db(), u"SELECT sort_order FROM school_subjects WHERE name = 'English Language'"_s)
                .toInt(),
            2);
        const QStringList classes = classRows(scratch.db(), u"kenyan_cbc"_s);
        // 28 default classes less the two for Grade 4 make 26, and the existing Blue class brings
        // the total to 27.
        QCOMPARE(classes.size(), 27);
        // A skipped grade uses up no room numbers. PP1 to Grade 3 take 101 to 110, two each, and
        // Grade 5 carries on with 111.
        QVERIFY(classes.contains(u"Grade 3 West Room 110 40"_s));
        QVERIFY(classes.contains(u"Grade 5 East Room 111 40"_s));
        // The one class left is Blue; neither East nor West was added beside it.
        QCOMPARE(
            scalar(scratch.db(), u"SELECT COUNT(*) FROM classes_and_streams WHERE grade_level = 'Grade 4'"_s)
                .toInt(),
            1);
    }

    // Storing the selection and adding the defaults is one change: a refused write, however far
    // in, adds nothing, stores no key of the selection, keeps the selection in use and answers
    // false with the database's sentence.
    void aRefusedWriteAddsNothing_data() {
        // The triggers are SQL to run before seeding, and the trouble says which of the engine's
        // sentences the error must contain. Each row makes the write fail at a later or different
        // stage.
        QTest::addColumn<QStringList>("triggers");
        QTest::addColumn<EngineTrouble>("trouble");
        // In SQLite, RAISE(ABORT) undoes the failing statement but leaves the transaction open.
        // Keys stored before this one stay in place unless the seeding code rolls the transaction
        // back, and the same holds for the next two rows.
        QTest::newRow("the last key of the selection")
            << QStringList{u"CREATE TRIGGER refuse BEFORE INSERT ON school_settings WHEN NEW.key = "
                           u"'curriculum' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"_s}
            << EngineTrouble::Other;
        // The trigger fires at the first class of the last grade, when the 26 classes of the 13
        // grades before it have already been inserted.
        QTest::newRow("the last class")
            << QStringList{u"CREATE TRIGGER refuse BEFORE INSERT ON classes_and_streams WHEN "
                           "NEW.grade_level = 'Grade 12 (Senior)' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s}
            << EngineTrouble::Other;
        // RELI is the ninth and last CBC subject, so eight subjects have gone in by the time this
        // one is refused.
        QTest::newRow("the last subject") << QStringList{u"CREATE TRIGGER refuse BEFORE INSERT ON "
                                                         u"school_subjects WHEN NEW.code = 'RELI' BEGIN "
                                                         "SELECT RAISE(ABORT, 'refused'); END"_s}
                                          << EngineTrouble::Other;
        // Every class and subject goes in; the commit finds a row that breaks a rule it checks.
        QTest::newRow("the commit") << refusingCommit(u"classes_and_streams"_s) << EngineTrouble::Clash;
    }

    void aRefusedWriteAddsNothing() {
        QFETCH(QStringList, triggers);
        QFETCH(EngineTrouble, trouble);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        // Gives the registry a known selection, different from the one tried below. It has to come
        // before the triggers, one of which would refuse this write as well.
        QVERIFY(registry->setSelectedCurricula({u"american_k12"_s}));
        for (const QString &trigger : triggers)
            QVERIFY(exec(scratch.db(), trigger));
        // Taken after the setup, so that any difference later comes from the refused call. The
        // audit log is included because entries for rows that were undone must go too.
        const QString before = dumpTables(scratch.db(), {u"school_settings"_s, u"classes_and_streams"_s,
                                                         u"school_subjects"_s, u"audit_logs"_s});

        QString error;
        QVERIFY(!registry->seedClassesAndSubjects({u"kenyan_cbc"_s}, &error));

        // Tests for containment, not equality, so the message may carry more text around the
        // engine's sentence.
        QVERIFY2(error.contains(engineSentence(trouble)), qPrintable(error));
        QCOMPARE(dumpTables(scratch.db(), {u"school_settings"_s, u"classes_and_streams"_s,
                                           u"school_subjects"_s, u"audit_logs"_s}),
                 before);
        // The dump covers what is stored; these two checks cover what the registry itself reports.
        // If it took over the new selection before the commit succeeded, they would show
        // kenyan_cbc.
        QCOMPARE(registry->selectedCurriculumIds(), QStringList{u"american_k12"_s});
        QCOMPARE(registry->activeCurriculumId(), u"american_k12"_s);
    }
};

// No display is needed, as the tests run under a QCoreApplication. The include that follows brings
// in the moc code for the Q_OBJECT class defined above.
QTEST_GUILESS_MAIN(DefaultStructureTest)
#include "tst_default_structure.moc"
