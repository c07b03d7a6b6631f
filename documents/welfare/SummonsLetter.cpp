#include "documents/welfare/SummonsLetter.h"

#include "documents/kit/DocumentKit.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

namespace quellora {

namespace {

// The sheet's margin and the letter's type, in page units.
constexpr qreal kMargin = 60.0;
constexpr int kTextPixels = 18;

} // namespace

QString summonsLetterHtml(const QString &schoolName, const QString &schoolPhone,
                          const DisciplineCaseRecord &record, const QDate &today) {
    // Filled in one pass: a "%3" typed into a record stays text and is never filled in turn.
    return QStringLiteral(
               "<div style='font-family: sans-serif; padding: 28px;'>"
               "<h2 style='margin:0; color:#0f172a;'>%1</h2>"
               "<p style='color:#64748b; margin-top:2px;'>Office of the Deputy Principal &amp; Disciplinary "
               "Committee • Tel: %2</p>"
               "<hr>"
               "<h3 style='color:#b91c1c;'>OFFICIAL PARENT / GUARDIAN CONDUCT SUMMONS</h3>"
               "<p><b>Date:</b> %3<br><b>Learner Name:</b> %4<br><b>Admission No:</b> %5<br><b>Class / "
               "Grade:</b> "
               "%6</p>"
               "<p><b>Incident Date:</b> %7<br><b>Category &amp; Severity:</b> %8 (%9)</p>"
               "<p><b>Incident Details:</b> %10</p>"
               "<p><b>Recommended Action:</b> %11</p>"
               "<p style='margin-top:24px;'>You are kindly requested to accompany the learner to the School "
               "Administration Office for a formal review meeting.</p>"
               "<p style='margin-top:42px;'><b>Deputy Principal / Patron:</b> __________________________ "
               "&nbsp;&nbsp;&nbsp; <b>Date &amp; Official Stamp:</b> _______________</p>"
               "</div>")
        .arg(schoolName.toHtmlEscaped(), schoolPhone.toHtmlEscaped(), today.toString(Qt::ISODate),
             record.student_name.toHtmlEscaped(), record.admission_no.toHtmlEscaped(),
             record.grade_level.toHtmlEscaped(), record.incident_date.toHtmlEscaped(),
             record.category.toHtmlEscaped(), record.severity.toHtmlEscaped(),
             record.description.toHtmlEscaped(), record.action_taken.toHtmlEscaped());
}

void paintSummonsLetterPages(QPainter &painter, const QRectF &target, const QString &schoolName,
                             const QString &schoolPhone, const DisciplineCaseRecord &record,
                             const QDate &today, const std::function<bool()> &newPage) {
    const QSizeF sheet = pageUnits(PageOrientation::Portrait);
    const QSizeF body(sheet.width() - 2 * kMargin, sheet.height() - 2 * kMargin);
    QTextDocument letter;
    letter.setDefaultFont(documentFont(kTextPixels, false, false));
    letter.setHtml(summonsLetterHtml(schoolName, schoolPhone, record, today));
    // With a page size the layout moves a line that would straddle a page's foot onto the next
    // page, so long incident details run on rather than push the meeting request and the
    // signature line off the sheet.
    letter.setPageSize(body);
    const int pages = letter.pageCount();
    for (int index = 0; index < pages; ++index) {
        if (index > 0 && !newPage()) return;
        const PageSpace page(&painter, target, PageOrientation::Portrait);
        painter.fillRect(QRectF(QPointF(0, 0), sheet), documentColour(documentPalette::paper));
        painter.translate(kMargin, kMargin - index * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, documentColour(documentPalette::ink));
        context.clip = QRectF(QPointF(0, index * body.height()), body);
        painter.setClipRect(context.clip);
        letter.documentLayout()->draw(&painter, context);
    }
}

} // namespace quellora
