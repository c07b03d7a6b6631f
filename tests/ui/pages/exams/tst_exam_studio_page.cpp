// The exam studio page and its analyzer tab, offscreen: what a run fills, when a refresh runs
// again, the filters it passes, the target card, the report actions, the responsive cards, a
// teacher's scope, the first read when shown, and how the tab looks in both themes.

#include "core/academics/AcademicRecords.h"
#include "core/database/AcademicFixture.h"
#include "core/database/DatabaseManager.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "ui/pages/PageTab.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/exams/ExamAnalyzerTab.h"
#include "ui/pages/exams/ExamStudioPage.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kYear = u"2026"_s;

class StudioFixture : public PageFixture {
public:
    StudioFixture() {
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"Principal"_s, u"principal"_s, u"Head Teacher"_s));
        m_ok = m_scratch.ok() && DatabaseManager::instance()->setSetting(u"academic_year"_s, kYear) &&
               holdSchoolSubjects(m_scratch.db(), {u"Mathematics"_s, u"English"_s, u"Kiswahili"_s,
                                                   u"Integrated Science"_s, u"Social Studies"_s});
    }
};

int enrol(const QString &admission, const QString &grade = u"Grade 7"_s, const QString &stream = u"North"_s) {
    return addLearner(admission, u"Learner "_s + admission, grade, stream);
}

bool mark(int learner, const QString &subject, double score, const QString &term = u"Term 1"_s,
          const QString &year = kYear) {
    // Filed by a role that records marks, whoever the test signed in since.
    const ActingUserScope recorder(userOfRole(u"Principal"_s));
    return DatabaseManager::instance()->saveAssessment(
        assessmentMark(learner, subject, score, term, u"End-Term Exam"_s, year));
}

QStringList cardTexts(const ExamStudioPage &page) {
    QStringList texts;
    for (int i = 0; i < 5; ++i)
        texts << page.findChild<QLabel *>(u"examKpiValue%1"_s.arg(i))->text();
    return texts;
}

QTableView *table(const ExamStudioPage &page, const char *name) {
    return page.findChild<QTableView *>(QString::fromLatin1(name));
}

QComboBox *combo(const ExamStudioPage &page, const char *name) {
    return page.findChild<QComboBox *>(QString::fromLatin1(name));
}

// A button of the analyzer tab: the builder has a "Print Preview" of its own.
void press(const ExamStudioPage &page, const QString &text) {
    buttonWithText(page.analyzer(), text)->click();
}

QStringList comboItems(const QComboBox *box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

} // namespace

class ExamStudioPageTest : public PageTest<StudioFixture> {
    Q_OBJECT

private slots:
    // A run fills the five cards and both tables from the analysis; a mark of another academic
    // year is not counted.
    void analyseFillsCardsAndCells() {
        const int a = enrol(u"ADM-1"_s);
        const int b = enrol(u"ADM-2"_s);
        QVERIFY(mark(a, u"Mathematics"_s, 80) && mark(a, u"English"_s, 70));
        QVERIFY(mark(b, u"Mathematics"_s, 60) && mark(b, u"English"_s, 50));
        QVERIFY(mark(b, u"Kiswahili"_s, 10, u"Term 1"_s, u"2025"_s));
        ExamStudioPage page;
        QCOMPARE(page.tabWidget()->count(), 3);
        QCOMPARE(page.tabWidget()->tabText(0), u"Exam Analyzer"_s);
        const ExamAnalysisResult &r = page.analyzer()->analysis();
        QCOMPARE(r.entryCount, 4);
        const QStringList cards = cardTexts(page);
        QCOMPARE(cards[0], u"65.0% (%1)"_s.arg(r.grade));
        QCOMPARE(cards[1], u"±%1% · median %2%"_s.arg(QString::number(r.standardDeviation, 'f', 1),
                                                      QString::number(r.medianScore, 'f', 0)));
        QCOMPARE(cards[2], u"%1% · exceeding %2%"_s.arg(QString::number(r.masteryRate, 'f', 1),
                                                        QString::number(r.exceedingRate, 'f', 1)));
        QCOMPARE(cards[3], u"-10.0% vs 75%"_s);
        QCOMPARE(cards[4], u"%1% / %2%"_s.arg(QString::number(r.girlsMean, 'f', 1),
                                              QString::number(r.boysMean, 'f', 1)));
        const QAbstractItemModel *areas = table(page, "examAreaTable")->model();
        QCOMPARE(areas->rowCount(), 2);
        const LearningAreaAnalysis &top = r.learningAreas[0];
        QCOMPARE(rowTexts(areas)[0],
                 u"#1|Mathematics|70.0%|%1|%2|%3|%4|%5|%6"_s.arg(
                     top.rubric, QString::number(top.eeCount), QString::number(top.meCount),
                     QString::number(top.aeCount), QString::number(top.beCount), top.recommendation));
        const QAbstractItemModel *learners = table(page, "examLearnerTable")->model();
        const LearnerAnalysis &first = r.learners[0];
        QCOMPARE(rowTexts(learners)[0],
                 u"#1|Learner ADM-1|ADM-1|75.0%|%1|English (70%)|%2"_s.arg(first.rubric, first.supportPlan));
        QCOMPARE(learners->rowCount(), 2);
        for (const QString &name : {u"examAreaTable"_s, u"examLearnerTable"_s}) {
            QTableView *view = page.findChild<QTableView *>(name);
            QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
            QVERIFY(!view->isSortingEnabled());
        }
        QCOMPARE(buttonClassMismatches(&page, {{u"Analyse Results"_s, QString()},
                                               {u"Print Preview"_s, u"SecondaryButton"_s},
                                               {u"Save as PDF"_s, u"GoldButton"_s}}),
                 QStringList());
    }

    // A refresh runs the analysis again only while the last run found nothing; changing the
    // class, term or target never does; "Analyse Results" always does.
    void refreshRunsOnlyWhileEmpty() {
        QVERIFY(DatabaseManager::instance()->batchGenerateClassStreams({u"Grade 7"_s}, {u"North"_s}, 40));
        ExamStudioPage page;
        QCOMPARE(page.analyzer()->analysis().entryCount, 0);
        // No mark read: no mean of nobody's marks.
        QCOMPARE(cardTexts(page)[0], u"\u2014"_s);
        QCOMPARE(table(page, "examAreaTable")->model()->rowCount(), 0);
        const int a = enrol(u"ADM-1"_s);
        QVERIFY(mark(a, u"Mathematics"_s, 80));
        page.refreshExamCombos();
        QCOMPARE(page.analyzer()->analysis().entryCount, 1);

        QVERIFY(mark(a, u"English"_s, 40));
        page.refreshExamCombos();
        QCOMPARE(page.analyzer()->analysis().entryCount, 1);
        combo(page, "examClassCombo")->setCurrentIndex(combo(page, "examClassCombo")->findText(u"Grade 7"_s));
        combo(page, "examTermCombo")->setCurrentIndex(2);
        page.findChild<QDoubleSpinBox *>(u"examTargetSpin"_s)->setValue(90);
        QCOMPARE(page.analyzer()->analysis().entryCount, 1);
        QCOMPARE(cardTexts(page)[3], u"+5.0% vs 75%"_s);
        combo(page, "examTermCombo")->setCurrentIndex(0);
        press(page, u"Analyse Results"_s);
        QCOMPARE(page.analyzer()->analysis().entryCount, 2);
        QCOMPARE(page.analyzer()->analysis().cohortLabel, u"Grade 7"_s);
        QCOMPARE(cardTexts(page)[3], u"-30.0% vs 90%"_s);
    }

    // The whole school passes an empty filter; a grade passes its text as the list shows it.
    void classFilterReachesTheAnalysis() {
        QVERIFY(DatabaseManager::instance()->batchGenerateClassStreams({u"Grade 7"_s, u"Grade 8"_s},
                                                                       {u"North"_s}, 40));
        QVERIFY(mark(enrol(u"ADM-1"_s), u"Mathematics"_s, 80));
        QVERIFY(mark(enrol(u"ADM-2"_s, u"Grade 8"_s), u"Mathematics"_s, 40));
        ExamStudioPage page;
        QCOMPARE(combo(page, "examClassCombo")->currentText(), u"All Classes / Whole School"_s);
        QCOMPARE(combo(page, "examClassCombo")->currentData().toString(), QString());
        QCOMPARE(page.analyzer()->analysis().cohortLabel, u"All Classes / Whole School"_s);
        QCOMPARE(page.analyzer()->analysis().learnerCount, 2);
        combo(page, "examClassCombo")->setCurrentIndex(combo(page, "examClassCombo")->findText(u"Grade 8"_s));
        press(page, u"Analyse Results"_s);
        QCOMPARE(page.analyzer()->analysis().cohortLabel, u"Grade 8"_s);
        QCOMPARE(page.analyzer()->analysis().learnerCount, 1);
    }

    void termFromTheSetting_data() {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("term");
        QTest::newRow("no setting") << QString() << u"Term 1"_s;
        QTest::newRow("Term 3") << u"Term 3"_s << u"Term 3"_s;
        QTest::newRow("unknown term") << u"Term 9"_s << u"Term 1"_s;
    }
    void termFromTheSetting() {
        QFETCH(QString, setting);
        QFETCH(QString, term);
        if (!setting.isEmpty()) QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, setting));
        ExamStudioPage page;
        QCOMPARE(combo(page, "examTermCombo")->currentText(), term);
        QCOMPARE(page.analyzer()->analysis().term, term);
    }

    // The target reaches the analysis unchanged, the card shows it with no decimals and the
    // gap with one, signed.
    void targetCard_data() {
        QTest::addColumn<double>("score");
        QTest::addColumn<double>("target");
        QTest::addColumn<QString>("card");
        QTest::newRow("above") << 77.5 << 75.0 << u"+2.5% vs 75%"_s;
        QTest::newRow("below") << 76.9 << 80.0 << u"-3.1% vs 80%"_s;
        QTest::newRow("exactly on") << 75.0 << 75.0 << u"+0.0% vs 75%"_s;
        QTest::newRow("lowest target") << 50.0 << 30.0 << u"+20.0% vs 30%"_s;
        QTest::newRow("highest target") << 50.0 << 100.0 << u"-50.0% vs 100%"_s;
    }
    void targetCard() {
        QFETCH(double, score);
        QFETCH(double, target);
        QFETCH(QString, card);
        QVERIFY(mark(enrol(u"ADM-1"_s), u"Mathematics"_s, score));
        ExamStudioPage page;
        auto *spin = page.findChild<QDoubleSpinBox *>(u"examTargetSpin"_s);
        QCOMPARE(spin->minimum(), 30.0);
        QCOMPARE(spin->maximum(), 100.0);
        spin->setValue(target);
        press(page, u"Analyse Results"_s);
        QCOMPARE(page.analyzer()->analysis().targetMean, target);
        QCOMPARE(cardTexts(page)[3], card);
    }

    // A chosen grade whose classes are gone falls back to the whole school on the next refresh.
    void vanishedGradeFallsBack() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->batchGenerateClassStreams({u"Grade 7"_s, u"Grade 8"_s}, {u"North"_s}, 40));
        ExamStudioPage page;
        QComboBox *classes = combo(page, "examClassCombo");
        QCOMPARE(comboItems(classes),
                 (QStringList{u"All Classes / Whole School"_s, u"Grade 7"_s, u"Grade 8"_s}));
        classes->setCurrentIndex(classes->findText(u"Grade 8"_s));
        page.refreshExamCombos();
        QCOMPARE(classes->currentText(), u"Grade 8"_s);
        for (const ClassStreamRecord &stream : dbm->fetchClassStreams(QString(), QString()).value())
            if (stream.grade_level == u"Grade 8"_s) QVERIFY(dbm->deleteClassStream(stream.id));
        page.refreshExamCombos();
        QCOMPARE(comboItems(classes), (QStringList{u"All Classes / Whole School"_s, u"Grade 7"_s}));
        QCOMPARE(classes->currentText(), u"All Classes / Whole School"_s);
    }

    // Saving asks for the file and answers in a box; a cancelled chooser writes and shows
    // nothing; a failed write shows the writer's text.
    void saveAsPdf_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("saved") << u"report.pdf"_s << u"information"_s << u"Report Saved"_s;
        QTest::newRow("cancelled") << QString() << QString() << QString();
        QTest::newRow("missing folder") << u"gone/report.pdf"_s << u"critical"_s << u"Could not save"_s;
    }
    void saveAsPdf() {
        QFETCH(QString, answer);
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QVERIFY(mark(enrol(u"ADM-1"_s), u"Mathematics"_s, 70));
        ExamStudioPage page;
        QTemporaryDir dir;
        const QString path = answer.isEmpty() ? QString() : dir.filePath(answer);
        ScriptedPrompts &prompts = m_fixture->prompts;
        prompts.fileNames.enqueue(path);
        press(page, u"Save as PDF"_s);
        QCOMPARE(prompts.suggestedFileNames, QStringList{u"Exam_Analysis_Report.pdf"_s});
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 kind == u"information"_s ? QStringList{u"report.pdf"_s} : QStringList());
        if (kind.isEmpty()) {
            QVERIFY(prompts.messages.isEmpty());
            return;
        }
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].kind, kind);
        QCOMPARE(prompts.messages[0].title, title);
        QCOMPARE(prompts.messages[0].text, kind == u"information"_s
                                               ? u"Saved:\n%1"_s.arg(path)
                                               : u"Unable to open PDF file for writing: %1"_s.arg(path));
        if (kind == u"information"_s)
            QCOMPARE(PdfProbe(path).info().title, u"Exam Analysis Report - All Classes / Whole School"_s);
    }

    // "Print Preview" paints the stored analysis; one that found nothing is run again first.
    void printPreviewPaintsTheAnalysis() {
        ExamStudioPage page;
        QCOMPARE(page.analyzer()->analysis().entryCount, 0);
        QVERIFY(mark(enrol(u"ADM-1"_s), u"Mathematics"_s, 70));
        PreviewCapture capture;
        QTemporaryDir dir;
        capture.answer(m_fixture->prompts, dir.path(), 1);
        press(page, u"Print Preview"_s);
        QCOMPARE(
            m_fixture->prompts.dialogTitles,
            QStringList{u"Print Preview — Systematic Exam Analysis Report (All Classes / Whole School)"_s});
        QCOMPARE(capture.files.size(), 1);
        QCOMPARE(PdfProbe::missingTexts(PdfProbe(capture.files[0]).text(), {u"Learner ADM-1"_s}), QString());
    }

    // The headline cards take five, three or two columns by the page's width.
    void cardColumnsFollowTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1040") << 1040 << 5;
        QTest::newRow("1039") << 1039 << 3;
        QTest::newRow("680") << 680 << 3;
        QTest::newRow("679") << 679 << 2;
    }
    void cardColumnsFollowTheWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        ExamStudioPage page;
        // From the other side of the boundary, so the layout really changes.
        page.resize(width > 900 ? 600 : 1200, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.resize(width, 700);
        QTRY_COMPARE(page.analyzer()->kpiColumns(), columns);
        auto *grid = page.findChild<QLabel *>(u"examKpiValue0"_s)
                         ->parentWidget()
                         ->parentWidget()
                         ->findChild<QGridLayout *>();
        QVERIFY(grid);
        for (int i = 0; i < 5; ++i) {
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            const QWidget *card = page.findChild<QLabel *>(u"examKpiValue%1"_s.arg(i))->parentWidget();
            grid->getItemPosition(grid->indexOf(card), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(row, i / columns);
            QCOMPARE(column, i % columns);
        }
    }

    // A teacher's class list holds only the grades in scope, the analysis only their learners.
    void teacherSeesTheirScope() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->batchGenerateClassStreams({u"Grade 7"_s, u"Grade 8"_s}, {u"North"_s}, 40));
        QVERIFY(mark(enrol(u"ADM-1"_s), u"Mathematics"_s, 90));
        QVERIFY(mark(enrol(u"ADM-2"_s, u"Grade 8"_s), u"Mathematics"_s, 50));
        QVERIFY(addStaff(u"STF-1"_s, u"Mwalimu Juma"_s, u"mwalimu"_s, u"Grade 7 (North)"_s) > 0);
        dbm->setCurrentUser(userWith(u"Teacher"_s, u"mwalimu"_s, u"Mwalimu Juma"_s));
        ExamStudioPage page;
        QCOMPARE(comboItems(combo(page, "examClassCombo")),
                 (QStringList{u"All Classes / Whole School"_s, u"Grade 7"_s}));
        QCOMPARE(rowTexts(table(page, "examLearnerTable")->model()).size(), 1);
        QVERIFY(rowTexts(table(page, "examLearnerTable")->model())[0].contains(u"ADM-1"_s));
    }

    // A teacher of no class reads no cohort: every card shows "—" and the note says why, never a
    // mean of 0.0% with its grade or "+0.0%" against the target; a cohort without marks says so.
    void noCohortShowsNoFigure_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("reason");
        QTest::newRow("teacher of no class")
            << u"Teacher"_s
            << u"No figures: you are class teacher of no class and teach no lessons on the timetable, so no "
               "learner's marks are yours to analyse."_s;
        QTest::newRow("school without marks")
            << u"Principal"_s
            << u"No figures: no marks are recorded for All Classes / Whole School in Term 1."_s;
    }
    void noCohortShowsNoFigure() {
        QFETCH(QString, role);
        QFETCH(QString, reason);
        const int learner = enrol(u"ADM-1"_s);
        if (role == u"Teacher"_s) QVERIFY(mark(learner, u"Mathematics"_s, 90));
        QVERIFY(addStaff(u"STF-1"_s, u"Mwalimu Juma"_s, u"mwalimu"_s, QString()) > 0);
        DatabaseManager::instance()->setCurrentUser(userWith(role, u"mwalimu"_s, u"Mwalimu Juma"_s));
        ExamStudioPage page;
        QCOMPARE(cardTexts(page), QStringList(5, u"—"_s));
        const auto *note = page.findChild<QLabel *>(u"examNoCohortNote"_s);
        QVERIFY(note && !note->isHidden());
        QCOMPARE(note->text(), reason);
        QCOMPARE(table(page, "examLearnerTable")->model()->rowCount(), 0);
    }

    // Names holding markup or placeholders show as typed: every label is plain text.
    void recordTextIsPlain() {
        const int id = addLearner(u"ADM-1"_s, u"<b>Amina</b> %1"_s, u"Grade 7"_s, u"North"_s);
        QVERIFY(mark(id, u"Mathematics"_s, 70));
        ExamStudioPage page;
        QCOMPARE(rowTexts(table(page, "examLearnerTable")->model())[0].section(u'|', 1, 1),
                 u"<b>Amina</b> %1"_s);
        for (const QLabel *label : page.analyzer()->findChildren<QLabel *>())
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
    }

    // Built for the window, the page reads nothing until it is first shown.
    void firstReadWhenShown() {
        QVERIFY(mark(enrol(u"ADM-1"_s), u"Mathematics"_s, 70));
        ExamStudioPage page(nullptr, Page::FirstRead::WhenShown);
        QCOMPARE(page.analyzer()->analysis().cohortLabel, QString());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(page.analyzer()->analysis().entryCount, 1);
    }

    // The first frame after the first read draws each register as it stays: in its viewport
    // narrowed for the scroll bar its rows bring, not in one that narrows right after and has the
    // page drawn whole again.
    void firstFrameDrawsTheSettledRegisters() {
        for (int i = 1; i <= 40; ++i)
            QVERIFY(mark(enrol(u"ADM-%1"_s.arg(100 + i)), u"Mathematics"_s, 20 + (i * 13) % 80));
        ExamStudioPage page(nullptr, Page::FirstRead::WhenShown);
        page.resize(1122, 640);
        struct FirstPaint : QObject {
            int width = -1;
            bool eventFilter(QObject *watched, QEvent *event) override {
                if (event->type() == QEvent::Paint && width < 0)
                    width = static_cast<QWidget *>(watched)->width();
                return false;
            }
        };
        QTableView *learners = table(page, "examLearnerTable");
        FirstPaint firstPaint;
        learners->viewport()->installEventFilter(&firstPaint);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(firstPaint.width > 0);
        QTRY_VERIFY(learners->verticalScrollBar()->isVisible());
        QCOMPARE(page.analyzer()->analysis().entryCount, 40);
        QCOMPARE(firstPaint.width, learners->viewport()->width());
    }

    // Chosen from the window's side menu, the page is built, shown in the window's stack and read
    // (as the window's showPage does), then drawn once: neither its tab widget, asked to lay
    // itself out again as the tab's layouts settle, nor the registers' own timers for their
    // resized columns and rows draw it a second time.
    void firstShowingDrawsThePageOnce() {
        for (int i = 1; i <= 40; ++i)
            QVERIFY(mark(enrol(u"ADM-%1"_s.arg(100 + i)), u"Mathematics"_s, 20 + (i * 13) % 80));
        QStackedWidget stack;
        stack.addWidget(new QWidget(&stack));
        stack.resize(1122, 640);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        struct Paints : QObject {
            QHash<QObject *, int> count;
            bool eventFilter(QObject *watched, QEvent *event) override {
                if (event->type() == QEvent::Paint) ++count[watched];
                return false;
            }
        } paints;
        auto *page = new ExamStudioPage(&stack, Page::FirstRead::WhenShown);
        QTableView *learners = table(*page, "examLearnerTable");
        page->installEventFilter(&paints);
        learners->viewport()->installEventFilter(&paints);
        stack.addWidget(page);
        stack.setCurrentWidget(page);
        page->refreshNow();
        QTRY_VERIFY(paints.count.value(page) > 0);
        // Whatever the frame left queued comes round within a few turns of the loop.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        QCOMPARE(page->analyzer()->analysis().entryCount, 40);
        QVERIFY(learners->verticalScrollBar()->isVisible());
        QCOMPARE(paints.count.value(page), 1);
        QCOMPARE(paints.count.value(learners->viewport()), 1);
    }

    // The tab filled and empty, light and dark, at 1366 x 768: every text reads.
    void looksInBothThemes_data() {
        QTest::addColumn<bool>("filled");
        QTest::newRow("filled") << true;
        QTest::newRow("empty") << false;
    }
    void looksInBothThemes() {
        QFETCH(bool, filled);
        if (filled) {
            const QStringList subjects{u"Mathematics"_s, u"English"_s, u"Kiswahili"_s,
                                       u"Integrated Science"_s, u"Social Studies"_s};
            for (int i = 1; i <= 8; ++i) {
                const int id = enrol(u"ADM-%1"_s.arg(1000 + i), i % 2 ? u"Grade 7"_s : u"Grade 8"_s);
                for (int s = 0; s < subjects.size(); ++s)
                    QVERIFY(mark(id, subjects[s], 20 + (i * 13 + s * 17) % 80));
            }
        }
        ExamStudioPage page;
        page.resize(1366, 768);
        QCOMPARE(faultsInBothThemes(&page, filled ? u"exam-studio-filled"_s : u"exam-studio-empty"_s),
                 QString());
    }
};

QTEST_MAIN(ExamStudioPageTest)
#include "tst_exam_studio_page.moc"
