// The Reports & Document Center: its layout, the learners a user may pick (the teacher scope),
// how a selection and an edit become the document on the canvas and in the LaTeX tab, what the
// editor saves, refuses and resets, and what the output buttons are handed.

#include "../welfare/WelfarePageFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "support/LearnerTyping.h"
#include "support/QueryPlans.h"
#include "support/UnreadableColumn.h"
#include "ui/pages/reports/ReportStudioPage.h"
#include "ui/pages/reports/StudioDocumentRules.h"
#include "ui/pages/reports/VectorDocumentCanvas.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/ReadOffTheWindow.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Three learners in two classes; Grade 8 (JSS) East is the teacher's homeroom below.
struct StudioSchool {
    int achieng = 0; // ADM-1, Grade 8 (JSS) East
    int brian = 0;   // ADM-10, Grade 8 (JSS) East
    int chebet = 0;  // ADM-2, Grade 7 (JSS) West
};

StudioSchool seedSchool() {
    StudioSchool school;
    school.achieng = addLearner(u"ADM-1"_s, u"Achieng Otieno"_s, u"Grade 8 (JSS)"_s, u"East"_s);
    school.brian = addLearner(u"ADM-10"_s, u"Brian Kiprop"_s, u"Grade 8 (JSS)"_s, u"East"_s);
    school.chebet = addLearner(u"ADM-2"_s, u"Chebet Mutai"_s, u"Grade 7 (JSS)"_s, u"West"_s);
    return school;
}

template <typename T> T *child(const QWidget *page, const char *name) {
    return page->findChild<T *>(QString::fromLatin1(name));
}

QPlainTextEdit *textField(const QWidget *page, const char *name) {
    return child<QPlainTextEdit>(page, name);
}

QLineEdit *lineField(const QWidget *page, const char *name) {
    return child<QLineEdit>(page, name);
}

void chooseLearner(ReportStudioPage &page, int id) {
    page.learnerCombo()->setCurrentIndex(page.learnerCombo()->findData(id));
}

QString settingOrNone(const QString &key) {
    return DatabaseManager::instance()->getSetting(key, u"<none>"_s).value();
}

int settingRows(const QString &key) {
    return scalar(DatabaseManager::instance()->database(),
                  u"SELECT COUNT(*) FROM school_settings WHERE key = '%1'"_s.arg(key))
        .toInt();
}

QString teacherDefault(const QString &name) {
    return name + u" demonstrates commendable commitment across all subjects and activities."_s;
}

// The first learner the box lists, chosen as the user chooses one: the page opens with nobody.
void chooseFirstLearner(ReportStudioPage &page) {
    page.learnerCombo()->chooseLearner(page.learnerCombo()->itemData(0).toInt());
}

// Daudi, with a mark of last year's Term 3, whom the closing filed in Peter Ochieng's class before
// moving him on; the school now in Term 1 of 2027. His id, 0 when not all of it was stored.
int lastYearsLearnerOfTheClassTeacher() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const int daudi = addLearner(u"ADM-30"_s, u"Daudi Mwangi"_s, u"Grade 9 (JSS)"_s, u"North"_s);
    const bool stored =
        daudi > 0 && addStaff(u"TSC-1"_s, u"Peter Ochieng"_s, u"pochieng"_s, u"Grade 8 (JSS) (East)"_s) > 0 &&
        dbm->saveAssessment(
            assessmentMark(daudi, u"Mathematics"_s, 77, u"Term 3"_s, u"End Term"_s, u"2026"_s)) &&
        exec(dbm->database(),
             u"INSERT INTO learner_class_history (student_id, academic_year, term, grade_level, "
             "stream, recorded_at) VALUES (%1, '2026', 'Term 3', 'Grade 8 (JSS)', 'East', "
             "'2026-11-30')"_s.arg(daudi)) &&
        dbm->setSetting(u"academic_year"_s, u"2027"_s) && dbm->setSetting(u"current_term"_s, u"Term 1"_s);
    return stored ? daudi : 0;
}

} // namespace

class ReportStudioPageTest : public PageTest<WelfarePageFixture> {
    Q_OBJECT

private slots:
    void buildsTheLayout() {
        ReportStudioPage page;
        QCOMPARE(
            comboTexts(page.templateCombo()),
            (QStringList{u"Official Summative Report Card"_s, u"Student Identity Card (Front + Back Proof)"_s,
                         u"Multi-Card Batch Student ID Sheet (4 / Sheet)"_s,
                         u"Official Fee Payment Receipt & Voucher"_s, u"Merit Certificate of Excellence"_s,
                         u"End-of-Term Parent Valedictory & Circular Letter"_s,
                         u"Multi-Up Fee Reminder Notices Sheet (3 Slips / Page)"_s,
                         u"Official School Leaving Certificate"_s,
                         u"Official Examination Clearance Permit (Exam Card)"_s}));
        QCOMPARE(comboTexts(page.zoomCombo()), (QStringList{u"Fit to Width"_s, u"75% Zoom"_s, u"85% Zoom"_s,
                                                            u"100% Zoom"_s, u"125% Zoom"_s, u"150% Zoom"_s}));
        QList<double> zooms;
        for (int i = 0; i < page.zoomCombo()->count(); ++i)
            zooms << page.zoomCombo()->itemData(i).toDouble();
        QCOMPARE(zooms, (QList<double>{0.0, 0.75, 0.85, 1.0, 1.25, 1.5}));
        QCOMPARE(page.zoomCombo()->currentIndex(), 0);

        const QList<QPair<QString, QString>> buttons = {
            {u"Print Preview"_s, QString()},
            {u"Export PDF"_s, u"SuccessButton"_s},
            {u"Export Template PDF"_s, u"GoldButton"_s},
            {u"Save Source"_s, u"SecondaryButton"_s},
            {u"👁️ Apply && View Preview"_s, u"PrimaryButton"_s},
            {u"💾 Save Remarks to Learner Record"_s, u"SuccessButton"_s},
            {u"🔄 Reset Defaults"_s, u"SecondaryButton"_s}};
        QCOMPARE(buttonClassMismatches(&page, buttons), QStringList());
        QStringList tabs;
        for (int i = 0; i < page.tabWidget()->count(); ++i)
            tabs << page.tabWidget()->tabText(i);
        QCOMPARE(tabs, (QStringList{u"👁️ Document Preview"_s, u"✏️ Visual Document Editor"_s,
                                    u"📄 Print Template"_s}));
        QCOMPARE(page.engineBadge()->text(), u"Print-Ready PDF Publisher"_s);
        QVERIFY(page.scopeBadge()->isHidden());
        QCOMPARE(comboTexts(child<QComboBox>(&page, "termList")),
                 (QStringList{u"Term 1"_s, u"Term 2"_s, u"Term 3"_s}));
        QCOMPARE(child<QComboBox>(&page, "teacherPresets")->count(), 7);
        QCOMPARE(child<QComboBox>(&page, "principalPresets")->count(), 6);
        page.selectTab(9);
        QCOMPARE(page.tabWidget()->currentIndex(), 2);
    }

    // A school with nobody in it: an empty list, the first document, an empty LaTeX tab, and
    // the term and year the school is in rather than fixed ones.
    void emptySchoolShowsTheFirstDocument() {
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2027"_s));
        QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, u"Term 2"_s));
        ReportStudioPage page;
        QCOMPARE(page.learnerCombo()->count(), 0);
        QCOMPARE(page.canvas()->learner().id, 0);
        QCOMPARE(page.canvas()->templateIndex(), int(ReportCardTemplate));
        QVERIFY(page.latexEditor()->toPlainText().isEmpty());
        QCOMPARE(page.documentTexts().academicYear, u"2027"_s);
        QCOMPARE(lineField(&page, "yearField")->text(), u"2027"_s);
        QCOMPARE(page.documentTexts().term, u"Term 2"_s);
        QCOMPARE(child<QComboBox>(&page, "termList")->currentText(), u"Term 2"_s);
    }

    // The fee notices of the learners in scope need nobody chosen; the sheet, on screen and as
    // handed to the export, is of the term the school is in, and a term the user picks stays
    // picked when the page is shown again.
    void feeNoticesOfNobodyChosenNameTheSchoolsTerm_data() {
        QTest::addColumn<QString>("schoolTerm");
        QTest::addColumn<QString>("picked");
        QTest::newRow("first term") << u"Term 1"_s << u"Term 3"_s;
        QTest::newRow("second term") << u"Term 2"_s << u"Term 1"_s;
    }
    void feeNoticesOfNobodyChosenNameTheSchoolsTerm() {
        QFETCH(QString, schoolTerm);
        QFETCH(QString, picked);
        seedSchool();
        QVERIFY(DatabaseManager::instance()->setSetting(u"current_term"_s, schoolTerm));
        ReportStudioPage page;
        page.templateCombo()->setCurrentIndex(FeeNoticesTemplate);
        QCOMPARE(page.learnerCombo()->currentLearnerId(), 0);
        QCOMPARE(page.canvas()->templateIndex(), int(FeeNoticesTemplate));
        QCOMPARE(page.canvas()->texts().term, schoolTerm);
        QCOMPARE(page.outputRequest().texts.term, schoolTerm);
        QCOMPARE(child<QComboBox>(&page, "termList")->currentText(), schoolTerm);

        child<QComboBox>(&page, "termList")->setCurrentText(picked);
        lineField(&page, "yearField")->setText(u"2025"_s);
        page.refreshLearners();
        QCOMPARE(page.canvas()->texts().term, picked);
        QCOMPARE(page.outputRequest().texts.term, picked);
        // The year picked with it is kept with it: never a term of one year under another's.
        QCOMPARE(page.outputRequest().texts.academicYear, u"2025"_s);
        QCOMPARE(lineField(&page, "yearField")->text(), u"2025"_s);
    }

    // At a laptop's size the learner list shows a typical entry whole; a long name gives way to
    // "…" while the admission number and the class stay whole, in both themes; never is a letter
    // cut in half. The whole entry is the tooltip.
    void learnerListCutsTheNameNotTheClass_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void learnerListCutsTheNameNotTheClass() {
        QFETCH(bool, dark);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        const int typical =
            addLearner(u"ADM-2026-001"_s, u"Amani Wanjiku Njoroge"_s, u"Grade 8 (JSS)"_s, u"East"_s);
        const int longName =
            addLearner(u"ADM-2026-00042-B"_s, u"Wanjiku Nyambura Achieng-Odhiambo Chepkoech Wairimu Njeri"_s,
                       u"Grade 8 (JSS)"_s, u"East"_s);
        ReportStudioPage page;
        // The page's share of a 1366 x 768 window beside the wide sidebar.
        page.resize(1122, 640);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QComboBox *box = page.learnerCombo();
        const auto shown = [box] {
            box->repaint();
            return box->property("shownText").toString();
        };
        chooseLearner(page, typical);
        QCOMPARE(shown(), box->currentText());
        chooseLearner(page, longName);
        const QString cut = shown();
        QVERIFY2(cut.startsWith(u"ADM-2026-00042-B — Wanjiku"_s) && cut.endsWith(u"… (Grade 8 (JSS) East)"_s),
                 qPrintable(cut));
        QCOMPARE(box->toolTip(), box->currentText());
        applyLightTheme(qApp);
    }

    // Every learner of the school is read as the Reports Center opens, which held the window at a
    // large school: the page the window builds reads them on a worker, on its own connection, and
    // says it is loading meanwhile; once read they are listed. An answer that comes after another
    // user signed in is not shown to them.
    void theWindowsPageReadsItsLearnersOffTheWindow() {
        addLearner(u"ADM-2026-013"_s, u"Zawadi Nduta"_s, u"Grade 8 (JSS)"_s, u"East"_s);
        ReportStudioPage page(nullptr, Page::FirstRead::WhenShown);
        const QStringList onTheWindow = statementsRunBy(m_fixture->db(), [&] {
            page.refreshPage();
            QVERIFY(page.learnersReadPending());
            QVERIFY(page.loadingNotice()->isVisibleTo(&page));
            QCOMPARE(page.loadingNotice()->text(), u"Loading learners\u2026"_s);
            QCOMPARE(page.learnerCombo()->count(), 0);
            QTRY_VERIFY(!page.learnersReadPending());
        });
        for (const QString &statement : onTheWindow)
            QVERIFY2(!statement.contains(u"SELECT s.id, s.admission_no, s.full_name"_s),
                     qPrintable(u"read on the window: "_s + statement));
        QVERIFY(!page.loadingNotice()->isVisibleTo(&page));
        QCOMPARE(comboTexts(page.learnerCombo()),
                 QStringList{u"ADM-2026-013 \u2014 Zawadi Nduta (Grade 8 (JSS) East)"_s});

        page.refreshPage();
        page.signedInUserChanged();
        QTRY_COMPARE(offthewindow::running(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(page.learnerCombo()->count(), 0);
        QVERIFY(!page.loadingNotice()->isVisibleTo(&page));
    }

    // A learner of a class without a stream is listed by the grade alone, with no blank where
    // the stream would stand.
    void learnerOfNoStreamIsListedByTheGrade() {
        addLearner(u"ADM-2026-013"_s, u"Zo\u00eb Nduta Wamb\u0169i"_s, u"Grade 10 Senior School"_s,
                   QString());
        ReportStudioPage page;
        page.refreshPage();
        QCOMPARE(comboTexts(page.learnerCombo()),
                 QStringList{u"ADM-2026-013 \u2014 Zo\u00eb Nduta Wamb\u0169i (Grade 10 Senior School)"_s});
    }

    void principalSeesEveryLearner() {
        const StudioSchool school = seedSchool();
        ReportStudioPage page;
        // The page opens with nobody chosen; the principal then chooses the first.
        QCOMPARE(page.learnerCombo()->currentData().toInt(), 0);
        chooseFirstLearner(page);
        QCOMPARE(comboTexts(page.learnerCombo()),
                 (QStringList{u"ADM-1 — Achieng Otieno (Grade 8 (JSS) East)"_s,
                              u"ADM-10 — Brian Kiprop (Grade 8 (JSS) East)"_s,
                              u"ADM-2 — Chebet Mutai (Grade 7 (JSS) West)"_s}));
        QCOMPARE(page.learnerCombo()->currentData().toInt(), school.achieng);
        QCOMPARE(page.canvas()->learner().full_name, u"Achieng Otieno"_s);
        QCOMPARE(page.canvas()->learners().size(), 3);
        QVERIFY(page.scopeBadge()->isHidden());
        // The report card's source for template 0 and for 4 to 8; the card's for 1 and 2.
        const QString reportCard = page.latexEditor()->toPlainText();
        QVERIFY(reportCard.contains(u"Achieng Otieno"_s));
        for (int index : {4, 5, 6, 7, 8}) {
            page.templateCombo()->setCurrentIndex(index);
            QCOMPARE(page.latexEditor()->toPlainText(), reportCard);
        }
        for (int index : {1, 2}) {
            page.templateCombo()->setCurrentIndex(index);
            QVERIFY(page.latexEditor()->toPlainText().contains(u"ACHIENG OTIENO"_s));
        }
    }

    // A teacher sees the homeroom and nobody else, with the badge counting them; a teacher bound
    // to no staff row sees nobody, never the school's first learner.
    void teacherSeesOnlyTheScope() {
        const StudioSchool school = seedSchool();
        const int teacher =
            addStaff(u"TSC-1"_s, u"Peter Ochieng"_s, u"pochieng"_s, u"Grade 8 (JSS) (East)"_s);
        QVERIFY(teacher > 0);
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"teacher"_s, u"pochieng"_s, u"Peter Ochieng"_s));
        {
            ReportStudioPage page;
            chooseFirstLearner(page);
            QCOMPARE(comboTexts(page.learnerCombo()).size(), 2);
            QCOMPARE(page.learnerCombo()->findData(school.chebet), -1);
            QVERIFY(!page.scopeBadge()->isHidden());
            QCOMPARE(page.scopeBadge()->text(),
                     u"🔒 Teacher Scope: Grade 8 (JSS) (East)  •  2 Authorized Learners"_s);
            QCOMPARE(page.canvas()->learners().size(), 2);

            // A subject taught in another grade widens the scope and names the subject.
            QVERIFY(addLesson(u"Grade 7 (JSS)"_s, u"Monday"_s, u"08:00"_s, u"Mathematics"_s, teacher));
            page.refreshLearners();
            QCOMPARE(page.learnerCombo()->count(), 3);
            QCOMPARE(
                page.scopeBadge()->text(),
                u"🔒 Teacher Scope: Grade 8 (JSS) (East) [Homeroom] + Mathematics  •  3 Authorized Learners"_s);
            QVERIFY(exec(m_fixture->db(), u"DELETE FROM timetable_entries"_s));
        }

        DatabaseManager::instance()->setCurrentUser(userWith(u"Teacher"_s, u"nobody"_s, u"No Staff Row"_s));
        ReportStudioPage page;
        QCOMPARE(page.learnerCombo()->count(), 0);
        QVERIFY(!page.scopeBadge()->isHidden());
        QVERIFY(page.scopeBadge()->text().endsWith(u"  •  0 Authorized Learners"_s));
        QCOMPARE(page.canvas()->learner().id, 0);
        QVERIFY(page.canvas()->learners().isEmpty());
        QVERIFY(page.latexEditor()->toPlainText().isEmpty());
        // An edit shows no learner's document either.
        lineField(&page, "feesField")->setText(u"KES 1"_s);
        QCOMPARE(page.canvas()->learner().id, 0);
        QVERIFY(page.canvas()->assessments().isEmpty());
        QVERIFY(page.canvas()->learners().isEmpty());
        QCOMPARE(page.outputRequest().learnerId, 0);
    }

    // After the year closing the class teacher finds her learner of last year, now in another
    // class, and makes last year's card: the learner is listed; for this year's term nothing of
    // theirs is shown (a keystroke reads nothing to decide it), for last year's the card is.
    void teacherMakesLastYearsCards() {
        const StudioSchool school = seedSchool();
        DatabaseManager *dbm = DatabaseManager::instance();
        const int daudi = lastYearsLearnerOfTheClassTeacher();
        QVERIFY(daudi > 0);
        QVERIFY(holdSchoolSubjects(dbm->database(), {u"English"_s}));
        QVERIFY(dbm->saveAssessment(
            assessmentMark(daudi, u"English"_s, 55, u"Term 1"_s, u"End Term"_s, u"2027"_s)));
        QVERIFY(dbm->saveAssessment(
            assessmentMark(school.achieng, u"English"_s, 62, u"Term 1"_s, u"End Term"_s, u"2027"_s)));
        dbm->setCurrentUser(userWith(u"Teacher"_s, u"pochieng"_s, u"Peter Ochieng"_s));

        ReportStudioPage page;
        QVERIFY(page.learnerCombo()->findData(daudi) >= 0);
        // A card of the class now first: the school's texts a card is drawn with are read.
        chooseLearner(page, school.achieng);
        QCOMPARE(page.canvas()->learner().id, school.achieng);
        chooseLearner(page, daudi);
        QCOMPARE(page.canvas()->learner().id, 0);
        QVERIFY(page.canvas()->assessments().isEmpty());
        const QString refusal =
            u"The documents of Daudi Mwangi (ADM-30) are not available to you: the learner is "
            "not in a class you teach."_s;
        QCOMPARE(page.canvas()->notice(), refusal);
        QCOMPARE(page.latexEditor()->toPlainText(), u"% "_s + refusal + u'\n');

        const SqliteStatementCounter counter(m_fixture->db());
        child<QComboBox>(&page, "termList")->setCurrentText(u"Term 3"_s);
        lineField(&page, "yearField")->setText(u"2026"_s);
        QCOMPARE(counter.statements(), 0);
        QCOMPARE(page.canvas()->learner().id, daudi);
        QCOMPARE(page.canvas()->assessments().size(), 1);
        QCOMPARE(page.canvas()->assessments().first().score, 77.0);
        QVERIFY(page.latexEditor()->toPlainText().contains(u"Mathematics"_s));
        QCOMPARE(page.outputRequest().learnerId, daudi);
    }

    // The term and year chosen on the page stand when a learner is then chosen: the class teacher
    // who chose last year's Term 3 and then her learner of last year sees the card at once, the
    // scope judged for that term, not the school's current one.
    void chosenPeriodStandsForTheLearnerChosen() {
        const StudioSchool school = seedSchool();
        const int daudi = lastYearsLearnerOfTheClassTeacher();
        QVERIFY(daudi > 0);
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"Teacher"_s, u"pochieng"_s, u"Peter Ochieng"_s));

        ReportStudioPage page;
        child<QComboBox>(&page, "termList")->setCurrentText(u"Term 3"_s);
        lineField(&page, "yearField")->setText(u"2026"_s);
        chooseLearner(page, daudi);
        QCOMPARE(page.canvas()->notice(), QString());
        QCOMPARE(page.canvas()->learner().id, daudi);
        QCOMPARE(page.canvas()->assessments().size(), 1);
        QCOMPARE(lineField(&page, "yearField")->text(), u"2026"_s);
        QCOMPARE(child<QComboBox>(&page, "termList")->currentText(), u"Term 3"_s);
        // Another learner keeps the period too.
        chooseLearner(page, school.achieng);
        QCOMPARE(lineField(&page, "yearField")->text(), u"2026"_s);
    }

    // A teacher whose learners could not be read is told so once and counted as nobody's: no
    // badge of "0 Authorized Learners", no learner to choose, no learner's document.
    void unreadLearnersAreCountedAsNobody() {
        seedSchool();
        QVERIFY(addStaff(u"TSC-1"_s, u"Peter Ochieng"_s, u"pochieng"_s, u"Grade 8 (JSS) (East)"_s) > 0);
        DatabaseManager::instance()->setCurrentUser(
            userWith(u"teacher"_s, u"pochieng"_s, u"Peter Ochieng"_s));
        ReportStudioPage page;
        QVERIFY(!page.scopeBadge()->isHidden());
        m_fixture->prompts.messages.clear();
        {
            UnreadableColumn names(m_fixture->db(), u"students"_s, u"full_name"_s);
            QVERIFY(names.ok());
            page.refreshLearners();
        }
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.first().title, u"Records Not Read"_s);
        QVERIFY2(
            m_fixture->prompts.messages.first().text.startsWith(u"The learner register could not be read"_s),
            qPrintable(m_fixture->prompts.messages.first().text));
        QVERIFY2(page.scopeBadge()->isHidden(), qPrintable(page.scopeBadge()->text()));
        QCOMPARE(page.learnerCombo()->count(), 0);
        QVERIFY(page.canvas()->learners().isEmpty());
        QCOMPARE(page.canvas()->learner().id, 0);
        page.refreshLearners();
        QCOMPARE(page.scopeBadge()->text(),
                 u"🔒 Teacher Scope: Grade 8 (JSS) (East)  •  2 Authorized Learners"_s);
    }

    // A refresh keeps the chosen learner while listed; one gone from the register leaves nobody
    // chosen and the page says so, never the first learner's document. The combo is refilled
    // silently, so the document is built once.
    void refreshKeepsTheChosenLearner() {
        const StudioSchool school = seedSchool();
        ReportStudioPage page;
        chooseLearner(page, school.chebet);
        QCOMPARE(page.canvas()->learner().id, school.chebet);
        const SqliteStatementCounter once(m_fixture->db());
        page.refreshLearners();
        QCOMPARE(page.learnerCombo()->currentData().toInt(), school.chebet);
        QCOMPARE(page.canvas()->learner().id, school.chebet);
        const int statements = once.statements();
        {
            const SqliteStatementCounter again(m_fixture->db());
            page.refreshLearners();
            QCOMPARE(again.statements(), statements);
        }
        QVERIFY(DatabaseManager::instance()->deleteStudent(school.chebet));
        page.refreshLearners();
        QCOMPARE(page.learnerCombo()->currentIndex(), -1);
        QCOMPARE(page.canvas()->learner().id, 0);
        QCOMPARE(page.canvas()->notice(), studioNobodyChosenText(false));
        QCOMPARE(page.outputRequest().learnerId, 0);
    }

    // The learner box finds the learner typed, with its list closed or open: the admission number
    // typed whole ("ADM-1" beside "ADM-10"), else the name. A text that finds nobody chooses
    // nobody: the page says so in place of a document, in the print template too, and its outputs
    // and saves are refused with a sentence, never made for the first learner.
    void typedLearnerIsShown_data() {
        QTest::addColumn<LearnerTyping>("how");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        for (const auto &[way, how] :
             {std::pair{"closed", LearnerTyping::Closed}, std::pair{"list open", LearnerTyping::OpenList},
              std::pair{"pasted, list open", LearnerTyping::PastedIntoList}}) {
            QTest::addRow("%s: admission number", way) << how << u"ADM-10"_s << u"Brian Kiprop"_s;
            QTest::addRow("%s: shorter number of a longer one", way)
                << how << u"adm-1"_s << u"Achieng Otieno"_s;
            QTest::addRow("%s: name", way) << how << u"chebet"_s << u"Chebet Mutai"_s;
            QTest::addRow("%s: nobody", way) << how << u"ADM-99"_s << QString();
        }
    }
    void typedLearnerIsShown() {
        QFETCH(LearnerTyping, how);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        seedSchool();
        ReportStudioPage page;
        page.resize(1122, 640);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Start from a learner other than the first, so a fallback to the first shows.
        page.learnerCombo()->setCurrentIndex(1);
        typeLearner(page.learnerCombo(), typed, how);
        QCOMPARE(page.canvas()->learner().full_name, shown);
        if (!shown.isEmpty()) {
            QVERIFY(page.canvas()->notice().isEmpty());
            QCOMPARE(page.outputRequest().learnerId, page.canvas()->learner().id);
            QVERIFY(page.latexEditor()->toPlainText().contains(shown));
            return;
        }
        QCOMPARE(page.learnerCombo()->currentIndex(), -1);
        QCOMPARE(page.canvas()->notice(), studioNobodyChosenText(true));
        QCOMPARE(page.latexEditor()->toPlainText(), u"% "_s + studioNobodyChosenText(true) + u"\n"_s);
        QVERIFY(keepBothThemes(&page, u"studio-nobody-chosen"_s, [&page] { page.update(); }));
        // Another template or an edit shows nobody's document either.
        page.templateCombo()->setCurrentIndex(MeritCertificateTemplate);
        QCOMPARE(page.canvas()->notice(), studioNobodyChosenText(true));
        lineField(&page, "feesField")->setText(u"KES 1"_s);
        QCOMPARE(page.canvas()->learner().id, 0);
        QCOMPARE(page.outputRequest().learnerId, 0);
        for (const QString &button : {u"Export PDF"_s, u"💾 Save Remarks to Learner Record"_s}) {
            m_fixture->prompts.messages.clear();
            buttonWithText(&page, button)->click();
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            QCOMPARE(m_fixture->prompts.messages.at(0).title, u"No Learner Chosen"_s);
        }
        QVERIFY(m_fixture->prompts.suggestedFileNames.isEmpty());
        QCOMPARE(settingOrNone(u"remarks_teacher_%1"_s.arg(page.learnerCombo()->itemData(0).toInt())),
                 u"<none>"_s);
    }

    // Another template or learner reloads the texts from the settings: unsaved edits go.
    void selectionDiscardsUnsavedEdits_data() {
        QTest::addColumn<bool>("byTemplate");
        QTest::newRow("another template") << true;
        QTest::newRow("another learner") << false;
    }
    void selectionDiscardsUnsavedEdits() {
        QFETCH(bool, byTemplate);
        const StudioSchool school = seedSchool();
        ReportStudioPage page;
        chooseFirstLearner(page);
        QCOMPARE(textField(&page, "teacherRemarksField")->toPlainText(), teacherDefault(u"Achieng Otieno"_s));
        textField(&page, "teacherRemarksField")->setPlainText(u"Unsaved words"_s);
        lineField(&page, "circularHeadingField")->setText(u"Typed heading"_s);
        QCOMPARE(page.documentTexts().teacherRemarks, u"Unsaved words"_s);
        if (byTemplate) {
            page.templateCombo()->setCurrentIndex(MeritCertificateTemplate);
            page.templateCombo()->setCurrentIndex(ReportCardTemplate);
            QCOMPARE(textField(&page, "teacherRemarksField")->toPlainText(),
                     teacherDefault(u"Achieng Otieno"_s));
        } else {
            chooseLearner(page, school.brian);
            QCOMPARE(textField(&page, "teacherRemarksField")->toPlainText(),
                     teacherDefault(u"Brian Kiprop"_s));
        }
        QCOMPARE(lineField(&page, "circularHeadingField")->text(),
                 u"End-of-Term Academic Progress Circular"_s);
        QCOMPARE(page.canvas()->texts().teacherRemarks, page.documentTexts().teacherRemarks);
    }

    // The defaults a learner without saved texts gets, with and without a principal's name.
    void defaultsFollowTheSettings() {
        const StudioSchool school = seedSchool();
        DatabaseManager *dbm = DatabaseManager::instance();
        {
            ReportStudioPage page;
            chooseFirstLearner(page);
            QCOMPARE(page.documentTexts().principalRemarks,
                     u"Promoted with commendation. Approved by School Principal."_s);
            QCOMPARE(page.documentTexts().term, u"Term 1"_s);
            QCOMPARE(page.documentTexts().academicYear, u"2026"_s);
            QCOMPARE(page.documentTexts().certificateCitation,
                     u"In recognition of outstanding academic achievement and exemplary character in Grade 8 "
                     "(JSS) during the 2026 Academic Session."_s);
            QCOMPARE(page.documentTexts().termClosing, QString());
        }
        QVERIFY(dbm->setSetting(u"principal_name"_s, u"Dr. Wanjiku"_s));
        QVERIFY(dbm->setSetting(u"current_term"_s, u"Term Two"_s));
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2027"_s));
        QVERIFY(dbm->setSetting(u"remarks_teacher_%1"_s.arg(school.achieng), u""_s));
        ReportStudioPage page;
        chooseFirstLearner(page);
        QCOMPARE(page.documentTexts().principalRemarks,
                 u"Promoted with commendation. Approved by Dr. Wanjiku."_s);
        // A stored empty remark is the remark.
        QCOMPARE(page.documentTexts().teacherRemarks, QString());
        // A term the list does not hold leaves the list alone until the next edit takes it over.
        QCOMPARE(page.documentTexts().term, u"Term Two"_s);
        QCOMPARE(child<QComboBox>(&page, "termList")->currentText(), u"Term 3"_s);
        lineField(&page, "feesField")->setText(u"KES 9"_s);
        QCOMPARE(page.documentTexts().term, u"Term 3"_s);
    }

    // Saving writes the eight keys with the texts as trimmed; coming back shows them, while the
    // heading, the notice window and the payment channel go back to their loaded values.
    void saveWritesTheSettings() {
        const StudioSchool school = seedSchool();
        ReportStudioPage page;
        chooseFirstLearner(page);
        textField(&page, "teacherRemarksField")->setPlainText(u"  Works hard.\n "_s);
        textField(&page, "principalRemarksField")->setPlainText(u" Promoted. "_s);
        lineField(&page, "certificateTitleField")->setText(u" Award of Merit "_s);
        textField(&page, "citationField")->setPlainText(u"For excellence."_s);
        lineField(&page, "openingField")->setText(u" Monday, 4th January 2027"_s);
        lineField(&page, "closingField")->setText(u"Friday, 20th November 2026 "_s);
        lineField(&page, "feesField")->setText(u"\tKES 30,000"_s);
        textField(&page, "circularMessageField")->setPlainText(u"Rest well."_s);
        lineField(&page, "circularHeadingField")->setText(u"Typed heading"_s);
        lineField(&page, "noticeWindowField")->setText(u" 7 Days "_s);
        lineField(&page, "paymentChannelField")->setText(u"Paybill 123"_s);
        QCOMPARE(page.canvas()->texts().noticeDueWindow, u"7 Days"_s);
        QCOMPARE(page.canvas()->texts().nextTermFees, u"KES 30,000"_s);

        buttonWithText(&page, u"💾 Save Remarks to Learner Record"_s)->click();
        const QString id = QString::number(school.achieng);
        const QList<QPair<QString, QString>> expected = {
            {u"remarks_teacher_"_s + id, u"Works hard."_s},
            {u"remarks_principal_"_s + id, u"Promoted."_s},
            {u"cert_title_"_s + id, u"Award of Merit"_s},
            {u"cert_citation_"_s + id, u"For excellence."_s},
            {u"report_next_term_opens"_s, u"Monday, 4th January 2027"_s},
            {u"report_closing_date"_s, u"Friday, 20th November 2026"_s},
            {u"report_next_term_fees"_s, u"KES 30,000"_s},
            {u"report_circular_msg"_s, u"Rest well."_s}};
        for (const auto &[key, value] : expected)
            QCOMPARE(settingOrNone(key), value);
        QCOMPARE(settingOrNone(u"payment_instructions"_s), u"<none>"_s);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).kind, u"information"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Custom Remarks Saved"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).text,
                 u"Custom teacher remarks, principal endorsement, and document settings for Achieng Otieno "
                 "(ADM-1) have been permanently saved to the database."_s);

        page.templateCombo()->setCurrentIndex(CircularTemplate);
        QCOMPARE(textField(&page, "teacherRemarksField")->toPlainText(), u"Works hard."_s);
        QCOMPARE(lineField(&page, "certificateTitleField")->text(), u"Award of Merit"_s);
        QCOMPARE(lineField(&page, "openingField")->text(), u"Monday, 4th January 2027"_s);
        QCOMPARE(textField(&page, "circularMessageField")->toPlainText(), u"Rest well."_s);
        QCOMPARE(lineField(&page, "circularHeadingField")->text(),
                 u"End-of-Term Academic Progress Circular"_s);
        QCOMPARE(lineField(&page, "noticeWindowField")->text(), u"14 Days"_s);
        QCOMPARE(lineField(&page, "paymentChannelField")->text(), QString());
        // Another learner has remarks of their own, and the school's texts.
        chooseLearner(page, school.brian);
        QCOMPARE(textField(&page, "teacherRemarksField")->toPlainText(), teacherDefault(u"Brian Kiprop"_s));
        QCOMPARE(lineField(&page, "openingField")->text(), u"Monday, 4th January 2027"_s);
    }

    // A save the database refuses says so, and never that it saved.
    void refusedSaveSaysSo() {
        seedSchool();
        ReportStudioPage page;
        chooseFirstLearner(page);
        textField(&page, "teacherRemarksField")->setPlainText(u"Refused words"_s);
        QVERIFY(exec(m_fixture->db(),
                     u"CREATE TRIGGER refuse_remarks BEFORE INSERT ON school_settings WHEN "
                     "NEW.key LIKE 'remarks_%' BEGIN SELECT RAISE(ABORT, 'read-only'); END"_s));
        buttonWithText(&page, u"💾 Save Remarks to Learner Record"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const ScriptedPrompts::Message message = m_fixture->prompts.messages.at(0);
        QCOMPARE(message.kind, u"warning"_s);
        QCOMPARE(message.title, u"Custom Remarks Not Saved"_s);
        QVERIFY2(message.text.contains(u"remarks_teacher_1, remarks_principal_1"_s),
                 qPrintable(message.text));
        QVERIFY(!message.text.contains(u"cert_title"_s));
        QVERIFY(!message.text.contains(u"saved to the database"_s));
        QCOMPARE(settingOrNone(u"remarks_teacher_1"_s), u"<none>"_s);
        // The typed text stays for another try.
        QCOMPARE(textField(&page, "teacherRemarksField")->toPlainText(), u"Refused words"_s);
    }

    // Reset deletes the two remark rows, keeps the certificate texts, and the defaults stay
    // after choosing another learner and back.
    void resetRemovesTheRemarkRows() {
        const StudioSchool school = seedSchool();
        const QString id = QString::number(school.achieng);
        ReportStudioPage page;
        chooseFirstLearner(page);
        textField(&page, "teacherRemarksField")->setPlainText(u"Saved words"_s);
        textField(&page, "principalRemarksField")->setPlainText(u"Saved endorsement"_s);
        lineField(&page, "certificateTitleField")->setText(u"Kept title"_s);
        buttonWithText(&page, u"💾 Save Remarks to Learner Record"_s)->click();
        QCOMPARE(settingRows(u"remarks_teacher_"_s + id), 1);

        m_fixture->prompts.messages.clear();
        buttonWithText(&page, u"🔄 Reset Defaults"_s)->click();
        QCOMPARE(settingRows(u"remarks_teacher_"_s + id), 0);
        QCOMPARE(settingRows(u"remarks_principal_"_s + id), 0);
        QCOMPARE(settingOrNone(u"cert_title_"_s + id), u"Kept title"_s);
        QCOMPARE(textField(&page, "teacherRemarksField")->toPlainText(), teacherDefault(u"Achieng Otieno"_s));
        QCOMPARE(page.canvas()->texts().teacherRemarks, teacherDefault(u"Achieng Otieno"_s));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Defaults Restored"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).text,
                 u"Restored standard CBC descriptors and system defaults for Achieng Otieno."_s);

        chooseLearner(page, school.brian);
        chooseLearner(page, school.achieng);
        QCOMPARE(textField(&page, "principalRemarksField")->toPlainText(),
                 u"Promoted with commendation. Approved by School Principal."_s);
        QCOMPARE(lineField(&page, "certificateTitleField")->text(), u"Kept title"_s);

        // A refused delete is a warning, not "restored".
        QVERIFY(DatabaseManager::instance()->setSetting(u"remarks_teacher_"_s + id, u"Stuck"_s));
        QVERIFY(exec(m_fixture->db(), u"CREATE TRIGGER keep_settings BEFORE DELETE ON school_settings BEGIN "
                                      "SELECT RAISE(ABORT, 'kept'); END"_s));
        m_fixture->prompts.messages.clear();
        buttonWithText(&page, u"🔄 Reset Defaults"_s)->click();
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).kind, u"warning"_s);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Defaults Not Restored"_s);
        QCOMPARE(textField(&page, "teacherRemarksField")->toPlainText(), u"Stuck"_s);
    }

    void presetsReplaceTheText() {
        seedSchool();
        ReportStudioPage page;
        QComboBox *presets = child<QComboBox>(&page, "teacherPresets");
        QPlainTextEdit *field = textField(&page, "teacherRemarksField");
        field->setPlainText(u"Typed"_s);
        presets->setCurrentIndex(2);
        QCOMPARE(field->toPlainText(), presets->itemText(2));
        QCOMPARE(page.canvas()->texts().teacherRemarks, presets->itemText(2));
        presets->setCurrentIndex(0);
        QCOMPARE(field->toPlainText(), presets->itemText(2));
        QComboBox *principal = child<QComboBox>(&page, "principalPresets");
        principal->setCurrentIndex(5);
        QCOMPARE(textField(&page, "principalRemarksField")->toPlainText(),
                 u"Recommended for remedial holiday coaching before next term resumes."_s);
    }

    // The receipt is the learner's own newest payment, found by the learner's id: ADM-1 has
    // none even though ADM-10 has one. Without one, the empty state and two comment lines; an
    // edit turns it into the "NO-RECEIPT" receipt.
    void receiptIsTheLearnersOwn() {
        const StudioSchool school = seedSchool();
        QVERIFY(addFee(school.brian, u"PAYMENT"_s, 1500));
        QVERIFY(addFee(school.brian, u"PAYMENT"_s, 2500));
        ReportStudioPage page;
        chooseFirstLearner(page);
        page.templateCombo()->setCurrentIndex(FeeReceiptTemplate);
        QVERIFY(page.canvas()->showsEmptyReceipt());
        QCOMPARE(
            page.latexEditor()->toPlainText(),
            u"% No fee payments recorded yet for Achieng Otieno (ADM-1).\n% Record a payment in Finance & "
            "Fees before generating an official receipt.\n"_s);
        QVERIFY(keepPicture(page.canvas()->grab().toImage(), u"studio-empty-receipt"_s));

        lineField(&page, "feesField")->setText(u"KES 1"_s);
        QVERIFY(!page.canvas()->showsEmptyReceipt());
        QCOMPARE(page.canvas()->payment().receipt_no, u"NO-RECEIPT"_s);
        QCOMPARE(page.canvas()->payment().student_id, school.achieng);
        QCOMPARE(page.canvas()->payment().amount.cents(), 0);
        QVERIFY(page.latexEditor()->toPlainText().contains(u"NO-RECEIPT"_s));

        chooseLearner(page, school.brian);
        QCOMPARE(page.canvas()->payment().student_id, school.brian);
        QCOMPARE(page.canvas()->payment().amount.cents(), 250000);
        QVERIFY(page.latexEditor()->toPlainText().contains(page.canvas()->payment().receipt_no));
    }

    // The report card reports the term and year the editor names, not every mark ever given.
    void reportCardUsesTheChosenTerm() {
        const StudioSchool school = seedSchool();
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"current_term"_s, u"Term 3"_s));
        QVERIFY(holdSchoolSubjects(dbm->database(), {u"English"_s, u"Kiswahili"_s}));
        for (const auto &[subject, term, year] : {std::tuple{u"Mathematics"_s, u"Term 3"_s, u"2026"_s},
                                                  std::tuple{u"English"_s, u"Term 1"_s, u"2026"_s},
                                                  std::tuple{u"Kiswahili"_s, u"Term 3"_s, u"2025"_s}})
            QVERIFY(
                dbm->saveAssessment(assessmentMark(school.achieng, subject, 70, term, u"End Term"_s, year)));
        ReportStudioPage page;
        chooseFirstLearner(page);
        QCOMPARE(page.canvas()->assessments().size(), 1);
        QCOMPARE(page.canvas()->assessments().at(0).subject, u"Mathematics"_s);
        QVERIFY(page.latexEditor()->toPlainText().contains(u"Mathematics"_s));
        QVERIFY(!page.latexEditor()->toPlainText().contains(u"Kiswahili"_s));
        // Typing another year is a keystroke: it reads nothing and shows that year's marks.
        const SqliteStatementCounter counter(m_fixture->db());
        lineField(&page, "yearField")->setText(u"2025"_s);
        QCOMPARE(counter.statements(), 0);
        QCOMPARE(page.canvas()->assessments().size(), 1);
        QCOMPARE(page.canvas()->assessments().at(0).subject, u"Kiswahili"_s);
        QVERIFY(!page.canvas()->showsUnmarkedTerm());
        // A year without marks shows why there is no card, on the canvas and in the source.
        lineField(&page, "yearField")->setText(u"2027"_s);
        QCOMPARE(counter.statements(), 0);
        QVERIFY(page.canvas()->showsUnmarkedTerm());
        QVERIFY(keepPicture(page.canvas()->grab().toImage(), u"studio-term-without-marks"_s));
        QCOMPARE(page.latexEditor()->toPlainText(),
                 u"% Achieng Otieno (ADM-1) has no marks recorded for Term 3 2027, so no report card is made "
                 "for that term.\n"_s);
    }

    // Typing reads nothing from the database, and every template is rebuilt from the texts.
    void keystrokesReadNothing_data() {
        QTest::addColumn<int>("templateIndex");
        for (int index = 0; index < ReportTemplateCount; ++index)
            QTest::addRow("template %d", index) << index;
    }
    void keystrokesReadNothing() {
        QFETCH(int, templateIndex);
        const StudioSchool school = seedSchool();
        // The first learner has a card of the current term, as a school in its term has.
        QVERIFY(DatabaseManager::instance()->saveAssessment(
            assessmentMark(school.achieng, u"Mathematics"_s, 70, u"Term 1"_s, QString(),
                           DatabaseManager::instance()->readAcademicYearSetting().value())));
        ReportStudioPage page;
        page.templateCombo()->setCurrentIndex(templateIndex);
        const SqliteStatementCounter counter(m_fixture->db());
        lineField(&page, "closingField")->setText(u"Friday, 4th December 2026"_s);
        textField(&page, "teacherRemarksField")->setPlainText(u"Typed"_s);
        QCOMPARE(counter.statements(), 0);
        QCOMPARE(page.canvas()->texts().termClosing, u"Friday, 4th December 2026"_s);
        QCOMPARE(page.canvas()->templateIndex(), templateIndex);
    }

    // The frames the template uses, and "Apply" switching to the preview.
    void framesFollowTheTemplate() {
        seedSchool();
        ReportStudioPage page;
        const auto shown = [&page] {
            return QList<bool>{!child<QFrame>(&page, "termFrame")->isHidden(),
                               !child<QFrame>(&page, "remarksFrame")->isHidden(),
                               !child<QFrame>(&page, "certificateFrame")->isHidden(),
                               !child<QFrame>(&page, "circularFrame")->isHidden()};
        };
        QCOMPARE(shown(), (QList<bool>{true, true, false, false}));
        page.templateCombo()->setCurrentIndex(MeritCertificateTemplate);
        QCOMPARE(shown(), (QList<bool>{true, false, true, false}));
        page.templateCombo()->setCurrentIndex(FeeNoticesTemplate);
        QCOMPARE(shown(), (QList<bool>{true, false, false, true}));
        page.templateCombo()->setCurrentIndex(CircularTemplate);
        QCOMPARE(shown(), (QList<bool>{true, false, false, true}));
        page.templateCombo()->setCurrentIndex(ExamPermitTemplate);
        QCOMPARE(shown(), (QList<bool>{true, false, false, false}));

        page.tabWidget()->setCurrentIndex(1);
        buttonWithText(&page, u"👁️ Apply && View Preview"_s)->click();
        QCOMPARE(page.tabWidget()->currentIndex(), 0);
    }

    // Fit to width follows the preview's width as the page is resized; a fixed zoom does not.
    void zoomFollowsTheWidth() {
        seedSchool();
        ReportStudioPage page;
        page.resize(1100, 800);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QApplication::processEvents();
        const auto viewportWidth = [&page] { return page.previewScrollArea()->viewport()->width(); };
        QCOMPARE(page.canvas()->size(),
                 VectorDocumentCanvas::canvasSize(ReportCardTemplate,
                                                  VectorDocumentCanvas::fitToWidthZoom(0, viewportWidth())));
        page.resize(800, 800);
        QApplication::processEvents();
        QCOMPARE(page.effectiveZoom(), VectorDocumentCanvas::fitToWidthZoom(0, viewportWidth()));
        QCOMPARE(page.canvas()->size(),
                 VectorDocumentCanvas::canvasSize(ReportCardTemplate, page.effectiveZoom()));

        page.zoomCombo()->setCurrentIndex(3);
        QCOMPARE(page.canvas()->size(), QSize(844, 1167));
        page.resize(1000, 800);
        QApplication::processEvents();
        QCOMPARE(page.canvas()->size(), QSize(844, 1167));
        page.templateCombo()->setCurrentIndex(MeritCertificateTemplate);
        QCOMPARE(page.canvas()->size(), QSize(1124, 814));
    }

    // What the output buttons are handed: the page's template, learner, texts and source.
    void outputRequestIsThePageState() {
        const StudioSchool school = seedSchool();
        ReportStudioPage page;
        page.templateCombo()->setCurrentIndex(LeavingCertificateTemplate);
        chooseLearner(page, school.brian);
        textField(&page, "teacherRemarksField")->setPlainText(u"Conduct good"_s);
        page.latexEditor()->setPlainText(u"\\documentclass{article} % typed by hand"_s);
        const StudioOutputRequest request = page.outputRequest();
        QCOMPARE(request.templateIndex, int(LeavingCertificateTemplate));
        QCOMPARE(request.learnerId, school.brian);
        QCOMPARE(request.texts.teacherRemarks, u"Conduct good"_s);
        QCOMPARE(request.texts.term, page.documentTexts().term);
        QCOMPARE(request.latexSource, u"\\documentclass{article} % typed by hand"_s);
    }

    // While the TeX engine runs, the output buttons cannot start another run; afterwards they
    // can again, and the engine's failure is told.
    void outputsWaitWithTheirButtonsDisabled() {
        const StudioSchool school = seedSchool();
        QTemporaryDir bin;
        const QString engine = bin.filePath(u"pdflatex"_s);
        QFile script(engine);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nsleep 0.4\necho 'fake engine failed'\nexit 1\n");
        script.close();
        QVERIFY(QFile::setPermissions(engine, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", (bin.path() + u":/usr/bin:/bin"_s).toUtf8());

        ReportStudioPage page;
        chooseFirstLearner(page);
        // A card of the page's term and year has marks to show.
        QVERIFY(DatabaseManager::instance()->saveAssessment(
            assessmentMark(school.achieng, u"Mathematics"_s, 70, page.documentTexts().term, QString(),
                           page.documentTexts().academicYear)));
        m_fixture->prompts.fileNames.enqueue(QDir(m_fixture->folder()).filePath(u"card.pdf"_s));
        QList<bool> enabledDuringRun;
        QTimer::singleShot(150, &page, [&] {
            for (const QString &text :
                 {u"Print Preview"_s, u"Export PDF"_s, u"Export Template PDF"_s, u"Save Source"_s})
                enabledDuringRun << buttonWithText(&page, text)->isEnabled();
        });
        buttonWithText(&page, u"Export Template PDF"_s)->click();
        qputenv("PATH", path);
        QCOMPARE(enabledDuringRun, (QList<bool>{false, false, false, false}));
        QVERIFY(buttonWithText(&page, u"Export Template PDF"_s)->isEnabled());
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages.at(0).title, u"Template Notice"_s);
    }

    // The page with each template, in the light and the dark theme.
    void screenshots() {
        const StudioSchool school = seedSchool();
        QVERIFY(addFee(school.achieng, u"PAYMENT"_s, 12500));
        QVERIFY(DatabaseManager::instance()->saveAssessment(
            assessmentMark(school.achieng, u"Mathematics"_s, 78, u"Term 1"_s, u"End Term"_s, u"2026"_s)));
        ReportStudioPage page;
        page.resize(1280, 860);
        // Each template on the tab the page opens at, then the editor's tab.
        const int openedAt = page.tabWidget()->currentIndex();
        QList<ThemedLook> looks;
        for (int index = 0; index < ReportTemplateCount; ++index)
            looks.append({u"studio-template-%1"_s.arg(index), [&page, index, openedAt] {
                              page.tabWidget()->setCurrentIndex(openedAt);
                              page.templateCombo()->setCurrentIndex(index);
                              page.update();
                          }});
        looks.append({u"studio-editor"_s, [&page] {
                          page.tabWidget()->setCurrentIndex(1);
                          page.templateCombo()->setCurrentIndex(ReportCardTemplate);
                          page.update();
                      }});
        QVERIFY(keepLooksInBothThemes(&page, looks));
    }
};

QTEST_MAIN(ReportStudioPageTest)
#include "tst_reportstudiopage.moc"
