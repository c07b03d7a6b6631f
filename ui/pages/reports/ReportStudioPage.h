#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/academics/ClassHistory.h"
#include "core/database/Fetched.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "ui/pages/Page.h"
#include "ui/pages/reports/ReportDocumentTexts.h"

#include <QList>

#include <array>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabWidget;

namespace quellora {

class LearnerChoiceBox;
class VectorDocumentCanvas;

// The Reports & Document Center: a template and a learner become a document drawn live on the
// vector canvas and a LaTeX source in its own tab; the visual editor changes the texts that go
// onto the documents and keeps some of them as settings.
class ReportStudioPage : public Page {
    Q_OBJECT

public:
    explicit ReportStudioPage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    // Built for the window, the page reads its learners off the window and shows them when read;
    // built on its own, it reads them at once.
    void refreshPage() override;
    void selectTab(int tabIndex) override;

    // The page's main tabs, selected directly by the main window.
    QTabWidget *tabWidget() const { return m_tabs; }

    // The zoom the canvas gets: the zoom combo's choice, or the fit to the preview's width.
    double effectiveZoom() const;
    // What an output action works on: the page's state now.
    StudioOutputRequest outputRequest() const;

    const ReportDocumentTexts &documentTexts() const { return m_texts; }
    VectorDocumentCanvas *canvas() const { return m_canvas; }
    QComboBox *templateCombo() const { return m_templateCombo; }
    LearnerChoiceBox *learnerCombo() const { return m_learnerCombo; }
    QComboBox *zoomCombo() const { return m_zoomCombo; }
    QScrollArea *previewScrollArea() const { return m_previewScroll; }
    QLabel *scopeBadge() const { return m_scopeBadge; }
    QLabel *engineBadge() const { return m_engineBadge; }
    // "Loading…" while the learners are read off the window.
    QLabel *loadingNotice() const { return m_loadingNotice; }
    bool learnersReadPending() const { return m_learnersPending; }
    QPlainTextEdit *latexEditor() const { return m_latexEditor; }

public slots:
    // Reloads the learners in scope and the document; the main window calls it each time the
    // page is shown.
    void refreshLearners();
    void onSelectionChanged();
    void onPrintViaOsDialog();
    void onExportVectorPdf();
    void onCompileLatexPdf();
    void onSaveLatexSource();
    void onVisualFieldChanged();
    void onSaveVisualRemarks();
    void onResetVisualDefaults();
    void onApplyAndShowPreview();

protected:
    // The learner, marks, payment, texts and document were read for the previous user.
    void dropUserResults() override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildVisualEditor();
    void loadVisualDefaults(const StudentRecord &learner);
    // Puts the document texts into the visual editor's fields.
    void showTextsInEditor();
    Fetched<QList<StudentRecord>> learnersInScope() const;
    // The learners in scope at the school read on a worker; shown when read, unless another read
    // or another user came meanwhile.
    void readLearnersOffTheWindow();
    // Lists the learners read for the user and shows the document chosen.
    void showLearners(const Fetched<TeacherScope> &scopeRead, const Fetched<QList<StudentRecord>> &read);
    void showSelection(const Fetched<QList<StudentRecord>> &inScope);
    void showFramesFor(int templateIndex);
    // The cached learner's marks of the texts' term and year: a report card reports one term.
    QList<AssessmentRecord> termMarks() const;
    void publishDocument(const FeeTransactionRecord &payment, bool receiptSourceAlways);
    // With learners listed but none chosen (a text typed that found nobody, a learner gone from the
    // register), the page says so in place of a document: it never shows another learner's.
    void publishNobodyChosen();
    int currentLearnerId() const;
    // In "Fit to Width", gives the canvas the zoom that fits the preview now.
    void refitCanvas();

    QComboBox *m_templateCombo = nullptr;
    LearnerChoiceBox *m_learnerCombo = nullptr;
    QComboBox *m_zoomCombo = nullptr;
    QScrollArea *m_previewScroll = nullptr;
    QLabel *m_engineBadge = nullptr;
    QLabel *m_scopeBadge = nullptr;
    QLabel *m_loadingNotice = nullptr;
    // Whether the learners are read off the window (the page is the window's), the reads asked so
    // far (only the newest one's answer is shown) and whether one is under way.
    bool m_readsOffTheWindow = false;
    quint64 m_learnerReads = 0;
    bool m_learnersPending = false;
    QTabWidget *m_tabs = nullptr;
    VectorDocumentCanvas *m_canvas = nullptr;
    QPlainTextEdit *m_latexEditor = nullptr;
    // Print Preview, Export PDF, Export Template PDF, Save Source.
    std::array<QPushButton *, 4> m_outputButtons{};
    ReportDocumentTexts m_texts;
    bool m_loading = false;

    QComboBox *m_termList = nullptr;
    QLineEdit *m_yearField = nullptr;
    QLineEdit *m_closingField = nullptr;
    QLineEdit *m_openingField = nullptr;
    QLineEdit *m_feesField = nullptr;
    QFrame *m_remarksFrame = nullptr;
    QComboBox *m_teacherPresets = nullptr;
    QPlainTextEdit *m_teacherRemarksField = nullptr;
    QComboBox *m_principalPresets = nullptr;
    QPlainTextEdit *m_principalRemarksField = nullptr;
    QFrame *m_certificateFrame = nullptr;
    QLineEdit *m_certificateTitleField = nullptr;
    QPlainTextEdit *m_citationField = nullptr;
    QFrame *m_circularFrame = nullptr;
    QLineEdit *m_circularHeadingField = nullptr;
    QPlainTextEdit *m_circularMessageField = nullptr;
    QLineEdit *m_paymentChannelField = nullptr;
    QLineEdit *m_noticeWindowField = nullptr;

    // What the last selection or refresh read, reused by every edit so that typing reads
    // nothing from the database: the learners in scope, the learner, all of the learner's
    // marks and the learner's newest payment.
    QList<StudentRecord> m_learnersInScope;
    StudentRecord m_learner;
    QList<AssessmentRecord> m_learnerMarks;
    // What the card's class is worked out from for any term and year typed, read with the learner.
    Fetched<ClassRecord> m_classRecord = Fetched<ClassRecord>::rows({});
    // The user's scope as the last refresh read it: a learner listed for a closed term in the
    // teacher's class is shown for such a term only. Unread, it reaches nobody.
    std::optional<TeacherScope> m_scope;
    std::optional<FeeTransactionRecord> m_payment;
    bool m_textsLoaded = false;
    // The term or year was chosen on the page: choosing a learner keeps it (and the scope is judged
    // for it) rather than going back to the school's current term and year.
    bool m_periodChosen = false;
    // Why the stored texts could not be read (empty when they were): the editor then holds none of
    // them, and saving would store its empty fields over them.
    Failure m_textsUnread;
    bool m_nobodyChosen = false;
};

} // namespace quellora
