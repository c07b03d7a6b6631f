#pragma once

#include "core/academics/ExamAnalysisResult.h"
#include "ui/pages/PageTab.h"
#include "ui/widgets/RecordTableModel.h"

class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QTableView;

namespace quellora {

// The exam studio's cohort analyzer: class, term and target filters, five headline cards and
// the ranked learning areas and learners of the last analysis, with its report.
class ExamAnalyzerTab : public PageTab {
    Q_OBJECT

public:
    explicit ExamAnalyzerTab(QWidget *parent = nullptr);

    // Headline card columns for a page this wide.
    static int kpiColumnsForWidth(int pageWidth);
    // Lays the cards out for the page's width; a no-op when the count already fits.
    void adaptToPageWidth(int pageWidth);
    int kpiColumns() const { return m_kpiColumns; }

    const ExamAnalysisResult &analysis() const { return m_analysis; }
    // The analyzer's term, which the builder stamps on a new paper.
    QString currentTerm() const;

public slots:
    void runCohortAnalysis();
    void onPrintAnalysisReport();
    void onExportAnalysisPdf();

protected:
    // Refills the class list and analyses again only while the last run found nothing: a found
    // analysis stays until "Analyse Results" is pressed.
    void refreshTab() override;
    // The analysis was made under the previous user's scope: it goes, and the next read makes
    // one for the new user.
    void dropUserResults() override;

private:
    void refillClassList();
    // Why a cohort read with no mark shows no figure: a teacher reaching no class, or no marks yet.
    QString noCohortReason() const;
    // Every card "—" and both tables empty, the analysis kept.
    void showNoFigures();
    void showAnalysis();
    // False when the analysis run could not read its marks, having said so.
    bool runIfEmpty();

    ExamAnalysisResult m_analysis;
    bool m_analysisUnread = false;
    QComboBox *m_classCombo = nullptr;
    QComboBox *m_termCombo = nullptr;
    QDoubleSpinBox *m_targetSpin = nullptr;
    QList<QWidget *> m_kpiCards;
    QList<QLabel *> m_kpiValues;
    QGridLayout *m_kpiGrid = nullptr;
    // Why the cards show no figure, when the cohort read holds no mark.
    QLabel *m_noCohortNote = nullptr;
    int m_kpiColumns = 5;
    RecordTableModel<LearningAreaAnalysis> *m_areaModel = nullptr;
    RecordTableModel<LearnerAnalysis> *m_learnerModel = nullptr;
    QTableView *m_areaTable = nullptr;
    QTableView *m_learnerTable = nullptr;
};

} // namespace quellora
