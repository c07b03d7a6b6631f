/*
 * Works out which country a school is in and which messaging providers suit it.
 * detectCountryProfile reads signs from the settings and the curriculum registry and matches them
 * against an ordered rule table. The SMS and WhatsApp recommendations and catalogues take a
 * country code from the caller or, when it is empty, fall back to that detection. A catalogue
 * returns the same entries for every country; only the recommended flag varies. The e-mail
 * catalogue does not depend on the country at all.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/ProviderHosts.h"

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// The comparison is exact and case-sensitive, so codes must arrive in upper case;
// countryOrDetected sees to that. An empty code matches none of the lists.
bool isOneOf(const QString &country, std::initializer_list<QLatin1StringView> codes) {
    for (const QLatin1StringView code : codes)
        if (country == code) return true;
    return false;
}

// Shared by the recommendations and the catalogue flags, so a country added here changes both the
// SMS and the WhatsApp advice together.
bool isEastAfrica(const QString &country) {
    return isOneOf(country, {"KE"_L1, "TZ"_L1, "UG"_L1, "RW"_L1});
}

QString countryOrDetected(const CommunicationGatewayManager &manager, const QString &country) {
    // A caller's code is trusted beyond its case: "ke" becomes "KE", and a code that no rule knows
    // passes through unchanged.
    if (!country.isEmpty()) return country.toUpper();
    // Signs that could not be read give no country, never Kenya's: the recommendation is then
    // the one for a country without a rule of its own.
    const Fetched<QString> detected = manager.detectCountryProfile();
    return detected.ok() ? detected.value() : QString();
}

// Tested in this order; the first rule with any of its three signs decides. An empty
// curriculum sign means the rule has none.
struct CountryRule {
    // The code that detection returns when the row matches, in the upper case that isOneOf
    // expects.
    QLatin1StringView country;
    // Compared for equality with the school's first selected curriculum id.
    QLatin1StringView curriculum;
    // Searched for anywhere in the upper-cased county setting, so it must be written in capitals;
    // "London, United Kingdom" matches "KINGDOM".
    QLatin1StringView county;
    // Must stand at the very start of the stored phone, plus sign included; a number written
    // locally, such as 0712000004, matches no row.
    QLatin1StringView phonePrefix;
};

// Order matters: a school with the "kenyan_cbc" curriculum and a +234 phone is "KE", because that
// row is tested first. A new row whose prefix extends an existing one must stand above it: "+1876"
// placed after "+1" would never be reached by phone.
constexpr CountryRule kCountryRules[] = {
    {"KE"_L1, "kenyan_cbc"_L1, "KENYA"_L1, "+254"_L1},
    {"NG"_L1, "waec_west_africa"_L1, "NIGERIA"_L1, "+234"_L1},
    {"GH"_L1, {}, "GHANA"_L1, "+233"_L1},
    {"GB"_L1, "british_cambridge"_L1, "KINGDOM"_L1, "+44"_L1},
    {"US"_L1, "american_k12"_L1, "UNITED STATES"_L1, "+1"_L1},
    {"IN"_L1, "indian_cbse"_L1, "INDIA"_L1, "+91"_L1},
    {"FR"_L1, "french_bac"_L1, "FRANCE"_L1, "+33"_L1},
};

} // namespace

// Gives the code of the first matching rule, or "KE" when both settings were read and no rule
// matched. A failed read is returned as a failure and not as a country, so callers must test ok()
// before using the value.
Fetched<QString> CommunicationGatewayManager::detectCountryProfile() const {
    const DatabaseManager *database = DatabaseManager::instance();
    const Fetched<QString> countyRead = database->getSetting(u"county"_s, QString());
    const Fetched<QString> phoneRead = database->getSetting(u"school_phone"_s, QString());
    // Both reads must succeed before any rule is tried, because a sign lost to a failed read could
    // let a later row or the Kenyan fallback win wrongly.
    if (!countyRead.ok()) return countyRead;
    if (!phoneRead.ok()) return phoneRead;
    const QString county = countyRead.value().toUpper();
    const QString &phone = phoneRead.value();
    const CurriculumRegistry *curricula = CurriculumRegistry::instance();
    const QStringList selected = curricula->selectedCurriculumIds();
    // Only the first selected curriculum counts when there are several; the active one stands in
    // when none is selected.
    const QString curriculum = selected.isEmpty() ? curricula->activeCurriculumId() : selected.first();

    for (const CountryRule &rule : kCountryRules) {
        // Any one of the three signs is enough. The emptiness test keeps an empty curriculum id
        // from matching the Ghana row, which has no curriculum sign.
        if ((!rule.curriculum.isEmpty() && curriculum == rule.curriculum) || county.contains(rule.county) ||
            phone.startsWith(rule.phonePrefix))
            return Fetched<QString>::rows(rule.country);
    }
    // Reached, for example, by a school with no county, a locally written phone and a curriculum
    // outside the table.
    return Fetched<QString>::rows(u"KE"_s);
}

// The lists here and the recommended flags in smsProviderCatalogue are written separately, so a
// country moved in one place must be moved in the other.
QString CommunicationGatewayManager::recommendedSmsProvider(const QString &country) const {
    const QString code = countryOrDetected(*this, country);
    if (isEastAfrica(code)) return u"mspace"_s;
    if (isOneOf(code, {"NG"_L1, "GH"_L1})) return u"termii"_s;
    if (code == "IN"_L1) return u"msg91"_s;
    // "CA" and "EU" are not in the rule table, so they can only come from the caller.
    if (isOneOf(code, {"US"_L1, "CA"_L1, "GB"_L1, "EU"_L1})) return u"twilio"_s;
    // Taken by a detected "FR" and also by the empty code that a failed detection leaves.
    return u"mspace"_s;
}

// An empty code is not East Africa, so a failed detection gives "meta_cloud" here, while the SMS
// recommendation falls back to "mspace".
QString CommunicationGatewayManager::recommendedWhatsAppProvider(const QString &country) const {
    return isEastAfrica(countryOrDetected(*this, country)) ? u"mspace"_s : u"meta_cloud"_s;
}

QList<ProviderInfo> CommunicationGatewayManager::smsProviderCatalogue(const QString &country) const {
    // Resolved once, so that all flags in the list rest on the same country even though detection
    // reads the settings anew on each call.
    const QString code = countryOrDetected(*this, country);
    const QString sms = u"SMS"_s;
    // Held once so that the description and the endpoint field of the entry show the same address.
    const QString mspaceEndpoint = defaultSmsEndpoint();
    // Entries are filled by position, so the order of values must follow ProviderInfo. The fourth
    // value is a fixed region label and does not follow the country; the fifth is the flag
    // computed from it.
    return {
        {u"mspace"_s, u"MSpace Bulk SMS API v2 (Direct Telco Interconnect)"_s, sms, u"KE"_s,
         isEastAfrica(code),
         u"⭐ Recommended for Kenya & East Africa: Direct telco route (Safaricom, Airtel, Telkom) via "_s +
             mspaceEndpoint + u" with custom Alphanumeric Sender ID and 99.9% delivery rate."_s,
         mspaceEndpoint, u"https://www.mspace.co.ke/bulk-sms"_s},
        {u"africastalking"_s, u"Africa's Talking SMS API"_s, sms, u"KE"_s, false,
         u"Developer SMS gateway across Kenya, Uganda, Tanzania, Nigeria, and Rwanda."_s,
         providerUrl(ProviderHost::AfricasTalkingApi, u"/version1/messaging"_s),
         u"https://africastalking.com"_s},
        {u"termii"_s, u"Termii Telecom API (Nigeria & West Africa)"_s, sms, u"NG"_s,
         isOneOf(code, {"NG"_L1, "GH"_L1}),
         u"⭐ Recommended for Nigeria & West Africa: DND-compliant SMS delivery across MTN, Airtel, Glo, and 9mobile."_s,
         providerUrl(ProviderHost::TermiiApi, u"/api/sms/send"_s), u"https://termii.com"_s},
        {u"twilio"_s, u"Twilio Programmable Messaging (Global Standard)"_s, sms, u"ALL"_s,
         isOneOf(code, {"US"_L1, "GB"_L1, "CA"_L1, "EU"_L1}),
         u"Global carrier reach across 180+ countries with A2P 10DLC and Alphanumeric Sender ID support."_s,
         providerUrl(ProviderHost::TwilioApi, u"/2010-04-01/Accounts"_s), u"https://www.twilio.com"_s},
        {u"msg91"_s, u"MSG91 Bulk SMS Gateway (India & DLT Compliant)"_s, sms, u"IN"_s, code == "IN"_L1,
         u"⭐ Recommended for India: Full TRAI DLT compliance with template registration and transactional routes."_s,
         providerUrl(ProviderHost::Msg91Api, u"/api/v5/flow/"_s), u"https://msg91.com"_s},
    };
}

// The flags of "mspace" and "meta_cloud" are exact opposites, so one entry is recommended for any
// country, the same one that recommendedWhatsAppProvider names.
QList<ProviderInfo> CommunicationGatewayManager::whatsAppProviderCatalogue(const QString &country) const {
    const QString code = countryOrDetected(*this, country);
    const QString whatsApp = u"WHATSAPP"_s;
    const QString mspaceEndpoint = defaultWhatsAppEndpoint();
    return {
        {u"mspace"_s, u"MSpace WhatsApp Business Gateway (Recommended)"_s, whatsApp, u"KE"_s,
         isEastAfrica(code),
         u"⭐ Recommended for Kenya & East Africa: Native WhatsApp Business API ("_s + mspaceEndpoint +
             u") with instant text and parent notice template broadcasts."_s,
         mspaceEndpoint, u"https://www.mspace.co.ke"_s},
        {u"meta_cloud"_s, u"Meta / WhatsApp Business Cloud API (Official Global)"_s, whatsApp, u"ALL"_s,
         !isEastAfrica(code),
         u"Direct Meta Cloud API hosting with verified green badge support and broadcast templates."_s,
         providerUrl(ProviderHost::MetaGraphApi, u"/v19.0"_s), u"https://business.whatsapp.com"_s},
        {u"twilio"_s, u"Twilio WhatsApp API"_s, whatsApp, u"ALL"_s, false,
         u"Unified API sending WhatsApp notifications through Twilio infrastructure."_s,
         providerUrl(ProviderHost::TwilioApi, u"/2010-04-01/Accounts"_s),
         u"https://www.twilio.com/whatsapp"_s},
        {u"infobip"_s, u"Infobip WhatsApp Business API"_s, whatsApp, u"ALL"_s, false,
         u"High-volume omnichannel enterprise WhatsApp messaging."_s,
         providerUrl(ProviderHost::InfobipApi, u"/whatsapp/1/message/template"_s),
         u"https://www.infobip.com"_s},
    };
}

// The "mspace" entry is flagged for every school. Its endpoint is a full URL, while the other
// named services give a bare host name and the self-hosted entry gives nothing, so a reader of
// that field must not assume a URL.
QList<ProviderInfo> CommunicationGatewayManager::emailProviderCatalogue() const {
    const QString email = u"EMAIL"_s;
    const QString all = u"ALL"_s;
    const QString google = providerHostName(ProviderHost::GoogleMailServer);
    const QString microsoft = providerHostName(ProviderHost::MicrosoftMailServer);
    return {
        {u"mspace"_s, u"MSpace Bulk Email & Business Mail (Recommended)"_s, email, all, true,
         u"⭐ Recommended Partner: Official MSpace High-Deliverability Email API ("_s +
             providerHostName(ProviderHost::MspaceEmailApi) + u") & SMTP Relay ("_s + defaultSmtpHost() +
             u":465) with SSL/TLS, SPF/DKIM whitelisting, and 99.9% inbox placement."_s,
         defaultEmailApiUrl(), u"https://www.mspace.co.ke/bulk-email"_s},
        {u"gmail"_s, u"Google Workspace / Gmail SMTP"_s, email, all, false,
         u"Send via Google Workspace domain ("_s + google + u":587) using an App Password."_s, google,
         u"https://workspace.google.com"_s},
        {u"office365"_s, u"Microsoft 365 / Outlook SMTP"_s, email, all, false,
         u"Send via Microsoft 365 Exchange Online ("_s + microsoft + u":587) with STARTTLS."_s, microsoft,
         u"https://www.microsoft.com/microsoft-365"_s},
        {u"sendgrid"_s, u"Twilio SendGrid API"_s, email, all, false,
         u"Transactional email API with real-time delivery telemetry."_s,
         providerHostName(ProviderHost::SendGridMailServer), u"https://sendgrid.com"_s},
        {u"ses"_s, u"Amazon Simple Email Service (AWS SES)"_s, email, all, false,
         u"Cloud email infrastructure for mass broadcast newsletters."_s,
         providerHostName(ProviderHost::AmazonSesMailServer), u"https://aws.amazon.com/ses/"_s},
        {u"custom_smtp"_s, u"Custom School Mail Server (Self-Hosted / cPanel)"_s, email, all, false,
         u"Connect directly to any local Postfix, Exim, or cPanel school mail server."_s, QString(),
         QString()},
    };
}

} // namespace quellora
