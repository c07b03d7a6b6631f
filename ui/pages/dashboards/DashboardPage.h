#pragma once

#include "core/database/ChangeMark.h"
#include "ui/pages/Page.h"
#include "ui/widgets/ReadOffTheWindow.h"

#include <QList>
#include <QString>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QTableView;

namespace quellora {

class GpuAnalyticsWidget;
struct DashboardFigures;
struct TeacherLessonRow;
struct UserRecord;
enum class DashboardView;
template <class Record> class RecordTableModel;

// The first page everybody sees: the header, quick actions, six figure cards that open other
// pages, the chart panel and, for teachers, today's lessons and duty. It keeps no data of its
// own: every refresh rewrites its texts for the signed-in role.
class DashboardPage : public Page {
    Q_OBJECT

public:
    // One figure card; the slot's icon and colours are fixed, a view fills its texts and target.
    struct KpiCard {
        QFrame *frame = nullptr;
        QLabel *captionLabel = nullptr;
        QLabel *valueLabel = nullptr;
        QLabel *subtitleLabel = nullptr;
        QLabel *iconLabel = nullptr;
        QLabel *linkLabel = nullptr;
        int targetPage = 0;
    };

    // How often the page, while shown, asks whether the school's file changed since its read.
    static constexpr int kFollowIntervalMs = 3000;

    explicit DashboardPage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);
    ~DashboardPage() override;

    void refreshPage() override { refreshData(); }
    // Rewrites the page for the signed-in user's role.
    void refreshData();

    const QList<KpiCard> &kpiCards() const { return m_kpiCards; }
    int kpiColumns() const { return m_kpiColumns; }
    QGridLayout *kpiGrid() const { return m_kpiGrid; }
    QScrollArea *scrollArea() const { return m_scrollArea; }
    QWidget *contentWidget() const { return m_contentWidget; }
    QLabel *headerTitleLabel() const { return m_headerTitleLabel; }
    QLabel *headerSubtitleLabel() const { return m_headerSubtitleLabel; }
    QPushButton *reportsButton() const { return m_reportsButton; }
    QPushButton *enrollButton() const { return m_enrollButton; }
    QPushButton *recordFeeButton() const { return m_recordFeeButton; }
    QPushButton *attendanceButton() const { return m_attendanceButton; }
    QPushButton *rubricsButton() const { return m_rubricsButton; }
    GpuAnalyticsWidget *analyticsWidget() const { return m_analyticsWidget; }
    QFrame *teacherPanel() const { return m_teacherPanel; }
    QTableView *teacherTable() const { return m_teacherTable; }
    QLabel *dutyLabel() const { return m_dutyLabel; }
    // Whether the figures are being read just now; for tests.
    bool readingFigures() const { return m_figures.underway(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    KpiCard createKpiCard(char16_t iconCodePoint, const char *tone);
    void setKpiCard(int slot, const QString &caption, const QString &value, const QString &subtitle,
                    int targetPage);
    // A card of the fee figures: when they could not be read it shows no figure but says so,
    // the database's reason in its tooltip.
    void setFeeKpiCard(int slot, const QString &caption, const QString &value, const QString &subtitle,
                       const QString &readError);
    // A card of one of the summary's other figures: when its read failed (readError, the reason)
    // it shows no figure but says so, the reason in its tooltip.
    void setReadKpiCard(int slot, const QString &caption, const QString &value, const QString &subtitle,
                        int targetPage, const QString &readError);
    void relayoutCards(int width);
    // The school's figures grow with it: read on a thread of their own and shown when they come.
    // Asked again while a read runs, one more read follows it, whatever the number asked.
    void readFiguresLater();
    void showFigures(const UserRecord &user, DashboardView view, const DashboardFigures &figures);
    // Until the first figures for the signed-in user come, the cards show no figure.
    void showReading();

    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_contentWidget = nullptr;
    QGridLayout *m_kpiGrid = nullptr;
    int m_kpiColumns = 2;
    QLabel *m_headerTitleLabel = nullptr;
    QLabel *m_headerSubtitleLabel = nullptr;
    QPushButton *m_reportsButton = nullptr;
    QPushButton *m_enrollButton = nullptr;
    QPushButton *m_recordFeeButton = nullptr;
    QPushButton *m_attendanceButton = nullptr;
    QPushButton *m_rubricsButton = nullptr;
    QList<KpiCard> m_kpiCards;
    GpuAnalyticsWidget *m_analyticsWidget = nullptr;
    QFrame *m_teacherPanel = nullptr;
    QTableView *m_teacherTable = nullptr;
    RecordTableModel<TeacherLessonRow> *m_lessons = nullptr;
    QLabel *m_dutyLabel = nullptr;
    // The file's change mark when the page last read it.
    ChangeMark m_readMark;
    RepeatedRead m_figures;
    // Whose figures the cards show (the user and the desk's sign-in); empty while none are.
    QString m_shownFor;
};

} // namespace quellora
