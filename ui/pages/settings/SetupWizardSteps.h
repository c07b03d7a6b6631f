#pragma once

#include "core/database/EngineWords.h"
#include "ui/pages/PageTab.h"

#include <QList>
#include <QPair>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace quellora {

class MultiSelectComboBox;

// The four steps of the set-up wizard. Each reads what it shows from the stored settings when it
// is built; the wizard reads the steps back only when it finishes, so a cancelled run stores
// nothing.

// Step 1: who the school is.
class SchoolIdentityStep : public PageTab {
    Q_OBJECT

public:
    explicit SchoolIdentityStep(QWidget *parent = nullptr);

    // The settings key of each field with its text as typed, in the order finishing stores them.
    QList<QPair<QString, QString>> typedValues() const;
    QString typed(const QString &key) const;
    // Why the stored profile could not be read (empty when it was): its fields then hold no
    // value of the school's, and finishing would store them over it.
    Failure unreadWhy() const { return m_unread; }

protected:
    void refreshTab() override;

private:
    QList<QPair<QString, QLineEdit *>> m_fields;
    Failure m_unread;
};

// Step 2: the curricula the school offers, and what they bring with them.
class CurriculumStep : public PageTab {
    Q_OBJECT

public:
    explicit CurriculumStep(QWidget *parent = nullptr);

    MultiSelectComboBox *selector() const { return m_selector; }
    // The ticked curricula in row order, or the one default when none is ticked.
    QStringList chosenIds() const;
    // Fills the outline card (grading, levels, subjects) for the ticked curricula; answers the currency of
    // the first, empty when none is ticked.
    QString describeSelection();

protected:
    void refreshTab() override;

private:
    MultiSelectComboBox *m_selector;
    QLabel *m_grading;
    QLabel *m_levels;
    QLabel *m_subjects;
    QLabel *m_note;
};

// Step 3: language, currency and the academic calendar.
class LocaleCalendarStep : public PageTab {
    Q_OBJECT

public:
    explicit LocaleCalendarStep(QWidget *parent = nullptr);

    QComboBox *languageCombo() const { return m_language; }
    QComboBox *currencyCombo() const { return m_currency; }
    QLineEdit *symbolEdit() const { return m_symbol; }
    QLineEdit *yearEdit() const { return m_year; }
    QComboBox *divisionCombo() const { return m_division; }
    // Moves the currency to the code, when it is one of the list; the combo's own signal tells
    // whoever listens.
    void selectCurrency(const QString &code);
    // The symbol of the chosen currency into the symbol field, and the preview after it.
    void showCurrency(int index);
    // Why the stored year could not be read (empty when it was).
    Failure unreadWhy() const { return m_unread; }

protected:
    void refreshTab() override;

private:
    void showPreview();

    Failure m_unread;

    QComboBox *m_language;
    QComboBox *m_currency;
    QLineEdit *m_symbol;
    QLabel *m_preview;
    QLineEdit *m_year;
    QComboBox *m_division;
};

// Step 4: what will be applied, and whether default classes are made.
class ReviewLaunchStep : public PageTab {
    Q_OBJECT

public:
    explicit ReviewLaunchStep(QWidget *parent = nullptr);

    // One summary row: its label, its value as plain text, and the look of the value cell.
    struct Row {
        QString label;
        QString value;
        int weight = 700;
        const char *ink = "ink";
    };
    // Shows the rows as a table; the values are shown literally. Kept so that a theme change can
    // draw them again in its colours.
    void showSummary(const QList<Row> &rows);
    QLabel *summaryLabel() const { return m_summary; }
    bool seedDefaultClasses() const;

protected:
    void refreshTab() override {}
    void changeEvent(QEvent *event) override;

private:
    QLabel *m_summary;
    QCheckBox *m_seed;
    QList<Row> m_rows;
};

// The frame every step opens with: the named card, its title and the layout that follows.
QVBoxLayout *makeWizardStepFrame(PageTab *step, const QString &title);
QFormLayout *makeWizardForm();
// The frameless, transparent scroll area the dialogs hold their cards in.
QScrollArea *makeWizardScroll(QWidget *parent);
QLabel *makeWizardFormLabel(const QString &text, QWidget *parent);

} // namespace quellora
