/*
 * Drives the process-wide LocalizationManager through loading, changing and formatting, and checks
 * what it holds in memory, what it stores and what it signals. The scratch database is new for
 * each test function and data row, while the manager keeps its language and currency from one to
 * the next, so the tests set the state they start from. Translation tables are checked directly as
 * well as through translate. The last test reads the same choices from a second thread while this
 * one changes them.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/curriculum/TranslationTables.h"
#include "support/RefusedWrites.h"
#include "support/TestDatabase.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Returns the shared instance, which the tests do not own and must not delete.
LocalizationManager *manager() {
    return LocalizationManager::instance();
}

} // namespace

class LocalizationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init and cleanup around each data row too, so settings stored by one row are
    // gone for the next.
    void init();
    void cleanup();

    // Qt Test runs the slots in the order they are declared, so this one has to stay the first
    // test: a later position would find the language and currency another test has set.
    void startsWithKesBeforeAnythingIsLoaded();
    void loadLocaleSettings_data();
    void loadLocaleSettings();
    void formatCurrency_data();
    void formatCurrency();
    void formatCurrencyUnderTheCLocaleKeepsTwoDecimals();
    void setLanguage_data();
    void setLanguage();
    void setCurrency_data();
    void setCurrency();
    void aRefusedCurrencyStoresNeitherHalf_data();
    void aRefusedCurrencyStoresNeitherHalf();
    void fixedLanguageAndCurrencyLists();
    void dictionariesHaveTheirSizesAndNest();
    void translate_data();
    void translate();
    void readersOnOtherThreadsSeeWholeChoices();

private:
    // Made by init and deleted by cleanup. The refusal test also uses it to run SQL on the
    // connection directly.
    ScratchDatabase *m_database = nullptr;
};

void LocalizationTest::initTestCase() {
    setApplicationIdentity();
    // Money text follows the process locale; pin it so the expected texts hold anywhere.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void LocalizationTest::init() {
    m_database = new ScratchDatabase;
    QVERIFY(m_database->ok());
}

void LocalizationTest::cleanup() {
    delete m_database;
    // Cleared so that no dangling pointer is left between two rows.
    m_database = nullptr;
}

void LocalizationTest::startsWithKesBeforeAnythingIsLoaded() {
    // Must run first: nothing has touched the service yet.
    QCOMPARE(manager()->language(), u"en"_s);
    QCOMPARE(manager()->currencyCode(), u"KES"_s);
    // The symbol in force at the start is the plain code, unlike the "KSh" that the currency list
    // offers for KES.
    QCOMPARE(manager()->currencySymbol(), u"KES"_s);
    QCOMPARE(manager()->formatCurrency(1500), u"KES 1,500.00"_s);
}

void LocalizationTest::loadLocaleSettings_data() {
    QTest::addColumn<QStringList>("stored"); // language, code, symbol; "<none>" leaves the key out
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("overview"); // "Overview" in the loaded language

    // Stands for a setting that is absent, which is a different case from one stored as an empty
    // text. Both must end in the defaults.
    const QString none = u"<none>"_s;
    QTest::newRow("empty table") << QStringList{none, none, none} << QStringList{u"en"_s, u"KES"_s, u"KES"_s}
                                 << u"Overview"_s;
    QTest::newRow("stored values") << QStringList{u"fr"_s, u"EUR"_s, u"\u20ac"_s}
                                   << QStringList{u"fr"_s, u"EUR"_s, u"\u20ac"_s} << u"Tableau de Bord"_s;
    // Runs after the row that loaded French and euros, so it also shows that loading puts the
    // defaults in place of earlier values.
    QTest::newRow("empty values take the defaults")
        << QStringList{u""_s, u""_s, u""_s} << QStringList{u"en"_s, u"KES"_s, u"KES"_s} << u"Overview"_s;
    // The symbol falls back on its own, without looking at the code: USD with an empty symbol
    // loads as KES and not as "$".
    QTest::newRow("empty symbol is KES, not the code")
        << QStringList{u"de"_s, u"USD"_s, u""_s} << QStringList{u"de"_s, u"USD"_s, u"KES"_s}
        << u"\u00dcbersicht"_s;
    // Not normalised on loading, so an upper-case code finds no dictionary.
    QTest::newRow("loaded unchanged") << QStringList{u"SW"_s, u" usd "_s, u"$"_s}
                                      << QStringList{u"SW"_s, u" usd "_s, u"$"_s} << u"Overview"_s;
}

void LocalizationTest::loadLocaleSettings() {
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    QFETCH(QString, overview);

    const QStringList keys{u"language"_s, u"currency_code"_s, u"currency_symbol"_s};
    for (int i = 0; i < keys.size(); ++i) {
        if (stored.at(i) != u"<none>"_s)
            QVERIFY(DatabaseManager::instance()->setSetting(keys.at(i), stored.at(i)));
    }
    // Both spies start after the settings are written and before the load, so they count just what
    // the load emits.
    QSignalSpy language(manager(), &LocalizationManager::languageChanged);
    QSignalSpy currency(manager(), &LocalizationManager::currencyChanged);

    manager()->loadLocaleSettings();
    // The list stands in parentheses because the preprocessor would otherwise split the macro's
    // arguments at the commas between the braces.
    QCOMPARE(QStringList({manager()->language(), manager()->currencyCode(), manager()->currencySymbol()}),
             expected);
    // Loading is silent: neither signal may be emitted, even when the loaded values differ from
    // those in force.
    QCOMPARE(language.count() + currency.count(), 0);
    // Shows that the loaded language reaches the dictionary lookup and not just the getter.
    QCOMPARE(manager()->translate(u"Overview"_s), overview);
}

void LocalizationTest::formatCurrency_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");

    QTest::newRow("grouping") << u"KES"_s << u"KSh"_s << 12500.0 << u"KSh 12,500.00"_s;
    // The minus sign belongs to the number and follows the blank, giving "KES -1,234.50" and not
    // "-KES 1,234.50".
    QTest::newRow("negative after the blank") << u"KES"_s << u"KES"_s << -1234.5 << u"KES -1,234.50"_s;
    // Grouped in threes and cut to two decimals by rounding: .891 becomes .89.
    QTest::newRow("millions, rounded") << u"USD"_s << u"$"_s << 1234567.891 << u"$ 1,234,567.89"_s;
    QTest::newRow("zero") << u"NGN"_s << u"\u20a6"_s << 0.0 << u"\u20a6 0.00"_s;
    QTest::newRow("small") << u"GHS"_s << u"GH\u20b5"_s << 0.5 << u"GH\u20b5 0.50"_s;
    // A typed symbol is text, never a template.
    QTest::newRow("symbol %1") << u"XXX"_s << u"%1"_s << 10.0 << u"%1 10.00"_s;
    // Chained QString::arg calls would take a marker inside the symbol for a placeholder. With "%1
    // %2", inserting the symbol "%1" and then 10.00 would give "10.00 %2", so the symbol must be
    // joined as plain text.
    QTest::newRow("symbol %L2") << u"XXX"_s << u"%L2"_s << 10.0 << u"%L2 10.00"_s;
    QTest::newRow("symbol %2%1") << u"XXX"_s << u"%2%1"_s << 2000.0 << u"%2%1 2,000.00"_s;
}

void LocalizationTest::formatCurrency() {
    QFETCH(QString, code);
    QFETCH(QString, symbol);
    QFETCH(double, amount);
    QFETCH(QString, expected);

    // The typed symbol is what appears in the text. The code is needed for the call but does not
    // show up in the expected result.
    manager()->setCurrency(code, symbol);
    QCOMPARE(manager()->formatCurrency(amount), expected);
}

void LocalizationTest::formatCurrencyUnderTheCLocaleKeepsTwoDecimals() {
    manager()->setCurrency(u"KES"_s, u"KES"_s);
    QLocale::setDefault(QLocale::c());
    const QString text = manager()->formatCurrency(1234.5);
    // Put back before the check, because a failing QVERIFY2 returns at once and would leave the C
    // locale in force for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Grouping is left open here, so both forms pass. The two decimals and the symbol are what
    // must hold.
    QVERIFY2(text == u"KES 1234.50"_s || text == u"KES 1,234.50"_s, qPrintable(text));
}

void LocalizationTest::setLanguage_data() {
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("signalled");

    // The exact code already in force is a no-op: nothing is stored and nothing is signalled.
    QTest::newRow("same code") << u"fr"_s << u"fr"_s << u"fr"_s << false;
    // " SW " differs from "sw" as typed, so the call goes through, stores and signals, although
    // the language after trimming and lowering is the same as before.
    QTest::newRow("compared before normalising") << u"sw"_s << u" SW "_s << u"sw"_s << true;
    QTest::newRow("empty becomes en") << u"fr"_s << QString() << u"en"_s << true;
    // There is no check against the supported list: "it" is stored and signalled although it has
    // no dictionary, and translate then returns its input.
    QTest::newRow("unlisted code kept") << u"en"_s << u"it"_s << u"it"_s << true;
    QTest::newRow("upper case lowered") << u"en"_s << u"DE"_s << u"de"_s << true;
}

void LocalizationTest::setLanguage() {
    QFETCH(QString, current);
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QFETCH(bool, signalled);

    manager()->setLanguage(current);
    // A marker written behind the manager's back. If it is still there after the call, the call
    // stored nothing, which the language alone could not show.
    QVERIFY(DatabaseManager::instance()->setSetting(u"language"_s, u"<unchanged>"_s));
    // Created after the starting language is set, so that change is not counted.
    QSignalSpy spy(manager(), &LocalizationManager::languageChanged);

    manager()->setLanguage(argument);
    QCOMPARE(manager()->language(), expected);
    QCOMPARE(spy.count(), signalled ? 1 : 0);
    if (signalled) {
        // The signal has to carry the normalised code: for the argument "DE" that is "de".
        QCOMPARE(spy.at(0).at(0).toString(), expected);
        QCOMPARE(storedSetting(u"language"_s), expected);
    } else {
        QCOMPARE(storedSetting(u"language"_s), u"<unchanged>"_s);
    }
}

void LocalizationTest::setCurrency_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("expectedCode");
    QTest::addColumn<QString>("expectedSymbol");

    // The code is trimmed and put in capitals before the lookup, so " usd " finds USD, and the
    // missing symbol comes from the currency table.
    QTest::newRow("usd from the table") << u" usd "_s << QString() << u"USD"_s << u"$"_s;
    QTest::newRow("cny shares the yen sign") << u"CNY"_s << QString() << u"CNY"_s << u"\u00a5"_s;
    QTest::newRow("ghs") << u"ghs"_s << QString() << u"GHS"_s << u"GH\u20b5"_s;
    // A code outside the table is accepted and doubles as its own symbol, so XOF amounts read
    // "XOF" in front.
    QTest::newRow("unlisted is its own symbol") << u"xof"_s << QString() << u"XOF"_s << u"XOF"_s;
    QTest::newRow("typed symbol kept") << u"KES"_s << u"Ksh."_s << u"KES"_s << u"Ksh."_s;
    // The code is trimmed but a typed symbol is kept as it is, blanks included.
    QTest::newRow("typed symbol untrimmed") << u"KES"_s << u" /= "_s << u"KES"_s << u" /= "_s;
    // Blanks trim to nothing, and the empty pair is still stored and signalled. Loading such a
    // pair later gives KES for both, as the rows of loadLocaleSettings show.
    QTest::newRow("empty code accepted") << u"  "_s << QString() << u""_s << u""_s;
}

void LocalizationTest::setCurrency() {
    QFETCH(QString, code);
    QFETCH(QString, symbol);
    QFETCH(QString, expectedCode);
    QFETCH(QString, expectedSymbol);

    QSignalSpy spy(manager(), &LocalizationManager::currencyChanged);
    manager()->setCurrency(code, symbol);
    QCOMPARE(manager()->currencyCode(), expectedCode);
    QCOMPARE(manager()->currencySymbol(), expectedSymbol);
    QCOMPARE(storedSetting(u"currency_code"_s), expectedCode);
    QCOMPARE(storedSetting(u"currency_symbol"_s), expectedSymbol);
    // Checked before the arguments are read, since at(0) on an empty spy would stop the program.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), expectedCode);
    QCOMPARE(spy.at(0).at(1).toString(), expectedSymbol);

    // No test for an unchanged currency: the same call stores and signals again.
    manager()->setCurrency(code, symbol);
    QCOMPARE(spy.count(), 2);
}

// The code and its symbol are one change: a refusal at the symbol or at the commit stores
// neither, keeps the currency in force and tells nobody of a change.
void LocalizationTest::aRefusedCurrencyStoresNeitherHalf_data() {
    QTest::addColumn<QStringList>("triggers");
    // Refuses the symbol's row while the code's row is still accepted, so the stored code stays
    // KES just when both writes are undone together.
    QTest::newRow("the symbol") << refusingSetting(u"currency_symbol"_s);
    // Refuses later, when the transaction is to be committed, so a success reported before the
    // commit would be caught.
    QTest::newRow("the commit") << refusingCommit(u"school_settings"_s);
}

void LocalizationTest::aRefusedCurrencyStoresNeitherHalf() {
    QFETCH(QStringList, triggers);
    // A known pair is stored before the triggers exist, so there is something to fall back to and
    // the set-up itself is not refused.
    QVERIFY(manager()->setCurrency(u"KES"_s, u"KSh"_s));
    for (const QString &trigger : triggers)
        QVERIFY(exec(m_database->db(), trigger));
    QSignalSpy spy(manager(), &LocalizationManager::currencyChanged);
    QString error;
    // The call has to report the refusal both ways, with a false result and with a sentence in
    // error.
    QVERIFY(!manager()->setCurrency(u"USD"_s, u"$"_s, &error));
    QVERIFY2(!error.isEmpty(), "no sentence");
    QCOMPARE(storedSetting(u"currency_code"_s), u"KES"_s);
    QCOMPARE(storedSetting(u"currency_symbol"_s), u"KSh"_s);
    // Memory must agree with the store: had the new pair been put in force before the write
    // succeeded, the two would differ here.
    QCOMPARE(manager()->currencyCode(), u"KES"_s);
    QCOMPARE(manager()->currencySymbol(), u"KSh"_s);
    QCOMPARE(spy.count(), 0);
}

void LocalizationTest::fixedLanguageAndCurrencyLists() {
    const QList<LanguageOption> languages = LocalizationManager::supportedLanguages();
    QStringList codes;
    for (const LanguageOption &option : languages)
        codes << option.code;
    // Order counts as well as content, and the checks by index below rely on it.
    QCOMPARE(codes, QStringList({u"en"_s, u"sw"_s, u"fr"_s, u"ar"_s, u"es"_s, u"de"_s}));
    QCOMPARE(languages.at(0).englishLabel, u"English (UK/US)"_s);
    // Compared by code point, because these lie above 0xFFFF and take two UTF-16 units apiece. The
    // extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    QCOMPARE(languages.at(0).flag.toUcs4(), (QList<uint>{0x1F1EC, 0x1F1E7}));
    QCOMPARE(languages.at(1).flag.toUcs4(), (QList<uint>{0x1F1F0, 0x1F1EA}));
    QCOMPARE(languages.at(3).flag.toUcs4(), (QList<uint>{0x1F1F8, 0x1F1E6}));
    QCOMPARE(languages.at(3).englishLabel, u"\u0627\u0644\u0639\u0631\u0628\u064a\u0629 (Arabic)"_s);
    QCOMPARE(languages.at(2).nativeName, u"Fran\u00e7ais"_s);
    // The flag must be set for Arabic and clear for the other languages, so a new right-to-left
    // language needs a change here.
    for (const LanguageOption &option : languages)
        QCOMPARE(option.rightToLeft, option.code == u"ar"_s);

    const QList<CurrencyOption> currencies = LocalizationManager::supportedCurrencies();
    QCOMPARE(currencies.size(), 17);
    QCOMPARE(currencies.first().code, u"KES"_s);
    QCOMPARE(currencies.first().symbol, u"KSh"_s);
    // Picked by position, so inserting a currency earlier in the list shifts these entries and
    // fails the test.
    QCOMPARE(currencies.at(6).symbol, u"\u20b9"_s);
    QCOMPARE(currencies.at(13).symbol, u"AED"_s);
    QCOMPARE(currencies.last().code, u"CNY"_s);
    QCOMPARE(currencies.last().name, u"Chinese Yuan Renminbi"_s);
}

void LocalizationTest::dictionariesHaveTheirSizesAndNest() {
    TranslationTables tables;
    fillTranslationTables(tables);
    // English has no table of its own, since the captions are the English texts. The expected
    // codes are in alphabetical order, unlike the order of supportedLanguages.
    QCOMPARE(tables.keys(), QStringList({u"ar"_s, u"de"_s, u"es"_s, u"fr"_s, u"sw"_s}));
    // Exact sizes, so adding or removing a translation means changing the number here as well as
    // the golden dump.
    QCOMPARE(tables.value(u"sw"_s).size(), 107);
    QCOMPARE(tables.value(u"fr"_s).size(), 43);
    QCOMPARE(tables.value(u"es"_s).size(), 31);
    QCOMPARE(tables.value(u"ar"_s).size(), 30);
    QCOMPARE(tables.value(u"de"_s).size(), 26);

    // Ordered from the largest dictionary to the smallest. Each one may hold just captions that
    // the one before it has too, so a new German caption must also exist in Arabic, Spanish,
    // French and Swahili.
    const QStringList chain{u"sw"_s, u"fr"_s, u"es"_s, u"ar"_s, u"de"_s};
    for (int i = 1; i < chain.size(); ++i) {
        const QMap<QString, QString> wider = tables.value(chain.at(i - 1));
        // keys() returns a list of its own, so the loop stays valid although the map from value()
        // is gone once the list is made.
        for (const QString &key : tables.value(chain.at(i)).keys())
            QVERIFY2(wider.contains(key), qPrintable(chain.at(i) + u": "_s + key));
    }
    for (const QString &language : chain) {
        const QMap<QString, QString> dictionary = tables.value(language);
        for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
            // A caption that reads the same in both languages must be left out of the table,
            // because translate returns unknown captions unchanged anyway. An entry equal to its
            // key is therefore an error.
            QVERIFY2(!it.value().trimmed().isEmpty() && it.value() != it.key(), qPrintable(it.key()));
            // "PDF" has to appear in the translation exactly when it appears in the caption, so it
            // is neither translated away nor added.
            QVERIFY2(it.value().contains(u"PDF"_s) == it.key().contains(u"PDF"_s), qPrintable(it.key()));
            // Captions of up to four characters are exempt, and so is Arabic, whose script has no
            // capitals.
            if (it.key() == it.key().toUpper() && it.key().size() > 4 && language != u"ar"_s)
                QCOMPARE(it.value(), it.value().toUpper()); // section headings stay in capitals
        }
        // Pairs of navigation titles share one translation.
        QCOMPARE(dictionary.value(u"Students & NEMIS"_s), dictionary.value(u"Students & Admissions"_s));
        // A missing caption reads as an empty text, so a dictionary with neither title passes. One
        // with a single title fails, since the loop above rules out blank translations.
        QCOMPARE(dictionary.value(u"CBC Assessments"_s), dictionary.value(u"Assessments & Grading"_s));
    }
}

void LocalizationTest::translate_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The lookup takes the caption exactly as written. The rows after this one change its case,
    // add a blank or drop a colon, and each time the input comes back untranslated.
    QTest::newRow("sw Overview") << u"sw"_s << u"Overview"_s << u"Muhtasari"_s;
    QTest::newRow("sw lower case untouched") << u"sw"_s << u"overview"_s << u"overview"_s;
    QTest::newRow("sw trailing blank untouched") << u"sw"_s << u"Overview "_s << u"Overview "_s;
    QTest::newRow("sw Operator:") << u"sw"_s << u"Operator:"_s << u"Mhudumu:"_s;
    QTest::newRow("sw Operator without colon") << u"sw"_s << u"Operator"_s << u"Operator"_s;
    QTest::newRow("sw Term") << u"sw"_s << u"Term"_s << u"Muhula"_s;
    QTest::newRow("sw leaving certificate") << u"sw"_s << u"Official MOE School Leaving Certificate"_s
                                            << u"Cheti Rasmi cha Kuhitimu cha Wizara (Leaving Certificate)"_s;
    QTest::newRow("fr Admission No") << u"fr"_s << u"Admission No"_s << u"N\u00b0 Matricule"_s;
    QTest::newRow("fr Exam Studio") << u"fr"_s << u"Exam Studio & AI"_s << u"Studio d'Examens & IA"_s;
    // French has this caption and Spanish does not, which is one step of the nesting seen from
    // outside. "Filter" marks the next step, present in Spanish and absent in Arabic.
    QTest::newRow("es Admission No untranslated") << u"es"_s << u"Admission No"_s << u"Admission No"_s;
    QTest::newRow("es Filter") << u"es"_s << u"Filter"_s << u"Filtrar"_s;
    QTest::newRow("es Exam Studio") << u"es"_s << u"Exam Studio & AI"_s << u"Estudio de Ex\u00e1menes e IA"_s;
    QTest::newRow("ar Filter untranslated") << u"ar"_s << u"Filter"_s << u"Filter"_s;
    QTest::newRow("ar Search") << u"ar"_s << u"Search"_s << u"\u0628\u062d\u062b"_s;
    QTest::newRow("ar Export PDF") << u"ar"_s << u"Export PDF"_s << u"\u062a\u0635\u062f\u064a\u0631 PDF"_s;
    QTest::newRow("de WORKSPACE untranslated") << u"de"_s << u"WORKSPACE"_s << u"WORKSPACE"_s;
    QTest::newRow("de Overview") << u"de"_s << u"Overview"_s << u"\u00dcbersicht"_s;
    QTest::newRow("de All changes saved")
        << u"de"_s << u"All changes saved"_s << u"Alle \u00c4nderungen gespeichert"_s;
    QTest::newRow("en returns the input") << u"en"_s << u"Overview"_s << u"Overview"_s;
    QTest::newRow("unknown text") << u"sw"_s << u"No such caption"_s << u"No such caption"_s;
    // A language without a table behaves like a missing caption and returns the input.
    QTest::newRow("unlisted language") << u"it"_s << u"Save"_s << u"Save"_s;
}

void LocalizationTest::translate() {
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // Goes through setLanguage, so the row works whatever language the one before it left in
    // force.
    manager()->setLanguage(language);
    QCOMPARE(manager()->translate(text), expected);
}

// A phone's request formats money and reads the curricula on a worker while the window stores
// other choices: every reading is one whole set the window published (a code with its own sign,
// a selection with its own primary curriculum), and the window's change is seen once it is made.
void LocalizationTest::readersOnOtherThreadsSeeWholeChoices() {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    // Both choices are set before the reader starts, so its first reading already is one of the
    // two accepted states.
    QVERIFY(manager()->setCurrency(u"KES"_s, u"KSh"_s));
    QVERIFY(registry->setSelectedCurricula({u"kenyan_cbc"_s}));
    // Atomic because one thread writes it while the other reads it; the same goes for readings.
    std::atomic<bool> stop{false};
    std::atomic<int> readings{0};
    // A plain list without a lock: the reader thread alone appends to it, and this thread looks at
    // it after wait() has returned.
    QStringList torn;
    QThread *reader = QThread::create([&] {
        while (!stop) {
            // One snapshot is held for the whole comparison. The shared pointer keeps it alive
            // when the window publishes a newer one, so the code and the symbol come from the same
            // set.
            const std::shared_ptr<const SchoolChoices> choices = schoolChoices();
            const QString pair = choices->currencyCode + u'/' + choices->currencySymbol;
            // Counted in cents: 150000 is 1,500.00.
            const QString money = manager()->formatCurrency(Money::fromCents(150000));
            const QStringList ids = registry->selectedCurriculumIds();
            // The snapshot, the money text and the ids are read by separate calls, and a change
            // may fall between them. Each is therefore checked against both states by itself and
            // not against the others. The last condition stays inside the one snapshot.
            if ((pair != u"KES/KSh"_s && pair != u"USD/$"_s) ||
                (money != u"KSh 1,500.00"_s && money != u"$ 1,500.00"_s) ||
                (ids != QStringList{u"kenyan_cbc"_s} &&
                 ids != QStringList{u"british_cambridge"_s, u"kenyan_cbc"_s}) ||
                choices->primaryCurriculumId() != choices->curriculumIds().first())
                torn << pair + u' ' + money + u' ' + ids.join(u',');
            // Raised after the checks, so the count stands for completed readings.
            ++readings;
        }
    });
    reader->start();
    for (int round = 0; round < 50; ++round) {
        const int before = readings.load();
        // Even rounds choose dollars. The start is KES, so round 0 already makes a change and each
        // later round switches back or forth.
        const bool dollars = round % 2 == 0;
        // The dollar call leaves the symbol to the currency table, which gives "$", while the
        // shilling call passes its own, so both ways of choosing a symbol are published.
        QVERIFY(dollars ? manager()->setCurrency(u"USD"_s, QString())
                        : manager()->setCurrency(u"KES"_s, u"KSh"_s));
        QVERIFY(registry->setSelectedCurricula(dollars ? QStringList{u"british_cambridge"_s, u"kenyan_cbc"_s}
                                                       : QStringList{u"kenyan_cbc"_s}));
        // The thread that made the change must see it at once, without waiting for the reader.
        QCOMPARE(schoolChoices()->currencyCode, dollars ? u"USD"_s : u"KES"_s);
        // Waits until at least one more reading is complete, up to 30 seconds, so the 50 rounds
        // cannot rush past a reader that has not been scheduled yet.
        QVERIFY(QTest::qWaitFor([&] { return readings.load() > before; }, 30000));
    }
    stop = true;
    // The thread must have ended before it is deleted, since destroying a running QThread aborts
    // the program. Waiting also makes the reader's entries in torn visible here.
    reader->wait();
    delete reader;
    QVERIFY2(torn.isEmpty(), qPrintable(torn.join(u"; "_s)));
}

QTEST_GUILESS_MAIN(LocalizationTest)
#include "tst_localization.moc"
