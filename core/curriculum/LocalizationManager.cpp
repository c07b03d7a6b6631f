#include "core/curriculum/LocalizationManager.h"

#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/TransactionGuard.h"

#include <QLocale>
#include <QVarLengthArray>

using namespace Qt::StringLiterals;

namespace quellora {

namespace {

const QString kDefaultLanguage = u"en"_s;
const QString kDefaultCurrency = u"KES"_s;

// How the process locale writes an amount, worked out once per locale: a register writes one
// for every learner it lists, and QLocale builds each number through several passes. Whole
// numbers are written here only where the locale writes them in ASCII digits grouped by three
// at every length; anywhere else (other digits, other groupings, no grouping) QLocale writes them.
struct AmountWriting {
    QLocale locale = QLocale::c();
    bool ready = false;
    bool byThrees = false;
    QString group;
    QString point;
    QString minus;
};

// An amount's characters laid out on the stack and made a string once: a register's fit formats
// every amount of every row, and growing the string a character at a time took half of that.
using AmountText = QVarLengthArray<char16_t, 64>;

void appendText(AmountText &out, const QString &text) {
    out.append(reinterpret_cast<const char16_t *>(text.utf16()), text.size());
}

// Appends the digits of a whole number with the group separator between every three.
void appendByThrees(AmountText &out, quint64 value, const QString &group) {
    char digits[20];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count - 1; i >= 0; --i) {
        out.append(char16_t(digits[i]));
        if (i > 0 && i % 3 == 0) appendText(out, group);
    }
}

QString textOf(const AmountText &out) {
    return QString(reinterpret_cast<const QChar *>(out.constData()), out.size());
}

QString digitsByThrees(quint64 value, const QString &group) {
    AmountText out;
    appendByThrees(out, value, group);
    return textOf(out);
}

const AmountWriting &amountWriting(const QLocale &locale) {
    thread_local AmountWriting writing;
    if (writing.ready && writing.locale == locale) return writing;
    writing.locale = locale;
    writing.ready = true;
    writing.group = locale.groupSeparator();
    writing.point = locale.decimalPoint();
    writing.minus = locale.negativeSign();
    writing.byThrees = true;
    quint64 number = 0;
    for (int length = 1; length <= 19 && writing.byThrees; ++length) {
        number = number * 10 + quint64(length % 10);
        writing.byThrees = locale.toString(qulonglong(number)) == digitsByThrees(number, writing.group);
    }
    return writing;
}

// Built from the whole cents, so no amount a school can hold is ever shown rounded to a
// neighbouring cent or in exponent notation.
void writeAmount(AmountText &out, Money amount) {
    const QLocale locale;
    const AmountWriting &writing = amountWriting(locale);
    const qint64 cents = amount.cents();
    const quint64 magnitude = cents < 0 ? quint64(-(cents + 1)) + 1 : quint64(cents);
    const quint64 rest = magnitude % 100;
    if (cents < 0) appendText(out, writing.minus);
    if (writing.byThrees)
        appendByThrees(out, magnitude / 100, writing.group);
    else
        appendText(out, locale.toString(qulonglong(magnitude / 100)));
    appendText(out, writing.point);
    out.append(char16_t(u'0' + rest / 10));
    out.append(char16_t(u'0' + rest % 10));
}

// The two regional-indicator characters that make the flag of a two-letter country code.
QString flagOf(char16_t first, char16_t second) {
    const char32_t base = 0x1F1E6;
    const char32_t letters[] = {base + (first - u'A'), base + (second - u'A')};
    return QString::fromUcs4(letters, 2);
}

} // namespace

LocalizationManager *LocalizationManager::instance() {
    static LocalizationManager manager;
    return &manager;
}

LocalizationManager::LocalizationManager() : QObject(nullptr) {
    buildTranslationTables();
}

void LocalizationManager::buildTranslationTables() {
    fillTranslationTables(m_translations);
}

bool LocalizationManager::loadLocaleSettings() {
    const DatabaseManager *database = DatabaseManager::instance();
    const Fetched<QString> language = database->getSetting(u"language"_s, kDefaultLanguage);
    const Fetched<QString> code = database->getSetting(u"currency_code"_s, kDefaultCurrency);
    const Fetched<QString> symbol = database->getSetting(u"currency_symbol"_s, kDefaultCurrency);
    // Settings that could not be read are no choice of shillings and English: what is in use
    // stays.
    if (!language.ok() || !code.ok() || !symbol.ok()) return false;
    const auto chosen = [](const Fetched<QString> &value, const QString &fallback) {
        return value.value().isEmpty() ? fallback : value.value();
    };
    changeSchoolChoices([&](SchoolChoices &choices) {
        choices.language = chosen(language, kDefaultLanguage);
        choices.currencyCode = chosen(code, kDefaultCurrency);
        choices.currencySymbol = chosen(symbol, kDefaultCurrency);
    });
    return true;
}

bool LocalizationManager::setLanguage(const QString &code, QString *error) {
    // Compared before normalising, so " SW " while "sw" is current is stored again.
    const QString inForce = schoolChoices()->language;
    if (code == inForce && !inForce.isEmpty()) return true;
    QString language = code.trimmed().toLower();
    if (language.isEmpty()) language = kDefaultLanguage;
    if (!DatabaseManager::instance()->settings().setValue(u"language"_s, language, error)) return false;
    changeSchoolChoices([&language](SchoolChoices &choices) { choices.language = language; });
    ++m_choicesStored;
    emit languageChanged(language);
    return true;
}

bool LocalizationManager::setCurrency(const QString &code, const QString &symbol, QString *error) {
    const QString currencyCode = code.trimmed().toUpper();
    QString currencySymbol = symbol;
    if (currencySymbol.isEmpty()) {
        currencySymbol = currencyCode;
        for (const CurrencyOption &option : supportedCurrencies()) {
            if (option.code == currencyCode) {
                currencySymbol = option.symbol;
                break;
            }
        }
    }
    // A code stored without its symbol would bill in one currency under another's sign.
    DatabaseManager *database = DatabaseManager::instance();
    TransactionGuard transaction(database->database());
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return false;
    }
    SettingsStore store = database->settings();
    if (!store.setValue(u"currency_code"_s, currencyCode, error) ||
        !store.setValue(u"currency_symbol"_s, currencySymbol, error) || !transaction.commit(error))
        return false;
    changeSchoolChoices([&](SchoolChoices &choices) {
        choices.currencyCode = currencyCode;
        choices.currencySymbol = currencySymbol;
    });
    ++m_choicesStored;
    emit currencyChanged(currencyCode, currencySymbol);
    return true;
}

LocaleUndo::LocaleUndo()
    : m_language(schoolChoices()->language), m_currencyCode(schoolChoices()->currencyCode),
      m_currencySymbol(schoolChoices()->currencySymbol),
      m_storedBefore(LocalizationManager::instance()->m_choicesStored) {}

LocaleUndo::~LocaleUndo() {
    LocalizationManager *locale = LocalizationManager::instance();
    if (m_kept || locale->m_choicesStored == m_storedBefore) return;
    changeSchoolChoices([this](SchoolChoices &choices) {
        choices.language = m_language;
        choices.currencyCode = m_currencyCode;
        choices.currencySymbol = m_currencySymbol;
    });
    emit locale->languageChanged(m_language);
    emit locale->currencyChanged(m_currencyCode, m_currencySymbol);
}

QString LocalizationManager::formatCurrency(double amount) const {
    const std::shared_ptr<const SchoolChoices> choices = schoolChoices();
    const QString prefix =
        choices->currencySymbol.isEmpty() ? choices->currencyCode : choices->currencySymbol;
    // Joined rather than filled into "%1 %L2": a symbol the school typed may itself hold
    // "%1" or "%L2" and must not be read as a placeholder.
    return prefix + u' ' + QLocale().toString(amount, 'f', 2);
}

QString LocalizationManager::formatCurrency(Money amount) const {
    AmountText out;
    const std::shared_ptr<const SchoolChoices> choices = schoolChoices();
    appendText(out, choices->currencySymbol.isEmpty() ? choices->currencyCode : choices->currencySymbol);
    out.append(u' ');
    writeAmount(out, amount);
    return textOf(out);
}

QString LocalizationManager::formatAmount(Money amount) {
    AmountText out;
    writeAmount(out, amount);
    return textOf(out);
}

void LocalizationManager::appendAmount(QString &text, Money amount) {
    AmountText out;
    writeAmount(out, amount);
    text.append(QStringView(out.constData(), out.size()));
}

QString LocalizationManager::translate(const QString &text) const {
    const QString language = schoolChoices()->language;
    if (language.isEmpty() || language == kDefaultLanguage) return text;
    const auto dictionary = m_translations.constFind(language);
    if (dictionary == m_translations.cend()) return text;
    return dictionary->value(text, text);
}

QList<LanguageOption> LocalizationManager::supportedLanguages() {
    return {
        {u"en"_s, u"English (UK/US)"_s, u"English"_s, flagOf(u'G', u'B'), false},
        {u"sw"_s, u"Kiswahili (Swahili)"_s, u"Kiswahili"_s, flagOf(u'K', u'E'), false},
        {u"fr"_s, u"Français (French)"_s, u"Français"_s, flagOf(u'F', u'R'), false},
        {u"ar"_s, u"العربية (Arabic)"_s, u"العربية"_s, flagOf(u'S', u'A'), true},
        {u"es"_s, u"Español (Spanish)"_s, u"Español"_s, flagOf(u'E', u'S'), false},
        {u"de"_s, u"Deutsch (German)"_s, u"Deutsch"_s, flagOf(u'D', u'E'), false},
    };
}

QList<CurrencyOption> LocalizationManager::supportedCurrencies() {
    return {
        {u"KES"_s, u"KSh"_s, u"Kenyan Shilling"_s, u"Kenya"_s},
        {u"USD"_s, u"$"_s, u"United States Dollar"_s, u"United States"_s},
        {u"GBP"_s, u"\u00a3"_s, u"British Pound Sterling"_s, u"United Kingdom"_s},
        {u"EUR"_s, u"\u20ac"_s, u"Euro"_s, u"European Union"_s},
        {u"CAD"_s, u"CA$"_s, u"Canadian Dollar"_s, u"Canada"_s},
        {u"AUD"_s, u"A$"_s, u"Australian Dollar"_s, u"Australia"_s},
        {u"INR"_s, u"\u20b9"_s, u"Indian Rupee"_s, u"India"_s},
        {u"NGN"_s, u"\u20a6"_s, u"Nigerian Naira"_s, u"Nigeria"_s},
        {u"ZAR"_s, u"R"_s, u"South African Rand"_s, u"South Africa"_s},
        {u"TZS"_s, u"TSh"_s, u"Tanzanian Shilling"_s, u"Tanzania"_s},
        {u"UGX"_s, u"USh"_s, u"Ugandan Shilling"_s, u"Uganda"_s},
        {u"RWF"_s, u"FRw"_s, u"Rwandan Franc"_s, u"Rwanda"_s},
        {u"GHS"_s, u"GH\u20b5"_s, u"Ghanaian Cedi"_s, u"Ghana"_s},
        {u"AED"_s, u"AED"_s, u"UAE Dirham"_s, u"United Arab Emirates"_s},
        {u"SAR"_s, u"SAR"_s, u"Saudi Riyal"_s, u"Saudi Arabia"_s},
        {u"JPY"_s, u"\u00a5"_s, u"Japanese Yen"_s, u"Japan"_s},
        {u"CNY"_s, u"\u00a5"_s, u"Chinese Yuan Renminbi"_s, u"China"_s},
    };
}

} // namespace quellora
