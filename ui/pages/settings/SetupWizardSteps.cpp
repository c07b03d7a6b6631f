/*
 * Builds the four pages of the set-up wizard as forms that load stored settings and hand back what
 * the user entered. Nothing here writes a setting: the first three steps load through
 * refreshTab(), and a caller collects the answers through accessors such as typedValues() and
 * chosenIds(). Small helpers make the page frame, form and labels, and a step finds its card again
 * through the returned layout's parentWidget(). A failed read leaves its fields blank and keeps
 * the reason in m_unread, so blank and unread can be told apart. The last step loads nothing and
 * stays empty until showSummary() is given rows.
 */
#include "ui/pages/settings/SetupWizardSteps.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "ui/widgets/MultiSelectComboBox.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quellora {

namespace {

// Used when no curriculum is selected: refreshTab() ticks it and chosenIds() returns it.
// describeSelection() does not fall back to it, so an empty selector there gives a prompt instead
// of this curriculum's outline.
const QString kDefaultCurriculum = QStringLiteral("kenyan_cbc");

// The style sheet passed as geometry carries only sizes, weights and padding; the colour comes
// from the ink name. Plain text format keeps Qt from guessing that a text with angle brackets is
// markup.
QLabel *makeText(const QString &text, const char *ink, const QString &geometry, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setStyleInk(label, ink);
    label->setStyleSheet(geometry);
    return label;
}

// Compares the item data as strings and answers the first match, or -1 when the code is not in the
// list. Callers must handle the -1 themselves.
int indexOfData(const QComboBox *combo, const QString &code) {
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toString() == code) return i;
    return -1;
}

// Answers the card and hands its layout out through the last parameter, which is written
// unconditionally and so must not be null. The caller still has to add the card to a layout of its
// own.
QFrame *makeInset(const QString &name, const char *tone, const QMargins &margins, int spacing,
                  QWidget *parent, QVBoxLayout **layout) {
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    setStyleRole(card, "wizardInset", tone);
    *layout = new QVBoxLayout(card);
    (*layout)->setContentsMargins(margins);
    (*layout)->setSpacing(spacing);
    return card;
}

} // namespace

// The outer layout has no margins, so the card fills the step and all padding sits inside it. The
// layout returned belongs to the inner frame, not to the step, which is why the constructors take
// parentWidget() of it as the parent for their widgets.
QVBoxLayout *makeWizardStepFrame(PageTab *step, const QString &title) {
    auto *outer = new QVBoxLayout(step);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new QFrame(step);
    frame->setObjectName(QStringLiteral("wizardStepPage"));
    setStyleRole(frame, "wizardCard", "page");
    outer->addWidget(frame);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);
    layout->addWidget(makeText(title, "title", QStringLiteral("font-size: 15px; font-weight: 800;"), frame));
    return layout;
}

// The form is made without a parent, so it belongs to nobody until the caller passes it to
// addLayout().
QFormLayout *makeWizardForm() {
    auto *form = new QFormLayout;
    form->setVerticalSpacing(12);
    form->setHorizontalSpacing(18);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return form;
}

QScrollArea *makeWizardScroll(QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    // The content is resized to the width of the view; with the horizontal bar switched off below,
    // anything that cannot shrink or wrap to that width is cut off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleRole(scroll, "wizardScroll");
    return scroll;
}

QLabel *makeWizardFormLabel(const QString &text, QWidget *parent) {
    QLabel *label = makeText(text, "strongSoft",
                             QStringLiteral("font-size: 13px; font-weight: 700; padding: 2px 4px;"), parent);
    // makeText() turns wrapping on; a form label has to stay on one line beside its field.
    label->setWordWrap(false);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// --- step 1

SchoolIdentityStep::SchoolIdentityStep(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout =
        makeWizardStepFrame(this, QStringLiteral("🏛️ School Profile & Basic Identity"));
    QWidget *frame = layout->parentWidget();
    QFormLayout *form = makeWizardForm();
    struct Field {
        // Serves as the settings key, the widget's object name and the name typed() looks up, so
        // changing it here cuts the field off from its stored value.
        const char *key;
        const char *label;
        const char *placeholder;
    };
    // The order of this table is the order of the rows on screen and, through m_fields, of the
    // list typedValues() returns.
    static const Field fields[] = {
        {"school_name", "School / Institution Name *:", "e.g. Riverside Academy"},
        {"campus_name", "Main Campus / Branch Name *:", "e.g. Main Campus / Primary Wing"},
        {"school_motto", "Motto / Mission Tagline:", "e.g. Excellence, Integrity & Competency"},
        {"school_address", "Physical / Postal Address:", "e.g. P.O. Box 1234-00100, Nairobi"},
        {"county", "City & Country:", "e.g. Nairobi, Kenya"},
        {"school_phone", "Official Contact Phone:", "e.g. +254 700 000 000"},
        {"school_email", "Official Contact Email:", "e.g. office@school.example"},
        {"principal_name", "Headteacher / Principal:", "e.g. Principal Jane Wanjiru"},
    };
    for (const Field &field : fields) {
        auto *edit = new QLineEdit(frame);
        const QString key = QString::fromLatin1(field.key);
        edit->setObjectName(key);
        edit->setPlaceholderText(QString::fromUtf8(field.placeholder));
        form->addRow(makeWizardFormLabel(QString::fromUtf8(field.label), frame), edit);
        // Only the pointer is kept; the frame owns the edit, so m_fields is valid as long as the
        // step is.
        m_fields.append({key, edit});
    }
    layout->addLayout(form);
    layout->addStretch();
    // Comes last because refreshTab() fills the edits through m_fields, which must be complete by
    // then.
    refresh();
}

void SchoolIdentityStep::refreshTab() {
    // Read together; a profile that could not be read leaves the fields empty, never defaults.
    const Fetched<QHash<QString, QString>> stored = DatabaseManager::instance()->settings().readAll();
    // Set on each load, so a read that succeeds clears the failure of an earlier one.
    m_unread = stored.ok() ? Failure{} : stored.failure();
    // as_const keeps the loop from detaching the shared list, since only the edits change and not
    // the list itself.
    for (const auto &[key, edit] : std::as_const(m_fields)) {
        QString fallback;
        if (key == QLatin1String("campus_name")) fallback = QStringLiteral("Main Campus");
        if (key == QLatin1String("school_motto"))
            fallback = QStringLiteral("Excellence, Integrity & Competency");
        // The fallback applies only when the key is absent: with no campus_name stored the field
        // shows "Main Campus", with an empty one stored it stays empty, and after a failed read it
        // is empty too. Text typed but not yet collected is overwritten.
        edit->setText(stored.ok() ? stored.value().value(key, fallback) : QString());
    }
}

// The text is passed on without trimming or checking, so required fields and stray spaces are the
// caller's concern.
QList<QPair<QString, QString>> SchoolIdentityStep::typedValues() const {
    QList<QPair<QString, QString>> values;
    for (const auto &[key, edit] : m_fields)
        values.append({key, edit->text()});
    return values;
}

QString SchoolIdentityStep::typed(const QString &key) const {
    for (const auto &[name, edit] : m_fields)
        if (name == key) return edit->text();
    // An unknown key gives an empty string, the same as a field left blank, so a misspelt key goes
    // unnoticed.
    return {};
}

// --- step 2

CurriculumStep::CurriculumStep(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout =
        makeWizardStepFrame(this, QStringLiteral("📚 Educational Curriculum & Framework Selection"));
    QWidget *frame = layout->parentWidget();
    layout->addWidget(
        makeText(QStringLiteral("Select one or more curricula offered by your school. Quellora will "
                                "configure grading scales, marksheets, report card templates, and "
                                "classes for each curriculum."),
                 "soft", QStringLiteral("font-size: 13px;"), frame));

    m_selector = new MultiSelectComboBox(frame);
    m_selector->setObjectName(QStringLiteral("wizardCurricula"));
    m_selector->setPlaceholderText(QStringLiteral("Select one or more curricula offered..."));
    setStyleRole(m_selector, "wizardSelector");
    m_selector->setStyleSheet(QStringLiteral(
        "QComboBox { border-radius: 8px; padding: 10px 14px; font-size: 13px; font-weight: 700; }"));
    // Each item carries the curriculum's id as its data; selection is read and set by these ids,
    // never by the visible text.
    for (const CurriculumDefinition &curriculum : CurriculumRegistry::instance()->curricula())
        m_selector->addItem(
            QStringLiteral("%1  %2 \u2014 %3").arg(curriculum.flag, curriculum.name, curriculum.region),
            curriculum.id, false);
    layout->addWidget(m_selector);

    QVBoxLayout *card = nullptr;
    layout->addWidget(
        makeInset(QStringLiteral("outlineCard"), "outline", QMargins(16, 14, 16, 14), 8, frame, &card));
    // The labels are children of the inset card, so they are placed and destroyed with it.
    QWidget *outline = card->parentWidget();
    // The four outline labels start empty and are filled by describeSelection(), which this class
    // does not call itself.
    m_grading = makeText(QString(), "ink", QStringLiteral("font-size: 13px; font-weight: 700;"), outline);
    m_grading->setObjectName(QStringLiteral("outlineGrading"));
    m_levels = makeText(QString(), "strongSoft", QStringLiteral("font-size: 12px;"), outline);
    m_levels->setObjectName(QStringLiteral("outlineLevels"));
    m_subjects = makeText(QString(), "strongSoft", QStringLiteral("font-size: 12px;"), outline);
    m_subjects->setObjectName(QStringLiteral("outlineSubjects"));
    m_note = makeText(QString(), "muted", QStringLiteral("font-size: 12px; font-style: italic;"), outline);
    m_note->setObjectName(QStringLiteral("outlineNote"));
    for (QLabel *label : {m_grading, m_levels, m_subjects, m_note})
        card->addWidget(label);
    layout->addStretch();
    refresh();
}

void CurriculumStep::refreshTab() {
    QStringList selected = CurriculumRegistry::instance()->selectedCurriculumIds();
    // Gives a school with nothing selected yet one ticked entry to start from.
    if (selected.isEmpty()) selected = {kDefaultCurriculum};
    m_selector->setSelectedData(selected);
}

QStringList CurriculumStep::chosenIds() const {
    // An empty selector is answered with the default, so callers get at least one id even while
    // the outline is asking for a choice.
    const QStringList ids = m_selector->selectedData();
    return ids.isEmpty() ? QStringList{kDefaultCurriculum} : ids;
}

QString CurriculumStep::describeSelection() {
    const QStringList ids = m_selector->selectedData();
    // Clears the other three labels as well, or they would go on describing the curricula that
    // were just unticked.
    if (ids.isEmpty()) {
        m_grading->setText(QStringLiteral("• Please select at least one curriculum."));
        for (QLabel *label : {m_levels, m_subjects, m_note})
            label->clear();
        return {};
    }
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    // The first ticked row counts as the primary curriculum: it alone decides the currency
    // returned and, when it is the only one, the note.
    const CurriculumDefinition primary = registry->findCurriculum(ids.first());
    // Grading gets one entry per curriculum, while levels and subjects are merged without repeats
    // in order of first appearance. For example, "Grade 1, Grade 2" and "Grade 2, Grade 3" combine
    // to "Grade 1, Grade 2, Grade 3". The match is exact, so names that differ in case or spacing
    // both stay.
    QStringList names, grading, levels, subjects;
    for (const QString &id : ids) {
        const CurriculumDefinition curriculum = registry->findCurriculum(id);
        names << QStringLiteral("%1 %2").arg(curriculum.flag, curriculum.name);
        grading << QStringLiteral("%1 (%2)").arg(curriculum.shortName, curriculum.gradingScaleName);
        for (const QString &level : curriculum.gradeLevels)
            if (!levels.contains(level)) levels << level;
        for (const QString &area : curriculum.learningAreas)
            if (!subjects.contains(area)) subjects << area;
    }
    m_grading->setText(
        QStringLiteral("• Active Curricula & Grading: %1").arg(grading.join(QStringLiteral(" | "))));
    m_levels->setText(
        QStringLiteral("• Combined Grade / Year Levels: %1").arg(levels.join(QStringLiteral(", "))));
    m_subjects->setText(QStringLiteral("• Core Subjects: %1").arg(subjects.join(QStringLiteral(", "))));
    // One curriculum shows its own description; two or more show the list of names instead, as no
    // single description would fit.
    m_note->setText(ids.size() > 1 ? QStringLiteral("Multi-curriculum school mode enabled for: %1.")
                                         .arg(names.join(QStringLiteral(", ")))
                                   : primary.description);
    // A currency code in the form that LocaleCalendarStep::selectCurrency() takes.
    return primary.currencyCode;
}

// --- step 3

LocaleCalendarStep::LocaleCalendarStep(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout =
        makeWizardStepFrame(this, QStringLiteral("🌐 Language, Currency & Academic Calendar"));
    QWidget *frame = layout->parentWidget();
    QFormLayout *form = makeWizardForm();

    // Both the language and currency combos keep the code as item data, which indexOfData()
    // searches; the visible text can change freely.
    m_language = new QComboBox(frame);
    m_language->setObjectName(QStringLiteral("wizardLanguage"));
    for (const LanguageOption &language : LocalizationManager::supportedLanguages())
        m_language->addItem(
            QStringLiteral("%1  %2 (%3)").arg(language.flag, language.englishLabel, language.nativeName),
            language.code);
    m_currency = new QComboBox(frame);
    m_currency->setObjectName(QStringLiteral("wizardCurrency"));
    for (const CurrencyOption &currency : LocalizationManager::supportedCurrencies())
        m_currency->addItem(QStringLiteral("%1 \u2014 %2 (%3, %4)")
                                .arg(currency.code, currency.name, currency.symbol, currency.country),
                            currency.code);
    m_symbol = new QLineEdit(frame);
    m_symbol->setObjectName(QStringLiteral("wizardSymbol"));
    m_preview = makeText(QString(), "money",
                         QStringLiteral("font-size: 13px; font-weight: 800; padding-left: 4px;"), frame);
    m_preview->setObjectName(QStringLiteral("wizardPreview"));
    m_year = new QLineEdit(frame);
    m_year->setObjectName(QStringLiteral("wizardYear"));
    m_division = new QComboBox(frame);
    m_division->setObjectName(QStringLiteral("wizardDivision"));
    // Must stay the first entry, because refreshTab() proposes the three-term year by index 0.
    m_division->addItem(QStringLiteral("3 Terms / Trimesters (Term 1, Term 2, Term 3)"),
                        QStringLiteral("3_terms"));
    m_division->addItem(QStringLiteral("2 Semesters (Semester 1 / Fall, Semester 2 / Spring)"),
                        QStringLiteral("2_semesters"));
    m_division->addItem(QStringLiteral("4 Quarters (Q1, Q2, Q3, Q4)"), QStringLiteral("4_quarters"));

    form->addRow(makeWizardFormLabel(QStringLiteral("System Display Language:"), frame), m_language);
    form->addRow(makeWizardFormLabel(QStringLiteral("Financial Billing Currency:"), frame), m_currency);
    form->addRow(makeWizardFormLabel(QStringLiteral("Currency Symbol Display:"), frame), m_symbol);
    form->addRow(makeWizardFormLabel(QStringLiteral("Ledger Money Preview:"), frame), m_preview);
    form->addRow(makeWizardFormLabel(QStringLiteral("Current Academic Year:"), frame), m_year);
    form->addRow(makeWizardFormLabel(QStringLiteral("Academic Calendar Division:"), frame), m_division);
    layout->addLayout(form);
    layout->addStretch();
    refresh();
}

void LocaleCalendarStep::refreshTab() {
    const LocalizationManager *locale = LocalizationManager::instance();
    // A code missing from the list gives -1, which qMax turns into 0, so the first entry is shown
    // rather than a blank combo. The currency line does the same.
    m_language->setCurrentIndex(qMax(0, indexOfData(m_language, locale->currentLanguage())));
    m_currency->setCurrentIndex(qMax(0, indexOfData(m_currency, locale->currencyCode())));
    // Set after the currency combo on purpose of order: a listener that answers the combo's change
    // with showCurrency() would fill in the list's symbol, and this line then puts the stored one
    // back.
    m_symbol->setText(locale->currencySymbol());
    showPreview();
    const Fetched<QString> year = DatabaseManager::instance()->readAcademicYearSetting();
    // A failed read leaves the year blank, and unreadWhy() tells that blank from a year stored as
    // empty.
    m_unread = year.ok() ? Failure{} : year.failure();
    m_year->setText(year.ok() ? year.value() : QString());
    // The stored division is not offered back: the wizard always proposes the three-term year.
    m_division->setCurrentIndex(0);
}

void LocaleCalendarStep::selectCurrency(const QString &code) {
    const int index = indexOfData(m_currency, code);
    // A code outside the list, including the empty one describeSelection() gives for no selection,
    // leaves the current choice alone.
    if (index >= 0) m_currency->setCurrentIndex(index);
}

void LocaleCalendarStep::showCurrency(int index) {
    const QString code = m_currency->itemData(index).toString();
    // The code itself is the symbol when the list has no entry for it. With index -1 the item data
    // is invalid, so code and symbol are both empty.
    QString symbol = code;
    for (const CurrencyOption &currency : LocalizationManager::supportedCurrencies())
        if (currency.code == code) {
            symbol = currency.symbol;
            break;
        }
    // Replaces whatever was typed in the symbol field, so a custom symbol does not survive a call
    // to this method.
    m_symbol->setText(symbol);
    showPreview();
}

void LocaleCalendarStep::showPreview() {
    // The amount is a fixed sample; a symbol of "KSh" shows "Preview: KSh 12,500.00".
    m_preview->setText(QStringLiteral("Preview: %1 12,500.00").arg(m_symbol->text()));
}

// --- step 4

ReviewLaunchStep::ReviewLaunchStep(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout = makeWizardStepFrame(this, QStringLiteral("🚀 Review & Auto-Provision Quellora"));
    QWidget *frame = layout->parentWidget();
    QVBoxLayout *card = nullptr;
    layout->addWidget(
        makeInset(QStringLiteral("summaryCard"), "summary", QMargins(18, 16, 18, 16), 6, frame, &card));
    // Made directly instead of with makeText(), which forces plain text, because showSummary()
    // writes an HTML table into it.
    m_summary = new QLabel(card->parentWidget());
    m_summary->setObjectName(QStringLiteral("wizardSummary"));
    m_summary->setTextFormat(Qt::RichText);
    m_summary->setWordWrap(true);
    setStyleInk(m_summary, "strongSoft");
    m_summary->setStyleSheet(QStringLiteral("font-size: 13px;"));
    card->addWidget(m_summary);

    m_seed = new QCheckBox(
        QStringLiteral("Set up default classes, streams, and learning subjects for the selected "
                       "curricula"),
        frame);
    m_seed->setObjectName(QStringLiteral("wizardSeedClasses"));
    m_seed->setChecked(true);
    m_seed->setStyleSheet(QStringLiteral("QCheckBox { font-size: 13px; font-weight: 700; margin-top: 8px; "
                                         "spacing: 8px; }"));
    layout->addWidget(m_seed);
    layout->addWidget(
        makeText(QStringLiteral("Upon clicking Apply, all selected settings will apply across your "
                                "school and companion mobile portal. You can also update these "
                                "settings anytime from the Settings page."),
                 "muted", QStringLiteral("font-size: 12px; font-style: italic;"), frame));
    layout->addStretch();
}

void ReviewLaunchStep::showSummary(const QList<Row> &rows) {
    // Kept for changeEvent(), which passes m_rows itself back in; assigning the list to itself is
    // harmless. Row::ink is a bare pointer that is read again on each redraw, so it must point to
    // text that outlives the step, such as a string literal.
    m_rows = rows;
    const QString cell = QStringLiteral("padding: 6px 10px;");
    QString html = QStringLiteral("<table style=\"width:100%; border-collapse: collapse; font-size: 13px;\" "
                                  "cellspacing=\"0\" cellpadding=\"6\">");
    bool first = true;
    for (const Row &row : rows) {
        // Record text is shown as typed, never read as markup.
        const QString value = row.value.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
        // The seven values are put in by one arg() call, in a single pass, so a "%1" inside a
        // school's text is not taken for a placeholder. The value's line breaks are turned into
        // markup after escaping; the other way round the break tags would show up as text.
        html +=
            QStringLiteral("<tr><td style=\"%1 font-weight: 700; color: %2;%3\">%4</td>"
                           "<td style=\"%1 font-weight: %5; color: %6; white-space: pre-wrap;\">%7</td></tr>")
                .arg(cell, themeColour("ink-soft").name(), first ? QStringLiteral(" width: 35%;") : QString(),
                     row.label.toHtmlEscaped(), QString::number(row.weight), themeColour(row.ink).name(),
                     value);
        // Only the first row carries the 35% width, which is enough to size the label column for
        // the whole table.
        first = false;
    }
    html += QStringLiteral("</table>");
    m_summary->setText(html);
}

bool ReviewLaunchStep::seedDefaultClasses() const {
    return m_seed->isChecked();
}

// The check for rows also covers style changes that arrive before the first summary, when there is
// nothing to redraw.
void ReviewLaunchStep::changeEvent(QEvent *event) {
    // The summary's colours are written into its markup, so a theme change draws it again.
    if (event->type() == QEvent::StyleChange && !m_rows.isEmpty()) showSummary(m_rows);
    PageTab::changeEvent(event);
}

} // namespace quellora
