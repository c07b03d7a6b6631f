#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/academics/ClassHistory.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "ui/pages/reports/ReportDocumentTexts.h"

#include <QList>
#include <QRectF>
#include <QSize>
#include <QWidget>

namespace quellora {

// The report studio's on-screen page: the studio's document drawn by the same painters as its
// prints and PDFs, so what is seen is the vector page that will come out. It keeps copies of
// everything it paints and reads nothing but the school settings the painters read.
class VectorDocumentCanvas : public QWidget {
    Q_OBJECT

public:
    explicit VectorDocumentCanvas(QWidget *parent = nullptr);

    // periodClass is the class a report card names: the learner's in the texts' term and year;
    // left unknown, the card says the class is not on record.
    void setDocument(int templateIndex, const StudentRecord &learner, const QList<StudentRecord> &learners,
                     const QList<AssessmentRecord> &assessments, const FeeTransactionRecord &payment,
                     double zoom, const ReportDocumentTexts &texts, const PeriodClass &periodClass = {});
    // In place of a document: a blank page of the template holding a title and a sentence, of
    // nobody (no learner, no marks, no payment).
    void showNotice(int templateIndex, const QString &title, const QString &text, double zoom,
                    const ReportDocumentTexts &texts);
    void setZoom(double zoom);

    int templateIndex() const { return m_templateIndex; }
    double zoom() const { return m_zoom; }
    const StudentRecord &learner() const { return m_learner; }
    const QList<StudentRecord> &learners() const { return m_learners; }
    const QList<AssessmentRecord> &assessments() const { return m_assessments; }
    const FeeTransactionRecord &payment() const { return m_payment; }
    const ReportDocumentTexts &texts() const { return m_texts; }
    // The sentence shown in place of a document; empty while a document is shown.
    const QString &notice() const { return m_noticeText; }

    // The page at zoom 1.0 in pixels: 1060 × 750 for the landscape certificate, else 780 × 1103.
    static QSize basePageSize(int templateIndex);
    // The widget's fixed size for a template at a zoom: the page plus a 32-pixel margin.
    static QSize canvasSize(int templateIndex, double zoom);
    // The width a fit-to-width page may take: the preview's viewport when it is more than 100
    // pixels wide, else the studio page's width less 48 but at least 400.
    static int availableWidth(int viewportWidth, int pageWidth);
    // The zoom that fits a page of the template into an available width, held to 0.35–1.5.
    static double fitToWidthZoom(int templateIndex, int availableWidth);
    // Where the page is drawn inside the widget.
    QRectF pageRect() const;
    // True when the receipt template has no payment to show and paints its empty state.
    bool showsEmptyReceipt() const;
    // True when the report-card template has no mark of its term and year and paints, in place
    // of a failing card, the sentence that refuses it.
    bool showsUnmarkedTerm() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fixSize();
    // A card on the blank page with a title and a sentence under it, in the middle or at the top.
    void paintNotice(QPainter &painter, const QRectF &page, const QString &title, const QString &text,
                     bool atTop = false) const;

    int m_templateIndex = ReportCardTemplate;
    StudentRecord m_learner;
    QList<StudentRecord> m_learners;
    QList<AssessmentRecord> m_assessments;
    PeriodClass m_periodClass;
    FeeTransactionRecord m_payment;
    double m_zoom = 1.0;
    ReportDocumentTexts m_texts;
    QString m_noticeTitle;
    QString m_noticeText;
};

} // namespace quellora
