/*
 * Lays out the leaving certificate of one learner at fixed positions on a page 1000 units wide and
 * 1414 high, and can write that page to a PDF. The PDF function wraps the paint function in a
 * callback for the page writer, so a caller with its own painter and a caller who wants a file
 * share the same drawing code. School details come from settings, learner details from the record,
 * and the serial and QR text from two small helpers. Drawing goes from the background upwards,
 * because later shapes cover earlier ones.
 */
#include "documents/certificates/LeavingCertificate.h"

#include "core/util/Clock.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QPainter>

namespace quellora {

namespace {

// Held as a plain int so that it can be joined with Qt::TextWordWrap, which belongs to a different
// Qt enum.
constexpr int kTopLeft = Qt::AlignLeft | Qt::AlignTop;

// One boxed paragraph of the certificate. The array further down fills it by position, so the
// order of the fields matters. Body text starts 30 units below top, and bodyHeight is height less
// 36 in each panel, which leaves 6 units free at the foot: 92 gives 56, 78 gives 42 and 86 gives
// 50.
struct Panel {
    qreal top;
    qreal height;
    const char *label;
    qreal bodyHeight;
    QString body;
};

} // namespace

// The order of the list is the order of the fields in the scanned text, so moving one changes what
// a reader of the code finds in each place.
QString leavingCertificatePayload(const StudentRecord &learner) {
    return verificationPayload(QLatin1StringView("LEAVING_CERT"),
                               {learner.admission_no, learner.nemis_upi, QStringLiteral("MOE_VERIFIED")});
}

QString leavingCertificateSerial(const StudentRecord &learner) {
    // The school's academic year, not a year fixed when the program was written.
    QString year = paintedSetting(QStringLiteral("academic_year")).trimmed();
    // The setting was trimmed first, so one that holds just blanks also falls through to the clock
    // instead of leaving a gap in the serial.
    if (year.isEmpty()) year = QString::number(Clock::currentDate().year());
    // remove() edits a string in place, so it works on a copy and the record keeps its hyphens.
    // Year 2025 and admission number ADM-014-7 give "SERIAL NO: MOE-LC-2025-ADM0147".
    return QStringLiteral("SERIAL NO: MOE-LC-%1-%2")
        .arg(year, QString(learner.admission_no).remove(QLatin1Char('-')));
}

void paintLeavingCertificate(QPainter *painter, const QRectF &target, const StudentRecord &learner,
                             const QString &dateOfLeaving, const QString &conduct, const QString &remarks) {
    if (!painter) return;
    // Set up before any drawing and kept as a named local until the function returns, since the
    // coordinates below are page units and not those of target.
    PageSpace space(painter, target, PageOrientation::Portrait);
    QPainter &p = *painter;
    const QString schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution"));
    const QString nemisCode = paintedSetting(QStringLiteral("nemis_code"));
    const QString address = paintedSetting(QStringLiteral("school_address"));
    const QString phone = paintedSetting(QStringLiteral("school_phone"));
    const QString principal =
        paintedSetting(QStringLiteral("principal_name"), QStringLiteral("School Principal"));

    fillShapes(p, documentPalette::paper);
    p.drawRect(QRectF(0, 0, 1000, 1414));
    // Without a brush the two frames are stroked and their insides stay as painted.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(documentColour(documentPalette::navy), 5));
    p.drawRect(QRectF(30, 30, 940, 1354));
    p.setPen(QPen(documentColour(documentPalette::amber), 1.8));
    p.drawRect(QRectF(38, 38, 924, 1338));
    p.setPen(QPen(documentColour(documentPalette::amber), 1.5));
    // Each corner mark is a point and the signed lengths of its two arms. The points sit 8 units
    // inside the amber frame, which ends at 962 across and 1376 down, hence 954 and 1368. The
    // signs turn the arms inwards: the lower right mark runs from 954 back to 924 and from 1368 up
    // to 1338.
    for (const auto &[x, y, dx, dy] :
         {std::tuple{46.0, 46.0, 30.0, 30.0}, std::tuple{954.0, 46.0, -30.0, 30.0},
          std::tuple{46.0, 1368.0, 30.0, -30.0}, std::tuple{954.0, 1368.0, -30.0, -30.0}}) {
        p.drawLine(QPointF(x, y), QPointF(x + dx, y));
        p.drawLine(QPointF(x, y), QPointF(x, y + dy));
    }

    p.setPen(documentColour(documentPalette::ink));
    drawPlainText(p, QRectF(50, 60, 900, 24), documentAlign::centred, QStringLiteral("REPUBLIC OF KENYA"), 13,
                  true);
    p.setPen(documentColour(QLatin1StringView("#b45309")));
    drawPlainText(p, QRectF(50, 86, 900, 20), documentAlign::centred, QStringLiteral("MINISTRY OF EDUCATION"),
                  11, true);
    p.setPen(documentColour(documentPalette::navy));
    drawFittedText(&p, QRectF(50, 110, 900, 38), documentAlign::centred, schoolName.toUpper(), 22, 16, true,
                   false);
    p.setPen(documentColour(documentPalette::contact));
    // The three values go into one arg() call, which replaces the markers in a single pass, so a
    // percent sign in a school's address is not taken for a marker.
    drawPlainText(p, QRectF(50, 150, 900, 18), documentAlign::centred,
                  QStringLiteral("NEMIS / MOE Registration Code: %1  \u2022  %2  \u2022  Tel: %3")
                      .arg(nemisCode, address, phone),
                  10, false);
    p.setPen(QPen(documentColour(documentPalette::amber), 2));
    p.drawLine(QPointF(120, 178), QPointF(880, 178));

    outlineShapes(p, documentPalette::navy, 2, documentPalette::panel);
    p.drawRoundedRect(QRectF(180, 194, 640, 48), 6, 6);
    p.setPen(documentColour(documentPalette::navy));
    drawPlainText(p, QRectF(180, 194, 640, 48), documentAlign::centred,
                  QStringLiteral("OFFICIAL CERTIFICATE OF LEAVING / TRANSFER"), 13, true);

    p.setPen(documentColour(documentPalette::ink));
    drawPlainText(p, QRectF(70, 260, 400, 20), kTopLeft, leavingCertificateSerial(learner), 10, true);
    drawPlainText(p, QRectF(530, 260, 400, 20), Qt::AlignRight | Qt::AlignTop,
                  QStringLiteral("NEMIS UPI: %1").arg(learner.nemis_upi), 10, true);
    p.setFont(documentFont(11, false, true));
    p.drawText(QRectF(70, 292, 860, 24), kTopLeft,
               QStringLiteral("This is to certify that the learner named below has been a registered pupil "
                              "of this institution:"));

    // Trimmed so that a date made of blanks counts as missing and prints the wording for an
    // unrecorded admission.
    const QString admitted = learner.admission_date.trimmed();
    const struct {
        const char *label;
        QString value;
    } details[] = {
        {"Full Name of Learner:", learner.full_name.toUpper()},
        {"Admission Number:", learner.admission_no},
        {"Date of Birth & Gender:", QStringLiteral("%1  (%2)").arg(learner.dob, learner.gender)},
        {"Date of Admission:", admitted.isEmpty()
                                   ? QStringLiteral("On Institutional Record (%1)").arg(learner.grade_level)
                                   : QStringLiteral("%1 (%2)").arg(admitted, learner.grade_level)},
        {"Date of Leaving:", dateOfLeaving.isEmpty()
                                 ? Clock::currentDate().toString(QStringLiteral("dd MMM yyyy"))
                                 : dateOfLeaving},
        {"Class / Grade on Leaving:",
         QStringLiteral("%1 (%2 Stream)").arg(learner.grade_level, learner.stream)},
        {"Curriculum & Pathway:", QStringLiteral("%1 \u2014 %2").arg(learner.curriculum, learner.pathway)},
    };
    // Rows are 36 high and start 42 apart, so the seven of them begin at 328 and the last ends at
    // 616, 16 above the first panel. An eighth row would cover 622 to 658 and run into that panel
    // at 632, so adding one means moving the panels too.
    qreal y = 328;
    for (const auto &row : details) {
        outlineShapes(p, documentPalette::track, 1, documentPalette::paper);
        p.drawRoundedRect(QRectF(70, y, 860, 36), 4, 4);
        p.setPen(documentColour(documentPalette::contact));
        drawPlainText(p, QRectF(85, y + 8, 280, 20), kTopLeft, QString::fromUtf8(row.label), 10, true);
        p.setPen(documentColour(documentPalette::ink));
        drawPlainText(p, QRectF(380, y + 8, 530, 20), kTopLeft, row.value, 11, true);
        y += 42;
    }

    // The tops are fixed and leave 12 units between boxes: 632 plus 92 ends at 724 before 736, and
    // 736 plus 78 ends at 814 before 826. The last ends at 912, just above the seal at 918.
    // Conduct and remarks are tested for emptiness without trimming, so a string of blanks
    // replaces the standard wording.
    const Panel panels[] = {
        {632, 92, "CONDUCT, ATTENDANCE & DILIGENCE:", 56,
         conduct.isEmpty()
             ? QStringLiteral("Exemplary. Demonstrated outstanding personal discipline, regular and "
                              "punctual attendance, and exemplary participation in both academic and "
                              "co-curricular programs.")
             : conduct},
        {736, 78, "CO-CURRICULAR ACTIVITIES & RESPONSIBILITIES:", 42,
         QStringLiteral(
             "Participated in school co-curricular programs, sports, clubs, and institutional citizenship "
             "initiatives in good standing.")},
        {826, 86, "HEADTEACHER'S GENERAL REMARKS & RECOMMENDATION:", 50,
         remarks.isEmpty()
             ? QStringLiteral("A pleasant, obedient, and hardworking learner with remarkable competency "
                              "in learning areas. All institutional clearances completed. Highly "
                              "recommended to any institution of learning.")
             : remarks},
    };
    for (const Panel &panel : panels) {
        outlineShapes(p, documentPalette::border, 1.2, documentPalette::panel);
        p.drawRoundedRect(QRectF(70, panel.top, 860, panel.height), 6, 6);
        p.setPen(documentColour(documentPalette::navy));
        drawPlainText(p, QRectF(85, panel.top + 8, 830, 20), kTopLeft, QString::fromUtf8(panel.label), 10,
                      true);
        p.setPen(documentColour(documentPalette::ink));
        drawPlainText(p, QRectF(85, panel.top + 30, 830, panel.bodyHeight), kTopLeft | Qt::TextWordWrap,
                      panel.body, 10, false);
    }

    // The name box ends at 984, the signature rule lies at 988 and the caption starts at 992, so
    // these three have to move together.
    p.setPen(documentColour(documentPalette::navy));
    drawFittedSerifText(&p, QRectF(70, 958, 320, 26), documentAlign::left, principal, 16, 12, false, true);
    p.setPen(QPen(documentColour(documentPalette::label), 1.5));
    p.drawLine(QPointF(70, 988), QPointF(370, 988));
    p.setPen(documentColour(documentPalette::contact));
    drawPlainText(p, QRectF(70, 992, 320, 18), kTopLeft, QStringLiteral("PRINCIPAL / HEAD OF INSTITUTION"), 9,
                  true);

    // The seal and the QR panel differ in size but share a centre line: 918 plus 65 and 923 plus
    // 60 both give 983.
    drawSealStamp(&p, QRectF(430, 918, 130, 130), schoolName, QStringLiteral("OFFICIAL SEAL"),
                  documentColour(documentPalette::navy));
    drawQrPanel(&p, QRectF(790, 923, 120, 120), leavingCertificatePayload(learner));

    // The footer ends at 1361, inside the amber frame's lower edge at 1376, and its box starts at
    // 70, clear of the corner marks.
    p.setPen(documentColour(documentPalette::label));
    drawPlainText(
        p, QRectF(70, 1345, 860, 16), documentAlign::centred,
        QStringLiteral("Generated via %1  \u2022  Valid with official school rubber stamp  \u2022  Republic "
                       "of Kenya")
            .arg(kPdfCreator),
        8, false);
}

// The result and any error text are those of the page writer. The title carries the learner's name
// as recorded, while the page prints it in capitals.
bool writeLeavingCertificatePdf(const StudentRecord &learner, const QString &dateOfLeaving,
                                const QString &conduct, const QString &remarks, const QString &path,
                                QString *error) {
    const PdfDocument document{
        .title = QStringLiteral("Official Leaving Certificate - %1").arg(learner.full_name),
        .orientation = PageOrientation::Portrait,
        .creator = QString(),
        .errorText = QStringLiteral("Unable to create PDF file: %1"),
    };
    // The callback captures by reference, so it must run before this function returns.
    return writePdfPage(
        path, document,
        [&](QPainter &painter, const QRectF &page) {
            paintLeavingCertificate(&painter, page, learner, dateOfLeaving, conduct, remarks);
        },
        error);
}

} // namespace quellora
