// The printable week of the class the page shows: one landscape page through the preview, its
// header band and day rows, the lessons printed and those left out, a long subject kept in its
// card, the school's defaults, and the layout filling the page at the printer's resolution.

#include "TimetableFixture.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"

#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Page units of the layout on a landscape sheet 1414 across: the period width and the left
// edges of the third period and of the tea column.
constexpr int kPeriod = (1414 - 299) / 6;
constexpr int kThirdPeriodLeft = 120 + 2 * kPeriod;
constexpr int kTeaLeft = 120 + 3 * kPeriod;

// Pixels of the rendered page inside a box of page units darker than the lightest fills: text
// or a rule drawn there.
int inkedPixels(const QImage &page, const QRectF &units) {
    const qreal scale = page.width() / 1414.0;
    const QRect box(int(units.left() * scale), int(units.top() * scale), int(units.width() * scale),
                    int(units.height() * scale));
    int inked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (page.pixelColor(x, y).lightness() < 160) ++inked;
    return inked;
}

} // namespace

class TimetablePrintTest : public PageTest<TimetableFixture> {
    Q_OBJECT

private:
    // The page painted straight onto a PDF printer whose whole sheet is the paint rectangle, so
    // page units can be found on the rendered page.
    static QString painted(TimetablePage &page, const QTemporaryDir &dir) {
        const QString file = dir.filePath(u"timetable.pdf"_s);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
        printer.setOutputFileName(file);
        page.paintMasterTimetable(&printer);
        return file;
    }

    // The page's preview answered once: the PDF it painted, empty when none was.
    QString printed(TimetablePage &page, QTemporaryDir &dir, PreviewCapture &capture) {
        capture.answer(m_fixture->prompts, dir.path());
        page.onPrintTimetable();
        return capture.files.value(0);
    }

private slots:
    void initTestCase() {
        const QStringList missing = PdfProbe::missingTools();
        if (!missing.isEmpty()) QSKIP(qPrintable(u"missing: "_s + missing.join(u' ')));
    }

    // The class's week on one landscape page: the school's header, the band of nine labels and
    // MON to FRI; a lesson on a day or slot the week does not have is not printed.
    void printsTheClassWeek() {
        DatabaseManager *db = DatabaseManager::instance();
        db->setSetting(u"school_name"_s, u"Kilimani Junior Academy"_s);
        db->setSetting(u"campus_name"_s, u"Lavington"_s);
        db->setSetting(u"current_term"_s, u"Term 2"_s);
        db->setSetting(u"academic_year"_s, u"2027"_s);
        QVERIFY(m_fixture->addGrade(kGrade7));
        const int teacher = m_fixture->addStaff(u"TSC-01"_s, u"Otieno Baraka"_s, u"Sciences"_s);
        QVERIFY(m_fixture->addLesson(kGrade7, u"Monday"_s, kSlot1, u"Mathematics"_s, teacher, u"Room 4"_s));
        QVERIFY(m_fixture->addLesson(kGrade7, u"Friday"_s, kSlot6, u"Agriculture"_s, 0, u"Farm"_s));
        QVERIFY(m_fixture->addLesson(kGrade7, u"tuesday"_s, kSlot1, u"Lowercase Day"_s, teacher));
        QVERIFY(m_fixture->addLesson(kGrade7, u"Tuesday"_s, u"08:00-08:40"_s, u"Odd Slot"_s, teacher));
        QVERIFY(m_fixture->addLesson(kGrade8, u"Monday"_s, kSlot1, u"Other Grade"_s, teacher));
        TimetablePage page;
        QTemporaryDir dir;
        PreviewCapture capture;
        const QString file = printed(page, dir, capture);
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Official Timetable Print Preview"_s});
        QCOMPARE(capture.orientation, QPageLayout::Landscape);
        const PdfProbe pdf(file);
        QCOMPARE(pdf.info().pages, 1);
        QVERIFY(!pdf.info().isPortrait());
        const QString text = pdf.text();
        QCOMPARE(PdfProbe::missingTexts(
                     text, {u"KILIMANI JUNIOR ACADEMY"_s,
                            u"OFFICIAL CLASS MASTER TIMETABLE — Grade 7 (JSS) (CAMPUS: Lavington)"_s,
                            u"Term 2 • Academic Year 2027 • Validated by Academic Administration"_s,
                            u"DAY"_s,
                            u"08:00 - 08:40"_s,
                            u"08:40 - 09:20"_s,
                            u"09:20 - 10:00"_s,
                            u"TEA (10:00-10:30)"_s,
                            u"10:30 - 11:10"_s,
                            u"11:10 - 11:50"_s,
                            u"LUNCH (11:50-14:00)"_s,
                            u"14:00 - 14:40"_s,
                            u"MON"_s,
                            u"TUE"_s,
                            u"WED"_s,
                            u"THU"_s,
                            u"FRI"_s,
                            u"Mathematics"_s,
                            u"Otieno Baraka"_s,
                            u"Room 4"_s,
                            u"Agriculture"_s,
                            u"Unassigned"_s,
                            u"Farm"_s,
                            u"Prepared By: Academic Master"_s,
                            u"Inspected By: Dean of Studies"_s,
                            u"Approved: Principal / Head Teacher"_s}),
                 QString());
        for (const QString &absent : {u"Lowercase Day"_s, u"Odd Slot"_s, u"Other Grade"_s})
            QVERIFY2(!text.contains(absent), qPrintable(absent));

        // The units fill the sheet at the printer's resolution: the band reaches the right
        // margin, Monday's first card sits under its header, the rows are banded.
        const QImage sheet = PdfProbe(painted(page, dir)).render(1, 60);
        QCOMPARE(PdfProbe::colourMismatches(sheet,
                                            {{QPointF(1360, 140), "#f1f5f9"},
                                             {QPointF(200, 215), "#eff6ff"},
                                             {QPointF(200, 260), "#f8fafc"},
                                             {QPointF(kTeaLeft + 10, 170), "#fffbeb"},
                                             {QPointF(1380, 140), "#ffffff"}},
                                            false),
                 QString());
    }

    // Without lessons or settings: five rows of day names and breaks, the school's name and
    // the year defaulted; a long subject stays in its card and does not run into the break.
    void defaultsAndEdges_data() {
        QTest::addColumn<QString>("subject");
        QTest::newRow("no lessons") << QString();
        QTest::newRow("long subject") << u"Integrated Science, Health Education and Environmental Studies "
                                         "(Practical Laboratory Session)"_s;
    }

    void defaultsAndEdges() {
        QFETCH(QString, subject);
        const int teacher = m_fixture->addStaff(u"TSC-01"_s, u"Otieno Baraka"_s, u"Sciences"_s);
        QVERIFY(m_fixture->addGrade(kGrade9));
        if (!subject.isEmpty())
            QVERIFY(m_fixture->addLesson(kGrade9, u"Wednesday"_s, u"09:20 - 10:00"_s, subject, teacher));
        TimetablePage page;
        QTemporaryDir dir;
        const PdfProbe pdf(painted(page, dir));
        QCOMPARE(pdf.info().pages, 1);
        const QString text = pdf.text();
        QCOMPARE(PdfProbe::missingTexts(
                     text, {u"YOUR SCHOOL"_s, u"CAMPUS: Main Campus"_s, u"Term 1 • Academic Year 2026 •"_s}),
                 QString());
        QCOMPARE(int(text.count(u"BREAK"_s)), 5);
        QCOMPARE(int(text.count(u"& CLUBS"_s)), 5);
        for (const QString &day : {u"MON"_s, u"TUE"_s, u"WED"_s, u"THU"_s, u"FRI"_s})
            QVERIFY2(text.contains(day), qPrintable(day));
        const QImage sheet = pdf.render(1, 150);
        // Wednesday's row: the tea cell beside the third period holds only its own caption,
        // which sits in its middle; its top band stays clear of any subject running over.
        const int wednesdayTop = 156 + 68 * 2;
        QCOMPARE(inkedPixels(sheet, QRectF(kTeaLeft + 3, wednesdayTop + 6, 64, 15)), 0);
        if (!subject.isEmpty()) {
            QVERIFY(keepPicture(sheet, u"timetable-print-long-subject"_s));
            QVERIFY(inkedPixels(sheet, QRectF(kThirdPeriodLeft + 4, wednesdayTop + 6, kPeriod - 8, 15)) > 0);
        }
    }
};

QTEST_MAIN(TimetablePrintTest)
#include "tst_timetableprint.moc"
