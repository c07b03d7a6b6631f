#pragma once

#include "ui/pages/Page.h"

class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QResizeEvent;

namespace quellora {

class MultiSelectComboBox;

// The school's identity, branding, academic session and campus, and the display language,
// curricula and fee currency. Every value lives in the settings; edits take effect only when
// their card's button is pressed, and a refresh shows the stored values again.
class SettingsPage : public Page {
    Q_OBJECT

public:
    explicit SettingsPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshSettings(); }

    // Reloads every control from the stored values; loading stores nothing and applies nothing.
    void refreshSettings();

    // The widest page that stacks the identity card above the right-hand column.
    static constexpr int kStackedUpToWidth = 959;

signals:
    // Asks the main window for the backup and period-closing page.
    void openBackupAndPeriodRequested();

public slots:
    void onSaveSchoolProfile();
    void onBrowseLogo();
    void onPickPrimaryColor();
    void onPickAccentColor();
    void onSaveCampusSettings();
    void onSaveLocalizationSettings();
    void onLaunchSetupWizard();
    void onLanguageComboChanged(int index);
    void onCurriculaSelectionChanged();
    void onCurrencyComboChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildLocalizationCard();
    QWidget *buildIdentityCard();
    QWidget *buildCampusCard();
    QLabel *identityLabel(const QString &text, QWidget *parent) const;
    // The colour field and its swatch in one row: the swatch and "Pick" both run pick.
    QWidget *colourRow(QLineEdit **field, QPushButton **swatch, const QString &initial,
                       void (SettingsPage::*pick)(), QWidget *parent);
    void pickColour(QLineEdit *field, QPushButton *swatch, const QString &fallback, const QString &title);
    void showColour(QLineEdit *field, QPushButton *swatch, const QString &name);
    // The image of the logo file, or the built-in icon when there is none to show.
    void showLogoPreview(const QString &path);

    QComboBox *m_languageCombo = nullptr;
    MultiSelectComboBox *m_curriculaSelect = nullptr;
    QComboBox *m_currencyCombo = nullptr;
    QLineEdit *m_currencySymbolEdit = nullptr;

    QLineEdit *m_schoolNameEdit = nullptr;
    QLineEdit *m_mottoEdit = nullptr;
    QLineEdit *m_missionEdit = nullptr;
    QLineEdit *m_visionEdit = nullptr;
    QLineEdit *m_sloganEdit = nullptr;

    QLabel *m_logoPreview = nullptr;
    QLineEdit *m_logoPathEdit = nullptr;

    QLineEdit *m_primaryColorEdit = nullptr;
    QPushButton *m_primarySwatch = nullptr;
    QLineEdit *m_accentColorEdit = nullptr;
    QPushButton *m_accentSwatch = nullptr;

    QLineEdit *m_nemisEdit = nullptr;
    QLineEdit *m_phoneEdit = nullptr;
    QLineEdit *m_emailEdit = nullptr;
    QLineEdit *m_addressEdit = nullptr;
    QLineEdit *m_principalEdit = nullptr;
    QLineEdit *m_academicYearEdit = nullptr;
    QLineEdit *m_currentTermEdit = nullptr;

    QLineEdit *m_campusEdit = nullptr;

    QBoxLayout *m_columnsLayout = nullptr;
};

} // namespace quellora
