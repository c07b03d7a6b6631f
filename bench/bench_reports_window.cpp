// The window's longest wait at a school of 5,000 learners while the class-wide work of the
// reports runs as the window runs it: "SMS Result Slips" for Grade 7 (1,675 learners: their
// results read, the slips composed and shown for review), those slips sent with no gateway set up
// (each queued in the message log, with the progress window the page shows), the Grade 7
// broadsheet (its results read and shown), and the Reports Center opened (every learner in scope
// read and listed). The longest time between two turns of the window's event loop, from the start
// of each until its result is on screen, is held under 250 ms.

#include "bench/BenchSupport.h"
#include "bench/SlipsSchool.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/Page.h"
#include "ui/pages/assessments/BroadsheetDialog.h"
#include "ui/pages/assessments/ResultSlipsDialog.h"
#include "ui/pages/reports/ReportStudioPage.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

using namespace quellora;
using namespace quellora::bench;

namespace {

const QString kGrade = QStringLiteral("Grade 7 (JSS)");
constexpr int kLearners = 5000;
constexpr int kGradeLearners = 1675;

// The window's longest wait while work runs, and how long it took.
struct Waited {
    double longestMs = 0;
    double tookMs = 0;
};

template <typename Work> Waited watched(Work work) {
    WindowTurns turns;
    QElapsedTimer clock;
    clock.start();
    work();
    return {double(turns.longest()), double(clock.elapsed())};
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int rounds = std::max(1, intArgument(argc, argv, 1, 3));
    Report report(QStringLiteral("reports_window"));

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    QElapsedTimer seeding;
    seeding.start();
    // 5,000 learners, the first 1,675 in Grade 7 over two streams, the others over the other
    // grades; each with the term's nine subjects under three exam types, a phone and an invoice.
    if (!dir.isValid() || !dbm->openDatabase(dir.filePath(QStringLiteral("school.sqlite3"))) ||
        !fillSlipsSchool(dbm,
                         {.learners = kLearners,
                          .classSize = kGradeLearners,
                          .classGrade = kGrade,
                          .otherGrade = [](int id) { return QStringLiteral("Grade %1").arg(1 + id % 6); },
                          .years = {QStringLiteral("2026")}})) {
        report.note(QStringLiteral("cannot create the bench database"));
        return 1;
    }
    dbm->signInAtDesk(benchPrincipalOnTheAccounts(dbm->database()));
    if (!dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026")) ||
        !dbm->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 1")) ||
        !dbm->setSetting(QStringLiteral("school_name"), QStringLiteral("Mwangaza Academy"))) {
        report.note(QStringLiteral("cannot set the school's period"));
        return 1;
    }
    report.note(QStringLiteral("5,000 learners, 1,675 in %1, seeded in %2 s")
                    .arg(kGrade)
                    .arg(seeding.elapsed() / 1000.0, 0, 'f', 1));

    Waited slips, sending, broadsheet, center;
    int composed = 0, queued = 0, sheetRows = 0, listed = 0;
    const auto worst = [](Waited &kept, const Waited &sample) {
        kept.longestMs = std::max(kept.longestMs, sample.longestMs);
        kept.tookMs = std::max(kept.tookMs, sample.tookMs);
    };
    for (int round = 0; round < rounds; ++round) {
        QList<ResultSlipRow> chosen;
        worst(slips, watched([&] {
                  ResultSlipsDialog dialog(kGrade, QStringLiteral("Term 1"));
                  dialog.show();
                  QApplication::processEvents();
                  composed = int(dialog.slips().size());
                  chosen = dialog.slips();
              }));
        worst(sending, watched([&] {
                  queued = sendResultSlips(
                               chosen, ResultSlipChannel::Sms, QStringLiteral("Term 1"),
                               Prompts::instance()->progress(nullptr, QStringLiteral("Sending Result Slips"),
                                                             QStringLiteral("Sending\u2026")))
                               .failed;
              }));
        worst(broadsheet, watched([&] {
                  BroadsheetDialog dialog;
                  dialog.findChild<QComboBox *>(QStringLiteral("gradeBox"))->setCurrentText(kGrade);
                  dialog.show();
                  QApplication::processEvents();
                  sheetRows = int(dialog.results().rows.size());
              }));
        worst(center, watched([&] {
                  ReportStudioPage page(nullptr, Page::FirstRead::WhenShown);
                  page.refreshPage();
                  QElapsedTimer limit;
                  limit.start();
                  while (page.learnersReadPending() && limit.elapsed() < 60000)
                      QApplication::processEvents(QEventLoop::AllEvents, 5);
                  QApplication::processEvents();
                  listed = page.learnerCombo()->count();
              }));
    }
    if (composed != kGradeLearners || sheetRows != kGradeLearners || listed != kLearners) {
        report.note(QStringLiteral("the work read the wrong learners: %1 slips, %2 sheet rows, %3 listed")
                        .arg(composed)
                        .arg(sheetRows)
                        .arg(listed));
        return 1;
    }
    const QList<std::pair<QString, Waited>> measured = {
        {QStringLiteral("SMS Result Slips of %1 composed and shown").arg(kGrade), slips},
        {QStringLiteral("the slips sent with no gateway set up (%1 queued)").arg(queued), sending},
        {QStringLiteral("the %1 broadsheet read and shown").arg(kGrade), broadsheet},
        {QStringLiteral("Reports Center opened, 5,000 learners listed"), center}};
    for (const auto &[what, waited] : measured) {
        report.note(QStringLiteral("%1: took %2 ms at worst").arg(what).arg(waited.tookMs, 0, 'f', 0));
        report.value(
            QStringLiteral("longest wait of the window's thread while %1, 5,000 learners, worst").arg(what),
            waited.longestMs, QStringLiteral("ms"), 250);
    }
    return report.exitCode();
}
