// The set-up wizard offscreen: its navigation and step chips, the curriculum card for none, one
// and two curricula, the currency following the first curriculum, its own texts in the language
// being chosen, the summary shown literally, and what finishing and cancelling store.

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "support/RefusedWrites.h"
#include "ui/pages/PageTest.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/settings/InstitutionalSetupWizard.h"
#include "ui/widgets/MultiSelectComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a scratch school with a signed-in head, then drives a real set-up wizard through its
// child widgets, found by object name, and reads back both the screen and the database. Tests fill
// in fields, walk to the last step and click Finish or Cancel, then compare stored settings,
// recorded prompts and the dialog's result. The curriculum and locale singletons and the signed-in
// user are shared by the whole process, so the fixture sets them up again when built. A change
// that must leave nothing behind is checked by comparing dumps taken before and after it.
class WizardFixture : public PageFixture {
public:
    WizardFixture() {
        m_ok = m_scratch.ok();
        LocalizationManager::instance()->loadLocaleSettings();
        CurriculumRegistry::instance()->loadCurriculumSettings();
        signInAs(u"Principal"_s);
    }
    // The head as the school's accounts hold them: the wizard's writes ask the file.
    static void signInAs(const QString &role) {
        UserRecord user;
        user.username = u"head"_s;
        user.fullName = u"Head Teacher"_s;
        user.role = role;
        DatabaseManager::instance()->setCurrentUser(onTheAccounts(user));
    }
    // Ordering by key makes two dumps comparable as plain strings, whatever order the rows were
    // written in. A row rewritten with the same value does not show.
    QString settingsDump() const {
        return queryRows(db(), u"SELECT key, value FROM school_settings ORDER BY key"_s).join(u'\n');
    }
};

// Both the type and the object name have to match, and findChild searches the whole tree below the
// parent. With no match the name is logged and null returned, so renaming a widget in the wizard
// means renaming it here.
template <typename T> T *child(const QWidget *parent, const QString &name) {
    T *found = parent->findChild<T *>(name);
    if (!found) qWarning("no child named %s", qPrintable(name));
    return found;
}

// The tone is a dynamic property on the chip's label, so the state is read as a word and not from
// colours. Chips count from 0, unlike the step counter, which counts from 1.
QString chipTone(const InstitutionalSetupWizard &wizard, int i) {
    return child<QLabel>(&wizard, u"stepChip%1"_s.arg(i))->property("tone").toString();
}

// The label holds rich text, so it goes through a QTextDocument to get what a reader would see. An
// escaped "&lt;b&gt;" comes back as "<b>", while a tag that was not escaped would be taken as
// formatting and vanish from the result.
QString plainSummary(const InstitutionalSetupWizard &wizard) {
    QTextDocument document;
    document.setHtml(child<QLabel>(&wizard, u"wizardSummary"_s)->text());
    return document.toPlainText();
}

// Moves forward only: a step at or behind the current one changes nothing. The step must be 3 at
// most, because Next on the last step stays there and the loop would not end.
void goToStep(InstitutionalSetupWizard &wizard, int step) {
    while (wizard.currentStep() < step)
        wizard.onNextStep();
}

// Expected texts are put together from the registry's own definition, so rewording a curriculum's
// name or grading scale does not break the tests.
const CurriculumDefinition curriculum(const QString &id) {
    return CurriculumRegistry::instance()->findCurriculum(id);
}

} // namespace

class TestSetupWizard : public PageTest<WizardFixture> {
    Q_OBJECT

private slots:
    // All the nexts run before the prevs. Chips before the current step are done, the current one
    // is active and the later ones are pending, so 3 nexts and 1 prev end on step 2 with "done
    // done active pending". The rows with 2 prevs from the start and with 5 nexts check that both
    // ends hold instead of running past.
    void stepsFollowNavigation_data() {
        QTest::addColumn<int>("nexts");
        QTest::addColumn<int>("prevs");
        QTest::addColumn<int>("step");
        QTest::addColumn<QString>("chips");
        QTest::newRow("start") << 0 << 0 << 0 << u"active pending pending pending"_s;
        QTest::newRow("previous on the first step") << 0 << 2 << 0 << u"active pending pending pending"_s;
        QTest::newRow("second") << 1 << 0 << 1 << u"done active pending pending"_s;
        QTest::newRow("third") << 2 << 0 << 2 << u"done done active pending"_s;
        QTest::newRow("last") << 3 << 0 << 3 << u"done done done active"_s;
        QTest::newRow("next on the last step") << 5 << 0 << 3 << u"done done done active"_s;
        QTest::newRow("back from the last") << 3 << 1 << 2 << u"done done active pending"_s;
    }
    void stepsFollowNavigation() {
        QFETCH(int, nexts);
        QFETCH(int, prevs);
        QFETCH(int, step);
        QFETCH(QString, chips);
        InstitutionalSetupWizard wizard;
        // isVisible() is false for the children of a window that was never shown, so without this
        // the checks on Next and Finish would mean nothing.
        wizard.show();
        auto *next = child<QPushButton>(&wizard, u"wizardNext"_s);
        auto *previous = child<QPushButton>(&wizard, u"wizardPrevious"_s);
        for (int i = 0; i < nexts; ++i)
            wizard.onNextStep();
        for (int i = 0; i < prevs; ++i)
            wizard.onPrevStep();
        QCOMPARE(wizard.currentStep(), step);
        QCOMPARE(child<QStackedWidget>(&wizard, u"wizardSteps"_s)->currentIndex(), step);
        QCOMPARE(child<QLabel>(&wizard, u"stepCounter"_s)->text(), u"Step %1 of 4"_s.arg(step + 1));
        QStringList tones;
        for (int i = 0; i < 4; ++i)
            tones << chipTone(wizard, i);
        QCOMPARE(tones.join(u' '), chips);
        // Previous is disabled on the first step, whereas Next and Finish are swapped by
        // visibility: just one of those two is on screen at a time.
        QCOMPARE(previous->isEnabled(), step > 0);
        QCOMPARE(next->isVisible(), step < 3);
        QCOMPARE(child<QPushButton>(&wizard, u"wizardFinish"_s)->isVisible(), step == 3);
    }

    // Nothing is called between changing the selection and reading the labels, so the card has to
    // be refreshed by the selection's change itself.
    void curriculumCardFollowsTheTicks() {
        InstitutionalSetupWizard wizard;
        auto *select = child<MultiSelectComboBox>(&wizard, u"wizardCurricula"_s);
        auto text = [&](const char *name) {
            return child<QLabel>(&wizard, QString::fromLatin1(name))->text();
        };
        // Fresh school: the default curriculum alone, and its description as the note.
        QCOMPARE(select->selectedData(), QStringList{u"kenyan_cbc"_s});
        const CurriculumDefinition cbc = curriculum(u"kenyan_cbc"_s);
        QCOMPARE(text("outlineGrading"),
                 u"• Active Curricula & Grading: %1 (%2)"_s.arg(cbc.shortName, cbc.gradingScaleName));
        QCOMPARE(text("outlineLevels"),
                 u"• Combined Grade / Year Levels: "_s + cbc.gradeLevels.join(u", "_s));
        QCOMPARE(text("outlineNote"), cbc.description);

        // With nothing ticked, the grading line turns into a request and the other three lines
        // must be blank, so no text of the earlier choice lingers.
        select->clearSelection();
        QCOMPARE(text("outlineGrading"), u"• Please select at least one curriculum."_s);
        QVERIFY(text("outlineLevels").isEmpty() && text("outlineSubjects").isEmpty() &&
                text("outlineNote").isEmpty());

        const CurriculumDefinition british = curriculum(u"british_cambridge"_s);
        // With two curricula the grading scales are joined by " | " in the order selected, and the
        // note changes from a description to a line naming both.
        select->setSelectedData({u"kenyan_cbc"_s, u"british_cambridge"_s});
        QCOMPARE(text("outlineGrading"),
                 u"• Active Curricula & Grading: %1 (%2) | %3 (%4)"_s.arg(
                     cbc.shortName, cbc.gradingScaleName, british.shortName, british.gradingScaleName));
        QCOMPARE(text("outlineNote"), u"Multi-curriculum school mode enabled for: %1 %2, %3 %4."_s.arg(
                                          cbc.flag, cbc.name, british.flag, british.name));
        // The label is cut off by its length before splitting; otherwise the first level would
        // still carry it and match nothing.
        const QStringList levels =
            text("outlineLevels").mid(u"• Combined Grade / Year Levels: "_s.size()).split(u", "_s);
        // A set drops repeats, so equal sizes prove that a level shared by both curricula is
        // listed once.
        QCOMPARE(levels.size(), QSet<QString>(levels.begin(), levels.end()).size());
        // The first curriculum's levels must lead in their own order. The second's need only be
        // present, since a shared level already stands in the first block.
        QCOMPARE(levels.mid(0, cbc.gradeLevels.size()), cbc.gradeLevels);
        for (const QString &level : british.gradeLevels)
            QVERIFY2(levels.contains(level), qPrintable(level));
    }

    void firstCurriculumMovesTheCurrency() {
        InstitutionalSetupWizard wizard;
        auto *currency = child<QComboBox>(&wizard, u"wizardCurrency"_s);
        auto *symbol = child<QLineEdit>(&wizard, u"wizardSymbol"_s);
        auto *preview = child<QLabel>(&wizard, u"wizardPreview"_s);
        // This replaces the default selection instead of adding to it, which makes the British
        // curriculum the first and so the one the currency follows.
        child<MultiSelectComboBox>(&wizard, u"wizardCurricula"_s)->setSelectedData({u"british_cambridge"_s});
        // Checks the premise: if the definition named another currency, the test would stop here
        // and not at the combo box, where the cause is harder to see.
        QCOMPARE(curriculum(u"british_cambridge"_s).currencyCode, u"GBP"_s);
        QCOMPARE(currency->currentData().toString(), u"GBP"_s);
        QString pound;
        for (const CurrencyOption &option : LocalizationManager::supportedCurrencies())
            if (option.code == u"GBP"_s) pound = option.symbol;
        QCOMPARE(symbol->text(), pound);
        QCOMPARE(preview->text(), u"Preview: %1 12,500.00"_s.arg(pound));
        // A hand-typed symbol stays out of the preview until the currency changes.
        symbol->setText(u"GB£"_s);
        QCOMPARE(preview->text(), u"Preview: %1 12,500.00"_s.arg(pound));
    }

    // The codes are chosen one after another and the last decides the texts. German can be picked
    // but leaves these texts in English, and the last row proves that going back from French
    // restores the English ones.
    void ownTextsFollowTheLanguage_data() {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("sw") << QStringList{u"sw"_s}
                            << u"Mchawi wa Mipangilio ya Shule & Mitaala ya Kimataifa"_s << u"Mbele →"_s
                            << u"Ghairi"_s;
        QTest::newRow("fr") << QStringList{u"fr"_s}
                            << u"Assistant de Configuration & Systèmes Éducatifs Mondiaux"_s << u"Suivant →"_s
                            << u"Annuler"_s;
        QTest::newRow("de keeps English")
            << QStringList{u"de"_s} << u"Institutional Setup & World Curriculum Wizard"_s << u"Next Step →"_s
            << u"Cancel"_s;
        QTest::newRow("fr then back to en")
            << QStringList{u"fr"_s, u"en"_s} << u"Institutional Setup & World Curriculum Wizard"_s
            << u"Next Step →"_s << u"Cancel"_s;
    }
    void ownTextsFollowTheLanguage() {
        QFETCH(QStringList, codes);
        QFETCH(QString, title);
        QFETCH(QString, next);
        QFETCH(QString, cancel);
        InstitutionalSetupWizard wizard;
        // The English start is checked first, because two of the rows also end on this title.
        QCOMPARE(child<QLabel>(&wizard, u"wizardTitle"_s)->text(),
                 u"Institutional Setup & World Curriculum Wizard"_s);
        auto *language = child<QComboBox>(&wizard, u"wizardLanguage"_s);
        for (const QString &code : codes) {
            // findData gives -1 for an unknown code, and setting that index would just clear the
            // combo box, so the missing code is reported here.
            const int index = language->findData(code);
            QVERIFY2(index >= 0, qPrintable(code));
            language->setCurrentIndex(index);
        }
        QCOMPARE(child<QLabel>(&wizard, u"wizardTitle"_s)->text(), title);
        QCOMPARE(child<QPushButton>(&wizard, u"wizardNext"_s)->text(), next);
        QCOMPARE(child<QPushButton>(&wizard, u"wizardCancel"_s)->text(), cancel);
        // Nothing is applied before Finish.
        QCOMPARE(LocalizationManager::instance()->currentLanguage(), u"en"_s);
        // The window's title is worded differently from the heading inside it and stays in English
        // whichever language is picked.
        QCOMPARE(windowTitleOf(wizard), u"Institutional Setup & Curriculum Wizard"_s);
    }

    // Each expected entry is a piece of the plain summary, in which a label stands on one line and
    // its value on the next.
    void summaryShowsWhatWasTyped_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("curricula");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("markup in a name is shown literally")
            << u"<b>St. Mary's</b> & Sons"_s << QStringList{u"kenyan_cbc"_s}
            << QStringList{u"School Name:\n<b>St. Mary's</b> & Sons"_s};
        // The summary keeps the blanks around a name, although finishing stores it trimmed.
        QTest::newRow("blanks as typed") << u"  Hill School  "_s << QStringList{u"kenyan_cbc"_s}
                                         << QStringList{u"School Name:\n  Hill School  "_s};
        QTest::newRow("no curriculum falls back to the default")
            << u"Hill"_s << QStringList{}
            << QStringList{u"Active Curricula:\n%1 %2 (%3)"_s.arg(curriculum(u"kenyan_cbc"_s).flag,
                                                                  curriculum(u"kenyan_cbc"_s).name,
                                                                  curriculum(u"kenyan_cbc"_s).region),
                           u"Grading Systems:\n"_s + curriculum(u"kenyan_cbc"_s).gradingScaleName};
        // The leading and trailing newlines in the last entry require the second curriculum to
        // have a line to itself, while the grading scales share one line.
        QTest::newRow("two curricula, two lines")
            << u"Hill"_s << QStringList{u"kenyan_cbc"_s, u"british_cambridge"_s}
            << QStringList{
                   u"Grading Systems:\n%1 | %2"_s.arg(curriculum(u"kenyan_cbc"_s).gradingScaleName,
                                                      curriculum(u"british_cambridge"_s).gradingScaleName),
                   u"\n%1 %2 (%3)\n"_s.arg(curriculum(u"british_cambridge"_s).flag,
                                           curriculum(u"british_cambridge"_s).name,
                                           curriculum(u"british_cambridge"_s).region)};
    }
    void summaryShowsWhatWasTyped() {
        QFETCH(QString, name);
        QFETCH(QStringList, curricula);
        QFETCH(QStringList, expected);
        InstitutionalSetupWizard wizard;
        child<QLineEdit>(&wizard, u"school_name"_s)->setText(name);
        child<MultiSelectComboBox>(&wizard, u"wizardCurricula"_s)->setSelectedData(curricula);
        child<QLineEdit>(&wizard, u"wizardYear"_s)->setText(u"2031"_s);
        goToStep(wizard, 3);
        const QString summary = plainSummary(wizard);
        for (const QString &line : expected)
            QVERIFY2(summary.contains(line), qPrintable(summary));
        // The year is the one typed above; the three terms are the wizard's starting choice, which
        // this test leaves alone.
        QVERIFY2(summary.contains(
                     u"Academic Calendar:\nYear 2031 — 3 Terms / Trimesters (Term 1, Term 2, Term 3)"_s),
                 qPrintable(summary));
        // The newline after each label is part of the check, so a heading must appear on its own
        // line even when its field, such as the campus, was left alone.
        for (const QString &label :
             {u"School Name:"_s, u"Campus / Branch:"_s, u"Principal / Head:"_s, u"Active Curricula:"_s,
              u"Grading Systems:"_s, u"Display Language:"_s, u"Fee Currency:"_s, u"Academic Calendar:"_s})
            QVERIFY2(summary.contains(label + u'\n'), qPrintable(label));
    }

    // With no academic_year stored, the field falls back to the Clock's year. The second wizard is
    // built after the setting is written, so that it opens with the stored year.
    void yearStartsFromTheSchoolsYear() {
        InstitutionalSetupWizard fresh;
        QCOMPARE(child<QLineEdit>(&fresh, u"wizardYear"_s)->text(),
                 QString::number(Clock::currentDate().year()));
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2031"_s));
        InstitutionalSetupWizard stored;
        QCOMPARE(child<QLineEdit>(&stored, u"wizardYear"_s)->text(), u"2031"_s);
    }

    void finishStoresInOrderAndCompletesLast() {
        // Every write to the settings, in the order it happened.
        QVERIFY(exec(m_fixture->db(),
                     u"CREATE TABLE setting_writes (n INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT)"_s));
        // Inserts and updates fire separate triggers, so both are needed to log a key whether its
        // row is new or already there. The autoincrement column keeps the order of the writes.
        QVERIFY(exec(m_fixture->db(), u"CREATE TRIGGER log_insert AFTER INSERT ON school_settings BEGIN "
                                      "INSERT INTO setting_writes (key) VALUES (NEW.key); END"_s));
        QVERIFY(exec(m_fixture->db(), u"CREATE TRIGGER log_update AFTER UPDATE ON school_settings BEGIN "
                                      "INSERT INTO setting_writes (key) VALUES (NEW.key); END"_s));
        // The wizard still opens on three terms with this stored, unlike the year, which is taken
        // from the settings. Finishing must then replace it with 3_terms, which is checked below.
        QVERIFY(DatabaseManager::instance()->setSetting(u"term_structure"_s, u"2_semesters"_s));

        InstitutionalSetupWizard wizard;
        QCOMPARE(child<QComboBox>(&wizard, u"wizardDivision"_s)->currentData().toString(), u"3_terms"_s);
        child<QLineEdit>(&wizard, u"school_name"_s)->setText(u"  Hill Academy  "_s);
        child<QLineEdit>(&wizard, u"principal_name"_s)->setText(u" J. Otieno"_s);
        // Finishing with nothing ticked must store the default curriculum, both as the active list
        // and as the main id.
        child<MultiSelectComboBox>(&wizard, u"wizardCurricula"_s)->clearSelection();
        child<QCheckBox>(&wizard, u"wizardSeedClasses"_s)->setChecked(false);
        auto *language = child<QComboBox>(&wizard, u"wizardLanguage"_s);
        language->setCurrentIndex(language->findData(u"sw"_s));
        child<QLineEdit>(&wizard, u"wizardSymbol"_s)->setText(u" KSh "_s);
        child<QLineEdit>(&wizard, u"wizardYear"_s)->setText(u" 2031 "_s);
        goToStep(wizard, 3);
        // Empties the log as late as possible, so that it holds just what the click on Finish
        // writes and not the term structure stored above.
        QVERIFY(exec(m_fixture->db(), u"DELETE FROM setting_writes"_s));
        child<QPushButton>(&wizard, u"wizardFinish"_s)->click();

        QCOMPARE(wizard.result(), int(QDialog::Accepted));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].title, u"Configuration Applied"_s);
        QCOMPARE(
            m_fixture->prompts.messages[0].text,
            u"Quellora has successfully applied your institution's profile, curriculum standards, language, "
            "and currency.\n\nThe system is now fully configured and ready for live operation."_s);

        const QStringList writes = queryRows(m_fixture->db(), u"SELECT key FROM setting_writes ORDER BY n"_s);
        // The order the keys must be finished in. Other keys may come between them, since the loop
        // compares positions and not neighbours.
        const QStringList ordered = {u"school_name"_s,    u"campus_name"_s,    u"school_motto"_s,
                                     u"school_address"_s, u"county"_s,         u"school_phone"_s,
                                     u"school_email"_s,   u"principal_name"_s, u"active_curricula"_s,
                                     u"curriculum_id"_s,  u"language"_s,       u"currency_code"_s,
                                     u"academic_year"_s,  u"term_structure"_s, u"setup_completed"_s};
        qsizetype last = -1;
        for (const QString &key : ordered) {
            // A key may be written more than once, and its last write counts: in "a b a", a is at
            // 2 and b at 1, so a before b fails. A key that was not written gives -1, which is
            // never above last, so it fails too.
            const qsizetype at = writes.lastIndexOf(key);
            QVERIFY2(at > last, qPrintable(key + u" out of order in "_s + writes.join(u' ')));
            last = at;
        }
        // The loop alone would allow some other key after the last one listed. The completion mark
        // has to be the final write of all.
        QCOMPARE(writes.last(), u"setup_completed"_s);

        QCOMPARE(storedSetting(u"school_name"_s), u"Hill Academy"_s);
        QCOMPARE(storedSetting(u"principal_name"_s), u"J. Otieno"_s);
        // This comes from the cleared selection above, not from a tick.
        QCOMPARE(storedSetting(u"active_curricula"_s), u"kenyan_cbc"_s);
        QCOMPARE(storedSetting(u"curriculum_id"_s), u"kenyan_cbc"_s);
        QCOMPARE(storedSetting(u"academic_year"_s), u"2031"_s);
        QCOMPARE(storedSetting(u"term_structure"_s), u"3_terms"_s);
        QCOMPARE(storedSetting(u"setup_completed"_s), u"1"_s);
        QCOMPARE(LocalizationManager::instance()->currentLanguage(), u"sw"_s);
        // Typed as " KSh " and in force without its blanks.
        QCOMPARE(LocalizationManager::instance()->currencySymbol(), u"KSh"_s);
        // The manager outlives this test and finishing has switched it to Swahili, so English is
        // put back for tests that expect to start in it.
        LocalizationManager::instance()->setLanguage(u"en"_s);
    }

    // The set-up is one change however far in a write is refused: the curricula's own keys, the
    // currency's, the language, a default class. Nothing is stored, and the curricula, language
    // and currency in force stay the ones the file holds.
    void aWriteRefusedAnywhereStoresNothing_data() {
        QTest::addColumn<QStringList>("triggers");
        QTest::newRow("the last key of the curricula") << refusingSetting(u"curriculum"_s);
        QTest::newRow("the language") << refusingSetting(u"language"_s);
        QTest::newRow("the currency's symbol") << refusingSetting(u"currency_symbol"_s);
        // This refusal falls on another table, so undoing the set-up has to cover more than the
        // settings.
        QTest::newRow("a default class")
            << QStringList{refusingWrites(u"INSERT"_s, u"classes_and_streams"_s)};
        QTest::newRow("the commit") << refusingCommit(u"school_settings"_s);
    }

    void aWriteRefusedAnywhereStoresNothing() {
        QFETCH(QStringList, triggers);
        // Taken before the wizard exists, to be compared after the refusal: the choices held in
        // memory must go back as well as the rows in the file.
        const QStringList inForce = schoolChoicesInForce();
        for (const QString &trigger : triggers)
            QVERIFY(exec(m_fixture->db(), trigger));
        // The classes and subjects are dumped along with the settings, so a default class left
        // behind by a half-finished set-up would show.
        const QString before = m_fixture->settingsDump() +
                               dumpTables(m_fixture->db(), {u"classes_and_streams"_s, u"school_subjects"_s});

        InstitutionalSetupWizard wizard;
        child<QLineEdit>(&wizard, u"school_name"_s)->setText(u"Hill Academy"_s);
        // Curriculum, language and symbol are all changed from what a new school starts with, so
        // that a choice kept after the refusal would differ from the one noted before.
        child<MultiSelectComboBox>(&wizard, u"wizardCurricula"_s)->setSelectedData({u"british_cambridge"_s});
        auto *language = child<QComboBox>(&wizard, u"wizardLanguage"_s);
        language->setCurrentIndex(language->findData(u"sw"_s));
        child<QLineEdit>(&wizard, u"wizardSymbol"_s)->setText(u" KSh "_s);
        // The default classes must be asked for, or the row that refuses an insert into
        // classes_and_streams would never meet its trigger.
        child<QCheckBox>(&wizard, u"wizardSeedClasses"_s)->setChecked(true);
        goToStep(wizard, 3);
        child<QPushButton>(&wizard, u"wizardFinish"_s)->click();

        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].title, u"Setup Not Completed"_s);
        // Rejected is also the result of a dialog nobody has closed, so this shows that the wizard
        // was not accepted; it does not tell closed from still open.
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QCOMPARE(m_fixture->settingsDump() +
                     dumpTables(m_fixture->db(), {u"classes_and_streams"_s, u"school_subjects"_s}),
                 before);
        QCOMPARE(schoolChoicesInForce(), inForce);
    }

    void aSettingNotStoredLeavesTheSetUpOpen() {
        // Refuses one key in the middle of the order, after the school's details and before the
        // completion mark. ABORT undoes the statement and reports an error, which the wizard has
        // to notice.
        QVERIFY(exec(m_fixture->db(),
                     u"CREATE TRIGGER refuse_year BEFORE INSERT ON school_settings "
                     "WHEN NEW.key = 'academic_year' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s));
        InstitutionalSetupWizard wizard;
        child<QLineEdit>(&wizard, u"school_name"_s)->setText(u"Hill Academy"_s);
        goToStep(wizard, 3);
        child<QPushButton>(&wizard, u"wizardFinish"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages[0].title, u"Setup Not Completed"_s);
        // The completion mark must have no row at all, so the school still counts as not set up.
        QCOMPARE(storedSetting(u"setup_completed"_s), u"<missing>"_s);
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        // The typed name is still in its field, so the head can try again without filling in the
        // wizard afresh.
        QCOMPARE(child<QLineEdit>(&wizard, u"school_name"_s)->text(), u"Hill Academy"_s);
    }

    // The set-up is a head's: a teacher's Apply & Launch is refused inside the write, with
    // nothing stored and the wizard left open.
    void aTeacherCannotApplyTheSetUp() {
        // The teacher can open the wizard and walk through every step; the refusal comes with
        // Finish.
        WizardFixture::signInAs(u"Teacher"_s);
        const QString before = m_fixture->settingsDump();
        InstitutionalSetupWizard wizard;
        child<QLineEdit>(&wizard, u"school_name"_s)->setText(u"Never Stored"_s);
        goToStep(wizard, 3);
        child<QPushButton>(&wizard, u"wizardFinish"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages[0].text,
                 u"Only a principal or an administrator can set up the school."_s);
        QCOMPARE(m_fixture->settingsDump(), before);
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QString error;
        // Goes past the wizard to the database's own entry point. The call must fail and the
        // school's name stay as it was, which shows that the rule does not depend on the dialog.
        QVERIFY(!DatabaseManager::instance()->applySchoolSetup(
            [] { return DatabaseManager::instance()->setSetting(u"school_name"_s, u"Never"_s); }, &error));
        QCOMPARE(m_fixture->settingsDump(), before);
    }

    // Cancels from the last step, with a name typed and the curriculum changed, where the most
    // could have leaked into the settings. No prompt may appear either.
    void cancelStoresNothing() {
        const QString before = m_fixture->settingsDump();
        InstitutionalSetupWizard wizard;
        child<QLineEdit>(&wizard, u"school_name"_s)->setText(u"Never Stored"_s);
        child<MultiSelectComboBox>(&wizard, u"wizardCurricula"_s)->setSelectedData({u"british_cambridge"_s});
        goToStep(wizard, 3);
        child<QPushButton>(&wizard, u"wizardCancel"_s)->click();
        QCOMPARE(wizard.result(), int(QDialog::Rejected));
        QCOMPARE(m_fixture->settingsDump(), before);
        QVERIFY(m_fixture->prompts.messages.isEmpty());
    }

    void everyStepReadsInBothThemes() {
        InstitutionalSetupWizard wizard;
        child<QLineEdit>(&wizard, u"school_name"_s)->setText(u"Hill Academy"_s);
        // A fixed size keeps the layout the same for each step and both themes.
        wizard.setFixedSize(880, 680);
        for (int step = 0; step < 4; ++step) {
            // One wizard serves the whole loop: the first pass stays on step 0 and each later one
            // moves forward by one.
            goToStep(wizard, step);
            // An empty string means no faults. The name given counts from 1, so step 0 is looked
            // at as "setup-wizard-step1".
            const QString faults = faultsInBothThemes(&wizard, u"setup-wizard-step%1"_s.arg(step + 1));
            QVERIFY2(faults.isEmpty(), qPrintable(u"step %1: "_s.arg(step + 1) + faults));
        }
    }

private:
    static QString windowTitleOf(const QWidget &widget) { return widget.windowTitle(); }
};

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSetupWizard)
#include "tst_setupwizard.moc"
