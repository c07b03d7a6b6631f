/*
 * Sizes the preview widget for a template and zoom and paints the chosen document on it as a sheet
 * with a margin and a shadow. setDocument stores copies of the input, fixes the widget's size and
 * schedules a repaint; paintEvent later works from those copies. Page geometry flows one way:
 * template and zoom give the widget's size, and pageRect derives the sheet from that size. Before
 * a document is drawn, a stored notice and then an unreadable school profile each take its place.
 */
#include "ui/pages/reports/VectorDocumentCanvas.h"

#include "documents/certificates/LeavingCertificate.h"
#include "documents/certificates/MeritCertificate.h"
#include "documents/circulars/EndOfTermCircular.h"
#include "documents/kit/SchoolProfile.h"
#include "documents/notices/FeeNotices.h"
#include "documents/permits/ExamPermit.h"
#include "documents/receipts/FeeReceipt.h"
#include "documents/reportcards/ReportCard.h"
#include "documents/reportcards/StudentIdCards.h"
#include "ui/pages/reports/StudioDocumentRules.h"
#include "ui/widgets/ThemeTokens.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quellora {

namespace {

constexpr int kPortraitWidth = 780;
constexpr int kPortraitHeight = 1103;
constexpr int kLandscapeWidth = 1060;
constexpr int kLandscapeHeight = 750;
constexpr double kMinZoom = 0.35;
constexpr double kMaxZoom = 1.5;

} // namespace

VectorDocumentCanvas::VectorDocumentCanvas(QWidget *parent) : QWidget(parent) {
    setMinimumSize(240, 320);
    fixSize();
}

QSize VectorDocumentCanvas::basePageSize(int templateIndex) {
    return templateIndex == MeritCertificateTemplate ? QSize(kLandscapeWidth, kLandscapeHeight)
                                                     : QSize(kPortraitWidth, kPortraitHeight);
}

// The 64 added pixels do not scale with the zoom. A portrait page at 0.5 gives 390 + 64 = 454
// wide, and 551.5 + 64 = 615.5, cut to 615, high.
QSize VectorDocumentCanvas::canvasSize(int templateIndex, double zoom) {
    const QSize base = basePageSize(templateIndex);
    // Truncated, not rounded: the fraction of a pixel is dropped.
    return QSize(int(zoom * base.width() + 64), int(zoom * base.height() + 64));
}

// A viewport of 100 pixels or less is not used as a measure. With a studio page 1200 wide the
// answer is then 1152; with one 300 wide it is 400.
int VectorDocumentCanvas::availableWidth(int viewportWidth, int pageWidth) {
    return viewportWidth > 100 ? viewportWidth : std::max(400, pageWidth - 48);
}

// The 72 pixels cover the canvas's 64 of side margin and leave 8 spare. An available width of 852
// gives a portrait page (852 - 72) / 780 = 1.0; one below 345 is held at 0.35, so the canvas may
// then be wider than the space. The range is applied here alone: setDocument and setZoom take a
// zoom as given.
double VectorDocumentCanvas::fitToWidthZoom(int templateIndex, int availableWidth) {
    const int width = templateIndex == MeritCertificateTemplate ? kLandscapeWidth : kPortraitWidth;
    return std::clamp(double(availableWidth - 72) / width, kMinZoom, kMaxZoom);
}

void VectorDocumentCanvas::setDocument(int templateIndex, const StudentRecord &learner,
                                       const QList<StudentRecord> &learners,
                                       const QList<AssessmentRecord> &assessments,
                                       const FeeTransactionRecord &payment, double zoom,
                                       const ReportDocumentTexts &texts, const PeriodClass &periodClass) {
    m_templateIndex = templateIndex;
    m_learner = learner;
    m_learners = learners;
    m_assessments = assessments;
    m_periodClass = periodClass;
    m_payment = payment;
    m_zoom = zoom;
    m_texts = texts;
    // An earlier notice must go, since paintEvent shows a notice in preference to the document.
    m_noticeTitle.clear();
    m_noticeText.clear();
    fixSize();
    update();
}

// The title and text are set after setDocument because it clears both; update() merely schedules
// the paint, so they are in place when it runs. The text must not be empty: paintEvent tests it to
// tell a notice from a document.
void VectorDocumentCanvas::showNotice(int templateIndex, const QString &title, const QString &text,
                                      double zoom, const ReportDocumentTexts &texts) {
    setDocument(templateIndex, StudentRecord(), {}, {}, FeeTransactionRecord(), zoom, texts);
    m_noticeTitle = title;
    m_noticeText = text;
}

void VectorDocumentCanvas::setZoom(double zoom) {
    m_zoom = zoom;
    fixSize();
    update();
}

// Must follow every change of template or zoom, as pageRect measures the widget and not the zoom.
// Setting a fixed size replaces the minimum and maximum, so a new canvas starts at 844 × 1167.
void VectorDocumentCanvas::fixSize() {
    setFixedSize(canvasSize(m_templateIndex, m_zoom));
}

// Takes 32 pixels off each side and 28 off the top and bottom. At zoom 1.0 the sheet is 780 wide
// and 1167 - 56 = 1111 high.
QRectF VectorDocumentCanvas::pageRect() const {
    return QRectF(32, 28, width() - 64, height() - 56);
}

// A receipt number of nothing but spaces counts as no payment.
bool VectorDocumentCanvas::showsEmptyReceipt() const {
    return m_templateIndex == FeeReceiptTemplate && m_payment.receipt_no.trimmed().isEmpty();
}

// The marks are not filtered here: the caller must pass those of the texts' term and year, or a
// card is drawn from other marks.
bool VectorDocumentCanvas::showsUnmarkedTerm() const {
    return m_templateIndex == ReportCardTemplate && m_assessments.isEmpty();
}

void VectorDocumentCanvas::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), themeColour("studio-desk"));

    const QRectF page = pageRect();
    painter.setPen(Qt::NoPen);
    QColor shadow(0x0f, 0x17, 0x2a);
    shadow.setAlpha(48);
    painter.setBrush(shadow);
    // Drawn before the sheet, which then covers all but the right and bottom edges. The offset of
    // 6 and 8 stays inside the margin.
    painter.drawRoundedRect(page.translated(6, 8), 4, 4);

    // The sheet is white paper, as printed: a document that leaves its ground unpainted (the
    // notices between their slips) would otherwise show the shadow through it.
    if (m_templateIndex >= 0 && m_templateIndex < ReportTemplateCount) painter.fillRect(page, Qt::white);
    // Checked before the school profile is read, so a notice appears even when that read would
    // fail.
    if (!m_noticeText.isEmpty()) {
        // At the top, where the preview opens: the page may be taller than the view.
        paintNotice(painter, page, m_noticeTitle, m_noticeText, true);
        return;
    }
    // Read through the documents' cache, kept until a setting is written, so scrolling the
    // sheet does not query the database on every paint; never a made-up school on the sheet.
    const Fetched<SchoolProfile> school = readSchoolProfile();
    if (!school.ok()) {
        paintNotice(painter, page, QStringLiteral("School Details Not Read"),
                    unreadSchoolProfileText(school, QStringLiteral("no document is shown")));
        return;
    }
    // Nothing below names this object, but as a local it lives until paintEvent returns, through
    // all the painters called in the switch.
    const PaintedSchool painted(school.value());

    switch (m_templateIndex) {
    case ReportCardTemplate:
        if (showsUnmarkedTerm())
            paintNotice(painter, page, reportCardNoMarksTitle(),
                        reportCardNoMarksRefusal(m_learner, m_texts.term, m_texts.academicYear));
        else
            paintReportCard(&painter, page, {m_learner, m_assessments, m_periodClass}, m_texts.term,
                            m_texts.academicYear, m_texts.teacherRemarks, m_texts.principalRemarks,
                            m_texts.nextTermOpens);
        break;
    case IdCardProofTemplate:
        paintStudentIdCards(&painter, page, {m_learner}, true);
        break;
    case IdCardBatchTemplate:
        paintStudentIdCards(&painter, page, m_learners, false);
        break;
    case FeeReceiptTemplate:
        if (showsEmptyReceipt())
            paintNotice(painter, page, QStringLiteral("No Fee Payments Recorded Yet"),
                        QStringLiteral("No fee payment has been recorded for %1 (%2).\nRecord a payment in "
                                       "Finance & Fees first to preview or print an official fee receipt.")
                            .arg(m_learner.full_name, m_learner.admission_no));
        else
            paintFeeReceipt(&painter, page, m_payment, m_learner);
        break;
    case MeritCertificateTemplate:
        paintMeritCertificate(&painter, page, m_learner, m_texts.certificateTitle,
                              m_texts.certificateCitation);
        break;
    case CircularTemplate:
        paintEndOfTermCircular(&painter, page, m_learner, m_texts.term, m_texts.academicYear,
                               m_texts.termClosing, m_texts.nextTermOpens, m_texts.circularMessage,
                               m_texts.nextTermFees);
        break;
    // The braces give channels its own scope; without them the later case labels would jump past
    // its initialisation, which C++ rejects.
    case FeeNoticesTemplate: {
        // Text typed in the studio wins over the stored setting. The test does not trim, so a
        // single space counts as typed text.
        const QString channels = m_texts.paymentInstructions.isEmpty()
                                     ? paintedSetting(QStringLiteral("payment_instructions"))
                                     : m_texts.paymentInstructions;
        // With no learners in the list, the sheet falls back to the one learner held.
        paintFeeNotice(&painter, page, m_learners.isEmpty() ? QList<StudentRecord>{m_learner} : m_learners, 3,
                       m_texts.term, m_texts.noticeDueWindow, channels, QString());
        break;
    }
    // Shares the closing date and both remarks with the other templates, so an edit made for a
    // report card's remarks shows here too.
    case LeavingCertificateTemplate:
        paintLeavingCertificate(&painter, page, m_learner, m_texts.termClosing, m_texts.teacherRemarks,
                                m_texts.principalRemarks);
        break;
    case ExamPermitTemplate:
        // For "2026", "Term 3" and learner 5 these give "2026 Term 3 Summative Assessments" and
        // "DESK-05".
        paintExamPermit(&painter, page, m_learner, studioExamTitle(m_texts.academicYear, m_texts.term),
                        studioDeskNumber(m_learner.id));
        break;
    default:
        break;
    }
}

// Saves and restores the painter, so its pens, brushes and fonts do not reach the caller's later
// drawing. The box height and font sizes are fixed and do not follow the zoom.
void VectorDocumentCanvas::paintNotice(QPainter &painter, const QRectF &page, const QString &heading,
                                       const QString &text, bool atTop) const {
    painter.save();
    painter.setPen(QPen(QColor(0xcb, 0xd5, 0xe1), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(page);

    // At zoom 1.0, 78% of 780 is 608.4, so the cap of 520 applies; at 0.5 the page is 390 wide and
    // the box 304.2.
    const qreal w = std::min(0.78 * page.width(), 520.0);
    const qreal h = 190;
    const QRectF box(page.center().x() - w / 2, atTop ? page.top() + 48 : page.center().y() - h / 2, w, h);
    painter.setPen(QPen(QColor(0xcb, 0xd5, 0xe1), 1.2));
    painter.setBrush(QColor(0xf8, 0xfa, 0xfc));
    painter.drawRoundedRect(box, 10, 10);

    QFont title(QStringLiteral("Sans"), 14);
    title.setWeight(QFont::Bold);
    painter.setFont(title);
    painter.setPen(QColor(0x0f, 0x17, 0x2a));
    // There is no word-wrap flag here, so a heading has to fit on its line: 480 pixels in the
    // widest box.
    painter.drawText(QRectF(box.x() + 20, box.y() + 26, w - 40, 54), Qt::AlignCenter, heading);

    painter.setFont(QFont(QStringLiteral("Sans"), 10));
    painter.setPen(QColor(0x47, 0x55, 0x69));
    painter.drawText(QRectF(box.x() + 24, box.y() + 72, w - 48, 96),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.restore();
}

} // namespace quellora
