/*
 * Leads a head of school through four pages and stores the result as the school's configuration in
 * one go. The current step index drives everything visible: the stacked page, the chips, the
 * counter and the footer buttons are all redrawn from it. Choices stay in the page widgets while
 * the user moves back and forth; picking a language changes only the dialog's own captions. The
 * last page shows a summary read from the other pages, and finishing writes all values inside a
 * single transaction, with the completion flag last.
 */
#include "ui/pages/settings/InstitutionalSetupWizard.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/security/AccessPolicy.h"
#include "ui/pages/settings/SetupWizardSteps.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/MultiSelectComboBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Indexed by step, so the order must match the order in which the constructor adds the pages. The
// array is sized by kStepCount, so raising that without adding a text here would leave a null
// entry.
const char *const kChipTexts[InstitutionalSetupWizard::kStepCount] = {
    "1. School Identity", "2. Curriculum", "3. Language & Currency", "4. Review & Launch"};

// The dialog's own texts in the language being chosen, so the choice can be judged before it is
// applied; every language without its own falls back to English.
struct WizardTexts {
    // Filled by position in wizardTexts, so a new or moved member has to be matched in every
    // language there. The texts are UTF-8 and need QString::fromUtf8 when shown.
    const char *title;
    const char *subtitle;
    const char *next;
    const char *previous;
    const char *finish;
    const char *cancel;
};

// The tables are static, so the returned reference stays valid after the call. Codes are matched
// exactly: "fr" gives French, while "FR" or an empty code gives English.
const WizardTexts &wizardTexts(const QString &language) {
    static const WizardTexts english = {
        "Institutional Setup & World Curriculum Wizard",
        "Configure your school identity, national/international curriculum, language, and currency.",
        "Next Step →",
        "← Previous",
        "✓ Apply & Launch Quellora",
        "Cancel"};
    static const WizardTexts french = {
        "Assistant de Configuration & Systèmes Éducatifs Mondiaux",
        "Configurez l'identité de l'établissement, le cursus scolaire, la langue d'affichage et la devise.",
        "Suivant →",
        "← Précédent",
        "✓ Appliquer & Lancer Quellora",
        "Annuler"};
    static const WizardTexts swahili = {
        "Mchawi wa Mipangilio ya Shule & Mitaala ya Kimataifa",
        "Weka utambulisho wa shule yako, mtaala wa kitaifa/kimataifa, lugha ya mfumo, na sarafu ya ada.",
        "Mbele →",
        "← Nyuma",
        "✓ Kamilisha & Fungua Quellora",
        "Ghairi"};
    if (language == QLatin1String("fr")) return french;
    if (language == QLatin1String("sw")) return swahili;
    return english;
}

// Made without text, which the caller sets later. Plain text format keeps any markup characters
// visible as written.
QLabel *headerText(const char *ink, const QString &geometry, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setStyleInk(label, ink);
    label->setStyleSheet(geometry);
    return label;
}

// The caption is left empty here; onLanguageChanged fills it for all the footer buttons.
QPushButton *footerButton(const QString &name, const char *role, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    setStyleRole(button, role);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border-radius: 8px; padding: 9px 20px; font-size: 13px; "
                       "font-weight: 700; }"));
    return button;
}

} // namespace

// The header, pages and footer are built first, because the connections and the closing calls use
// widgets those parts create.
InstitutionalSetupWizard::InstitutionalSetupWizard(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Institutional Setup & Curriculum Wizard"));
    setModal(true);
    setStyleRole(this, "wizardDialog");
    fitWindowToScreen(this, 880, 680, 480, 400);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(buildHeader());

    QScrollArea *scroll = makeWizardScroll(this);
    m_pages = new QStackedWidget(scroll);
    m_pages->setObjectName(QStringLiteral("wizardSteps"));
    setStyleRole(m_pages, "wizardScroll");
    m_identity = new SchoolIdentityStep(m_pages);
    m_curriculum = new CurriculumStep(m_pages);
    m_locale = new LocaleCalendarStep(m_pages);
    m_review = new ReviewLaunchStep(m_pages);
    // The order added is the step index, so it has to agree with kChipTexts, and the review page
    // must stay last because the summary is rebuilt on the final index. The list type is spelled
    // out since the four pointers have different types and share only the PageTab base.
    for (PageTab *step : std::initializer_list<PageTab *>{m_identity, m_curriculum, m_locale, m_review})
        m_pages->addWidget(step);
    scroll->setWidget(m_pages);
    layout->addWidget(scroll, 1);
    layout->addWidget(buildFooter());

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    askBeforeDiscarding(this);
    connect(m_previous, &QPushButton::clicked, this, &InstitutionalSetupWizard::onPrevStep);
    connect(m_next, &QPushButton::clicked, this, &InstitutionalSetupWizard::onNextStep);
    connect(m_finish, &QPushButton::clicked, this, &InstitutionalSetupWizard::onFinishSetup);
    // Connected to the selector inside the curriculum page, so the wizard can pass a curriculum's
    // currency on to the language and currency page.
    connect(m_curriculum->selector(), &MultiSelectComboBox::selectionChanged, this,
            &InstitutionalSetupWizard::onCurriculaChanged);
    // The steps chose their first items before these connections, so building applies nothing.
    connect(m_locale->languageCombo(), &QComboBox::currentIndexChanged, this,
            &InstitutionalSetupWizard::onLanguageChanged);
    connect(m_locale->currencyCombo(), &QComboBox::currentIndexChanged, this,
            &InstitutionalSetupWizard::onCurrencyChanged);

    // The returned currency is ignored on purpose here: opening the wizard must not replace the
    // currency the page already shows. Only a later change of the selection passes it on.
    m_curriculum->describeSelection();
    // No item has index -1, so its data is empty and the captions start in English, whatever
    // language the list shows. Without this call the title and footer buttons would be blank.
    onLanguageChanged(-1);
    // Gives the chips their first styling and sets the counter, which buildHeader leaves empty.
    updateWizardStep();
}

// The title and subtitle get their text from onLanguageChanged, and the counter and chip states
// from updateWizardStep, so this only creates and places them.
QWidget *InstitutionalSetupWizard::buildHeader() {
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("wizardHeaderCard"));
    setStyleRole(card, "wizardCard", "header");
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(10);

    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = headerText("title", QStringLiteral("font-size: 17px; font-weight: 800;"), card);
    m_title->setObjectName(QStringLiteral("wizardTitle"));
    m_subtitle = headerText("muted", QStringLiteral("font-size: 12px;"), card);
    m_subtitle->setObjectName(QStringLiteral("wizardSubtitle"));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    top->addLayout(texts, 1);
    m_counter = new QLabel(card);
    m_counter->setObjectName(QStringLiteral("stepCounter"));
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setMinimumWidth(70);
    setStyleRole(m_counter, "wizardCounter");
    m_counter->setStyleSheet(
        QStringLiteral("font-weight: 800; font-size: 12px; border-radius: 14px; padding: 6px 14px;"));
    top->addWidget(m_counter, 0, Qt::AlignVCenter);
    layout->addLayout(top);

    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    // An arrow goes before every chip but the first, so four chips get three arrows. The arrows
    // stay out of m_chips, which keeps an index in that list equal to the step index.
    for (int i = 0; i < kStepCount; ++i) {
        if (i > 0) {
            QLabel *arrow = headerText("faint", QStringLiteral("font-size: 15px; font-weight: 800;"), card);
            arrow->setText(QStringLiteral("›"));
            // headerText turns wrapping on for sentences; a single sign has nothing to wrap.
            arrow->setWordWrap(false);
            chips->addWidget(arrow);
        }
        auto *chip = new QLabel(QString::fromUtf8(kChipTexts[i]), card);
        chip->setObjectName(QStringLiteral("stepChip%1").arg(i));
        chip->setAlignment(Qt::AlignCenter);
        m_chips.append(chip);
        chips->addWidget(chip, 1);
    }
    layout->addLayout(chips);
    return card;
}

QWidget *InstitutionalSetupWizard::buildFooter() {
    auto *footer = new QWidget(this);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(4, 0, 4, 0);
    m_cancel = footerButton(QStringLiteral("wizardCancel"), "wizardQuiet", footer);
    m_previous = footerButton(QStringLiteral("wizardPrevious"), "wizardQuiet", footer);
    m_next = footerButton(QStringLiteral("wizardNext"), "primaryAction", footer);
    m_finish = footerButton(QStringLiteral("wizardFinish"), "wizardFinish", footer);
    // Hidden until updateWizardStep reaches the last step, where it takes the place of the next
    // button.
    m_finish->hide();
    layout->addWidget(makeFlowContainer({m_cancel, m_previous, m_next, m_finish}, footer, 8, 8));
    return footer;
}

// Stops at the last index: with four steps, 3 stays 3. The page being left is not checked, so the
// user can move on with fields still empty.
void InstitutionalSetupWizard::onNextStep() {
    if (m_currentStep < kStepCount - 1) ++m_currentStep;
    updateWizardStep();
}

// Stops at index 0. What was typed on the page being left stays in its widgets.
void InstitutionalSetupWizard::onPrevStep() {
    if (m_currentStep > 0) --m_currentStep;
    updateWizardStep();
}

// Derives the whole display from m_currentStep, so any code that changes the step has to call this
// afterwards.
void InstitutionalSetupWizard::updateWizardStep() {
    m_pages->setCurrentIndex(m_currentStep);
    // The index counts from zero and the text from one, so index 2 reads "Step 3 of 4".
    m_counter->setText(QStringLiteral("Step %1 of %2").arg(m_currentStep + 1).arg(kStepCount));
    for (int i = 0; i < m_chips.size(); ++i) {
        // On index 2, chips 0 and 1 are "done", chip 2 is "active" and chip 3 is "pending". Going
        // back turns a "done" chip into "active" again, since only the position counts.
        const char *state = i == m_currentStep ? "active" : i < m_currentStep ? "done" : "pending";
        setStyleRole(m_chips[i], "wizardChip", state);
        m_chips[i]->setStyleSheet(QStringLiteral("font-size: 11px; font-weight: %1; padding: 6px 12px; "
                                                 "border-radius: 12px;")
                                      .arg(i == m_currentStep  ? 800
                                           : i < m_currentStep ? 700
                                                               : 600));
    }
    m_previous->setEnabled(m_currentStep > 0);
    const bool last = m_currentStep == kStepCount - 1;
    m_next->setVisible(!last);
    m_finish->setVisible(last);
    // Rebuilt on each arrival at the last step, so changes made after going back show up in the
    // summary.
    if (last) rebuildSummary();
}

// Reads the widgets of the other pages directly and stores nothing, so the user reviews what is
// about to be applied and not what is currently saved.
void InstitutionalSetupWizard::rebuildSummary() {
    QStringList curricula, grading;
    // Both lists are filled in the order of the chosen ids, so the first grading scale belongs to
    // the first curriculum. Two curricula with the same scale show it twice.
    for (const QString &id : m_curriculum->chosenIds()) {
        const CurriculumDefinition curriculum = CurriculumRegistry::instance()->findCurriculum(id);
        curricula << QStringLiteral("%1 %2 (%3)").arg(curriculum.flag, curriculum.name, curriculum.region);
        grading << curriculum.gradingScaleName;
    }
    const QString symbol = m_locale->symbolEdit()->text();
    m_review->showSummary({
        {QStringLiteral("School Name:"), m_identity->typed(QStringLiteral("school_name")), 800, "ink"},
        {QStringLiteral("Campus / Branch:"), m_identity->typed(QStringLiteral("campus_name")), 700, "ink"},
        {QStringLiteral("Principal / Head:"), m_identity->typed(QStringLiteral("principal_name")), 700,
         "ink"},
        {QStringLiteral("Active Curricula:"), curricula.join(QLatin1Char('\n')), 800, "brand-role"},
        {QStringLiteral("Grading Systems:"), grading.join(QStringLiteral(" | ")), 700, "ink"},
        {QStringLiteral("Display Language:"), m_locale->languageCombo()->currentText(), 700, "ink"},
        {QStringLiteral("Fee Currency:"),
         QStringLiteral("%1 (Symbol: %2)").arg(m_locale->currencyCombo()->currentText(), symbol), 800,
         "wizard-money"},
        {QStringLiteral("Academic Calendar:"),
         QStringLiteral("Year %1 — %2")
             .arg(m_locale->yearEdit()->text(), m_locale->divisionCombo()->currentText()),
         700, "ink"},
    });
}

// An empty result means there is no currency to suggest, and the one on the other page is then
// left alone.
void InstitutionalSetupWizard::onCurriculaChanged() {
    const QString currency = m_curriculum->describeSelection();
    if (!currency.isEmpty()) m_locale->selectCurrency(currency);
}

// Changes only this dialog's captions. The application's language is set in onFinishSetup, so
// cancelling leaves it as it was.
void InstitutionalSetupWizard::onLanguageChanged(int index) {
    const WizardTexts &texts = wizardTexts(m_locale->languageCombo()->itemData(index).toString());
    // Labels without a buddy show "&" as it is, so the title needs none of the doubling used for
    // the buttons below.
    m_title->setText(QString::fromUtf8(texts.title));
    m_subtitle->setText(QString::fromUtf8(texts.subtitle));
    // A button reads "&" as its shortcut mark; doubled, it is shown as written.
    const auto caption = [](const char *text) { return QString::fromUtf8(text).replace(u'&', u"&&"_qs); };
    m_next->setText(caption(texts.next));
    m_previous->setText(caption(texts.previous));
    m_finish->setText(caption(texts.finish));
    m_cancel->setText(caption(texts.cancel));
}

void InstitutionalSetupWizard::onCurrencyChanged(int index) {
    m_locale->showCurrency(index);
}

// Refuses first if a page could not read its stored values, then runs all writes as one unit, and
// closes the wizard only if every one succeeded. On any failure the dialog stays open with the
// entries as typed.
void InstitutionalSetupWizard::onFinishSetup() {
    // Fields that show no stored value of the school's are not stored over it.
    for (const Failure &why : {m_identity->unreadWhy(), m_locale->unreadWhy()}) {
        // An empty failure means the page read its values. The first page that did not is
        // reported, and nothing has been written by then.
        if (why.isEmpty()) continue;
        warnUnreadRecords(this, QStringLiteral("school settings"), why);
        return;
    }
    DatabaseManager *dm = DatabaseManager::instance();
    bool allStored = true;
    const auto store = [dm, &allStored](const QString &key, const QString &value) {
        // The write stands before the &&, so it runs even after an earlier one has failed; swapped
        // round, the short circuit would skip it. Once false, allStored stays false.
        allStored = dm->setSetting(key, value) && allStored;
    };
    // Tells the two kinds of failure apart afterwards: it stays false if the writes were refused
    // before they began.
    bool ran = false;
    // One transaction, a head's only: a profile that was never stored whole is never hidden
    // behind a finished set-up, and the main window offers the wizard again at the next start.
    const auto writes = [&] {
        ran = true;
        for (const auto &[key, value] : m_identity->typedValues())
            store(key, value.trimmed());

        const QStringList ids = m_curriculum->chosenIds();
        CurriculumRegistry *registry = CurriculumRegistry::instance();
        allStored = registry->setSelectedCurricula(ids) && allStored;
        store(QStringLiteral("active_curricula"), ids.join(QLatin1Char(',')));
        // Needs at least one chosen id, as first() may not be called on an empty list. With ids
        // "a" and "b", active_curricula becomes "a,b" and curriculum_id becomes "a".
        store(QStringLiteral("curriculum_id"), ids.first());

        LocalizationManager *locale = LocalizationManager::instance();
        // The data behind the items is stored, not the text shown; the summary page uses the text
        // instead.
        const QString language = m_locale->languageCombo()->currentData().toString();
        const QString currency = m_locale->currencyCombo()->currentData().toString();
        const QString symbol = m_locale->symbolEdit()->text().trimmed();
        allStored = locale->setLanguage(language) && allStored;
        allStored = locale->setCurrency(currency, symbol) && allStored;

        store(QStringLiteral("academic_year"), m_locale->yearEdit()->text().trimmed());
        store(QStringLiteral("term_structure"), m_locale->divisionCombo()->currentData().toString());
        // Optional, as chosen on the review page, and run after the curricula themselves have been
        // set. A failure here counts like any other failed write.
        if (m_review->seedDefaultClasses()) allStored = registry->seedClassesAndSubjects(ids) && allStored;
        // Comes last and only if all before it succeeded. Storing the flag can fail too, which
        // turns allStored false again, so the value returned covers this write as well.
        if (allStored) store(QStringLiteral("setup_completed"), QStringLiteral("1"));
        return allStored;
    };
    QString error;
    // The lambdas capture local variables by reference, so they are only usable while this
    // function is running; the result is needed right here anyway.
    if (!applySchoolChoices([&] { return dm->applySchoolSetup(writes, &error); })) {
        // The writes were never started, so this is a refusal and error holds its reason. Below
        // this point they did run and at least part of the work failed.
        if (!ran) {
            Prompts::instance()->warning(this, AccessPolicy::refusalTitle(), error);
            return;
        }
        Prompts::instance()->warning(
            this, QStringLiteral("Setup Not Completed"),
            QStringLiteral("Some of the school's settings could not be saved, so the set-up "
                           "was not marked as complete. Please try again."));
        return;
    }

    // Shown only after the whole set-up succeeded; accept then closes the wizard with an Accepted
    // result, unlike Cancel, which rejects.
    Prompts::instance()->information(
        this, QStringLiteral("Configuration Applied"),
        QStringLiteral("Quellora has successfully applied your institution's profile, curriculum standards, "
                       "language, and currency.\n\nThe system is now fully configured and ready for live "
                       "operation."));
    accept();
}

} // namespace quellora
