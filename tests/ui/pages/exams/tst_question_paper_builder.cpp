// The question paper builder, offscreen through scripted prompts: the editor (defaults of a new
// paper, answer lines, the refusal of an empty question, sections), removal and renumbering,
// the preview and template following the scheme box, the PDF and print actions, the saved-paper
// list, save, load and delete checked with SQL, generation through a loopback AI service and
// the built-in bank with the guard of its wait, typesetting with fake engines, and the tab's
// look in both themes.

#include "core/database/AcademicFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/database/EngineWords.h"
#include "core/util/Clock.h"
#include "core/util/LoopbackGuard.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"
#include "services/exams/AiQuestionService.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "support/DeskSwitch.h"
#include "support/DialogScript.h"
#include "support/FakeTexEngine.h"
#include "support/LoopbackHttpPeer.h"
#include "support/PdfProbe.h"
#include "support/PreviewCapture.h"
#include "support/TestFiles.h"
#include "ui/pages/ThemedLook.h"
#include "ui/pages/exams/ExamPaperPreviewCanvas.h"
#include "ui/pages/exams/ExamQuestionEditor.h"
#include "ui/pages/exams/ExamStudioPage.h"
#include "ui/pages/exams/QuestionPaperBuilderTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kInstructions = u"1. Write your name, admission number and stream in the spaces provided.\n"
                              "2. Answer ALL questions in the spaces provided.\n"
                              "3. Show all working clearly."_s;
const QString kSectionA = u"SECTION A: STRUCTURED COMPETENCY QUESTIONS"_s;
const QString kSectionB = u"SECTION B: EXTENDED APPLICATION & PRACTICAL TASKS"_s;

class BuilderFixture : public PageFixture {
public:
    BuilderFixture() {
        Clock::pin(QDateTime(QDate(2026, 3, 14), QTime(9, 30, 0)));
        DatabaseManager *dbm = DatabaseManager::instance();
        // The school's year is set before the teacher signs in: settings are a head's.
        m_ok = m_scratch.ok() && dbm->setSetting(u"academic_year"_s, u"2026"_s);
        dbm->setCurrentUser(userWith(u"Teacher"_s, u"wanjiru"_s, u"Wanjiru Kamau"_s));
    }
    ~BuilderFixture() { Clock::unpin(); }
};

// One question as the editor takes it: the text, marks and scheme typed, the rest as offered.
DialogAnswer typeQuestion(const QString &text, int marks = 4, const QString &scheme = QString()) {
    return fillAndSave([=](QDialog *dialog) {
        dialogField<QPlainTextEdit>(dialog, "questionText")->setPlainText(text);
        dialogField<QSpinBox>(dialog, "questionMarks")->setValue(marks);
        dialogField<QPlainTextEdit>(dialog, "questionScheme")->setPlainText(scheme);
    });
}

QString messageLine(const ScriptedPrompts::Message &m) {
    return m.kind + u'|' + m.title + u'|' + m.text;
}

// Questions as an AI service writes them, in OpenAI's reply envelope.
QByteArray serviceReply(int count) {
    QJsonArray array;
    for (int i = 1; i <= count; ++i)
        array.append(QJsonObject{{u"questionText"_s, u"Service question %1"_s.arg(i)},
                                 {u"marks"_s, 4},
                                 {u"markingScheme"_s, u"Method (2 mks)"_s}});
    const QString text = QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
    const QJsonObject reply{
        {u"choices"_s, QJsonArray{QJsonObject{{u"message"_s, QJsonObject{{u"content"_s, text}}}}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

} // namespace

class QuestionPaperBuilderTest : public PageTest<BuilderFixture> {
    Q_OBJECT

private:
    // A builder alone, read once, filing papers under "Term 2".
    std::unique_ptr<QuestionPaperBuilderTab> makeBuilder() {
        auto tab = std::make_unique<QuestionPaperBuilderTab>();
        tab->setTermSource([] { return u"Term 2"_s; });
        tab->refresh();
        return tab;
    }
    template <typename T> static T *field(const QWidget *tab, const char *name) {
        return tab->findChild<T *>(QString::fromLatin1(name));
    }
    void press(const QWidget *tab, const QString &text) {
        QAbstractButton *button = buttonWithText(tab, text);
        QVERIFY2(button, qPrintable(text));
        button->click();
    }
    void addQuestions(QuestionPaperBuilderTab *tab, const QStringList &texts) {
        for (const QString &text : texts) {
            m_fixture->prompts.onDialog = typeQuestion(text);
            press(tab, u"+ Add Question Manually"_s);
        }
        m_fixture->prompts.onDialog = nullptr;
    }
    QStringList messages() const {
        QStringList lines;
        for (const ScriptedPrompts::Message &m : std::as_const(m_fixture->prompts.messages))
            lines << messageLine(m);
        return lines;
    }
    QStringList paperRows() const {
        return queryRows(m_fixture->db(), u"SELECT id, paper_code, title, grade_level, subject, term, "
                                          "academic_year FROM exam_papers ORDER BY id"_s);
    }
    static QStringList entries(const QComboBox *box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    }
    static void selectRow(QuestionPaperBuilderTab *tab, int row) {
        QTableView *table = field<QTableView>(tab, "examQuestionTable");
        table->setCurrentIndex(table->model()->index(row, 0));
    }

private slots:
    // The first question of a fresh paper gives it the code from the learning area's place in
    // the list ("000" with none chosen), two hours, the instructions, the analyzer's term, the
    // school's year and the signed-in examiner; later questions change none of it.
    void newPaperDefaults_data() {
        QTest::addColumn<int>("areaIndex");
        QTest::addColumn<QString>("code");
        QTest::newRow("first area") << 0 << u"SCH-EXAM-001/1"_s;
        QTest::newRow("third area") << 2 << u"SCH-EXAM-003/1"_s;
        QTest::newRow("no area chosen") << -1 << u"SCH-EXAM-000/1"_s;
    }
    void newPaperDefaults() {
        QFETCH(int, areaIndex);
        QFETCH(QString, code);
        auto tab = makeBuilder();
        QComboBox *areas = field<QComboBox>(tab.get(), "examSubjectCombo");
        QVERIFY(areas->count() > 3);
        areas->setCurrentIndex(areaIndex);
        addQuestions(tab.get(), {u"  Name two fractions.  "_s});
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Add Question"_s});
        const ExamPaper &paper = tab->currentPaper();
        QCOMPARE(paper.paperCode, code);
        QCOMPARE(paper.duration, u"2 Hours"_s);
        QCOMPARE(paper.instructions, kInstructions);
        QCOMPARE(paper.examinerName, u"Wanjiru Kamau"_s);
        QCOMPARE(paper.term, u"Term 2"_s);
        QCOMPARE(paper.academicYear, u"2026"_s);
        QCOMPARE(rowTexts(field<QTableView>(tab.get(), "examQuestionTable")->model()),
                 QStringList{u"1|%1|Name two fractions.|4|"_s.arg(kSectionA)});

        areas->setCurrentIndex(3);
        DatabaseManager::instance()->setCurrentUser(userWith(u"Teacher"_s, u"otieno"_s, u"Otieno Jr"_s));
        addQuestions(tab.get(), {u"Second"_s});
        QCOMPARE(tab->currentPaper().paperCode, code);
        QCOMPARE(tab->currentPaper().examinerName, u"Wanjiru Kamau"_s);
        QCOMPARE(tab->currentPaper().questions.last().questionNo, 2);
        QCOMPARE(tab->loadedPaperId(), 0);
    }

    // One answer line per two marks and one more, kept within 2 and 5, through the editor too.
    void answerLinesFollowTheMarks_data() {
        QTest::addColumn<int>("marks");
        QTest::addColumn<int>("lines");
        QTest::newRow("1") << 1 << 2;
        QTest::newRow("3") << 3 << 2;
        QTest::newRow("4") << 4 << 3;
        QTest::newRow("7") << 7 << 4;
        QTest::newRow("8") << 8 << 5;
        QTest::newRow("30") << 30 << 5;
    }
    void answerLinesFollowTheMarks() {
        QFETCH(int, marks);
        QFETCH(int, lines);
        QCOMPARE(answerLinesForMarks(marks), lines);
        auto tab = makeBuilder();
        m_fixture->prompts.onDialog = typeQuestion(u"Q"_s, marks);
        press(tab.get(), u"+ Add Question Manually"_s);
        QCOMPARE(tab->currentPaper().questions.at(0).marks, marks);
        QCOMPARE(tab->currentPaper().questions.at(0).answerLines, lines);
    }

    // OK with an empty question keeps the editor open with what was typed and says why; the
    // question typed then is saved. Cancel changes nothing and adds no header.
    void emptyQuestionKeepsTheEditorOpen() {
        auto tab = makeBuilder();
        m_fixture->prompts.onDialog = [this](QDialog *dialog) {
            dialogField<QLineEdit>(dialog, "questionStrand")->setText(u"Fractions "_s);
            dialogField<QPlainTextEdit>(dialog, "questionText")->setPlainText(u"   \n "_s);
            dialogField<QSpinBox>(dialog, "questionMarks")->setValue(6);
            if (pressSave(dialog) == QDialog::Accepted) return int(QDialog::Accepted);
            [&] {
                QCOMPARE(messages(), QStringList{u"warning|Question Required|Type the question before "
                                                 "pressing OK."_s});
                QCOMPARE(dialogField<QLineEdit>(dialog, "questionStrand")->text(), u"Fractions "_s);
                QCOMPARE(dialogField<QSpinBox>(dialog, "questionMarks")->value(), 6);
            }();
            dialogField<QPlainTextEdit>(dialog, "questionText")->setPlainText(u"Add 1/2 and 1/3."_s);
            return pressSave(dialog);
        };
        press(tab.get(), u"+ Add Question Manually"_s);
        QCOMPARE(tab->currentPaper().questions.size(), 1);
        const ExamQuestion &q = tab->currentPaper().questions.at(0);
        QCOMPARE(q.questionText, u"Add 1/2 and 1/3."_s);
        QCOMPARE(q.strandTopic, u"Fractions "_s);
        QCOMPARE(q.marks, 6);

        m_fixture->prompts.onDialog = nullptr;
        auto fresh = makeBuilder();
        press(fresh.get(), u"+ Add Question Manually"_s);
        QVERIFY(fresh->currentPaper().questions.isEmpty());
        QCOMPARE(fresh->currentPaper().paperCode, QString());
        QCOMPARE(fresh->currentPaper().instructions, QString());
    }

    // Editing opens "Edit Question n" for the row (button or double click); a section the
    // editor does not offer shows as its first section and OK stores that; the number stays.
    void editingAQuestion() {
        auto tab = makeBuilder();
        addQuestions(tab.get(), {u"One"_s, u"Two"_s});
        ExamPaper generated = tab->currentPaper();
        QCOMPARE(generated.questions.size(), 2);
        // A generated section, as the AI or the bank writes it, through a saved paper.
        generated.questions[1].section = u"SECTION B: EXTENDED APPLICATION & ANALYSIS"_s;
        generated.questions[1].questionNo = 7;
        ExamPaperRecord row;
        row.paper_code = generated.paperCode;
        row.title = u"Generated"_s;
        row.questions_json = examQuestionsToJson(generated.questions);
        QVERIFY(DatabaseManager::instance()->saveExamPaper(row));
        tab->refreshSavedPapers();
        press(tab.get(), u"Load Paper"_s);
        QCOMPARE(field<QTableView>(tab.get(), "examQuestionTable")->model()->index(1, 0).data().toString(),
                 u"7"_s);

        QString shownSection;
        m_fixture->prompts.onDialog = fillAndSave([&](QDialog *dialog) {
            shownSection = dialogField<QComboBox>(dialog, "questionSection")->currentText();
            dialogField<QPlainTextEdit>(dialog, "questionText")->setPlainText(u"Two, reworded"_s);
        });
        QTableView *table = field<QTableView>(tab.get(), "examQuestionTable");
        selectRow(tab.get(), 1);
        emit table->doubleClicked(table->currentIndex());
        QCOMPARE(m_fixture->prompts.dialogTitles.last(), u"Edit Question 7"_s);
        QCOMPARE(shownSection, kSectionA);
        const ExamQuestion &edited = tab->currentPaper().questions.at(1);
        QCOMPARE(edited.section, kSectionA);
        QCOMPARE(edited.questionText, u"Two, reworded"_s);
        QCOMPARE(edited.questionNo, 7);

        // An emptied question is refused; Cancel then leaves the question as it was.
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            dialogField<QPlainTextEdit>(dialog, "questionText")->setPlainText(QString());
            pressSave(dialog);
            return int(QDialog::Rejected);
        };
        selectRow(tab.get(), 0);
        press(tab.get(), u"Edit"_s);
        QCOMPARE(tab->currentPaper().questions.at(0).questionText, u"One"_s);
        table->setCurrentIndex(QModelIndex());
        const int titles = int(m_fixture->prompts.dialogTitles.size());
        press(tab.get(), u"Edit"_s);
        QCOMPARE(int(m_fixture->prompts.dialogTitles.size()), titles);
    }

    // Removing renumbers the rest; with no row chosen nothing goes. Removing every question
    // keeps the paper's code and header, so the next question continues that paper.
    void removeRenumbers() {
        auto tab = makeBuilder();
        addQuestions(tab.get(), {u"A"_s, u"B"_s, u"C"_s, u"D"_s});
        const QString code = tab->currentPaper().paperCode;
        press(tab.get(), u"Remove"_s);
        QCOMPARE(tab->currentPaper().questions.size(), 4);
        selectRow(tab.get(), 1);
        press(tab.get(), u"Remove"_s);
        QStringList numbered;
        for (const ExamQuestion &q : tab->currentPaper().questions)
            numbered << u"%1 %2"_s.arg(q.questionNo).arg(q.questionText);
        QCOMPARE(numbered, (QStringList{u"1 A"_s, u"2 C"_s, u"3 D"_s}));
        QCOMPARE(field<QTableView>(tab.get(), "examQuestionTable")->model()->rowCount(), 3);
        for (int i = 0; i < 3; ++i) {
            selectRow(tab.get(), 0);
            press(tab.get(), u"Remove"_s);
        }
        QVERIFY(tab->currentPaper().questions.isEmpty());
        field<QComboBox>(tab.get(), "examSubjectCombo")->setCurrentIndex(5);
        addQuestions(tab.get(), {u"E"_s});
        QCOMPARE(tab->currentPaper().paperCode, code);
    }

    // The page and the template follow the scheme box and the fields (once an action runs);
    // the two PDF buttons each write their own mode whatever the box says, and print preview
    // paints the mode the box chooses.
    void schemeBoxAgainstThePdfButtons() {
        auto tab = makeBuilder();
        addQuestions(tab.get(), {u"Define a prime number."_s});
        field<QLineEdit>(tab.get(), "examTitleEdit")->setText(u"MOCK %1 PAPER"_s);
        QCheckBox *scheme = field<QCheckBox>(tab.get(), "examSchemeToggle");
        QVERIFY(!scheme->isChecked());
        scheme->setChecked(true);
        const ExamPaper &paper = tab->currentPaper();
        QCOMPARE(paper.title, u"MOCK %1 PAPER"_s);
        QCOMPARE(field<QPlainTextEdit>(tab.get(), "examLatexView")->toPlainText(),
                 exportExamLatex(paper, true).value());
        const auto *canvas = field<ExamPaperPreviewCanvas>(tab.get(), "examPaperCanvas");
        QVERIFY(canvas->showMarkingScheme);
        QCOMPARE(canvas->paper, paper);

        QTemporaryDir dir;
        const QString subject = paper.subject;
        for (const auto &[button, file, title] :
             {std::tuple{u"Question Paper PDF"_s, u"q.pdf"_s, u"Question Paper"_s},
              std::tuple{u"Marking Scheme PDF"_s, u"s.pdf"_s, u"Marking Scheme"_s}}) {
            m_fixture->prompts.fileNames.enqueue(dir.filePath(file));
            press(tab.get(), button);
            QCOMPARE(PdfProbe(dir.filePath(file)).info().title, u"%1 - %2"_s.arg(subject, title));
        }
        QCOMPARE(m_fixture->prompts.suggestedFileNames,
                 (QStringList{u"Question_Paper.pdf"_s, u"Marking_Scheme.pdf"_s}));
        QCOMPARE(messages(), QStringList());

        PreviewCapture capture;
        capture.answer(m_fixture->prompts, dir.path());
        press(tab.get(), u"Print Preview"_s);
        QCOMPARE(capture.files.size(), 1);
        QCOMPARE(
            PdfProbe::missingTexts(PdfProbe(capture.files[0]).text(), {u"CONFIDENTIAL MARKING SCHEME"_s}),
            QString());
    }

    // Without questions the PDF buttons say so, print and typesetting do nothing; a cancelled
    // chooser writes nothing; a failed write keeps the file there was and says why.
    void pdfActionsWithoutQuestionsOrRoom() {
        auto tab = makeBuilder();
        press(tab.get(), u"Question Paper PDF"_s);
        press(tab.get(), u"Marking Scheme PDF"_s);
        press(tab.get(), u"Print Preview"_s);
        press(tab.get(), u"Export Template PDF"_s);
        const QString none =
            u"information|No questions|Add questions manually or generate them with AI first."_s;
        QCOMPARE(messages(), (QStringList{none, none}));
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList());
        QCOMPARE(m_fixture->prompts.suggestedFileNames, QStringList());

        addQuestions(tab.get(), {u"Q"_s});
        m_fixture->prompts.messages.clear();
        press(tab.get(), u"Question Paper PDF"_s);
        QCOMPARE(messages(), QStringList());

        // A link at the chosen name is refused; the file it points at stays as it was.
        QTemporaryDir dir;
        const QString earlier = dir.filePath(u"earlier.pdf"_s);
        const QString target = dir.filePath(u"Question_Paper.pdf"_s);
        QVERIFY(writeFileBytes(earlier, "earlier file"));
        QVERIFY(QFile::link(earlier, target));
        m_fixture->prompts.fileNames.enqueue(target);
        press(tab.get(), u"Question Paper PDF"_s);
        QCOMPARE(
            messages(),
            QStringList{u"critical|Could not save|Unable to open PDF file for writing: %1"_s.arg(target)});
        QCOMPARE(readFileBytes(earlier), QByteArray("earlier file"));
        QVERIFY(QFileInfo(target).isSymLink());
    }

    // The saved list: its placeholder, which answers load with "No saved paper selected." and
    // delete with nothing; its entries newest first; the entry chosen stays chosen after a save.
    void savedPaperList() {
        auto tab = makeBuilder();
        QComboBox *list = field<QComboBox>(tab.get(), "examSavedPapers");
        QCOMPARE(entries(list), QStringList{u"No saved papers yet"_s});
        press(tab.get(), u"Load Paper"_s);
        press(tab.get(), u"Delete Saved"_s);
        QCOMPARE(messages(), QStringList{u"information|Load Paper|No saved paper selected."_s});

        field<QComboBox>(tab.get(), "examGradeCombo")->setCurrentText(u"Grade 7"_s);
        field<QComboBox>(tab.get(), "examSubjectCombo")->setCurrentIndex(0);
        const QString firstArea = field<QComboBox>(tab.get(), "examSubjectCombo")->currentText();
        addQuestions(tab.get(), {u"Q1"_s, u"Q2"_s});
        m_fixture->prompts.messages.clear();
        press(tab.get(), u"Save Paper"_s);
        QCOMPARE(messages(),
                 QStringList{u"information|Question Paper Saved|Saved 'END OF TERM 1 SUMMATIVE ASSESSMENT' "
                             "(2 questions) to the school question bank."_s});
        QCOMPARE(entries(list), QStringList{u"[SCH-EXAM-001/1] END OF TERM 1 SUMMATIVE ASSESSMENT \u2014 %1 "
                                            "(Grade 7, Term 2 2026)"_s.arg(firstArea)});

        // A second paper saved by another builder; the first stays chosen after the next save.
        auto other = makeBuilder();
        field<QComboBox>(other.get(), "examSubjectCombo")->setCurrentIndex(1);
        addQuestions(other.get(), {u"Other"_s});
        press(other.get(), u"Save Paper"_s);
        tab->refreshSavedPapers();
        QCOMPARE(list->count(), 2);
        QVERIFY(list->itemText(0).startsWith(u"[SCH-EXAM-002/1]"_s));
        list->setCurrentIndex(1);
        press(tab.get(), u"Save Paper"_s);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->currentIndex(), 1);
        QVERIFY(list->currentText().startsWith(u"[SCH-EXAM-001/1]"_s));
    }

    // Where a row in view does not stand as tall as its wrapped text needs in the columns it is
    // drawn in; empty when every one does.
    static QString rowsNotMeasured(const QTableView *table) {
        const QAbstractItemView *view = table;
        QStringList wrong;
        for (int row = 0; row < table->model()->rowCount() &&
                          table->rowViewportPosition(row) < table->viewport()->height();
             ++row) {
            const int needed = qMax(view->sizeHintForRow(row), table->verticalHeader()->sectionSizeHint(row));
            if (table->rowHeight(row) != needed)
                wrong << u"row %1 is %2 px, its text needs %3"_s.arg(row)
                             .arg(table->rowHeight(row))
                             .arg(needed);
        }
        return wrong.join(u"; "_s);
    }
    static QList<int> rowHeights(const QTableView *table) {
        QList<int> heights;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            heights << table->rowHeight(row);
        return heights;
    }

    // A load shows the saved paper before it returns: its title, grade and learning area in the
    // fields, its rows in the table at the heights their text needs, the page and the LaTeX
    // source, each drawn once. An action right after it acts on what is on screen: a row chosen
    // on the paper before is gone with its rows, and a save keeps the loaded title.
    void loadShowsThePaperBeforeItReturns() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // Long questions on the first paper, one-line ones on the second: each paper's rows
        // follow the other's, and the first is the first load the builder makes.
        const QString longTail =
            u": explain how water moves between the oceans, the air and the land in the water cycle,"_s
                .repeated(4);
        for (const auto &[title, count] : {std::pair{u"First Paper"_s, 2}, std::pair{u"Second Paper"_s, 3}}) {
            ExamPaperRecord row;
            row.title = title;
            row.grade_level = u"Grade 8"_s;
            row.subject = u"Mathematics"_s;
            QList<ExamQuestion> questions;
            for (int i = 1; i <= count; ++i) {
                ExamQuestion q;
                q.questionNo = i;
                q.questionText = u"%1, question %2"_s.arg(title).arg(i) + (count == 2 ? longTail : QString());
                questions << q;
            }
            row.questions_json = examQuestionsToJson(questions);
            QVERIFY(dbm->saveExamPaper(row));
        }
        auto tab = makeBuilder();
        tab->resize(1100, 700);
        tab->show();
        QVERIFY(QTest::qWaitForWindowExposed(tab.get()));
        auto *saved = field<QComboBox>(tab.get(), "examSavedPapers");
        auto *table = field<QTableView>(tab.get(), "examQuestionTable");
        auto *latex = field<QPlainTextEdit>(tab.get(), "examLatexView");
        auto *canvas = field<ExamPaperPreviewCanvas>(tab.get(), "examPaperCanvas");
        auto *title = field<QLineEdit>(tab.get(), "examTitleEdit");
        QSignalSpy redraws(table->model(), &QAbstractItemModel::modelReset);

        // Newest first: the first paper is the list's second entry. Each check follows the
        // press at once, with no turn of the event loop between.
        saved->setCurrentIndex(1);
        press(tab.get(), u"Load Paper"_s);
        QCOMPARE(tab->loadedPaperId(), 1);
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(table->model()->index(1, 2).data().toString(), u"First Paper, question 2"_s + longTail);
        QString unmeasured = rowsNotMeasured(table);
        QVERIFY2(unmeasured.isEmpty(), qPrintable(unmeasured));
        QVERIFY(table->rowHeight(1) > 2 * table->verticalHeader()->defaultSectionSize());
        const QList<int> firstHeights = rowHeights(table);
        QCOMPARE(title->text(), u"First Paper"_s);
        QCOMPARE(field<QComboBox>(tab.get(), "examGradeCombo")->currentText(), u"Grade 8"_s);
        QCOMPARE(field<QComboBox>(tab.get(), "examSubjectCombo")->currentText(), u"Mathematics"_s);
        QCOMPARE(canvas->paper, tab->currentPaper());
        QVERIFY(latex->toPlainText().contains(u"First Paper, question 2"_s));
        QCOMPARE(redraws.count(), 1);
        // Drawn whole at once: nothing left for the event loop to measure again.
        QApplication::processEvents();
        QCOMPARE(rowHeights(table), firstHeights);
        saved->setCurrentIndex(0);
        press(tab.get(), u"Load Paper"_s);
        QCOMPARE(tab->loadedPaperId(), 2);
        QCOMPARE(table->model()->rowCount(), 3);
        unmeasured = rowsNotMeasured(table);
        QVERIFY2(unmeasured.isEmpty(), qPrintable(unmeasured));
        const QList<int> secondHeights = rowHeights(table);
        QCOMPARE(title->text(), u"Second Paper"_s);
        QCOMPARE(canvas->paper, tab->currentPaper());
        QVERIFY(latex->toPlainText().contains(u"Second Paper, question 3"_s));
        QCOMPARE(redraws.count(), 2);
        QApplication::processEvents();
        QCOMPARE(redraws.count(), 2);
        QCOMPARE(rowHeights(table), secondHeights);

        // Row 3 chosen on the second paper, then the first loaded and Remove pressed: the
        // selection went with the second paper's rows, so nothing is removed.
        selectRow(tab.get(), 2);
        saved->setCurrentIndex(1);
        press(tab.get(), u"Load Paper"_s);
        press(tab.get(), u"Remove"_s);
        QCOMPARE(tab->currentPaper().questions.size(), 2);
        QCOMPARE(table->model()->rowCount(), 2);

        saved->setCurrentIndex(0);
        press(tab.get(), u"Load Paper"_s);
        press(tab.get(), u"Save Paper"_s);
        QCOMPARE(paperRows().mid(1), QStringList{u"2|%1|Second Paper|Grade 8|Mathematics|Term 2|2026"_s.arg(
                                         tab->currentPaper().paperCode)});
        QCOMPARE(title->text(), u"Second Paper"_s);
    }

    // Save, load and delete against the database: the row as filed, a load that fills the
    // fields and the table, a delete asked first that unties the loaded row, after which the
    // paper saves as a new row.
    void saveLoadDelete() {
        auto tab = makeBuilder();
        field<QComboBox>(tab.get(), "examGradeCombo")->setCurrentText(u"Grade 8"_s);
        field<QComboBox>(tab.get(), "examSubjectCombo")->setCurrentText(u"Mathematics"_s);
        field<QLineEdit>(tab.get(), "examTitleEdit")->setText(u"  Mid-Term  "_s);
        addQuestions(tab.get(), {u"Q1"_s, u"Q2"_s, u"Q3"_s});
        const QString code = tab->currentPaper().paperCode;
        press(tab.get(), u"Save Paper"_s);
        QCOMPARE(paperRows(), QStringList{u"1|%1|Mid-Term|Grade 8|Mathematics|Term 2|2026"_s.arg(code)});
        QCOMPARE(scalar(m_fixture->db(), u"SELECT duration_minutes FROM exam_papers"_s).toInt(), 120);

        auto reader = makeBuilder();
        press(reader.get(), u"Load Paper"_s);
        QCOMPARE(reader->loadedPaperId(), 1);
        QCOMPARE(field<QTableView>(reader.get(), "examQuestionTable")->model()->rowCount(), 3);
        QCOMPARE(field<QLineEdit>(reader.get(), "examTitleEdit")->text(), u"Mid-Term"_s);
        QCOMPARE(field<QComboBox>(reader.get(), "examGradeCombo")->currentText(), u"Grade 8"_s);
        QCOMPARE(field<QComboBox>(reader.get(), "examSubjectCombo")->currentText(), u"Mathematics"_s);
        QCOMPARE(reader->currentPaper().duration, u"120 Minutes"_s);

        m_fixture->prompts.answers.enqueue(false);
        press(reader.get(), u"Delete Saved"_s);
        QCOMPARE(paperRows().size(), 1);
        m_fixture->prompts.answers.enqueue(true);
        press(reader.get(), u"Delete Saved"_s);
        QCOMPARE(paperRows(), QStringList());
        QCOMPARE(m_fixture->prompts.messages.last().title, u"Delete Question Paper"_s);
        QCOMPARE(reader->loadedPaperId(), 0);
        QCOMPARE(entries(field<QComboBox>(reader.get(), "examSavedPapers")),
                 QStringList{u"No saved papers yet"_s});
        QCOMPARE(reader->currentPaper().questions.size(), 3);
        press(reader.get(), u"Save Paper"_s);
        QCOMPARE(paperRows(), QStringList{u"2|%1|Mid-Term|Grade 8|Mathematics|Term 2|2026"_s.arg(code)});
        QCOMPARE(
            scalar(m_fixture->db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'EXAM_PAPER_DELETED'"_s)
                .toInt(),
            1);
    }

    // A paper begun by hand gets a code from its learning area's place only, so another
    // grade's paper of that area may already hold it: the new one takes the next "/n" and
    // the first stays as it was. The same grade's paper is replaced in place.
    void anotherGradesCodeTakesTheNextSuffix() {
        const auto saveFor = [this](const QString &grade, const QString &question) {
            auto tab = makeBuilder();
            field<QComboBox>(tab.get(), "examGradeCombo")->setCurrentText(grade);
            field<QComboBox>(tab.get(), "examSubjectCombo")->setCurrentIndex(0);
            addQuestions(tab.get(), {question});
            press(tab.get(), u"Save Paper"_s);
        };
        saveFor(u"Grade 7"_s, u"Seven"_s);
        saveFor(u"Grade 8"_s, u"Eight"_s);
        saveFor(u"Grade 7"_s, u"Seven, corrected"_s);
        QCOMPARE(queryRows(m_fixture->db(),
                           u"SELECT paper_code, grade_level, questions_json LIKE '%corrected%' "
                           "FROM exam_papers ORDER BY id"_s),
                 (QStringList{u"SCH-EXAM-001/1|Grade 7|1"_s, u"SCH-EXAM-001/1/2|Grade 8|0"_s}));
    }

    // A save the database refuses says so and leaves the list and the loaded row alone.
    void refusedSaveSaysWhy() {
        auto tab = makeBuilder();
        addQuestions(tab.get(), {u"Q"_s});
        QSqlQuery trigger(m_fixture->db());
        QVERIFY(trigger.exec(u"CREATE TRIGGER no_papers BEFORE INSERT ON exam_papers BEGIN "
                             "SELECT RAISE(ABORT, 'question bank is read-only'); END"_s));
        m_fixture->prompts.messages.clear();
        press(tab.get(), u"Save Paper"_s);
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].kind + u'|' + m_fixture->prompts.messages[0].title,
                 u"warning|Save Paper Failed"_s);
        QVERIFY(m_fixture->prompts.messages[0].text.contains(engineSentence(EngineTrouble::Other)));
        QCOMPARE(entries(field<QComboBox>(tab.get(), "examSavedPapers")),
                 QStringList{u"No saved papers yet"_s});
    }

    // Generating through an AI service on loopback and through the built-in bank: the paper
    // replaces the builder's, the table fills, and "Exam Ready" shows the summary as plain text.
    void generationFillsThePaper_data() {
        QTest::addColumn<bool>("service");
        QTest::newRow("AI service") << true;
        QTest::newRow("built-in bank") << false;
    }
    void generationFillsThePaper() {
        QFETCH(bool, service);
        LoopbackHttpPeer peer;
        QVERIFY(peer.listen());
        peer.setReply({200, "OK", {{"Content-Type", "application/json"}}, serviceReply(5)});
        if (service) useLoopbackService(peer);
        auto tab = makeBuilder();
        field<QLineEdit>(tab.get(), "examTitleEdit")->setText(u"<b>Mock</b>"_s);
        generateButton(tab.get())->click();
        QCOMPARE(peer.requests().size(), service ? 1 : 0);
        const ExamPaper &paper = tab->currentPaper();
        QVERIFY(!paper.questions.isEmpty());
        if (service) QCOMPARE(paper.questions.at(0).questionText, u"Service question 1"_s);
        QCOMPARE(paper.title, u"<b>Mock</b>"_s);
        QCOMPARE(field<QTableView>(tab.get(), "examQuestionTable")->model()->rowCount(),
                 paper.questions.size());
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        const ScriptedPrompts::Message ready = m_fixture->prompts.messages[0];
        QCOMPARE(ready.kind + u'|' + ready.title, u"information|Exam Ready"_s);
        QCOMPARE(ready.format, Qt::PlainText);
        QVERIFY(ready.text.endsWith(u"\n\nReview and edit any question before printing."_s));
        QVERIFY2(ready.text.contains(service ? u"OpenAI"_s : u"Built-in"_s), qPrintable(ready.text));
        QCOMPARE(tab->loadedPaperId(), 0);
        clearAiServiceOriginOverride();
    }

    // While the service is waited for, the actions that change or write the paper are off and a
    // second press starts nothing; closing the window mid-wait leaves nothing to crash on.
    void generationWaitIsGuarded_data() {
        QTest::addColumn<bool>("closeMidWait");
        QTest::newRow("second press") << false;
        QTest::newRow("window closed") << true;
    }
    void generationWaitIsGuarded() {
        QFETCH(bool, closeMidWait);
        LoopbackHttpPeer peer;
        QVERIFY(peer.listen());
        peer.setReply({200, "OK", {{"Content-Type", "application/json"}}, serviceReply(4), 400});
        useLoopbackService(peer);
        auto *page = new ExamStudioPage;
        QPointer<ExamStudioPage> alive(page);
        page->selectTab(1);
        QuestionPaperBuilderTab *tab = page->builder();
        QPushButton *generate = generateButton(tab);
        QStringList enabledMidWait;
        bool waiting = false;
        QTimer::singleShot(150, [&, tab, page] {
            waiting = tab->isWaiting();
            for (QPushButton *button : tab->findChildren<QPushButton *>())
                if (button->isEnabled()) enabledMidWait << button->text();
            if (!field<QTableView>(tab, "examQuestionTable")->isEnabled()) enabledMidWait << u"(table off)"_s;
            generate->click();
            tab->onGenerateExamWithAi();
            if (closeMidWait) delete page;
        });
        generate->click();
        QVERIFY(waiting);
        QCOMPARE(enabledMidWait, QStringList{u"(table off)"_s});
        QCOMPARE(peer.requests().size(), 1);
        QCOMPARE(bool(alive), !closeMidWait);
        QVERIFY(!QApplication::overrideCursor());
        if (!closeMidWait) {
            QVERIFY(generate->isEnabled());
            QVERIFY(field<QTableView>(tab, "examQuestionTable")->isEnabled());
            QCOMPARE(tab->currentPaper().questions.size(), 4);
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            delete page;
        } else {
            QVERIFY(m_fixture->prompts.messages.isEmpty());
        }
        clearAiServiceOriginOverride();
    }

    // Another user signed in at the desk while the service was waited for: the paper the service
    // then answers is not shown to them, no "Exam Ready" opens, and nothing of it is recorded.
    void generationAnsweredAfterTheSessionEnded() {
        LoopbackHttpPeer peer;
        QVERIFY(peer.listen());
        LoopbackHttpPeer::Reply held;
        held.silent = true;
        peer.setReply(held);
        useLoopbackService(peer);
        DatabaseManager *dbm = DatabaseManager::instance();
        const QString typeset = u"SELECT COUNT(*) FROM audit_logs WHERE action = 'EXAM_TYPESET_AI'"_s;
        const int typesetBefore = scalar(dbm->database(), typeset).toInt();
        auto tab = makeBuilder();
        const DeskSwitchDuringWait desk(
            [&peer] { return !peer.requests().isEmpty(); },
            [&peer] {
                peer.answerHeld({200, "OK", {{"Content-Type", "application/json"}}, serviceReply(4)});
            });
        generateButton(tab.get())->click();
        clearAiServiceOriginOverride();
        QVERIFY(desk.switchedDuringTheWait());
        QCOMPARE(peer.requests().size(), 1);
        QVERIFY(tab->currentPaper().questions.isEmpty());
        QCOMPARE(m_fixture->prompts.messages.size(), 0);
        QCOMPARE(scalar(dbm->database(), typeset).toInt(), typesetBefore);
    }

    // "Export Template PDF" typesets the paper as it stands in the box's mode with a fake
    // engine; while the engine runs the paper's actions are off and afterwards on again; a
    // failed run keeps the file there was.
    void typesettingWithFakeEngines_data() {
        QTest::addColumn<bool>("scheme");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("written");
        QTest::newRow("question paper")
            << false << u"sleep 0.4; printf '%%PDF-1.4 fake' > document.pdf"_s << true;
        QTest::newRow("marking scheme")
            << true << u"sleep 0.4; printf '%%PDF-1.4 fake' > document.pdf"_s << true;
        QTest::newRow("engine fails") << false << u"sleep 0.4; echo broken; exit 1"_s << false;
    }
    void typesettingWithFakeEngines() {
        QFETCH(bool, scheme);
        QFETCH(QString, body);
        QFETCH(bool, written);
        QTemporaryDir bin;
        QTemporaryDir record;
        installFakeEngine(bin.path(), u"pdflatex"_s, record.path(), body);
        PathOverride path(bin.path());
        auto tab = makeBuilder();
        addQuestions(tab.get(), {u"Typeset me"_s});
        field<QCheckBox>(tab.get(), "examSchemeToggle")->setChecked(scheme);
        const QString target = record.filePath(u"Question_Paper.pdf"_s);
        QVERIFY(writeFileBytes(target, "earlier file"));
        m_fixture->prompts.fileNames.enqueue(target);
        m_fixture->prompts.messages.clear();
        bool offMidWait = false;
        QTimer::singleShot(150, tab.get(), [&] {
            offMidWait = tab->isWaiting() &&
                         !buttonWithText(tab.get(), u"Export Template PDF"_s)->isEnabled() &&
                         !buttonWithText(tab.get(), u"Save Paper"_s)->isEnabled();
        });
        press(tab.get(), u"Export Template PDF"_s);
        QVERIFY(offMidWait);
        QVERIFY(buttonWithText(tab.get(), u"Export Template PDF"_s)->isEnabled());
        QCOMPARE(QString::fromUtf8(readFileBytes(record.filePath(u"document.tex"_s))),
                 exportExamLatex(tab->currentPaper(), scheme).value());
        QCOMPARE(readFileBytes(target), written ? QByteArray("%PDF-1.4 fake") : QByteArray("earlier file"));
        QCOMPARE(m_fixture->prompts.messages.size(), 1);
        QCOMPARE(m_fixture->prompts.messages[0].title, written ? u"PDF Saved"_s : u"Export Failed"_s);
    }

    // The page holds the builder and the key tab in place of any notice; its splitter turns
    // vertical below 860 pixels.
    void pageHoldsTheBuilder() {
        ExamStudioPage page;
        QCOMPARE(page.tabWidget()->tabText(1), u"Question Paper Builder"_s);
        QCOMPARE(page.tabWidget()->tabText(2), u"AI Key Configuration"_s);
        for (const QLabel *label : page.findChildren<QLabel *>())
            QVERIFY2(!label->text().contains(u"not available"_s, Qt::CaseInsensitive),
                     qPrintable(label->text()));
        page.selectTab(1);
        QSplitter *splitter = field<QSplitter>(page.builder(), "examBuilderSplitter");
        for (const auto &[width, orientation] :
             {std::pair{859, Qt::Vertical}, std::pair{860, Qt::Horizontal}, std::pair{700, Qt::Vertical}}) {
            page.resize(width, 700);
            page.show();
            QTRY_COMPARE(splitter->orientation(), orientation);
        }
        QCOMPARE(buttonClassMismatches(page.builder(), {{u"Load Paper"_s, u"SecondaryButton"_s},
                                                        {u"Save Paper"_s, u"SuccessButton"_s},
                                                        {u"Delete Saved"_s, u"SecondaryButton"_s},
                                                        {u"+ Add Question Manually"_s, QString()},
                                                        {u"Edit"_s, u"SecondaryButton"_s},
                                                        {u"Remove"_s, u"SecondaryButton"_s},
                                                        {u"Question Paper PDF"_s, QString()},
                                                        {u"Marking Scheme PDF"_s, u"SecondaryButton"_s},
                                                        {u"Print Preview"_s, u"SecondaryButton"_s},
                                                        {u"Export Template PDF"_s, u"GoldButton"_s}}),
                 QStringList());
        QCOMPARE(generateButton(page.builder())->property("class").toString(), u"GoldButton"_s);
        QCOMPARE(field<QLineEdit>(page.builder(), "examTitleEdit")->text(),
                 u"END OF TERM 1 SUMMATIVE ASSESSMENT"_s);
        QTRY_COMPARE(
            field<QLabel>(page.builder(), "examAiLine")->text(),
            u"AI assistance is using the built-in curriculum question bank (no key set) \u2014 Built-in "
            "Curriculum Question Generator, model curriculum-question-bank."_s);
    }

    // The builder empty, filled and with a saved paper loaded into a fresh page (its views drawn
    // on the turn after the load), light and dark, in the room a 1366 x 768 screen leaves the
    // page: every text reads, and the tab scrolls rather than hold the window taller.
    void looksInBothThemes_data() {
        QTest::addColumn<QString>("state");
        QTest::newRow("filled") << u"filled"_s;
        QTest::newRow("empty") << u"empty"_s;
        QTest::newRow("loaded") << u"loaded"_s;
    }
    void looksInBothThemes() {
        QFETCH(QString, state);
        if (state == u"loaded"_s) {
            ExamStudioPage writer;
            writer.selectTab(1);
            generateButton(writer.builder())->click();
            press(writer.builder(), u"Save Paper"_s);
            m_fixture->prompts.messages.clear();
        }
        ExamStudioPage page;
        page.resize(pageSizeOn({1366, 768}));
        page.selectTab(1);
        if (state == u"filled"_s) {
            generateButton(page.builder())->click();
            m_fixture->prompts.messages.clear();
            press(page.builder(), u"Save Paper"_s);
        } else if (state == u"loaded"_s) {
            page.builder()->refreshSavedPapers();
            press(page.builder(), u"Load Paper"_s);
            QCOMPARE(page.builder()->loadedPaperId(), 1);
        }
        QCOMPARE(faultsInBothThemes(&page, u"exam-builder-"_s + state), QString());
        QCOMPARE(page.size(), pageSizeOn({1366, 768}));
    }

private:
    static QPushButton *generateButton(const QWidget *tab) {
        for (QPushButton *button : tab->findChildren<QPushButton *>())
            if (button->text().endsWith(u"  Generate with AI"_s)) return button;
        return nullptr;
    }
    // The school key of an OpenAI service on the peer, shared with teachers.
    void useLoopbackService(const LoopbackHttpPeer &peer) {
        DatabaseManager *dbm = DatabaseManager::instance();
        const UserRecord teacher = dbm->currentUser();
        dbm->setCurrentUser(onTheAccounts(userWith(u"Principal"_s, u"head"_s, u"Head Teacher"_s)));
        QString error;
        QVERIFY2(ExamAnalyzerEngine::instance()->saveSchoolAiSettings(
                     u"OpenAI"_s, u"sk-loopback-4fQ8r2Lm9Xv1Tb7Kp3W"_s, u"gpt-4o-mini"_s, true, &error),
                 qPrintable(error));
        dbm->setCurrentUser(teacher);
        QUrl origin;
        origin.setScheme(u"http"_s);
        origin.setHost(u"127.0.0.1"_s);
        origin.setPort(peer.port());
        setAiServiceOriginOverride(origin);
    }
};

QTEST_MAIN(QuestionPaperBuilderTest)
#include "tst_question_paper_builder.moc"
