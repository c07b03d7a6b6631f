#pragma once

#include "core/database/Fetched.h"
#include "ui/pages/Page.h"
#include "ui/widgets/ReadOffTheWindow.h"

class QFrame;
class QGridLayout;
class QLabel;
class QTableView;

namespace quellora {

struct DashboardSummary;
struct DiagnosticFigures;
struct LearnerFigures;
struct LeaderboardRow;
template <class Record> class RecordTableModel;

// Learners by gender and boarding, fee collection, registration numbers and the subject
// leaderboard. It stores nothing and offers no actions.
class AcademicDiagnosticsPage : public Page {
    Q_OBJECT

public:
    // A page built on its own reads at once; the main window's reads when first shown.
    explicit AcademicDiagnosticsPage(QWidget *parent = nullptr,
                                     FirstRead firstRead = FirstRead::AtConstruction);
    ~AcademicDiagnosticsPage() override;

    void refreshPage() override { refreshDiagnostics(); }

    QGridLayout *cardGrid() const { return m_cardGrid; }
    int gridColumns() const { return m_gridColumns; }
    QFrame *genderCard() const { return m_genderCard; }
    QFrame *boardingCard() const { return m_boardingCard; }
    QFrame *feeCard() const { return m_feeCard; }
    QFrame *registrationCard() const { return m_registrationCard; }
    QLabel *boysLabel() const { return m_boysLabel; }
    QLabel *girlsLabel() const { return m_girlsLabel; }
    QLabel *boardersLabel() const { return m_boardersLabel; }
    QLabel *dayScholarsLabel() const { return m_dayScholarsLabel; }
    QLabel *collectionRateLabel() const { return m_collectionRateLabel; }
    QLabel *feeSummaryLabel() const { return m_feeSummaryLabel; }
    QLabel *registrationLabel() const { return m_registrationLabel; }
    QTableView *leaderboardTable() const { return m_leaderboardTable; }
    QLabel *leaderboardNote() const { return m_leaderboardNote; }
    // Whether the figures are being read just now; for tests.
    bool readingFigures() const { return m_read.underway(); }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshDiagnostics();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // What was read for the previous user is not shown while the next user's is read.
    void dropUserResults() override;

private:
    void buildUi();
    QFrame *makeCard(const QString &title, QWidget *parent);
    void placeCards();
    // Until the first figures come no label shows one.
    void showReading();
    void showDiagnostics(const DiagnosticFigures &read, const QString &role);
    // The gender, boarding and registration figures, or "—" and why the register was not read.
    void showLearners(const Fetched<LearnerFigures> &read);
    // The fee card's rate and sentence, or that the totals could not be read; for a role that
    // does not keep the school's money (seesMoney false), that they are not shown.
    void showFees(const DashboardSummary &summary, bool seesMoney);

    QGridLayout *m_cardGrid = nullptr;
    int m_gridColumns = 2;
    QFrame *m_genderCard = nullptr;
    QFrame *m_boardingCard = nullptr;
    QFrame *m_feeCard = nullptr;
    QFrame *m_registrationCard = nullptr;
    QLabel *m_boysLabel = nullptr;
    QLabel *m_girlsLabel = nullptr;
    QLabel *m_boardersLabel = nullptr;
    QLabel *m_dayScholarsLabel = nullptr;
    QLabel *m_collectionRateLabel = nullptr;
    QLabel *m_feeSummaryLabel = nullptr;
    QLabel *m_registrationLabel = nullptr;
    QTableView *m_leaderboardTable = nullptr;
    // Names the year the averages are of.
    QLabel *m_leaderboardNote = nullptr;
    RecordTableModel<LeaderboardRow> *m_leaderboard = nullptr;
    // The school's summary grows with it: read on a thread of its own, once more when asked meanwhile.
    RepeatedRead m_read;
    bool m_shown = false;
};

} // namespace quellora
