#pragma once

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
// does not depend on the signed-in user, and the language never changes number format.
class LocalizationManager : public QObject {
    Q_OBJECT

public:
    static LocalizationManager *instance();

    // Reads the language and currency from the open database's settings. False, keeping what is
    // in use (never the default), when the settings could not be read.
    bool loadLocaleSettings();
    void setLanguage(const QString &code);
    void setCurrency(const QString &code, const QString &symbol);

    QString formatCurrency(double amount) const;
    QString formatCurrency(Money amount) const;
    // The amount alone, with the locale's grouping and two decimals.
    static QString formatAmount(Money amount);
    QString translate(const QString &text) const;

    QString language() const { return m_language; }
    QString currentLanguage() const { return m_language; }
    QString currencyCode() const { return m_currencyCode; }
    QString currencySymbol() const { return m_currencySymbol; }

    static QList<LanguageOption> supportedLanguages();
    static QList<CurrencyOption> supportedCurrencies();

signals:
    void languageChanged(QString langCode);
    void currencyChanged(QString currencyCode, QString symbol);
    // Emitted by CurriculumRegistry::setSelectedCurricula; the registry is not a QObject.
    void curriculumChanged(QString curriculumId);

private:
    // Writes the amount at the end of the text, so that a currency and its amount are one string.
    static void appendAmount(QString &text, Money amount);
    LocalizationManager();
    void buildTranslationTables();

    QString m_language;
    QString m_currencyCode;
    QString m_currencySymbol;
    TranslationTables m_translations;
};

} // namespace quellora
