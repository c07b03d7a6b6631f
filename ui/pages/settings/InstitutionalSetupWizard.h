#pragma once

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace quellora {

class CurriculumStep;
class LocaleCalendarStep;
class ReviewLaunchStep;
class SchoolIdentityStep;

// The four-step dialog in which a school states who it is, which curricula it teaches, its
// language, currency and calendar. Nothing is stored until Finish; then the profile, the
// curricula, the locale and the calendar are written and "setup_completed" last, so a run that
// stops half way is offered again at the next start.
class InstitutionalSetupWizard : public QDialog {
    Q_OBJECT

public:
    explicit InstitutionalSetupWizard(QWidget *parent = nullptr);

    static constexpr int kStepCount = 4;
    int currentStep() const { return m_currentStep; }

public slots:
    void onNextStep();
    void onPrevStep();
    void onFinishSetup();
    void onCurriculaChanged();
    void onLanguageChanged(int index);
    void onCurrencyChanged(int index);

private:
    QWidget *buildHeader();
    QWidget *buildFooter();
    void updateWizardStep();
    void rebuildSummary();

    int m_currentStep = 0;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_counter = nullptr;
    QList<QLabel *> m_chips;
    QStackedWidget *m_pages = nullptr;
    SchoolIdentityStep *m_identity = nullptr;
    CurriculumStep *m_curriculum = nullptr;
    LocaleCalendarStep *m_locale = nullptr;
    ReviewLaunchStep *m_review = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QPushButton *m_finish = nullptr;
};

} // namespace quellora
