/*
 * Checks what the gateway manager tells a school about providers: which country its profile points
 * to, which provider is recommended there, and what the SMS, WhatsApp and e-mail catalogues hold.
 * Most tests are tables: a slot ending in _data fills the rows and the slot of the same name runs
 * once for each. Tests that depend on the school's profile open a scratch database first and then
 * write the profile through setProfile, since the manager, the curriculum registry and the
 * database are shared instances. The others pass a country code outright, or read the e-mail
 * catalogue, which takes none. The last two tests put up a loopback fake and read the catalogues
 * again to see the addresses change.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/OutboundGuard.h"
#include "support/LoopbackProviders.h"
#include "support/TestDatabase.h"

#include <QTest>
#include <QUrl>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Hands out the shared instance, so whatever the manager keeps between calls carries over from one
// row to the next.
CommunicationGatewayManager *gateways() {
    return CommunicationGatewayManager::instance();
}

// Keeps the catalogue's order and any duplicates, so a single comparison with a list of ids checks
// entries, order and count together.
QStringList ids(const QList<ProviderInfo> &catalogue) {
    QStringList result;
    for (const ProviderInfo &entry : catalogue)
        result << entry.id;
    return result;
}

// Returns a list rather than one id so that a missing or a second flag shows: FR gives an empty
// SMS list, and two flagged entries would give two ids and fail against a list of one.
QStringList recommendedIds(const QList<ProviderInfo> &catalogue) {
    QStringList result;
    for (const ProviderInfo &entry : catalogue)
        if (entry.recommended) result << entry.id;
    return result;
}

// The SMS and WhatsApp catalogues as a Kenyan school sees them, or the e-mail catalogue.
QList<ProviderInfo> catalogueNamed(const QString &channel) {
    // The fixed code keeps country detection out of the result, which is why entries() needs
    // neither a profile nor a scratch database.
    if (channel == "SMS"_L1) return gateways()->smsProviderCatalogue(u"KE"_s);
    if (channel == "WHATSAPP"_L1) return gateways()->whatsAppProviderCatalogue(u"KE"_s);
    // Any other string ends here too. A misspelt channel in a row would bring back the six e-mail
    // entries, and entries() would fail at once because it expects four for a name that is neither
    // SMS nor EMAIL.
    return gateways()->emailProviderCatalogue();
}

// The school's profile as the detection reads it. "<none>" leaves the setting out.
void setProfile(const QStringList &curricula, const QString &county, const QString &phone) {
    // The selection sits in a shared registry and would outlive the row, so it is set on every
    // call, while county and phone go to the database. The order of the list matters, as the
    // detection looks at its first entry.
    CurriculumRegistry::instance()->setSelectedCurricula(curricula);
    auto *database = DatabaseManager::instance();
    // Leaving a setting out is not the same as storing "": the first writes nothing, the second
    // writes an empty value, and rows below use both. A left-out setting counts as absent only if
    // the database holds none from an earlier row, so the scratch database has to be opened before
    // this runs.
    if (county != QLatin1String("<none>")) database->setSetting(QStringLiteral("county"), county);
    if (phone != QLatin1String("<none>")) database->setSetting(QStringLiteral("school_phone"), phone);
}

} // namespace

// Qt Test runs the private slots as tests. The name and type in each addColumn must match the
// QFETCH in the paired slot, or the test aborts at run time, so a column has to be changed in both
// places.
class ProviderCataloguesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test, so the identity is in place before any row
    // opens a database.
    void initTestCase() { setApplicationIdentity(); }

    // The rules are tested in their order and the first sign of any rule decides.
    void detectCountryProfile_data() {
        QTest::addColumn<QStringList>("curricula");
        QTest::addColumn<QString>("county");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("country");
        // Despite its name this curriculum is no sign for Kenya: with a Nigerian phone the result
        // is NG. That lets the rows using it test county and phone by themselves.
        const QStringList neutral{QStringLiteral("kenyan_844")};
        QTest::newRow("CBC alone") << QStringList{u"kenyan_cbc"_s} << u"<none>"_s << u"<none>"_s << u"KE"_s;
        // KE is also the answer when no rule matches, so this row and the next pin the fallback,
        // not a match on Mombasa.
        QTest::newRow("nothing tells") << neutral << u"Mombasa"_s << u""_s << u"KE"_s;
        QTest::newRow("no settings at all")
            << QStringList{u"generic"_s} << u"<none>"_s << u"<none>"_s << u"KE"_s;
        // "Nairobi County" does not contain the country's name and so does not count; the +234
        // phone decides. In the next row the same county and phone give KE, because the CBC
        // curriculum is looked at earlier.
        QTest::newRow("Nairobi county, Nigerian phone")
            << neutral << u"Nairobi County"_s << u"+2348031234567"_s << u"NG"_s;
        QTest::newRow("CBC before Nigerian phone")
            << QStringList{u"kenyan_cbc"_s} << u"Nairobi County"_s << u"+2348031234567"_s << u"KE"_s;
        // Shows that the rules go country by country, not sign by sign: a county naming Kenya
        // beats a curriculum that alone would give NG. The lower-case "kenya" also shows that case
        // is ignored.
        QTest::newRow("Kenya county before WAEC")
            << QStringList{u"waec_west_africa"_s} << u"Kisumu, kenya"_s << u""_s << u"KE"_s;
        QTest::newRow("WAEC curriculum") << QStringList{u"waec_west_africa"_s} << u""_s << u""_s << u"NG"_s;
        QTest::newRow("Nigeria county in lower case") << neutral << u"lagos, nigeria"_s << u""_s << u"NG"_s;
        QTest::newRow("Ghana county") << neutral << u"Greater Accra, Ghana"_s << u""_s << u"GH"_s;
        QTest::newRow("Ghana phone") << neutral << u""_s << u"+233241234567"_s << u"GH"_s;
        // The prefix is compared with the stored text as it stands. The blank keeps "+233" from
        // being at the start, no rule matches and the fallback KE comes out instead of GH.
        QTest::newRow("blank before the phone's plus") << neutral << u""_s << u" +233241234567"_s << u"KE"_s;
        // The plus is required. Digits alone, the form normalisePhone gives for an international
        // number, tell the detection nothing, so it has to read the phone as stored.
        QTest::newRow("phone without plus") << neutral << u""_s << u"233241234567"_s << u"KE"_s;
        QTest::newRow("Cambridge curriculum")
            << QStringList{u"british_cambridge"_s} << u""_s << u""_s << u"GB"_s;
        QTest::newRow("United Kingdom county") << neutral << u"Kent, United Kingdom"_s << u""_s << u"GB"_s;
        QTest::newRow("UK phone") << neutral << u""_s << u"+442079460958"_s << u"GB"_s;
        QTest::newRow("K-12 curriculum") << QStringList{u"american_k12"_s} << u""_s << u""_s << u"US"_s;
        QTest::newRow("United States county") << neutral << u"Ohio, United States"_s << u""_s << u"US"_s;
        // Both signs are present and the phone wins, because all the rules for US come before
        // those for FR.
        QTest::newRow("US phone before France county")
            << neutral << u"FRANCE"_s << u"+12025550143"_s << u"US"_s;
        QTest::newRow("CBSE curriculum") << QStringList{u"indian_cbse"_s} << u""_s << u""_s << u"IN"_s;
        QTest::newRow("India county") << neutral << u"Pune, India"_s << u""_s << u"IN"_s;
        QTest::newRow("Indian phone") << neutral << u""_s << u"+919876543210"_s << u"IN"_s;
        QTest::newRow("Bac curriculum") << QStringList{u"french_bac"_s} << u""_s << u""_s << u"FR"_s;
        QTest::newRow("France county") << neutral << u"Lyon, France"_s << u""_s << u"FR"_s;
        QTest::newRow("French phone") << neutral << u""_s << u"+33123456789"_s << u"FR"_s;
        // The second entry, french_bac, would give FR if it were looked at; KE shows that it is
        // not.
        QTest::newRow("first selected curriculum only")
            << QStringList{u"generic"_s, u"french_bac"_s} << u""_s << u""_s << u"KE"_s;
        // The Kenyan rules are tested first, yet kenyan_cbc in second place does not trigger them.
        QTest::newRow("first selected curriculum decides")
            << QStringList{u"french_bac"_s, u"kenyan_cbc"_s} << u""_s << u""_s << u"FR"_s;
    }

    void detectCountryProfile() {
        QFETCH(QStringList, curricula);
        QFETCH(QString, county);
        QFETCH(QString, phone);
        QFETCH(QString, country);
        ScratchDatabase scratch;
        // QVERIFY leaves the function when it fails, so no profile is written unless the scratch
        // database opened.
        QVERIFY(scratch.ok());
        setProfile(curricula, county, phone);
        QCOMPARE(gateways()->detectCountryProfile().value(), country);
    }

    void recommendedProviders_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("sms");
        QTest::addColumn<QString>("whatsApp");
        QTest::newRow("KE") << u"KE"_s << u"mspace"_s << u"mspace"_s;
        // mspace is also the SMS fallback, so only the WhatsApp column proves that "tz" was
        // recognised: an unknown code would give meta_cloud there.
        QTest::newRow("tz in lower case") << u"tz"_s << u"mspace"_s << u"mspace"_s;
        QTest::newRow("UG") << u"UG"_s << u"mspace"_s << u"mspace"_s;
        QTest::newRow("RW") << u"RW"_s << u"mspace"_s << u"mspace"_s;
        QTest::newRow("NG") << u"NG"_s << u"termii"_s << u"meta_cloud"_s;
        QTest::newRow("gh in lower case") << u"gh"_s << u"termii"_s << u"meta_cloud"_s;
        QTest::newRow("IN") << u"IN"_s << u"msg91"_s << u"meta_cloud"_s;
        QTest::newRow("US") << u"US"_s << u"twilio"_s << u"meta_cloud"_s;
        QTest::newRow("CA") << u"CA"_s << u"twilio"_s << u"meta_cloud"_s;
        QTest::newRow("GB") << u"GB"_s << u"twilio"_s << u"meta_cloud"_s;
        QTest::newRow("eu in lower case") << u"eu"_s << u"twilio"_s << u"meta_cloud"_s;
        // The fallback pair for a code without a rule: mspace for SMS but meta_cloud for WhatsApp.
        QTest::newRow("ZA unknown") << u"ZA"_s << u"mspace"_s << u"meta_cloud"_s;
        // FR is a country the detection can return, yet it has no recommendation of its own and
        // gets the fallback pair.
        QTest::newRow("FR") << u"FR"_s << u"mspace"_s << u"meta_cloud"_s;
        // Trimmed, this would be NG and give termii; mspace shows that the blank makes the code
        // unknown.
        QTest::newRow("blank is not trimmed") << u" NG"_s << u"mspace"_s << u"meta_cloud"_s;
        // Codes are compared whole. A match on the first two letters would take this for KE and
        // give mspace for WhatsApp as well.
        QTest::newRow("three letters") << u"KEN"_s << u"mspace"_s << u"meta_cloud"_s;
    }

    void recommendedProviders() {
        QFETCH(QString, country);
        QFETCH(QString, sms);
        QFETCH(QString, whatsApp);
        QCOMPARE(gateways()->recommendedSmsProvider(country), sms);
        QCOMPARE(gateways()->recommendedWhatsAppProvider(country), whatsApp);
    }

    // An empty code stands for the school's detected country, for the recommendations and
    // for the catalogues' flags alike.
    void emptyCountryMeansDetected_data() {
        QTest::addColumn<QStringList>("curricula");
        QTest::addColumn<QString>("sms");
        QTest::addColumn<QString>("whatsApp");
        QTest::newRow("Nigeria") << QStringList{u"waec_west_africa"_s} << u"termii"_s << u"meta_cloud"_s;
        QTest::newRow("India") << QStringList{u"indian_cbse"_s} << u"msg91"_s << u"meta_cloud"_s;
        QTest::newRow("Kenya") << QStringList{u"kenyan_cbc"_s} << u"mspace"_s << u"mspace"_s;
    }

    void emptyCountryMeansDetected() {
        QFETCH(QStringList, curricula);
        QFETCH(QString, sms);
        QFETCH(QString, whatsApp);
        ScratchDatabase scratch;
        QVERIFY(scratch.ok());
        // With county and phone left out, the curriculum is the only sign, so each row's country
        // follows from it alone.
        setProfile(curricula, QStringLiteral("<none>"), QStringLiteral("<none>"));
        QCOMPARE(gateways()->recommendedSmsProvider(QString()), sms);
        QCOMPARE(gateways()->recommendedWhatsAppProvider(QString()), whatsApp);
        // Ties the two answers together: the catalogue must flag exactly the one provider that the
        // recommendation names. This holds for the three countries used here but not for every
        // code, see the FR row of catalogueRecommendations.
        QCOMPARE(recommendedIds(gateways()->smsProviderCatalogue(QString())), QStringList{sms});
        QCOMPARE(recommendedIds(gateways()->whatsAppProviderCatalogue(QString())), QStringList{whatsApp});
    }

    void catalogueRecommendations_data() {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QStringList>("sms");
        QTest::addColumn<QStringList>("whatsApp");
        QTest::newRow("KE") << u"KE"_s << QStringList{u"mspace"_s} << QStringList{u"mspace"_s};
        QTest::newRow("rw in lower case") << u"rw"_s << QStringList{u"mspace"_s} << QStringList{u"mspace"_s};
        QTest::newRow("NG") << u"NG"_s << QStringList{u"termii"_s} << QStringList{u"meta_cloud"_s};
        QTest::newRow("GH") << u"GH"_s << QStringList{u"termii"_s} << QStringList{u"meta_cloud"_s};
        QTest::newRow("US") << u"US"_s << QStringList{u"twilio"_s} << QStringList{u"meta_cloud"_s};
        QTest::newRow("EU") << u"EU"_s << QStringList{u"twilio"_s} << QStringList{u"meta_cloud"_s};
        QTest::newRow("IN") << u"IN"_s << QStringList{u"msg91"_s} << QStringList{u"meta_cloud"_s};
        // Here flag and recommendation part: recommendedSmsProvider answers mspace as its fallback
        // for FR, while the catalogue flags no SMS entry. A caller cannot count on finding a
        // flagged entry.
        QTest::newRow("FR: no SMS entry") << u"FR"_s << QStringList{} << QStringList{u"meta_cloud"_s};
        QTest::newRow("ZA: no SMS entry") << u"ZA"_s << QStringList{} << QStringList{u"meta_cloud"_s};
        QTest::newRow("three letters: Meta only")
            << u"KEN"_s << QStringList{} << QStringList{u"meta_cloud"_s};
    }

    void catalogueRecommendations() {
        QFETCH(QString, country);
        QFETCH(QStringList, sms);
        QFETCH(QStringList, whatsApp);
        const QList<ProviderInfo> smsCatalogue = gateways()->smsProviderCatalogue(country);
        const QList<ProviderInfo> whatsAppCatalogue = gateways()->whatsAppProviderCatalogue(country);
        QCOMPARE(recommendedIds(smsCatalogue), sms);
        QCOMPARE(recommendedIds(whatsAppCatalogue), whatsApp);
        // The order and the entries never depend on the country.
        QCOMPARE(ids(smsCatalogue),
                 (QStringList{u"mspace"_s, u"africastalking"_s, u"termii"_s, u"twilio"_s, u"msg91"_s}));
        QCOMPARE(ids(whatsAppCatalogue),
                 (QStringList{u"mspace"_s, u"meta_cloud"_s, u"twilio"_s, u"infobip"_s}));
    }

    // Each entry as the settings page shows it: names, channel, region and where it leads.
    void entries_data() {
        QTest::addColumn<QString>("catalogue");
        // Counts from 0, while the row names count from 1. Moving or inserting a catalogue entry
        // means renumbering the rows after it.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("endpointPath"); // "<host>" for a bare SMTP host, "" for none
        QTest::newRow("sms 1") << u"SMS"_s << 0 << u"mspace"_s
                               << u"MSpace Bulk SMS API v2 (Direct Telco Interconnect)"_s << u"KE"_s
                               << u"/smsapi/v2/sendtext"_s;
        QTest::newRow("sms 2") << u"SMS"_s << 1 << u"africastalking"_s << u"Africa's Talking SMS API"_s
                               << u"KE"_s << u"/version1/messaging"_s;
        QTest::newRow("sms 3") << u"SMS"_s << 2 << u"termii"_s
                               << u"Termii Telecom API (Nigeria & West Africa)"_s << u"NG"_s
                               << u"/api/sms/send"_s;
        QTest::newRow("sms 4") << u"SMS"_s << 3 << u"twilio"_s
                               << u"Twilio Programmable Messaging (Global Standard)"_s << u"ALL"_s
                               << u"/2010-04-01/Accounts"_s;
        QTest::newRow("sms 5") << u"SMS"_s << 4 << u"msg91"_s
                               << u"MSG91 Bulk SMS Gateway (India & DLT Compliant)"_s << u"IN"_s
                               << u"/api/v5/flow/"_s;
        QTest::newRow("whatsapp 1") << u"WHATSAPP"_s << 0 << u"mspace"_s
                                    << u"MSpace WhatsApp Business Gateway (Recommended)"_s << u"KE"_s
                                    << u"/newSMS/WhatsAppAPI"_s;
        QTest::newRow("whatsapp 2") << u"WHATSAPP"_s << 1 << u"meta_cloud"_s
                                    << u"Meta / WhatsApp Business Cloud API (Official Global)"_s << u"ALL"_s
                                    << u"/v19.0"_s;
        QTest::newRow("whatsapp 3") << u"WHATSAPP"_s << 2 << u"twilio"_s << u"Twilio WhatsApp API"_s
                                    << u"ALL"_s << u"/2010-04-01/Accounts"_s;
        QTest::newRow("whatsapp 4") << u"WHATSAPP"_s << 3 << u"infobip"_s
                                    << u"Infobip WhatsApp Business API"_s << u"ALL"_s
                                    << u"/whatsapp/1/message/template"_s;
        QTest::newRow("email 1") << u"EMAIL"_s << 0 << u"mspace"_s
                                 << u"MSpace Bulk Email & Business Mail (Recommended)"_s << u"ALL"_s
                                 << u"/email/api/send"_s;
        QTest::newRow("email 2") << u"EMAIL"_s << 1 << u"gmail"_s << u"Google Workspace / Gmail SMTP"_s
                                 << u"ALL"_s << u"<host>"_s;
        QTest::newRow("email 3") << u"EMAIL"_s << 2 << u"office365"_s << u"Microsoft 365 / Outlook SMTP"_s
                                 << u"ALL"_s << u"<host>"_s;
        // The name speaks of an API, but the endpoint is a bare host like those of the SMTP
        // entries.
        QTest::newRow("email 4") << u"EMAIL"_s << 3 << u"sendgrid"_s << u"Twilio SendGrid API"_s << u"ALL"_s
                                 << u"<host>"_s;
        QTest::newRow("email 5") << u"EMAIL"_s << 4 << u"ses"_s << u"Amazon Simple Email Service (AWS SES)"_s
                                 << u"ALL"_s << u"<host>"_s;
        // The school supplies its own server, so the entry has neither endpoint nor website.
        QTest::newRow("email 6") << u"EMAIL"_s << 5 << u"custom_smtp"_s
                                 << u"Custom School Mail Server (Self-Hosted / cPanel)"_s << u"ALL"_s
                                 << u""_s;
    }

    void entries() {
        QFETCH(QString, catalogue);
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, region);
        QFETCH(QString, endpointPath);
        const QList<ProviderInfo> list = catalogueNamed(catalogue);
        // Checked before the entry is read, because at() requires an index inside the list; a
        // failure here leaves the function first.
        QCOMPARE(list.size(), catalogue == QLatin1String("SMS")     ? 5
                              : catalogue == QLatin1String("EMAIL") ? 6
                                                                    : 4);
        const ProviderInfo &entry = list.at(index);
        QCOMPARE(entry.id, id);
        QCOMPARE(entry.name, name);
        QCOMPARE(entry.channel, catalogue);
        QCOMPARE(entry.region, region);
        // Only its presence matters here; descriptionsNameTheEndpoints compares some of the texts
        // word for word.
        QVERIFY(!entry.description.isEmpty());
        // Nothing can be redirected for an entry without an address, so the row ends before the
        // fake is set up.
        if (endpointPath.isEmpty()) {
            QVERIFY(entry.endpoint.isEmpty());
            QVERIFY(entry.website.isEmpty());
            return;
        }
        QCOMPARE(QUrl(entry.website).scheme(), QStringLiteral("https"));
        if (endpointPath == QLatin1String("<host>")) {
            QVERIFY(!entry.endpoint.isEmpty());
            // No slash and no colon rules out a scheme, a path and a port: something like
            // "host:587" would fail.
            QVERIFY(!entry.endpoint.contains(QLatin1Char('/')));
            QVERIFY(!entry.endpoint.contains(QLatin1Char(':')));
        } else {
            // Scheme and path are pinned, but the host only has to be there, so a provider's
            // change of host does not break the row.
            const QUrl url(entry.endpoint);
            QCOMPARE(url.scheme(), QStringLiteral("https"));
            QVERIFY(!url.host().isEmpty());
            QCOMPARE(url.path(), endpointPath);
        }

        // Under the test override every address leads to the loopback fake, path unchanged.
        LoopbackProviders fake(40125);
        // The catalogue has to be read again once the fake exists: list was filled earlier and
        // still holds the https addresses.
        const QList<ProviderInfo> faked = catalogueNamed(catalogue);
        const QString endpoint = faked.at(index).endpoint;
        if (endpointPath == QLatin1String("<host>"))
            QCOMPARE(endpoint, QStringLiteral("127.0.0.1"));
        else
            QCOMPARE(endpoint, QStringLiteral("http://127.0.0.1:40125") + endpointPath);
    }

    // The descriptions that name where the default provider's traffic goes follow the hosts.
    void descriptionsNameTheEndpoints() {
        // The port differs from the 40125 in entries(), so a text kept from that test would not
        // match here.
        LoopbackProviders fake(40126);
        const ProviderInfo sms = gateways()->smsProviderCatalogue(QStringLiteral("KE")).at(0);
        QCOMPARE(
            sms.description,
            QStringLiteral("⭐ Recommended for Kenya & East Africa: Direct telco route (Safaricom, Airtel, "
                           "Telkom) via http://127.0.0.1:40126/smsapi/v2/sendtext with custom Alphanumeric "
                           "Sender ID and 99.9% delivery rate."));
        const ProviderInfo whatsApp = gateways()->whatsAppProviderCatalogue(QStringLiteral("KE")).at(0);
        QCOMPARE(
            whatsApp.description,
            QStringLiteral("⭐ Recommended for Kenya & East Africa: Native WhatsApp Business API "
                           "(http://127.0.0.1:40126/newSMS/WhatsAppAPI) with instant text and parent notice "
                           "template broadcasts."));
        // This catalogue takes no country, so its texts and its flag are the same for every
        // school.
        const QList<ProviderInfo> email = gateways()->emailProviderCatalogue();
        // Only the mail hosts are replaced. The ports in the texts stay 465 and 587 and do not
        // become the fake's 40126.
        QCOMPARE(
            email.at(0).description,
            QStringLiteral("⭐ Recommended Partner: Official MSpace High-Deliverability Email API (127.0.0.1) "
                           "& SMTP Relay (127.0.0.1:465) with SSL/TLS, SPF/DKIM whitelisting, and 99.9% "
                           "inbox placement."));
        QCOMPARE(email.at(1).description,
                 QStringLiteral("Send via Google Workspace domain (127.0.0.1:587) using an App Password."));
        QCOMPARE(email.at(2).description,
                 QStringLiteral("Send via Microsoft 365 Exchange Online (127.0.0.1:587) with STARTTLS."));
        QCOMPARE(recommendedIds(email), QStringList{u"mspace"_s});
    }
};

// Supplies a main() with a QCoreApplication and no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(ProviderCataloguesTest)
#include "tst_provider_catalogues.moc"
