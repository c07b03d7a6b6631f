#pragma once

#include "core/curriculum/SchoolChoices.h"
#include "core/curriculum/TranslationTables.h"
#include "core/util/Money.h"

#include <QList>
#include <QObject>
#include <QString>

namespace quellora {

struct LanguageOption {
    QString code;
    QString englishLabel;
    QString nativeName;
    QString flag;
    bool rightToLeft = false;
};

struct CurrencyOption {
    QString code;
    QString symbol;
    QString name;
    QString country;
};

// The school's interface language and billing currency, the money text every screen and
// document uses, and the compiled-in translations of interface texts. School-wide: it
// does not depend on the signed-in user, and the language never changes number format. The
// language and currency in force are published as part of the SchoolChoices, so money text is
// made whole on any thread.
class LocalizationManager : public QObject {
    Q_OBJECT

public:
    static LocalizationManager *instance();

    // Reads the language and currency from the open database's settings. False, keeping what is
    // in use (never the default), when the settings could not be read.
    bool loadLocaleSettings();
    // Each stores its choice ("language"; "currency_code" with "currency_symbol" as one change)
    // and then puts it in force and emits its signal. False, with the database's sentence, when it
    // could not be stored: what is in use stays and nothing is emitted. Inside a caller's
    // transaction, the caller keeps a LocaleUndo for its own rollback.
    bool setLanguage(const QString &code, QString *error = nullptr);
    bool setCurrency(const QString &code, const QString &symbol, QString *error = nullptr);

    QString formatCurrency(double amount) const;
    QString formatCurrency(Money amount) const;
    // The amount alone, with the locale's grouping and two decimals.
    static QString formatAmount(Money amount);
    QString translate(const QString &text) const;

    QString language() const { return schoolChoices()->language; }
    QString currentLanguage() const { return schoolChoices()->language; }
    QString currencyCode() const { return schoolChoices()->currencyCode; }
    QString currencySymbol() const { return schoolChoices()->currencySymbol; }

    static QList<LanguageOption> supportedLanguages();
    static QList<CurrencyOption> supportedCurrencies();

signals:
    void languageChanged(QString langCode);
    void currencyChanged(QString currencyCode, QString symbol);
    // Emitted by CurriculumRegistry::setSelectedCurricula; the registry is not a QObject.
    void curriculumChanged(QString curriculumId);

private:
    friend class LocaleUndo;
    // Writes the amount at the end of the text, so that a currency and its amount are one string.
    static void appendAmount(QString &text, Money amount);
    LocalizationManager();
    void buildTranslationTables();

    // Counts the choices stored, so that an undo knows whether one was stored since it began.
    quint64 m_choicesStored = 0;
    TranslationTables m_translations;
};

// The language and currency in use when it is made, put back (and signalled) when it is
// destroyed unless kept, if one was stored meanwhile: held, like CurriculumSelectionUndo, by a
// change that stores them inside its own transaction, so that a rollback leaves no language or
// currency in force that the school's file does not hold.
class LocaleUndo {
public:
    LocaleUndo();
    ~LocaleUndo();
    LocaleUndo(const LocaleUndo &) = delete;
    LocaleUndo &operator=(const LocaleUndo &) = delete;

    void keep() { m_kept = true; }

private:
    QString m_language;
    QString m_currencyCode;
    QString m_currencySymbol;
    quint64 m_storedBefore = 0;
    bool m_kept = false;
};

} // namespace quellora
