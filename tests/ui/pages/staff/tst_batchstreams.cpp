// The batch stream generator: which names a scheme gives and which grade levels a scope takes,
// as tables over the catalogue's own lists; the form run offscreen with the streams it writes
// and the summary it gives, a second run writing nothing yet saying the same, and a refused
// curriculum rolled back alone with the database's words shown over the form.

#include "StaffFixture.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "support/EngineSentence.h"
#include "support/OtherConnection.h"
#include "ui/pages/staff/BatchStreamGenerator.h"
#include "ui/pages/staff/ClassStreamsTab.h"

#include <QComboBox>
#include <QSpinBox>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

// What a test picks in the generator's form.
struct Choices {
    // The three texts are the data keys of the combo entries, not what the form displays. A target
    // is either ALL_ACTIVE, for the selected curricula, or the id of one curriculum.
    QString target = u"ALL_ACTIVE"_s;
    QString scope = u"ALL_GRADES"_s;
    QString scheme = u"LETTERS"_s;
    // The number asked for, not a promise: a scheme with fewer names gives what it has, so 6 with
    // COLORS writes 4 streams a grade.
    int perGrade = 2;
    int capacity = 45;
};
// Makes the optional usable as a data column in generate_data() and QFETCH. The macro has to stand
// at global scope, after Choices is complete.
Q_DECLARE_METATYPE(std::optional<Choices>)

namespace {

// Fills the generator's form with the choices and presses Generate; untouched fields keep their
// defaults. Accepted when the form closed.
std::function<int(QDialog *)> generateWith(const std::optional<Choices> &choices) {
    // Captured by value because prompts.onDialog keeps the function after this call returns, and a
    // caller passing a plain Choices hands over a temporary optional.
    return [choices](QDialog *dialog) {
        // No choices means no field is touched, so the run shows the form's own defaults and not
        // those of Choices.
        if (choices) {
            for (const auto &[name, key] :
                 {std::pair{"targetCombo", choices->target}, std::pair{"scopeCombo", choices->scope},
                  std::pair{"schemeCombo", choices->scheme}}) {
                // findData() gives -1 for a key the combo does not hold, and index -1 leaves the
                // combo with nothing selected, so a renamed key does not quietly fall back to the
                // default entry.
                QComboBox *combo = field<QComboBox>(dialog, name);
                combo->setCurrentIndex(combo->findData(key));
            }
            // A spin box clamps to its range, so a number beyond the form's limits would run as
            // the nearest one allowed.
            field<QSpinBox>(dialog, "streamsSpin")->setValue(choices->perGrade);
            field<QSpinBox>(dialog, "capacitySpin")->setValue(choices->capacity);
        }
        // Rejected also comes back when no button has that name, so a case that expects the form
        // to stay open has to check the message box too.
        return clickAction(dialog, "generateStreamsButton");
    };
}

// "curriculum|grade|stream|capacity|room|teacher id|teacher" of every stored stream, by id.
QStringList storedStreams() {
    // Ordering by id gives the rows in the order they were inserted, so comparisons cover the
    // sequence of writing as well as the content. The id itself is not selected.
    return queryRows(DatabaseManager::instance()->database(),
                     u"SELECT curriculum_id, grade_level, stream_name, capacity, room, class_teacher_id, "
                     "class_teacher_name FROM classes_and_streams ORDER BY id"_s);
}

// The rows a run writes for one curriculum: every grade with every name, in that order.
QStringList expectedRows(const QString &curriculum, const QStringList &grades, const QStringList &names,
                         int capacity) {
    // The room takes the first ten characters of the grade, then the stream name: "Grade 7 (JSS)"
    // with stream A and 45 desks gives "kenyan_cbc|Grade 7 (JSS)|A|45|Room Grade 7 (J
    // A|0|Unassigned" for the CBC.
    QStringList rows;
    for (const QString &grade : grades)
        for (const QString &name : names)
            rows << u"%1|%2|%3|%4|Room %5 %3|0|Unassigned"_s.arg(curriculum, grade, name,
                                                                 QString::number(capacity), grade.left(10));
    return rows;
}

QString summary(int grades, int curricula, const QString &names, int capacity) {
    // The numbers become strings first because this form of arg() takes only strings; it fills all
    // the places in one pass. The wording has no singular, so one curriculum reads "(1
    // curricula)".
    return u"Generated streams across %1 grade levels (%2 curricula).\nStreams per grade: %3\nSeating "
           u"capacity: "
           "%4 desks per stream."_s.arg(QString::number(grades), QString::number(curricula), names,
                                        QString::number(capacity));
}

} // namespace

// The run cases set prompts.onDialog before calling the tab, since the form opens and is answered
// inside onBatchGenerateStreams(). The curriculum selection lives in the registry singleton, so
// each run case sets its own and does not rely on what an earlier one left.
class BatchStreamsTest : public PageTest<StaffFixture> {
    Q_OBJECT

    QStringList titles() const { return messageTitles(m_fixture->prompts); }

private slots:
    void schemeNames_data() {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("letters, 2") << u"LETTERS"_s << 2 << QStringList{u"A"_s, u"B"_s};
        QTest::newRow("letters, 6") << u"LETTERS"_s << 6
                                    << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, u"F"_s};
        // A count beyond the scheme's list returns the whole list, with no padding and no name
        // repeated, which would otherwise ask for two streams of the same name in one grade.
        QTest::newRow("compass, 6 gives 5")
            << u"COMPASS"_s << 6 << QStringList{u"East"_s, u"West"_s, u"North"_s, u"South"_s, u"Central"_s};
        QTest::newRow("colors, 6 gives 4")
            << u"COLORS"_s << 6 << QStringList{u"Red"_s, u"Blue"_s, u"Green"_s, u"Yellow"_s};
        QTest::newRow("values, 3") << u"VALUES"_s << 3
                                   << QStringList{u"Integrity"_s, u"Excellence"_s, u"Wisdom"_s};
        QTest::newRow("gems, 6 gives 4")
            << u"GEMS"_s << 6 << QStringList{u"Gold"_s, u"Silver"_s, u"Bronze"_s, u"Platinum"_s};
        QTest::newRow("unknown key is the gems") << u"STARS"_s << 1 << QStringList{u"Gold"_s};
    }
    void schemeNames() {
        QFETCH(QString, scheme);
        QFETCH(int, count);
        QFETCH(QStringList, names);
        // The order counts too: a run takes names from the front, so one stream a grade under
        // COMPASS is East.
        QCOMPARE(staff::schemeStreamNames(scheme, count), names);
    }

    void scopes_data() {
        QTest::addColumn<QString>("curriculum");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("grades");
        QTest::newRow("primary after two pre-primary levels")
            << u"kenyan_cbc"_s << u"PRIMARY"_s
            << QStringList{u"PP1"_s, u"PP2"_s, u"Grade 1"_s, u"Grade 2"_s, u"Grade 3"_s, u"Grade 4"_s};
        QTest::newRow("junior by 7, 8 and 9")
            << u"kenyan_cbc"_s << u"JUNIOR"_s
            << QStringList{u"Grade 7 (JSS)"_s, u"Grade 8 (JSS)"_s, u"Grade 9 (KJSEA)"_s};
        // "MYP Grade 6" and "MYP Grade 10" hold no 7, 8 or 9, so it is the MYP mark that brings
        // them in.
        QTest::newRow("junior by MYP") << u"ib_international"_s << u"JUNIOR"_s
                                       << QStringList{u"MYP Grade 6"_s, u"MYP Grade 7"_s, u"MYP Grade 8"_s,
                                                      u"MYP Grade 9"_s, u"MYP Grade 10"_s};
        QTest::newRow("senior by Form")
            << u"kenyan_844"_s << u"SENIOR"_s
            << QStringList{u"Form 1"_s, u"Form 2"_s, u"Form 3"_s, u"Form 4 (KCSE)"_s};
        QTest::newRow("senior by SSS")
            << u"waec_west_africa"_s << u"SENIOR"_s
            << QStringList{u"SSS 1 (WASSCE)"_s, u"SSS 2 (WASSCE)"_s, u"SSS 3 (WASSCE)"_s};
    }
    void scopes() {
        QFETCH(QString, curriculum);
        QFETCH(QString, scope);
        QFETCH(QStringList, grades);
        // The lists come from the live catalogue, so a relabelled grade level there changes what
        // the table must expect.
        QCOMPARE(staff::gradeLevelsInScope(CurriculumRegistry::instance()->gradeLevelsFor(curriculum), scope),
                 grades);
    }

    // A scope none of whose marks a list holds takes the whole list, as does an unknown key; the
    // primary wing counts positions, whatever the texts.
    void scopesFallBack_data() {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QStringList>("grades");
        const QStringList french = CurriculumRegistry::instance()->gradeLevelsFor(u"french_bac"_s);
        QTest::newRow("junior, no 7, 8, 9 or MYP") << french << u"JUNIOR"_s << french;
        QTest::newRow("senior, no mark")
            << QStringList{u"CE1"_s, u"CM2"_s} << u"SENIOR"_s << QStringList{u"CE1"_s, u"CM2"_s};
        QTest::newRow("unknown scope") << french << u"WHOLE"_s << french;
        // Two levels are fewer than the six the primary wing takes, so both come back, although
        // their texts name another wing.
        QTest::newRow("primary, short list")
            << QStringList{u"Form 1"_s, u"Form 2"_s} << u"PRIMARY"_s << QStringList{u"Form 1"_s, u"Form 2"_s};
        // "Grade 12" is here to keep the fallback out of play. With the two lower-case texts
        // alone, no mark would match, the whole list would return, and the result would look the
        // same as a match that ignores case.
        QTest::newRow("senior marks are case-sensitive")
            << QStringList{u"form one"_s, u"sss one"_s, u"Grade 12"_s} << u"SENIOR"_s
            << QStringList{u"Grade 12"_s};
    }
    void scopesFallBack() {
        QFETCH(QStringList, list);
        QFETCH(QString, scope);
        QFETCH(QStringList, grades);
        QCOMPARE(staff::gradeLevelsInScope(list, scope), grades);
    }

    // What a run writes and says, from the curricula the school selected.
    void generate_data() {
        // "selected" is what the school has switched on and "curriculum" is where the rows must
        // land; the two differ when the form targets a single curriculum.
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<std::optional<Choices>>("choices");
        QTest::addColumn<QString>("curriculum");
        QTest::addColumn<QStringList>("grades");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("capacity");
        const QStringList cbc = CurriculumRegistry::instance()->gradeLevelsFor(u"kenyan_cbc"_s);
        QTest::newRow("defaults") << QStringList{u"kenyan_cbc"_s} << std::optional<Choices>()
                                  << u"kenyan_cbc"_s << cbc << QStringList{u"A"_s, u"B"_s} << 45;
        QTest::newRow("colors, six a grade")
            << QStringList{u"kenyan_cbc"_s}
            << std::optional<Choices>(Choices{.scheme = u"COLORS"_s, .perGrade = 6, .capacity = 30})
            << u"kenyan_cbc"_s << cbc << QStringList{u"Red"_s, u"Blue"_s, u"Green"_s, u"Yellow"_s} << 30;
        // The target is not among the selected curricula, yet its streams are written and none for
        // the CBC. Capacity is left out of the initialiser and stays 45.
        QTest::newRow("one curriculum, senior wing")
            << QStringList{u"kenyan_cbc"_s}
            << std::optional<Choices>(Choices{
                   .target = u"kenyan_844"_s, .scope = u"SENIOR"_s, .scheme = u"COMPASS"_s, .perGrade = 1})
            << u"kenyan_844"_s << QStringList{u"Form 1"_s, u"Form 2"_s, u"Form 3"_s, u"Form 4 (KCSE)"_s}
            << QStringList{u"East"_s} << 45;
    }
    void generate() {
        QFETCH(QStringList, selected);
        QFETCH(std::optional<Choices>, choices);
        QFETCH(QString, curriculum);
        QFETCH(QStringList, grades);
        QFETCH(QStringList, names);
        QFETCH(int, capacity);
        // ALL_ACTIVE stands for this selection, so it has to be in place before the run.
        CurriculumRegistry::instance()->setSelectedCurricula(selected);
        ClassStreamsTab tab;
        tab.refresh();
        m_fixture->prompts.onDialog = generateWith(choices);
        tab.onBatchGenerateStreams();
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Quick Batch Class & Stream Generator"_s});
        QCOMPARE(storedStreams(), expectedRows(curriculum, grades, names, capacity));
        // One entry in the log means the run asked no question and gave no warning besides its
        // summary.
        QCOMPARE(titles(), QStringList{u"information|Batch Generation Complete"_s});
        // value(0) gives an empty message when none was shown, so the comparison fails instead of
        // reading past the end. The names are those written, so six colours asked for read as
        // four.
        QCOMPARE(m_fixture->prompts.messages.value(0).text,
                 summary(int(grades.size()), 1, names.join(u", "_s), capacity));
        // The tab was last refreshed by this test before the run, so a full count here shows that
        // the run reloads the register itself.
        QCOMPARE(tab.streams().size(), grades.size() * names.size());
    }

    // Three selected curricula are reported as three, and a grade level two of them list counts
    // once for each; a second run writes nothing yet says the same.
    void threeCurriculaTwice() {
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        registry->setSelectedCurricula({u"kenyan_cbc"_s, u"generic"_s, u"kenyan_844"_s});
        const Choices primary{.scope = u"PRIMARY"_s, .perGrade = 1};
        ClassStreamsTab tab;
        m_fixture->prompts.onDialog = generateWith(primary);
        tab.onBatchGenerateStreams();
        const QStringList written = storedStreams();
        // Each list gives its first six levels with one stream each, so 3 x 6 = 18 rows, in the
        // order the curricula were selected.
        QCOMPARE(
            written,
            expectedRows(u"kenyan_cbc"_s, registry->gradeLevelsFor(u"kenyan_cbc"_s).mid(0, 6), {u"A"_s}, 45) +
                expectedRows(u"generic"_s, registry->gradeLevelsFor(u"generic"_s).mid(0, 6), {u"A"_s}, 45) +
                expectedRows(u"kenyan_844"_s, registry->gradeLevelsFor(u"kenyan_844"_s).mid(0, 6), {u"A"_s},
                             45));
        // "Grade 1" to "Grade 4" are in both the CBC and the generic lists, each counted twice.
        QCOMPARE(m_fixture->prompts.messages.value(0).text, summary(18, 3, u"A"_s, 45));

        // onDialog is still set, so the second form is filled with the same choices and meets
        // streams that already exist.
        tab.onBatchGenerateStreams();
        QCOMPARE(storedStreams(), written);
        QCOMPARE(titles(), (QStringList{u"information|Batch Generation Complete"_s,
                                        u"information|Batch Generation Complete"_s}));
        QCOMPARE(m_fixture->prompts.messages.value(1).text, m_fixture->prompts.messages.value(0).text);
        // Unlike the summary, the audit counts rows really inserted, and it does so for one
        // curriculum at a time: 0 streams over 6 grades, not 18.
        QCOMPARE(lastAuditDetails(u"CLASS_BATCH_GENERATION"_s),
                 u"Batch generated 0 class streams across 6 grades."_s);
    }

    // A curriculum whose streams the database refuses rolls back alone: the others' streams
    // stay, its words are shown over the form, which stays open, and the register shows what
    // was written once the form is closed.
    void refusedCurriculumRollsBackAlone_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QStringList>("curricula");
        QTest::addColumn<QString>("words");
        // "curricula" lists those whose streams must survive. The refused one is selected between
        // them, so the rows of kenyan_844 show that the run carries on after a refusal.
        QTest::newRow("one curriculum refused")
            << u"trigger"_s << QStringList{u"kenyan_cbc"_s, u"kenyan_844"_s} << u"generic streams closed"_s;
        QTest::newRow("write lock held by another program")
            << u"lock"_s << QStringList() << u"database is locked"_s;
    }
    void refusedCurriculumRollsBackAlone() {
        QFETCH(QString, obstacle);
        QFETCH(QStringList, curricula);
        QFETCH(QString, words);
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        registry->setSelectedCurricula({u"kenyan_cbc"_s, u"generic"_s, u"kenyan_844"_s});
        const Choices junior{.scope = u"JUNIOR"_s, .perGrade = 1};
        OtherConnection other(m_fixture->path());
        QVERIFY(other.ok());
        // Stays null in the trigger case, which is why the lift below is conditional.
        std::unique_ptr<WriteObstacle> lock;
        if (obstacle == u"lock"_s) {
            lock = m_fixture->holdWriteLock();
            QVERIFY(lock->ok());
        } else {
            // ABORT undoes the failing statement but leaves the transaction open, so ending it is
            // left to the generator. The WHEN clause lets the other curricula's rows through.
            QVERIFY(other.exec(u"CREATE TRIGGER closed_generic BEFORE INSERT ON classes_and_streams WHEN "
                               "NEW.curriculum_id = 'generic' BEGIN SELECT RAISE(ABORT, 'generic streams "
                               "closed'); END"_s));
        }
        // Each call accounts for one warning, and the test fails if an expected one does not come.
        // The trigger refuses one curriculum; the lock refuses all three, hence two more below.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(words));
        if (obstacle == u"lock"_s) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(words));
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(words));
        }
        ClassStreamsTab tab;
        tab.refresh();
        bool keptOpen = false;
        // Generate is pressed first and its outcome noted; the Rejected returned afterwards plays
        // the person closing the form.
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            keptOpen = generateWith(junior)(dialog) == QDialog::Rejected;
            return int(QDialog::Rejected);
        };
        tab.onBatchGenerateStreams();
        if (lock) QVERIFY(lock->lift());
        QVERIFY(keptOpen);
        // A partly successful run still reports only the failure: two curricula are written in the
        // trigger case, yet no completion summary appears.
        QCOMPARE(titles(), QStringList{u"critical|Generation Failed"_s});
        // A trigger's refusal reads as the records not updated; its words are in the log.
        const QString told =
            obstacle == u"lock"_s ? sentenceForEngineWords(words) : engineSentence(EngineTrouble::Other);
        QVERIFY2(m_fixture->prompts.messages.value(0).text.contains(told),
                 qPrintable(m_fixture->prompts.messages.value(0).text));
        QStringList expected;
        for (const QString &curriculum : curricula)
            expected += expectedRows(
                curriculum, staff::gradeLevelsInScope(registry->gradeLevelsFor(curriculum), u"JUNIOR"_s),
                {u"A"_s}, 45);
        QCOMPARE(storedStreams(), expected);
        // Each curriculum that was written leaves one audit entry and a refused one leaves none: 2
        // with the trigger, 0 with the lock.
        QCOMPARE(auditCount(u"CLASS_BATCH_GENERATION"_s), int(curricula.size()));
        QCOMPARE(tab.streams().size(), expected.size());
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(BatchStreamsTest)
#include "tst_batchstreams.moc"
