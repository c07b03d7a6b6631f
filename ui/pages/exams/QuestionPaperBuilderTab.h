#pragma once

#include "core/academics/AcademicRecords.h"
#include "ui/pages/PageTab.h"
#include "ui/pages/exams/QuestionBankActions.h"
#include "ui/widgets/RecordTableModel.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTableView;

namespace quellora {

class ExamPaperPreviewCanvas;

// Where a teacher sets a question paper: grade, learning area and title; questions generated
// (by the AI service or the built-in bank) or written by hand; the painted page and its LaTeX
// source following along; print, PDF and typesetting; and the school's question bank.
class QuestionPaperBuilderTab : public PageTab {
    Q_OBJECT

public:
    explicit QuestionPaperBuilderTab(QWidget *parent = nullptr);

    // Where new papers and saves take their term from: the analyzer's chosen term. Unset, the
    // "current_term" setting.
    void setTermSource(std::function<QString()> term);
    // Below 860 pixels of page width the question table sits above the preview.
    void adaptToPageWidth(int pageWidth);

    const ExamPaper &currentPaper() const { return m_bank.currentPaper; }
    int loadedPaperId() const { return m_bank.loadedPaperId(); }
    // True while a generation or a typesetting run waits.
    bool isWaiting() const { return m_waiting; }

    // The line over the tab naming the key, provider and model the signed-in user's generation
    // will use.
    void updateAiStatusLabel();
    void refreshSavedPapers();
    void refreshQuestionTable();
    // Brings the question table, the page and the LaTeX source up to date with the paper.
    void showPaper();
    // Opens the question editor for question index, or for a new question at -1.
    void editQuestionDialog(int index);

public slots:
    void onGenerateExamWithAi();
    void onAddManualQuestion();
    void onEditSelectedQuestion();
    void onRemoveSelectedQuestion();
    void onSavePaperToRepository();
    void onLoadSavedPaper();
    void onDeleteSavedPaper();
    void onExportQuestionPaperPdf();
    void onExportMarkingSchemePdf();
    void onPrintExamPaper();
    void onCompileLatexExamPdf();
    // Copies grade, learning area and title into the paper, repaints the page and rewrites
    // the LaTeX source, in the mode the check box chooses.
    void updateExamPreviewAndLatex();

protected:
    void refreshTab() override;

private:
    void refillLists();
    void giveNewPaperItsHeader();
    int selectedPaperId() const;
    int currentQuestionRow() const;
    Fetched<QString> analyzerTerm() const;
    void exportPaperPdf(bool markingScheme);
    QuestionBankHooks bankHooks();
    // What changes or writes the paper, held disabled while a generation or compile waits.
    QList<QWidget *> paperActions() const;

    QuestionBankSession m_bank;
    std::function<QString()> m_termSource;
    bool m_waiting = false;

    QLabel *m_aiLine = nullptr;
    QComboBox *m_savedPapers = nullptr;
    RecordTableModel<ExamPaperRecord> *m_savedModel = nullptr;
    QComboBox *m_gradeCombo = nullptr;
    QComboBox *m_subjectCombo = nullptr;
    QLineEdit *m_titleEdit = nullptr;
    QLineEdit *m_focusEdit = nullptr;
    QComboBox *m_levelCombo = nullptr;
    QSpinBox *m_countSpin = nullptr;
    QSplitter *m_splitter = nullptr;
    RecordTableModel<ExamQuestion> *m_questionModel = nullptr;
    QTableView *m_questionTable = nullptr;
    QCheckBox *m_schemeToggle = nullptr;
    ExamPaperPreviewCanvas *m_canvas = nullptr;
    QPlainTextEdit *m_latexView = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace quellora
