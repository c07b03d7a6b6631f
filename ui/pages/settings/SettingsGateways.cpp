// The messaging gateway group of the settings page: the providers of e-mail, SMS and WhatsApp,
// their connection tests and their save.

#include "services/messaging/CommunicationGatewayManager.h"
#include "services/messaging/ProviderHosts.h"
#include "ui/pages/settings/SettingsCards.h"
#include "ui/pages/settings/SettingsPage.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/WaitGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace quellora {

using namespace settingscards;
using namespace Qt::StringLiterals;

namespace {

// Stands in when the port field holds no whole number of at least 1; see buildGatewayConfigFromUi.
constexpr int kFallbackSmtpPort = 465;

CommunicationGatewayManager *gateways() {
    return CommunicationGatewayManager::instance();
}

// A secret is hidden on the screen only: text() still returns it in full, and that is how
// buildGatewayConfigFromUi reads it back.
QLineEdit *lineEdit(QWidget *parent, const QString &name, bool secret = false) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (secret) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

// Provider and protocol names are how the choices are told apart, and some are longer than the
// page's right-hand column can give beside a caption: the box asks for more than that room, so
// its row goes under its caption and gets the whole width; the whole name is its tool tip.
void fitComboToRow(QComboBox *combo) {
    // With this policy the width asked for follows the character count set below and not the
    // longest item, so a long catalogue name cannot widen the page.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(40);
    const auto showWhole = [combo] { combo->setToolTip(combo->currentText()); };
    // Callers fit the box before they fill it. The first item added moves the index from -1 to 0,
    // which fires this and gives the tool tip its first text. The combo is also the context
    // object, so the connection ends with it.
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, showWhole);
}

// The name is for the eye; the id, kept as item data, is what the slots look up and what is saved.
// A provider can therefore be renamed in the catalogue without disturbing a stored choice.
QComboBox *providerCombo(const QList<ProviderInfo> &catalogue, const QString &name, QWidget *parent) {
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    fitComboToRow(combo);
    for (const ProviderInfo &provider : catalogue)
        combo->addItem(provider.name, provider.id);
    return combo;
}

// A text row of a gateway tab: its caption, the member that keeps its field, the field's
// object name and placeholder, and whether it holds a secret.
struct TextRow {
    QString label;
    // The address of the page's member pointer, not of a field: addTextRows creates the field and
    // writes it there. The member has to be set this way before a refresh or a save uses it.
    QLineEdit **edit;
    QString name;
    QString placeholder;
    bool secret = false;
};

// The new fields take the form's parent widget as their parent, and a layout has one only after it
// has been put into a widget's layout. gatewayTab does that before it returns, so rows may be
// added only to a form that came from there.
void addTextRows(QFormLayout *form, std::initializer_list<TextRow> rows) {
    QWidget *page = form->parentWidget();
    for (const TextRow &row : rows) {
        *row.edit = lineEdit(page, row.name, row.secret);
        (*row.edit)->setPlaceholderText(row.placeholder);
        form->addRow(row.label, *row.edit);
    }
}

// The catalogue entry's address, or empty for an id the catalogue does not list.
QString catalogueEndpoint(const QList<ProviderInfo> &catalogue, const QString &id) {
    for (const ProviderInfo &provider : catalogue)
        if (provider.id == id) return provider.endpoint;
    return {};
}

// Used for the API key placeholder. If the catalogue has no such entry the result is empty, and
// the placeholder simply ends after its fixed words.
QString emailWebsite() {
    for (const ProviderInfo &provider : gateways()->emailProviderCatalogue())
        if (provider.id == "mspace"_L1) return provider.website;
    return {};
}

// A code outside the table gives "International": "KE" finds its own title, "FR" does not. The
// caller shows a dash instead when detection itself failed, so a failure is not passed off as a
// region.
QString regionTitle(const QString &country) {
    static const QList<std::pair<QLatin1StringView, QString>> titles = {
        {"KE"_L1, u"Kenya & East Africa (KE)"_s},     {"NG"_L1, u"Nigeria & West Africa (NG)"_s},
        {"GB"_L1, u"United Kingdom & Europe (GB)"_s}, {"US"_L1, u"United States & Americas (US)"_s},
        {"IN"_L1, u"India & South Asia (IN)"_s},
    };
    for (const auto &[code, title] : titles)
        if (country == code) return title;
    return u"International"_s;
}

// The last line answers for every id not named above it, so a further provider that can be
// recommended needs a line of its own here or the hint will show the wrong name.
QString recommendedSmsTitle(const QString &provider) {
    if (provider == "mspace"_L1) return u"MSpace Bulk SMS Gateway (Direct Safaricom/Airtel SMPP)"_s;
    if (provider == "termii"_L1) return u"Termii Telecom API"_s;
    if (provider == "msg91"_L1) return u"MSG91 DLT Gateway"_s;
    return u"Twilio Programmable Messaging"_s;
}

// A code the list does not hold leaves the selection where it was instead of blanking the box.
// Choosing the item already current emits no currentIndexChanged, so the provider slots run only
// on a real change.
void selectData(QComboBox *combo, const QString &code) {
    const int index = itemWithData(combo, code);
    if (index >= 0) combo->setCurrentIndex(index);
}

} // namespace

// Builds the whole group. The tab builders create the provider boxes and the test buttons, so they
// have to run before the connections at the end, and the card has to be complete before
// refreshGatewayGroup fills it.
QWidget *SettingsPage::buildGatewayCard() {
    QFrame *card = makeCard(this, QMargins(20, 18, 20, 18), 12);
    card->setObjectName(u"gatewayCard"_s);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(cardTitle(u"📡 Intelligent Communication Gateways (SMS, Email & WhatsApp)"_s, card));

    // makeStyledButton is given no class here; the look comes from the style role set on the next
    // line, and the save button below is done the same way.
    QPushButton *feature = makeStyledButton(u"💡 Request New Feature..."_s, nullptr, card);
    setStyleRole(feature, "printAction");
    connect(feature, &QPushButton::clicked, this, &SettingsPage::onOpenFeatureRequestDialog);
    layout->addWidget(makeFlowContainer({feature}, card, 8, 6));

    m_regionHintLabel = new QLabel(card);
    m_regionHintLabel->setObjectName(u"regionHint"_s);
    // Rich text of the page's own making: the only outside part is a code from a fixed list.
    m_regionHintLabel->setTextFormat(Qt::RichText);
    m_regionHintLabel->setWordWrap(true);
    setStyleRole(m_regionHintLabel, "chip", "ok");
    layout->addWidget(m_regionHintLabel);

    auto *tabs = new QTabWidget(card);
    tabs->setObjectName(u"gatewayTabs"_s);
    tabs->addTab(buildEmailGatewayTab(), u"✉️ Bulk Email (MSpace / SMTP)"_s);
    tabs->addTab(buildSmsGatewayTab(), u"📱 Bulk SMS (MSpace API v2)"_s);
    tabs->addTab(buildWhatsAppGatewayTab(), u"💬 Bulk WhatsApp (Business API)"_s);
    layout->addWidget(tabs);

    m_saveGatewaysButton = makeStyledButton(u"💾 Save Communication Gateways"_s, nullptr, card);
    setStyleRole(m_saveGatewaysButton, "headerAction");
    connect(m_saveGatewaysButton, &QPushButton::clicked, this, &SettingsPage::onSaveCommunicationGateways);
    layout->addWidget(m_saveGatewaysButton, 0, Qt::AlignLeft);

    // Connected only once filled, so that filling the lists changes no field.
    connect(m_emailProviderCombo, &QComboBox::currentIndexChanged, this,
            &SettingsPage::onEmailProviderChanged);
    connect(m_smsProviderCombo, &QComboBox::currentIndexChanged, this, &SettingsPage::onSmsProviderChanged);
    connect(m_whatsAppProviderCombo, &QComboBox::currentIndexChanged, this,
            &SettingsPage::onWhatsAppProviderChanged);
    return card;
}

// The rows appear in the order of the calls below, since each one is appended to the form. The
// test button stays under them although gatewayTab placed it earlier, because the form already has
// its place above it.
QWidget *SettingsPage::buildEmailGatewayTab() {
    QFormLayout *form = nullptr;
    QWidget *page = gatewayTab(&form, &m_testEmailButton, u"🧪 Test Email Connection"_s,
                               &SettingsPage::onTestEmailGateway);
    m_emailProviderCombo = providerCombo(gateways()->emailProviderCatalogue(), u"emailProvider"_s, page);
    m_emailModeCombo = new QComboBox(page);
    m_emailModeCombo->setObjectName(u"emailDeliveryMode"_s);
    fitComboToRow(m_emailModeCombo);
    // "json_api" and "smtp" are the stored values of the delivery mode. The captions may change
    // freely, but a changed code would no longer match the settings already saved, and selectData
    // would leave the box where it stood.
    m_emailModeCombo->addItem(u"MSpace Bulk Email REST API (%1)"_s.arg(defaultEmailApiUrl()), u"json_api"_s);
    m_emailModeCombo->addItem(u"SMTP Secure Relay (%1:465 / 587)"_s.arg(defaultSmtpHost()), u"smtp"_s);
    form->addRow(u"Email Provider:"_s, m_emailProviderCombo);
    form->addRow(u"Delivery Protocol:"_s, m_emailModeCombo);
    addTextRows(form, {{u"Bulk Email API Key:"_s, &m_emailApiKeyEdit, u"emailApiKey"_s,
                        u"MSpace API Key generated at "_s + emailWebsite(), true}});

    m_smtpHostEdit = lineEdit(page, u"smtpHost"_s);
    m_smtpHostEdit->setMinimumWidth(140);
    m_smtpPortEdit = lineEdit(page, u"smtpPort"_s);
    m_smtpPortEdit->setMaximumWidth(80);
    m_smtpSslCheck = new QCheckBox(u"Use SSL / TLS Encryption (Port 465)"_s, page);
    m_smtpSslCheck->setObjectName(u"smtpSsl"_s);
    // Only a starting state that matches the caption's port; refreshGatewayGroup replaces it with
    // the stored flag.
    m_smtpSslCheck->setChecked(true);
    // Flowing, so that in a narrow column the check box goes under the host rather than
    // squeezing it.
    form->addRow(u"SMTP Server && Port:"_s, makeFlowContainer({m_smtpHostEdit, new QLabel(u"Port:"_s, page),
                                                               m_smtpPortEdit, m_smtpSslCheck},
                                                              page, 6, 6));

    const QString sender = QLatin1String(kSampleSenderEmail);
    addTextRows(form, {{u"Sender Email:"_s, &m_senderEmailEdit, u"senderEmail"_s,
                        u"e.g. %1 or admin@school.example.com"_s.arg(sender)},
                       {u"Sender Display Name:"_s, &m_senderNameEdit, u"senderName"_s,
                        u"e.g. Sample Academy Administration"_s},
                       {u"Reply-To Email:"_s, &m_replyToEdit, u"replyToEmail"_s,
                        u"e.g. "_s + QLatin1String(kSampleReplyToEmail)},
                       {u"SMTP Username:"_s, &m_smtpUserEdit, u"smtpUsername"_s,
                        u"e.g. %1 or MSpace SMTP username"_s.arg(sender)},
                       {u"SMTP Password:"_s, &m_smtpPasswordEdit, u"smtpPassword"_s,
                        u"SMTP Password / App Password"_s, true}});
    return page;
}

// Both the key and the secret rows are marked secret, as their fields are shown masked. The
// provider box is filled here but connected later, in buildGatewayCard, so its filling does not
// touch the endpoint.
QWidget *SettingsPage::buildSmsGatewayTab() {
    QFormLayout *form = nullptr;
    QWidget *page =
        gatewayTab(&form, &m_testSmsButton, u"🧪 Test SMS Gateway"_s, &SettingsPage::onTestSmsGateway);
    m_smsProviderCombo = providerCombo(gateways()->smsProviderCatalogue(QString()), u"smsProvider"_s, page);
    form->addRow(u"SMS Gateway:"_s, m_smsProviderCombo);
    addTextRows(form,
                {{u"API Endpoint URL:"_s, &m_smsEndpointEdit, u"smsEndpoint"_s, defaultSmsEndpoint()},
                 {u"SMS Username:"_s, &m_smsUsernameEdit, u"smsUsername"_s, u"Your MSpace portal username"_s},
                 {u"API Key:"_s, &m_smsApiKeyEdit, u"smsApiKey"_s, u"SMS provider API key"_s, true},
                 {u"API Secret / Token:"_s, &m_smsApiSecretEdit, u"smsApiSecret"_s,
                  u"API secret / auth token (if required by provider)"_s, true},
                 {u"Sender ID / Header:"_s, &m_smsSenderIdEdit, u"smsSenderId"_s,
                  u"Registered Alphanumeric Sender ID (e.g. Quellora)"_s}});
    // A placeholder alone would read back as empty text, so the default address is set as real
    // text too. refreshGatewayGroup does the same whenever no endpoint is stored.
    m_smsEndpointEdit->setText(defaultSmsEndpoint());
    return page;
}

// The same shape as the SMS tab. The phone number ID is needed by one provider only, as its
// placeholder says, yet it is read and saved whichever provider is chosen.
QWidget *SettingsPage::buildWhatsAppGatewayTab() {
    QFormLayout *form = nullptr;
    QWidget *page = gatewayTab(&form, &m_testWhatsAppButton, u"🧪 Test WhatsApp Dispatch"_s,
                               &SettingsPage::onTestWhatsAppGateway);
    m_whatsAppProviderCombo =
        providerCombo(gateways()->whatsAppProviderCatalogue(QString()), u"whatsAppProvider"_s, page);
    form->addRow(u"WhatsApp Provider:"_s, m_whatsAppProviderCombo);
    addTextRows(form, {{u"WhatsApp Endpoint:"_s, &m_whatsAppEndpointEdit, u"whatsAppEndpoint"_s,
                        defaultWhatsAppEndpoint()},
                       {u"WhatsApp Username:"_s, &m_whatsAppUsernameEdit, u"whatsAppUsername"_s,
                        u"MSpace WhatsApp Username (X-Username)"_s},
                       {u"WhatsApp API Key:"_s, &m_whatsAppApiKeyEdit, u"whatsAppApiKey"_s,
                        u"MSpace WhatsApp API Key (X-Api-Key) or Meta Token"_s, true},
                       {u"Sender WhatsApp Phone:"_s, &m_whatsAppSenderPhoneEdit, u"whatsAppSenderPhone"_s,
                        u"+2547XXXXXXXX"_s},
                       {u"Phone Number ID:"_s, &m_whatsAppPhoneIdEdit, u"whatsAppPhoneNumberId"_s,
                        u"Meta Phone Number ID (only for Meta Cloud API)"_s}});
    m_whatsAppEndpointEdit->setText(defaultWhatsAppEndpoint());
    return page;
}

// The frame the three tabs share. The form and the test button go back through the two pointers:
// the caller adds its rows to the form, and the button's address is that of a page member, so
// runGatewayTest can disable it later.
QWidget *SettingsPage::gatewayTab(QFormLayout **form, QPushButton **test, const QString &testText,
                                  void (SettingsPage::*runTest)()) {
    auto *page = new QWidget(this);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(10, 12, 10, 10);
    layout->setSpacing(8);
    *form = new QFormLayout;
    (*form)->setSpacing(8);
    (*form)->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // In a narrow column a row too wide for its field (the server row) goes under its label.
    (*form)->setRowWrapPolicy(QFormLayout::WrapLongRows);
    // From here the page's layout owns the form, and the form knows its parent widget, which
    // addTextRows depends on.
    layout->addLayout(*form);
    *test = makeStyledButton(testText, "SecondaryButton", page);
    connect(*test, &QPushButton::clicked, this, runTest);
    layout->addWidget(makeFlowContainer({*test}, page, 8, 8));
    layout->addStretch();
    return page;
}

// Shows the configuration in force, not what was typed; refreshSettings calls it on each load.
// Each provider box is set before the fields its slot can write to, and that order has to be kept
// when a field is added.
void SettingsPage::refreshGatewayGroup() {
    const GatewayConfig config = gateways()->config();
    const Fetched<QString> detected = gateways()->detectCountryProfile();
    // After a failed detection the country is empty. The title then shows a dash, while
    // recommendedSmsProvider is still asked, so the hint always names a provider.
    const QString country = detected.ok() ? detected.value() : QString();
    m_regionHintLabel->setText(
        u"🌍 <b>Intelligent Region Detection: %1</b><br>• Recommended Email Provider: <b>MSpace Business "
        "Email (%2)</b> — High school inbox placement & SSL/TLS.<br>• Recommended Bulk SMS Provider: "
        "<b>%3</b> — Optimized telco routes & verified delivery."_s.arg(
            detected.ok() ? regionTitle(country) : u"\u2014"_s, defaultSmtpHost().toHtmlEscaped(),
            recommendedSmsTitle(gateways()->recommendedSmsProvider(country))));

    // Each field is written after its combo, so the stored values win over what a provider's
    // slot filled in; only the placeholders the slots set remain.
    selectData(m_emailProviderCombo, config.email_provider);
    selectData(m_emailModeCombo, config.email_delivery_mode);
    m_emailApiKeyEdit->setText(config.email_api_key);
    // Here the stored server settings replace the slot's offer. With "gmail" stored beside port
    // 2525, a change of the box first writes 587 and clears SSL; these lines then put back the
    // stored host, 2525 and the stored flag.
    m_smtpHostEdit->setText(config.smtp_host);
    m_smtpPortEdit->setText(QString::number(config.smtp_port));
    m_smtpSslCheck->setChecked(config.smtp_ssl);
    m_senderEmailEdit->setText(config.sender_email);
    m_senderNameEdit->setText(config.sender_name);
    m_replyToEdit->setText(config.reply_to_email);
    m_smtpUserEdit->setText(config.smtp_username);
    m_smtpPasswordEdit->setText(config.smtp_password);

    selectData(m_smsProviderCombo, config.sms_provider);
    m_smsSenderIdEdit->setText(config.sms_sender_id);
    m_smsApiKeyEdit->setText(config.sms_api_key);
    m_smsApiSecretEdit->setText(config.sms_api_secret);
    m_smsUsernameEdit->setText(config.sms_username);
    // A default shown here becomes a stored value at the next save, because the save reads the
    // field and cannot tell a default from a typed address.
    m_smsEndpointEdit->setText(config.sms_endpoint.isEmpty() ? defaultSmsEndpoint() : config.sms_endpoint);

    selectData(m_whatsAppProviderCombo, config.whatsapp_provider);
    m_whatsAppEndpointEdit->setText(config.whatsapp_endpoint.isEmpty() ? defaultWhatsAppEndpoint()
                                                                       : config.whatsapp_endpoint);
    m_whatsAppUsernameEdit->setText(config.whatsapp_username);
    m_whatsAppApiKeyEdit->setText(config.whatsapp_api_key);
    m_whatsAppPhoneIdEdit->setText(config.whatsapp_phone_number_id);
    m_whatsAppSenderPhoneEdit->setText(config.whatsapp_sender_phone);
}

// Turns the fields into a configuration for both the save and the connection tests, so a test
// tries what is on the screen, saved or not. It starts from a fresh GatewayConfig: a setting that
// has no field must be copied from the one in force, as the address below is, or a save would
// reset it.
GatewayConfig SettingsPage::buildGatewayConfigFromUi() const {
    GatewayConfig config;
    // The e-mail API address has no field: the one in force is kept, so a school pointed at
    // another address does not lose it by saving the other settings.
    config.email_api_url = gateways()->config().email_api_url;
    config.email_provider = m_emailProviderCombo->currentData().toString();
    config.email_delivery_mode = m_emailModeCombo->currentData().toString();
    config.sms_provider = m_smsProviderCombo->currentData().toString();
    config.whatsapp_provider = m_whatsAppProviderCombo->currentData().toString();

    config.email_api_key = m_emailApiKeyEdit->text().trimmed();
    config.smtp_host = m_smtpHostEdit->text().trimmed();
    // Worked cases: " 587 " is trimmed and gives 587, while "", "abc", "0" and "-1" all give 465.
    // The flag is needed because toInt returns 0 for text that is no number.
    bool isNumber = false;
    const int port = m_smtpPortEdit->text().trimmed().toInt(&isNumber);
    config.smtp_port = isNumber && port >= 1 ? port : kFallbackSmtpPort;
    config.smtp_ssl = m_smtpSslCheck->isChecked();
    config.smtp_username = m_smtpUserEdit->text().trimmed();
    config.smtp_password = m_smtpPasswordEdit->text().trimmed();
    config.sender_email = m_senderEmailEdit->text().trimmed();
    config.sender_name = m_senderNameEdit->text().trimmed();
    config.reply_to_email = m_replyToEdit->text().trimmed();

    config.sms_endpoint = m_smsEndpointEdit->text().trimmed();
    config.sms_api_key = m_smsApiKeyEdit->text().trimmed();
    config.sms_api_secret = m_smsApiSecretEdit->text().trimmed();
    config.sms_username = m_smsUsernameEdit->text().trimmed();
    config.sms_sender_id = m_smsSenderIdEdit->text().trimmed();

    config.whatsapp_endpoint = m_whatsAppEndpointEdit->text().trimmed();
    config.whatsapp_api_key = m_whatsAppApiKeyEdit->text().trimmed();
    config.whatsapp_username = m_whatsAppUsernameEdit->text().trimmed();
    config.whatsapp_sender_phone = m_whatsAppSenderPhoneEdit->text().trimmed();
    config.whatsapp_phone_number_id = m_whatsAppPhoneIdEdit->text().trimmed();
    return config;
}

// Offers the usual server settings for the chosen provider. A provider outside the table, or an
// index of -1, whose item data is empty, matches nothing and leaves host, port and SSL as they
// are. Nothing is stored before the save.
void SettingsPage::onEmailProviderChanged(int index) {
    struct Relay {
        QLatin1StringView id;
        ProviderHost host;
        int port;
        bool ssl;
    };
    // Host, port and SSL flag of a row belong together and are written together: port 465 goes
    // with the flag set, 587 with it cleared. The host is kept as an enum value, and
    // providerHostName gives the name.
    static constexpr Relay kRelays[] = {
        {"mspace"_L1, ProviderHost::MspaceMailServer, 465, true},
        {"gmail"_L1, ProviderHost::GoogleMailServer, 587, false},
        {"office365"_L1, ProviderHost::MicrosoftMailServer, 587, false},
        {"sendgrid"_L1, ProviderHost::SendGridMailServer, 587, false},
        {"ses"_L1, ProviderHost::AmazonSesMailServer, 587, false},
    };
    const QString id = m_emailProviderCombo->itemData(index).toString();
    for (const Relay &relay : kRelays) {
        if (id != relay.id) continue;
        m_smtpHostEdit->setText(providerHostName(relay.host));
        m_smtpPortEdit->setText(QString::number(relay.port));
        m_smtpSslCheck->setChecked(relay.ssl);
        if (id == "mspace"_L1)
            m_emailApiKeyEdit->setPlaceholderText(u"MSpace API Key generated at "_s + emailWebsite());
        return;
    }
}

// Fills in the catalogue's address for the provider. It also runs when refreshGatewayGroup moves
// the box, but there the stored values are written over its work straight afterwards.
void SettingsPage::onSmsProviderChanged(int index) {
    const QString id = m_smsProviderCombo->itemData(index).toString();
    const QString endpoint = catalogueEndpoint(gateways()->smsProviderCatalogue(QString()), id);
    // Without an address in the catalogue there is nothing to offer, so the one in the field stays
    // and is not blanked.
    if (endpoint.isEmpty()) return;
    m_smsEndpointEdit->setText(endpoint);
    if (id != "mspace"_L1) return;
    // Only an empty field gets the default, so a sender ID already registered and typed in
    // survives a change of provider.
    if (m_smsSenderIdEdit->text().isEmpty()) m_smsSenderIdEdit->setText(u"Quellora"_s);
    m_smsApiKeyEdit->setPlaceholderText(u"MSpace API Key (passed in 'apikey' header)"_s);
    m_smsUsernameEdit->setPlaceholderText(u"MSpace Portal Username"_s);
}

// Like the SMS slot, this one overwrites the endpoint when the choice changes, including a typed
// one, and the key's placeholder tells which kind of credential the provider expects.
void SettingsPage::onWhatsAppProviderChanged(int index) {
    const QString id = m_whatsAppProviderCombo->itemData(index).toString();
    // Only these two have an address of their own to offer; the others keep the field as it is.
    if (id != "mspace"_L1 && id != "meta_cloud"_L1) return;
    m_whatsAppEndpointEdit->setText(catalogueEndpoint(gateways()->whatsAppProviderCatalogue(QString()), id));
    if (id == "mspace"_L1) {
        m_whatsAppApiKeyEdit->setPlaceholderText(u"MSpace WhatsApp API Key (X-Api-Key)"_s);
        m_whatsAppUsernameEdit->setPlaceholderText(u"MSpace WhatsApp Username (X-Username)"_s);
    } else {
        m_whatsAppApiKeyEdit->setPlaceholderText(u"Meta Permanent System User Token"_s);
    }
}

// One path for the three tests. The caller names the manager's method, the target and the two
// titles; ok picks the verified title with an information prompt, otherwise the check title goes
// with a warning.
void SettingsPage::runGatewayTest(GatewayTest test, const QString &target, const QString &verifiedTitle,
                                  const QString &checkTitle) {
    // Taken once, before the wait, so edits made while the test runs do not reach it. The test
    // gets a pointer to this local, which stays alive because the call does not return until the
    // wait is over.
    const GatewayConfig record = buildGatewayConfigFromUi();
    const QPointer<SettingsPage> self(this);
    // The test waits in a nested event loop: no second test or save may start meanwhile, and
    // the window may be closed before the answer comes.
    const WaitGuard wait({m_testEmailButton, m_testSmsButton, m_testWhatsAppButton, m_saveGatewaysButton});
    (gateways()->*test)(
        target,
        [self, verifiedTitle, checkTitle](bool ok, const QString &message) {
            // The guarded pointer turns null when the page is destroyed, and then the answer is
            // dropped: a prompt needs a living parent. For the same reason the callback captures
            // self and copies of the titles, never this.
            if (!self) return;
            if (ok)
                Prompts::instance()->information(self, verifiedTitle, message);
            else
                Prompts::instance()->warning(self, checkTitle, message);
        },
        &record);
}

// The target is the sender address as it stands in the field, untrimmed, while the configuration
// built alongside it carries the trimmed one.
void SettingsPage::onTestEmailGateway() {
    runGatewayTest(&CommunicationGatewayManager::testEmailGateway, m_senderEmailEdit->text(),
                   u"Email Connection Verified"_s, u"Email Connection Check"_s);
}

// The target comes from the identity card: the school's official phone as now shown there, even if
// not saved yet. The gateway tab has no field for it.
void SettingsPage::onTestSmsGateway() {
    runGatewayTest(&CommunicationGatewayManager::testSmsGateway, m_phoneEdit->text(),
                   u"SMS Connection Verified"_s, u"SMS Connection Check"_s);
}

// Uses the official phone too, not the sender's WhatsApp number, which travels inside the
// configuration.
void SettingsPage::onTestWhatsAppGateway() {
    runGatewayTest(&CommunicationGatewayManager::testWhatsAppGateway, m_phoneEdit->text(),
                   u"WhatsApp Connection Verified"_s, u"WhatsApp Connection Check"_s);
}

// A refusal returns before the refresh, which would otherwise put the old stored values over what
// was typed.
void SettingsPage::onSaveCommunicationGateways() {
    QString error;
    if (!gateways()->setConfig(buildGatewayConfigFromUi(), &error)) {
        // What was typed stays in the fields, to be saved again once the cause is mended.
        Prompts::instance()->warning(this, u"Messaging Settings Not Saved"_s, error);
        return;
    }
    Prompts::instance()->information(
        this, u"Messaging Settings Saved"_s,
        u"SMS, Email, and WhatsApp gateway settings have been saved securely."_s);
    // Shows the configuration as stored, with the trimmed texts and the fallback port where one
    // was used.
    refreshSettings();
}

} // namespace quellora
