#pragma once

#include "ui/pages/Page.h"
#include "ui/widgets/ReadOffTheWindow.h"

#include <array>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableView;

namespace quellora {

struct FacultyStaffRow;
struct StaffFigures;
template <class Record> class RecordTableModel;

// Staff presence, lessons and duties of the day: four figure cards, the teacher-on-duty roster and
// one row per member of staff. It edits nothing and keeps nothing between refreshes.
class FacultyTelemetryPage : public Page {
    Q_OBJECT

public:
    // The figure cards, in their fixed order.
    enum Card { ActiveStaffCard, SignedInCard, LessonsCard, DutiesCard, CardCount };

    // A page built on its own reads at once; the main window's reads when first shown.
    explicit FacultyTelemetryPage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);
    ~FacultyTelemetryPage() override;

    void refreshPage() override { refreshFacultyTelemetry(); }

    QScrollArea *scrollArea() const { return m_scrollArea; }
    QGridLayout *cardGrid() const { return m_cardGrid; }
    int gridColumns() const { return m_gridColumns; }
    QFrame *cardFrame(Card card) const { return m_cards.at(card); }
    QLabel *valueLabel(Card card) const { return m_values.at(card); }
    QLabel *captionLabel(Card card) const { return m_captions.at(card); }
    QLabel *titleLabel() const { return m_titleLabel; }
    QWidget *chipHost() const { return m_chipHost; }
    QPushButton *openTimetableButton() const { return m_openTimetableButton; }
    QTableView *staffTable() const { return m_staffTable; }
    // Whether the figures are being read just now; for tests.
    bool readingFigures() const { return m_read.underway(); }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshFacultyTelemetry();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // What was read for the previous user is not shown while the next user's is read.
    void dropUserResults() override;

private:
    void buildUi();
    void showStaffFigures(const StaffFigures &read);
    QFrame *createKpiCard(char16_t iconCodePoint, const QString &title, QLabel **valueLabel,
                          QLabel **captionLabel);

    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_contentWidget = nullptr;
    QGridLayout *m_cardGrid = nullptr;
    int m_gridColumns = 4;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_subtitleLabel = nullptr;
    std::array<QFrame *, CardCount> m_cards{};
    std::array<QLabel *, CardCount> m_values{};
    std::array<QLabel *, CardCount> m_captions{};
    QFrame *m_dutyCard = nullptr;
    QLabel *m_dutyTitleLabel = nullptr;
    QWidget *m_chipHost = nullptr;
    QFrame *m_tableCard = nullptr;
    QLabel *m_tableTitleLabel = nullptr;
    QPushButton *m_openTimetableButton = nullptr;
    QTableView *m_staffTable = nullptr;
    RecordTableModel<FacultyStaffRow> *m_staff = nullptr;
    // The school's summary grows with it: read on a thread of its own, once more when asked meanwhile.
    RepeatedRead m_read;
    bool m_shown = false;
};

} // namespace quellora
