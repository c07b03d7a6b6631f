/*
 * Builds the settings page and carries values between its fields and the stores behind them. The
 * constructor builds the cards and then fills them through refreshSettings, which runs again after
 * a successful save or an accepted wizard, so the fields show what is stored. Profile and campus
 * saves go through storeSettingsWithEntry, which ties the values to their audit entry; language,
 * currency and curricula are applied as one change. If the settings cannot be read,
 * m_settingsUnread keeps the failure, and the profile and campus saves refuse until a later
 * refresh succeeds.
 */
#include "ui/pages/settings/SettingsPage.h"

#include "core/audit/AuditTrail.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/util/Clock.h"
#include "documents/kit/SchoolProfile.h"
#include "ui/pages/settings/InstitutionalSetupWizard.h"
#include "ui/pages/settings/SettingsCards.h"
#include "ui/widgets/MultiSelectComboBox.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"
#include "ui/widgets/UnreadRecords.h"

#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <utility>

namespace quellora {

using namespace settingscards;

namespace {

// Serves three places that have to agree: the first text of the colour field, the value shown when
// no colour is stored, and the starting colour of the dialog when the field is blank.
const QString kDefaultPrimaryColour = QStringLiteral("#1e3a8a");
const QString kDefaultAccentColour = QStringLiteral("#d97706");
// Shown when no campus name is stored, and stored when the field is saved blank.
const QString kDefaultCampus = QStringLiteral("Main Campus");
const QSize kLogoBox(64, 64);

// The settings and the "SETTINGS_UPDATE" entry that records them go in together or not at all:
// an entry for a save that did not happen, or a save without its entry, would mislead whoever
// reads the log. The school's set-up is a head's, asked of the file under the write lock.
bool storeSettingsWithEntry(const QList<std::pair<QString, QString>> &values, const QString &details,
                            QString *error) {
    // The work is handed over as a function whose false return refuses the change. Both failing
    // paths inside it pass the same error pointer, so the caller can show the reason whichever
    // step failed.
    DatabaseManager *dm = DatabaseManager::instance();
    SettingsStore store(dm->database());
    return dm->applySchoolSetup(
        [&] {
            // Stops at the first value refused, so neither the later values nor the entry are
            // tried. A null QString is swapped for a non-null one because Qt's SQL drivers bind a
            // null string as NULL, not as empty text.
            for (const auto &[key, value] : values)
                if (!store.setValue(key, value.isNull() ? QStringLiteral("") : value, error)) return false;
            // The entry goes last and its result is the result of the whole: if it cannot be
            // written, the values above it are refused as well.
            return dm->auditTrail().append(QStringLiteral("SETTINGS_UPDATE"), details, error);
        },
        error);
}

} // namespace

// The order matters: the column layout must exist before the cards are put into it, and all cards
// must exist before the refresh at the end. The language, curricula and currency card sits outside
// the scroll area and stays in view while the rest scrolls.
SettingsPage::SettingsPage(QWidget *parent) : Page(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);

    layout->addWidget(
        makeLabel(QStringLiteral("School Settings, Curricula & System Preferences"), "pageTitle", this));
    layout->addWidget(buildLocalizationCard());

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    // The content takes the width of the viewport. As the horizontal bar is switched off below,
    // anything wider would be cut off, so cards have to fit their column; resizeEvent stacks the
    // columns when the page gets narrow.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleRole(scroll, "dashboardScroll");
    auto *content = new QWidget(scroll);
    setStyleRole(content, "dashboardContent");
    m_columnsLayout = new QBoxLayout(QBoxLayout::LeftToRight, content);
    m_columnsLayout->setContentsMargins(0, 0, 0, 0);
    m_columnsLayout->setSpacing(16);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // Both columns get the same stretch factor, so they share the spare width evenly while they
    // stand side by side.
    m_columnsLayout->addWidget(buildIdentityCard(), 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(14);
    right->addWidget(buildDesktopCard());
    right->addWidget(buildBackupCard());
    right->addWidget(buildGatewayCard());
    right->addWidget(buildCampusCard());
    right->addStretch();
    m_columnsLayout->addLayout(right, 1);

    // Turns the backup card's request into the general navigation signal, so the card's builder
    // need not know the page index.
    connect(this, &SettingsPage::openBackupAndPeriodRequested, this,
            [this] { emit navigateRequested(BackupPageIndex); });

    // Comes last because it writes to the widgets of the cards built above through their member
    // pointers.
    refreshSettings();
}

// Each list shows a readable label and carries the code as item data; loading, comparing and
// saving work on the codes alone. Of the three lists only the language takes effect at once;
// curricula and currency wait for the Apply button.
QWidget *SettingsPage::buildLocalizationCard() {
    QFrame *card = makeCard(this, QMargins(14, 12, 14, 12), 10);
    card->setObjectName(QStringLiteral("localizationCard"));
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(cardTitle(QStringLiteral("Language, Curricula & Currency"), card));

    QPushButton *wizard = makeStyledButton(QStringLiteral("Launch School Setup Wizard..."), nullptr, card);
    connect(wizard, &QPushButton::clicked, this, &SettingsPage::onLaunchSetupWizard);
    layout->addWidget(makeFlowContainer({wizard}, card, 8, 6));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    // Columns 0 and 2 hold captions, 1 and 3 hold fields. Only the field columns stretch, equally,
    // so captions keep their natural width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    auto caption = [card](const char *text) {
        return makeLabel(QString::fromUtf8(text), "filterCaption", card);
    };

    m_languageCombo = new QComboBox(card);
    m_languageCombo->setObjectName(QStringLiteral("languageCombo"));
    // The box asks for about ten characters whatever its longest label, so a long language name
    // does not widen the card; the currency box below follows the same rule.
    m_languageCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_languageCombo->setMinimumContentsLength(10);
    for (const LanguageOption &language : LocalizationManager::supportedLanguages())
        m_languageCombo->addItem(
            QStringLiteral("%1  %2 (%3)").arg(language.flag, language.englishLabel, language.nativeName),
            language.code);

    m_curriculaSelect = new MultiSelectComboBox(card);
    m_curriculaSelect->setObjectName(QStringLiteral("curriculaSelect"));
    m_curriculaSelect->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_curriculaSelect->setMinimumWidth(140);
    m_curriculaSelect->setPlaceholderText(QStringLiteral("Select one or more curricula..."));
    for (const CurriculumDefinition &curriculum : CurriculumRegistry::instance()->curricula())
        m_curriculaSelect->addItem(
            QStringLiteral("%1  %2 \u2014 %3").arg(curriculum.flag, curriculum.name, curriculum.region),
            curriculum.id, false);

    m_currencyCombo = new QComboBox(card);
    m_currencyCombo->setObjectName(QStringLiteral("currencyCombo"));
    m_currencyCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_currencyCombo->setMinimumContentsLength(10);
    for (const CurrencyOption &currency : LocalizationManager::supportedCurrencies())
        m_currencyCombo->addItem(
            QStringLiteral("%1 \u2014 %2 (%3)").arg(currency.code, currency.name, currency.symbol),
            currency.code);

    m_currencySymbolEdit = new QLineEdit(card);
    m_currencySymbolEdit->setObjectName(QStringLiteral("currencySymbol"));
    m_currencySymbolEdit->setMaximumWidth(80);
    QPushButton *apply = makeStyledButton(QStringLiteral("Apply Settings"), "SuccessButton", card);
    connect(apply, &QPushButton::clicked, this, &SettingsPage::onSaveLocalizationSettings);
    auto *symbolRow = new QHBoxLayout;
    symbolRow->addWidget(m_currencySymbolEdit);
    symbolRow->addSpacing(8);
    symbolRow->addWidget(apply);
    symbolRow->addStretch();

    grid->addWidget(caption("Display Language:"), 0, 0);
    grid->addWidget(m_languageCombo, 0, 1);
    grid->addWidget(caption("Curricula Offered:"), 0, 2);
    grid->addWidget(m_curriculaSelect, 0, 3);
    grid->addWidget(caption("Fee Currency:"), 1, 0);
    grid->addWidget(m_currencyCombo, 1, 1);
    grid->addWidget(caption("Symbol:"), 1, 2);
    grid->addLayout(symbolRow, 1, 3);
    layout->addLayout(grid);

    // Connected only once filled, so that filling the lists applies nothing.
    connect(m_languageCombo, &QComboBox::currentIndexChanged, this, &SettingsPage::onLanguageComboChanged);
    connect(m_curriculaSelect, &MultiSelectComboBox::selectionChanged, this,
            &SettingsPage::onCurriculaSelectionChanged);
    connect(m_currencyCombo, &QComboBox::currentIndexChanged, this, &SettingsPage::onCurrencyComboChanged);
    return card;
}

// makeLabel switches word wrap on; here it is switched off again, so a caption stays on one line
// and its column becomes as wide as the longest caption.
QLabel *SettingsPage::identityLabel(const QString &text, QWidget *parent) const {
    auto *label = makeLabel(text, "filterCaption", parent);
    label->setWordWrap(false);
    return label;
}

// Makes a swatch, a text field and a Pick button in one row. Swatch and field go back through the
// pointers into the page's members, and both buttons run the same slot. The swatch has no colour
// yet: showColour paints it at the first refresh.
QWidget *SettingsPage::colourRow(QLineEdit **field, QPushButton **swatch, const QString &initial,
                                 void (SettingsPage::*pick)(), QWidget *parent) {
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    *swatch = new QPushButton(row);
    (*swatch)->setFixedSize(24, 24);
    (*swatch)->setCursor(Qt::PointingHandCursor);
    *field = new QLineEdit(initial, row);
    // As wide as a colour's name in the field's own font, frame and padding: the size hint is
    // seventeen x's wide inside that chrome.
    (*field)->ensurePolished();
    const QFontMetrics metrics = (*field)->fontMetrics();
    // Takes the text part out of the size hint and leaves the frame and padding. With an x 7
    // pixels wide and a hint of 139, that is 139 - 17 * 7 = 20, and the field then becomes 20 plus
    // the width of the sample colour name.
    const int chrome = (*field)->sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
    (*field)->setFixedWidth(chrome + metrics.horizontalAdvance(QStringLiteral("#DDDDDD")));
    QPushButton *pickButton = makeStyledButton(QStringLiteral("Pick"), "SecondaryButton", row);
    connect(*swatch, &QPushButton::clicked, this, pick);
    connect(pickButton, &QPushButton::clicked, this, pick);
    layout->addWidget(*swatch);
    layout->addWidget(*field);
    layout->addWidget(pickButton);
    layout->addStretch();
    return row;
}

// Holds the fields that onSaveSchoolProfile stores together with its one button. The phone field
// made here also serves the gateway tests, so the card is needed even by code that has nothing to
// do with the profile.
QWidget *SettingsPage::buildIdentityCard() {
    QFrame *card = makeCard(this, QMargins(18, 16, 18, 16), 10);
    card->setObjectName(QStringLiteral("identityCard"));
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(cardTitle(QStringLiteral("School Identity, Branding & Academic Session"), card));

    auto *logoRow = new QHBoxLayout;
    logoRow->setSpacing(12);
    m_logoPreview = new QLabel(card);
    m_logoPreview->setObjectName(QStringLiteral("logoPreview"));
    m_logoPreview->setFixedSize(56, 56);
    m_logoPreview->setAlignment(Qt::AlignCenter);
    setStyleRole(m_logoPreview, "logoTile");
    logoRow->addWidget(m_logoPreview);
    auto *logoColumn = new QVBoxLayout;
    logoColumn->setSpacing(4);
    logoColumn->addWidget(makeLabel(QStringLiteral("Official School Logo / Crest:"), "paneHeading", card));
    auto *pathRow = new QHBoxLayout;
    m_logoPathEdit = new QLineEdit(card);
    m_logoPathEdit->setObjectName(QStringLiteral("logoPath"));
    // The path changes only by browsing or by a refresh, never by typing, so the preview beside it
    // can be updated at those two points and needs no watch on the text.
    m_logoPathEdit->setReadOnly(true);
    m_logoPathEdit->setPlaceholderText(QStringLiteral("No custom logo selected (using official crest)"));
    QPushButton *browse = makeStyledButton(QStringLiteral("Browse Logo Image..."), "SecondaryButton", card);
    connect(browse, &QPushButton::clicked, this, &SettingsPage::onBrowseLogo);
    pathRow->addWidget(m_logoPathEdit, 1);
    pathRow->addWidget(browse);
    logoColumn->addLayout(pathRow);
    logoRow->addLayout(logoColumn, 1);
    layout->addLayout(logoRow);

    // Creates a field, stores it in the page's member and returns it, so that a single expression
    // can both make and place it.
    auto field = [card](QLineEdit **edit, const char *name) {
        *edit = new QLineEdit(card);
        (*edit)->setObjectName(QString::fromUtf8(name));
        return *edit;
    };
    // Four columns: caption, field, caption, field. The rows are numbered by hand from 0 to 11, so
    // a row put in the middle means renumbering those after it; two widgets given the same cell
    // would lie on top of each other.
    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(7);
    grid->setHorizontalSpacing(10);
    auto caption = [this, card](const char *text) { return identityLabel(QString::fromUtf8(text), card); };
    // A caption and a field across the rest of its row. Motto, slogan, address and email take a
    // whole row too: in half a row at 1366 wide the demonstration school's values lose their
    // beginning.
    auto wholeRow = [&](int row, const char *text, QLineEdit **edit, const char *name) {
        grid->addWidget(caption(text), row, 0);
        grid->addWidget(field(edit, name), row, 1, 1, 3);
    };
    wholeRow(0, "School Name:", &m_schoolNameEdit, "schoolName");
    wholeRow(1, "School Motto:", &m_mottoEdit, "schoolMotto");
    wholeRow(2, "School Slogan:", &m_sloganEdit, "schoolSlogan");
    wholeRow(3, "Mission Statement:", &m_missionEdit, "schoolMission");
    wholeRow(4, "Vision Statement:", &m_visionEdit, "schoolVision");
    // Each brand colour on a row of its own: side by side, the two fields with their swatches and
    // buttons made the card wider than its half of a laptop screen.
    grid->addWidget(caption("Primary Brand:"), 5, 0);
    grid->addWidget(colourRow(&m_primaryColorEdit, &m_primarySwatch, kDefaultPrimaryColour,
                              &SettingsPage::onPickPrimaryColor, card),
                    5, 1, 1, 3);
    grid->addWidget(caption("Accent Brand:"), 6, 0);
    grid->addWidget(colourRow(&m_accentColorEdit, &m_accentSwatch, kDefaultAccentColour,
                              &SettingsPage::onPickAccentColor, card),
                    6, 1, 1, 3);
    // Named here because colourRow creates its field without an object name.
    m_primaryColorEdit->setObjectName(QStringLiteral("primaryColor"));
    m_accentColorEdit->setObjectName(QStringLiteral("accentColor"));
    grid->addWidget(caption("NEMIS / MoE:"), 7, 0);
    grid->addWidget(field(&m_nemisEdit, "nemisCode"), 7, 1);
    grid->addWidget(caption("Official Phone:"), 7, 2);
    grid->addWidget(field(&m_phoneEdit, "schoolPhone"), 7, 3);
    wholeRow(8, "Postal Address:", &m_addressEdit, "schoolAddress");
    wholeRow(9, "Official Email:", &m_emailEdit, "schoolEmail");
    wholeRow(10, "Principal / Head:", &m_principalEdit, "principalName");
    grid->addWidget(caption("Academic Year:"), 11, 0);
    grid->addWidget(field(&m_academicYearEdit, "academicYear"), 11, 1);
    grid->addWidget(caption("Current Term:"), 11, 2);
    grid->addWidget(field(&m_currentTermEdit, "currentTerm"), 11, 3);
    layout->addLayout(grid);

    QPushButton *save =
        makeStyledButton(QStringLiteral("Save Institution Profile && Branding"), "SuccessButton", card);
    connect(save, &QPushButton::clicked, this, &SettingsPage::onSaveSchoolProfile);
    layout->addWidget(save, 0, Qt::AlignLeft);
    layout->addStretch();
    return card;
}

// The campus name has a save of its own, so it can be changed without storing whatever stands
// unsaved in the profile fields.
QWidget *SettingsPage::buildCampusCard() {
    QFrame *card = makeCard(this, QMargins(20, 18, 20, 18), 12);
    card->setObjectName(QStringLiteral("campusCard"));
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(cardTitle(QStringLiteral("Campus & Branch"), card));
    auto *form = new QFormLayout;
    form->setSpacing(10);
    m_campusEdit = new QLineEdit(card);
    m_campusEdit->setObjectName(QStringLiteral("campusName"));
    m_campusEdit->setPlaceholderText(QStringLiteral("e.g. Main Campus or Westlands Branch"));
    form->addRow(identityLabel(QStringLiteral("Campus / Branch:"), card), m_campusEdit);
    QPushButton *save =
        makeStyledButton(QStringLiteral("Save Campus Configuration"), "SecondaryButton", card);
    connect(save, &QPushButton::clicked, this, &SettingsPage::onSaveCampusSettings);
    // The empty caption puts the button in the field column, under the name field.
    form->addRow(QString(), save);
    layout->addLayout(form);
    return card;
}

// Chooses between two columns and one. The null check is for a resize that arrives before the
// constructor has made the layout.
void SettingsPage::resizeEvent(QResizeEvent *event) {
    Page::resizeEvent(event);
    if (!m_columnsLayout) return;
    // The limit itself still stacks: a page exactly kStackedUpToWidth wide has one column, and one
    // pixel more gives two.
    const QBoxLayout::Direction wanted =
        width() <= kStackedUpToWidth ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (m_columnsLayout->direction() != wanted) m_columnsLayout->setDirection(wanted);
}

// Fills the page from the stores, and writes over what was typed but not saved in any card with
// fields. That is why the saves call it only after they have succeeded.
void SettingsPage::refreshSettings() {
    noteRead();
    LocalizationManager *locale = LocalizationManager::instance();
    {
        // Showing the stored language must not count as choosing it: without the blocker a change
        // of index would run onLanguageComboChanged, which writes to the school's file.
        const QSignalBlocker blocker(m_languageCombo);
        const int index = itemWithData(m_languageCombo, locale->currentLanguage());
        if (index >= 0) m_languageCombo->setCurrentIndex(index);
    }
    // Checking the stored curricula moves the currency as a user's choice would; the stored
    // currency and symbol are put back right after.
    m_curriculaSelect->setSelectedData(CurriculumRegistry::instance()->selectedCurriculumIds());
    {
        // Blocked so that the currency slot does not replace the symbol; the symbol is set by its
        // own line below.
        const QSignalBlocker blocker(m_currencyCombo);
        const int index = itemWithData(m_currencyCombo, locale->currencyCode());
        if (index >= 0) m_currencyCombo->setCurrentIndex(index);
    }
    // The symbol is a stored value of its own and may differ from the catalogue's for that
    // currency. It has to come after the curricula step, which can have put the catalogue's symbol
    // into the field.
    m_currencySymbolEdit->setText(locale->currencySymbol());
    refreshGatewayGroup();

    DatabaseManager *dm = DatabaseManager::instance();
    // Read together; settings that could not be read leave the fields empty (never a default the
    // next save would store) and the saves refuse until they are read.
    const Fetched<QHash<QString, QString>> stored = dm->settings().readAll();
    // Records the outcome for the later saves: an empty Failure lets them through, any other makes
    // them warn and stop. It is set at each refresh, so one good read lifts the refusal.
    m_settingsUnread = stored.ok() ? Failure{} : stored.failure();
    if (!stored.ok()) warnUnreadRecords(this, QStringLiteral("school settings"), stored.failure());
    // The fallback counts only for a key that was never stored. A colour cleared and saved is
    // stored as empty text and comes back empty, not as #1e3a8a. After a failed read no fallback
    // is used at all.
    const auto value = [&stored](const QString &key, const QString &fallback) {
        return stored.ok() ? stored.value().value(key, fallback) : QString();
    };
    const auto show = [&value](QLineEdit *edit, const char *key, const QString &fallback = QString()) {
        edit->setText(value(QString::fromUtf8(key), fallback));
        // A value longer than its field reads from its beginning, whole in the tooltip, rather
        // than as its last words (", Integrity & Competency").
        edit->setCursorPosition(0);
        edit->setToolTip(edit->text());
    };
    show(m_schoolNameEdit, "school_name");
    show(m_mottoEdit, "school_motto");
    show(m_sloganEdit, "school_slogan");
    show(m_missionEdit, "school_mission");
    show(m_visionEdit, "school_vision");
    show(m_logoPathEdit, "school_logo_path");
    showLogoPreview(m_logoPathEdit->text());
    showColour(m_primaryColorEdit, m_primarySwatch,
               value(QStringLiteral("school_primary_color"), kDefaultPrimaryColour));
    showColour(m_accentColorEdit, m_accentSwatch,
               value(QStringLiteral("school_accent_color"), kDefaultAccentColour));
    show(m_nemisEdit, "nemis_code");
    show(m_phoneEdit, "school_phone");
    show(m_emailEdit, "school_email");
    show(m_addressEdit, "school_address");
    show(m_principalEdit, "principal_name");
    // A suggestion from today's date while no year is stored; it becomes the school's own only
    // when the profile is saved.
    show(m_academicYearEdit, "academic_year", QString::number(Clock::currentDate().year()));
    show(m_currentTermEdit, "current_term", QStringLiteral("Term 1"));
    refreshDesktopCard();
    show(m_campusEdit, "campus_name", kDefaultCampus);
}

// An empty path and a file that cannot be decoded both end in a null image, which the built-in
// icon replaces, so the tile is not left blank by a logo that was moved or damaged. Scaling keeps
// the proportions: 400 by 200 becomes 64 by 32.
void SettingsPage::showLogoPreview(const QString &path) {
    QImage logo = path.isEmpty() ? QImage() : decodeSchoolLogoFile(path);
    if (logo.isNull()) logo.load(QStringLiteral(":/assets/icons/png/quellora-128.png"));
    m_logoPreview->setPixmap(
        QPixmap::fromImage(logo.scaled(kLogoBox, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Field and swatch are set in one place, for both the refresh and the colour dialog, so the two
// show the same colour after either.
void SettingsPage::showColour(QLineEdit *field, QPushButton *swatch, const QString &name) {
    field->setText(name);
    // The school's own colour, whatever the theme: the swatch shows what documents will print.
    // Its edge is the theme's, so a white or a dark brand colour still shows its square.
    swatch->setStyleSheet(QStringLiteral("background-color: %1; border-radius: 6px; border: 1px solid %2;")
                              .arg(name, themeColour("swatch-edge").name()));
}

// After a failed read the fields are empty, and storing them would wipe the school's profile;
// hence the refusal at the top, with the reason kept from that read.
void SettingsPage::onSaveSchoolProfile() {
    if (!m_settingsUnread.isEmpty()) {
        warnUnreadRecords(this, QStringLiteral("school settings"), m_settingsUnread);
        return;
    }
    // The keys have to match those refreshSettings reads, or a saved value would not come back to
    // its field. A new profile field therefore needs a line here and a line there. All texts are
    // trimmed, and a blank one is stored as blank.
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("school_name"), m_schoolNameEdit->text().trimmed()},
        {QStringLiteral("school_motto"), m_mottoEdit->text().trimmed()},
        {QStringLiteral("school_slogan"), m_sloganEdit->text().trimmed()},
        {QStringLiteral("school_mission"), m_missionEdit->text().trimmed()},
        {QStringLiteral("school_vision"), m_visionEdit->text().trimmed()},
        {QStringLiteral("school_logo_path"), m_logoPathEdit->text().trimmed()},
        {QStringLiteral("school_primary_color"), m_primaryColorEdit->text().trimmed()},
        {QStringLiteral("school_accent_color"), m_accentColorEdit->text().trimmed()},
        {QStringLiteral("nemis_code"), m_nemisEdit->text().trimmed()},
        {QStringLiteral("school_phone"), m_phoneEdit->text().trimmed()},
        {QStringLiteral("school_email"), m_emailEdit->text().trimmed()},
        {QStringLiteral("school_address"), m_addressEdit->text().trimmed()},
        {QStringLiteral("principal_name"), m_principalEdit->text().trimmed()},
        {QStringLiteral("academic_year"), m_academicYearEdit->text().trimmed()},
        {QStringLiteral("current_term"), m_currentTermEdit->text().trimmed()},
    };
    QString error;
    if (!storeSettingsWithEntry(values, QStringLiteral("Updated school profile, branding, and colors."),
                                &error)) {
        // The edits stay in the fields, so nothing typed is lost to a busy database.
        Prompts::instance()->warning(this, QStringLiteral("Settings Not Saved"),
                                     QStringLiteral("The school profile could not be saved: %1").arg(error));
        return;
    }
    // Refreshed before the message, so the page behind the prompt already shows the trimmed,
    // stored values.
    refreshSettings();
    Prompts::instance()->information(
        this, QStringLiteral("Settings Saved"),
        QStringLiteral("School profile, logo, mission/vision, and colors have been saved."));
}

// Changes the field and the preview only; the path is stored by the profile's save. A cancelled
// dialog returns an empty path and leaves the present logo alone.
void SettingsPage::onBrowseLogo() {
    const QString path =
        Prompts::instance()->openFileName(this, QStringLiteral("Select School Logo / Crest Image"), QString(),
                                          QStringLiteral("Image Files (*.png *.jpg *.jpeg *.svg *.webp)"));
    if (path.isEmpty()) return;
    m_logoPathEdit->setText(path);
    showLogoPreview(path);
}

void SettingsPage::onPickPrimaryColor() {
    pickColour(m_primaryColorEdit, m_primarySwatch, kDefaultPrimaryColour,
               QStringLiteral("Choose School Primary Brand Color"));
}

void SettingsPage::onPickAccentColor() {
    pickColour(m_accentColorEdit, m_accentSwatch, kDefaultAccentColour,
               QStringLiteral("Choose School Accent Brand Color"));
}

// Starts from the typed colour, or from the default when the field is blank, and changes nothing
// unless the dialog is accepted. The choice comes back as #rrggbb whatever was typed: "navy",
// accepted unchanged, becomes #000080. It is stored only with the profile.
void SettingsPage::pickColour(QLineEdit *field, QPushButton *swatch, const QString &fallback,
                              const QString &title) {
    const QString typed = field->text().trimmed();
    QColorDialog dialog(QColor::fromString(typed.isEmpty() ? fallback : typed), this);
    dialog.setWindowTitle(title);
    if (Prompts::instance()->exec(&dialog) != QDialog::Accepted) return;
    const QColor chosen = dialog.currentColor();
    if (chosen.isValid()) showColour(field, swatch, chosen.name());
}

void SettingsPage::onSaveCampusSettings() {
    // The same refusal as for the profile: after a failed read the field is empty, and saving it
    // would replace the real campus name with the default.
    if (!m_settingsUnread.isEmpty()) {
        warnUnreadRecords(this, QStringLiteral("school settings"), m_settingsUnread);
        return;
    }
    const QString typed = m_campusEdit->text().trimmed();
    // A field of blanks only counts as empty and stores "Main Campus"; "  West  " stores "West".
    // The closing message quotes this value, so the user sees which name was taken.
    const QString stored = typed.isEmpty() ? kDefaultCampus : typed;
    QString error;
    if (!storeSettingsWithEntry({{QStringLiteral("campus_name"), stored}},
                                QStringLiteral("Updated campus name: %1").arg(typed), &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Settings Not Saved"),
                                     QStringLiteral("The campus name could not be saved: %1").arg(error));
        return;
    }
    refreshSettings();
    Prompts::instance()->information(this, QStringLiteral("Campus Settings Saved"),
                                     QStringLiteral("The campus name is now \"%1\".").arg(stored));
}

// Applies a language as soon as it is picked, without the Apply button. It must therefore run for
// a user's choice only, and code that moves the box has to block its signals.
void SettingsPage::onLanguageComboChanged(int index) {
    LocalizationManager *locale = LocalizationManager::instance();
    DatabaseManager *dm = DatabaseManager::instance();
    QString error;
    // The school's language is a head's, as the file holds them now.
    const QString language = m_languageCombo->itemData(index).toString();
    // The two wrappers pass the result outwards: a false from setLanguage refuses the change in
    // applySchoolSetup and ends here with the reason in error. Success returns at once, without a
    // prompt.
    if (applySchoolChoices([&] {
            return dm->applySchoolSetup([&] { return locale->setLanguage(language, &error); }, &error);
        }))
        return;
    // The box shows the language in force, not one the school's file never took.
    {
        const QSignalBlocker blocker(m_languageCombo);
        // The signals are blocked because moving the box back would otherwise run this slot again
        // and try another save.
        m_languageCombo->setCurrentIndex(itemWithData(m_languageCombo, locale->currentLanguage()));
    }
    Prompts::instance()->warning(this, QStringLiteral("Settings Not Saved"),
                                 QStringLiteral("The display language could not be saved: %1").arg(error));
}

// Proposes the currency of the first selected curriculum; those after it have no say. No
// selection, no currency on record or a currency missing from the list leaves the box alone.
// Moving the box runs onCurrencyComboChanged, which brings the symbol along. Nothing is stored
// here.
void SettingsPage::onCurriculaSelectionChanged() {
    const QStringList ids = m_curriculaSelect->selectedData();
    if (ids.isEmpty()) return;
    const QString currency = CurriculumRegistry::instance()->findCurriculum(ids.first()).currencyCode;
    if (currency.isEmpty()) return;
    const int index = itemWithData(m_currencyCombo, currency);
    if (index >= 0) m_currencyCombo->setCurrentIndex(index);
}

// Puts the currency's usual symbol into the field, over one typed earlier, so a symbol of the
// school's own has to be entered after the currency is chosen. An unknown code changes nothing.
void SettingsPage::onCurrencyComboChanged(int index) {
    const QString code = m_currencyCombo->itemData(index).toString();
    for (const CurrencyOption &currency : LocalizationManager::supportedCurrencies())
        if (currency.code == code) {
            m_currencySymbolEdit->setText(currency.symbol);
            return;
        }
}

void SettingsPage::onSaveLocalizationSettings() {
    const QString language = m_languageCombo->currentData().toString();
    const QStringList ids = m_curriculaSelect->selectedData();
    // Checked before anything is written: the seeding below needs at least one curriculum, and
    // refusing here keeps the language and currency from being applied without it.
    if (ids.isEmpty()) {
        Prompts::instance()->warning(
            this, QStringLiteral("Select Curriculum"),
            QStringLiteral("Please select at least one curriculum offered at your school."));
        return;
    }
    const QString currency = m_currencyCombo->currentData().toString();
    const QString symbol = m_currencySymbolEdit->text().trimmed();

    LocalizationManager *locale = LocalizationManager::instance();
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    DatabaseManager *dm = DatabaseManager::instance();
    // One change: a language stored with the currency refused, or curricula without their
    // classes, is a school set up half one way and half the other.
    // A head's, as the file holds them now.
    const auto apply = [&](QString *error) {
        SettingsStore store = dm->settings();
        // The seeding stores the curricula chosen (and the first as the school's own) first.
        return dm->applySchoolSetup(
            [&] {
                // The chain stops at the first step that fails, and its false refuses the whole
                // change. The chosen ids are stored as one comma-separated text in the order of
                // the selection, so an id must not contain a comma.
                return locale->setLanguage(language, error) && locale->setCurrency(currency, symbol, error) &&
                       store.setValue(QStringLiteral("active_curricula"), ids.join(QLatin1Char(',')),
                                      error) &&
                       registry->seedClassesAndSubjects(ids, error);
            },
            error);
    };
    QString error;
    // The selected values were read into locals at the top, so the work uses what was on the
    // screen when Apply was pressed.
    if (!applySchoolChoices([&] { return apply(&error); })) {
        // The choices stay in the fields, so nothing chosen is lost to a busy database.
        Prompts::instance()->warning(
            this, QStringLiteral("Settings Not Saved"),
            QStringLiteral("The curricula, language and currency could not be saved: %1").arg(error));
        return;
    }

    // Translated after the change has been applied, so the confirmation already appears in the new
    // language.
    Prompts::instance()->information(
        this, locale->translate(QStringLiteral("Settings Applied")),
        locale->translate(QStringLiteral("Curricula, display language, and currency settings updated!")));
    refreshSettings();
}

// The wizard stores its own choices when it finishes; the page only has to read them again. A
// cancelled run skips the refresh, so edits not yet saved here stay in their fields.
void SettingsPage::onLaunchSetupWizard() {
    InstitutionalSetupWizard wizard(this);
    if (Prompts::instance()->exec(&wizard) == QDialog::Accepted) refreshSettings();
}

} // namespace quellora
