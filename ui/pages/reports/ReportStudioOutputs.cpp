#include "ui/pages/reports/ReportStudioOutputs.h"

#include "core/academics/ReportCardStore.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/FeeLock.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/StudentStore.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Files.h"
#include "documents/certificates/LeavingCertificate.h"
#include "documents/certificates/MeritCertificate.h"
#include "documents/circulars/EndOfTermCircular.h"
#include "documents/kit/PdfOutput.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/notices/FeeNotices.h"
#include "documents/permits/ExamPermit.h"
#include "documents/receipts/FeeReceipt.h"
#include "documents/reportcards/ReportCard.h"
#include "documents/reportcards/StudentIdCards.h"
#include "ui/pages/reports/StudioDocumentRules.h"
#include "ui/previews/FeeReceiptPreview.h"
#include "ui/previews/LearnerDocumentPreviews.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/LongWorkRunner.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/UnreadRecords.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace quellora {

namespace {

// Which button asked: the receipt's "no payment" text speaks of printing or of exporting.
enum class Road { Print, Export };

// The learners an output may reach and the one it is about.
struct StudioLearner {
    // The signed-in user's learners in admission-number order: the whole school unless the user
    // is a teacher held to their classes.
    QList<StudentRecord> inScope;
    StudentRecord learner;
};

// One document of the studio, ready for either road: the same payload goes to the preview and
// to the writer.
struct StudioDocument {
    QString proposedName;
    std::function<void(QWidget *parent)> preview;
    std::function<bool(const QString &path, QString *error)> write;
};

// Nothing, said so, when the user has no learners (an empty school, or a teacher whose scope is
// empty: never the school's first learner instead). A document of one learner needs the learner the box
// chose: with nobody chosen (a text that found nobody, a learner who has since left the register)
// it is refused with a sentence, never made for another learner. The sheets of many learners need
// nobody. A learner outside the user's scope is refused.
// The learners are those the user reaches in the documents' term and year: a teacher makes a
// closed term's documents of the learners filed then in her classes.
std::optional<StudioLearner> studioLearner(QWidget *parent, int learnerId, bool oneLearners,
                                           const ReportDocumentTexts &texts) {
    DatabaseManager *dbm = DatabaseManager::instance();
    StudioLearner chosen;
    // Every learner the user reaches, at a large school, is read on a worker of its own while the
    // window goes on answering; a read cancelled, or outlived by its session, makes nothing.
    const UserRecord user = dbm->currentUser();
    const std::optional<Fetched<QList<StudentRecord>>> inScope =
        readShowingProgress<Fetched<QList<StudentRecord>>>(
            parent, QStringLiteral("Reports Center"), QStringLiteral("Reading the learners\u2026"), [&] {
                return DatabaseManager::instance()->learners().fetchStudentsForUserDuring(user, texts.term,
                                                                                          texts.academicYear);
            });
    if (!inScope || unreadWarned(parent, *inScope, QStringLiteral("learner register"))) return std::nullopt;
    chosen.inScope = inScope->value();
    if (chosen.inScope.isEmpty()) {
        // Nothing to make is said, never a button that does nothing.
        const Fetched<TeacherScope> scope = dbm->resolveTeacherScope(dbm->currentUser());
        if (unreadWarned(parent, scope, QStringLiteral("teacher's classes"))) return std::nullopt;
        Prompts::instance()->information(
            parent, QStringLiteral("No Learners"),
            scope.value().restricted
                ? notInYourClassesText(QStringLiteral("no document was made"))
                : QStringLiteral("No learners are enrolled yet, so no document was made."));
        return std::nullopt;
    }
    const auto nobodyChosen = [&]() -> std::optional<StudioLearner> {
        if (!oneLearners) return chosen;
        Prompts::instance()->warning(
            parent, studioNobodyChosenTitle(),
            QStringLiteral("No learner on the register is chosen in the Learner box, so no document was "
                           "made. Choose the learner from the list first."));
        return std::nullopt;
    };
    if (learnerId < 1) return nobodyChosen();
    for (const StudentRecord &learner : std::as_const(chosen.inScope)) {
        if (learner.id == learnerId) {
            chosen.learner = learner;
            return chosen;
        }
    }
    const Fetched<StudentRecord> outsideRead = dbm->fetchStudentById(learnerId);
    if (unreadWarned(parent, outsideRead, QStringLiteral("learner"))) return std::nullopt;
    const StudentRecord &outside = outsideRead.value();
    if (outside.id < 1) return nobodyChosen();
    Prompts::instance()->warning(
        parent, AccessPolicy::refusalTitle(),
        AccessPolicy::documentsScopeRefusal(outside.full_name, outside.admission_no));
    return std::nullopt;
}

void warnFeeLocked(QWidget *parent, const StudentRecord &learner) {
    // A threshold that could not be read is shown unknown, never as the default's figure.
    const Fetched<FeeLockPolicy> policy = DatabaseManager::instance()->feeLockPolicy();
    const QString threshold =
        policy.ok() ? LocalizationManager::formatAmount(policy.value().threshold) : QStringLiteral("\u2014");
    // Filled in one pass, so a name holding "%3" is printed as typed.
    Prompts::instance()->warning(
        parent, QStringLiteral("Report Card Locked \u2014 Fee Policy"),
        QStringLiteral("Summative Report Card for %1 (%2) is locked by institutional fee policy.\n\n"
                       "Current Fee Balance: %3 %4\nFee Lock Threshold: %3 %5\n\n"
                       "Access to exam results and report cards is restricted until the fee balance is "
                       "cleared or authorized by the School Principal.")
            .arg(learner.full_name, learner.admission_no, LocalizationManager::instance()->currencyCode(),
                 LocalizationManager::formatAmount(learner.balance), threshold));
}

// True when the user may have the learner's report card of the term and year; otherwise says
// why, naming the learner as the gate read them (the chosen one when the gate found nobody).
bool tellIfRefused(QWidget *parent, const ReportCardAnswer &answer, const StudentRecord &chosen,
                   const ReportDocumentTexts &texts) {
    const StudentRecord &learner = answer.learner().id >= 1 ? answer.learner() : chosen;
    switch (answer.refusal()) {
    case ReportCardRefusal::None:
        return true;
    case ReportCardRefusal::FeeLocked:
        warnFeeLocked(parent, learner);
        return false;
    case ReportCardRefusal::OutOfScope:
        Prompts::instance()->warning(
            parent, AccessPolicy::refusalTitle(),
            AccessPolicy::reportCardScopeRefusal(learner.full_name, learner.admission_no));
        return false;
    case ReportCardRefusal::NoMarks:
        Prompts::instance()->warning(parent, reportCardNoMarksTitle(),
                                     reportCardNoMarksRefusal(learner, texts.term, texts.academicYear));
        return false;
    case ReportCardRefusal::NoLearner:
        break;
    }
    return false;
}

QString paymentInstructions(const ReportDocumentTexts &texts) {
    if (!texts.paymentInstructions.isEmpty()) return texts.paymentInstructions;
    const Fetched<QString> stored =
        DatabaseManager::instance()->getSetting(QStringLiteral("payment_instructions"), QString());
    return stored.ok() ? stored.value() : QString();
}

// The name the save chooser proposes; the admission number in it is reduced to what a file name
// may safely hold.
QString proposedName(int templateIndex, const StudentRecord &learner) {
    static const char *const names[ReportTemplateCount] = {
        "ReportCard_%1.pdf",          "Student_ID_Card_%1.pdf",     "Batch_Student_ID_Cards_A4.pdf",
        "Fee_Receipt_%1.pdf",         "Merit_Certificate_%1.pdf",   "Closing_Letter_%1.pdf",
        "MultiUp_Fee_Notices_A4.pdf", "Leaving_Certificate_%1.pdf", "Examination_Permit_Card_%1.pdf"};
    const QString name = QString::fromLatin1(names[templateIndex]);
    return name.contains(QLatin1String("%1")) ? proposedFileName(name, learner.admission_no) : name;
}

// The request's document, or nothing when the user may not have it or it cannot be made (each
// such case, an empty learner list too, is told to the user here).
std::optional<StudioDocument> studioDocument(QWidget *parent, const StudioOutputRequest &request, Road road) {
    const int index = request.templateIndex;
    if (index < 0 || index >= ReportTemplateCount) return std::nullopt;
    const std::optional<StudioLearner> chosen =
        studioLearner(parent, request.learnerId, studioTemplateIsOneLearners(index), request.texts);
    if (!chosen) return std::nullopt;
    const StudentRecord learner = chosen->learner;
    const QList<StudentRecord> learners = chosen->inScope;
    const ReportDocumentTexts t = request.texts;
    DatabaseManager *dbm = DatabaseManager::instance();

    StudioDocument document;
    document.proposedName = proposedName(index, learner);
    switch (index) {
    case ReportCardTemplate: {
        // The one gate of every report card: scope, fee lock, and only the chosen term's marks.
        const Fetched<ReportCardAnswer> read =
            dbm->reportCards().fetchReportCard(learner.id, t.term, t.academicYear);
        if (unreadWarned(parent, read, QStringLiteral("report card"))) return std::nullopt;
        if (!tellIfRefused(parent, read.value(), learner, t)) return std::nullopt;
        const ReportCardData card = read.value().card();
        document.preview = [card, t](QWidget *p) {
            previewReportCard(p, card, t.term, t.academicYear, t.teacherRemarks, t.principalRemarks,
                              t.nextTermOpens);
        };
        document.write = [card, t](const QString &path, QString *error) {
            return writeReportCardPdf(card, t.term, t.academicYear, path, error, t.teacherRemarks,
                                      t.principalRemarks, t.nextTermOpens);
        };
        break;
    }
    case IdCardProofTemplate:
        document.preview = [learner](QWidget *p) { previewIdCards(p, {learner}, true); };
        document.write = [learner](const QString &path, QString *error) {
            return writeIdCardsPdf({learner}, true, path, error);
        };
        break;
    case IdCardBatchTemplate:
        document.preview = [learners](QWidget *p) { previewIdCards(p, learners, false); };
        document.write = [learners](const QString &path, QString *error) {
            return writeIdCardsPdf(learners, false, path, error);
        };
        break;
    case FeeReceiptTemplate: {
        const Fetched<std::optional<FeeTransactionRecord>> read = dbm->fetchLatestFeePayment(learner.id);
        // No receipt from a ledger that could not be read, and no "no payments" said of it.
        if (unreadWarned(parent, read, QStringLiteral("fee ledger"))) return std::nullopt;
        const std::optional<FeeTransactionRecord> &payment = read.value();
        if (!payment) {
            const QString action =
                road == Road::Print ? QStringLiteral("printing") : QStringLiteral("exporting");
            Prompts::instance()->information(
                parent, QStringLiteral("No Fee Payments Recorded"),
                QStringLiteral("No fee payment has been recorded for %1 (%2).\n\nPlease record a payment in "
                               "Finance & Fees first before %3 an official receipt.")
                    .arg(learner.full_name, learner.admission_no, action));
            return std::nullopt;
        }
        const FeeTransactionRecord paid = *payment;
        document.preview = [paid, learner](QWidget *p) { previewFeeReceipt(p, paid, learner); };
        document.write = [paid, learner](const QString &path, QString *error) {
            return writeFeeReceiptPdf(paid, learner, path, error);
        };
        break;
    }
    case MeritCertificateTemplate:
        document.preview = [learner, t](QWidget *p) {
            previewMeritCertificate(p, learner, t.certificateTitle, t.certificateCitation);
        };
        document.write = [learner, t](const QString &path, QString *error) {
            return writeCertificatePdf(learner, t.certificateTitle, t.certificateCitation, path, error);
        };
        break;
    case CircularTemplate:
        document.preview = [learner, t](QWidget *p) {
            previewCircular(p, learner, t.term, t.academicYear, t.termClosing, t.nextTermOpens,
                            t.circularMessage, t.nextTermFees);
        };
        document.write = [learner, t](const QString &path, QString *error) {
            return writeCircularPdf(learner, t.term, t.academicYear, t.termClosing, t.nextTermOpens,
                                    t.circularMessage, t.nextTermFees, path, error);
        };
        break;
    case FeeNoticesTemplate: {
        const QString channels = paymentInstructions(t);
        document.preview = [learners, t, channels](QWidget *p) {
            previewFeeNotices(p, learners, 3, t.term, t.noticeDueWindow, channels, QString());
        };
        document.write = [learners, t, channels](const QString &path, QString *error) {
            return writeFeeNoticesPdf(learners, 3, t.term, t.noticeDueWindow, channels, QString(), path,
                                      error);
        };
        break;
    }
    case LeavingCertificateTemplate:
        document.preview = [learner, t](QWidget *p) {
            previewLeavingCertificate(p, learner, t.termClosing, t.teacherRemarks, t.principalRemarks);
        };
        document.write = [learner, t](const QString &path, QString *error) {
            return writeLeavingCertificatePdf(learner, t.termClosing, t.teacherRemarks, t.principalRemarks,
                                              path, error);
        };
        break;
    case ExamPermitTemplate: {
        const QString title = studioExamTitle(t.academicYear, t.term);
        const QString desk = studioDeskNumber(learner.id);
        document.preview = [learner, title, desk](QWidget *p) { previewExamPermit(p, learner, title, desk); };
        document.write = [learner, title, desk](const QString &path, QString *error) {
            return writeExamPermitPdf(learner, title, desk, path, error);
        };
        break;
    }
    default:
        return std::nullopt;
    }
    return document;
}

// Whether the print-template tab's text may leave the studio: it is about the learner in the
// combo, who must be in the user's scope, and for the report-card templates it is that
// learner's report card of the chosen term and year, held by the fee lock and refused for a
// term without marks like every other road to it.
bool latexReleased(QWidget *parent, const StudioOutputRequest &request) {
    // The tab's text is always one learner's document.
    const std::optional<StudioLearner> chosen = studioLearner(parent, request.learnerId, true, request.texts);
    if (!chosen) return false;
    if (!studioLatexIsReportCard(request.templateIndex)) return true;
    const Fetched<ReportCardAnswer> card = DatabaseManager::instance()->reportCards().fetchReportCard(
        chosen->learner.id, request.texts.term, request.texts.academicYear);
    if (unreadWarned(parent, card, QStringLiteral("report card"))) return false;
    return tellIfRefused(parent, card.value(), chosen->learner, request.texts);
}

} // namespace

void printStudioDocument(QWidget *parent, const StudioOutputRequest &request) {
    const std::optional<StudioDocument> document = studioDocument(parent, request, Road::Print);
    if (document) document->preview(parent);
}

void exportStudioPdf(QWidget *parent, const StudioOutputRequest &request) {
    const std::optional<StudioDocument> document = studioDocument(parent, request, Road::Export);
    if (!document) return;
    const QString path =
        Prompts::instance()->saveFileName(parent, QStringLiteral("Export PDF Report"), document->proposedName,
                                          QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty()) return;
    QString error;
    if (document->write(path, &error))
        Prompts::instance()->information(parent, QStringLiteral("PDF Exported"),
                                         QStringLiteral("Successfully exported PDF document:\n%1").arg(path));
    else
        Prompts::instance()->critical(parent, QStringLiteral("Export Error"), error);
}

void compileStudioLatex(QWidget *parent, const StudioOutputRequest &request) {
    if (!latexReleased(parent, request)) return;
    const QString path = Prompts::instance()->saveFileName(parent, QStringLiteral("Export Template PDF"),
                                                           QStringLiteral("Quellora_Report.pdf"),
                                                           QStringLiteral("PDF Files (*.pdf)"));
    if (path.isEmpty()) return;
    // Timers and queued events run while the engine works; the page may be gone by its end.
    const QPointer<QWidget> page(parent);
    const DeskSessionMark session;
    QString log;
    const bool compiled = compileLatexToPdf(request.latexSource, path, &log);
    // Signed out meanwhile: what became of it is not the next user's to read.
    if (!session.live()) return;
    QWidget *owner = page.data();
    if (compiled)
        Prompts::instance()->information(
            owner, QStringLiteral("PDF Exported"),
            QStringLiteral("Successfully exported document into PDF:\n%1").arg(path));
    else
        Prompts::instance()->warning(owner, QStringLiteral("Template Notice"),
                                     QStringLiteral("Document publisher reported:\n%1").arg(log.left(600)));
}

void saveStudioLatexSource(QWidget *parent, const StudioOutputRequest &request) {
    if (!latexReleased(parent, request)) return;
    const QString path = Prompts::instance()->saveFileName(parent, QStringLiteral("Save Print Template"),
                                                           QStringLiteral("Quellora_Template.txt"),
                                                           QStringLiteral("Template Files (*.txt *.tex)"));
    if (path.isEmpty()) return;
    QString reason;
    if (!writeFileAtomically(path, request.latexSource.toUtf8(), &reason)) {
        Prompts::instance()->critical(
            parent, QStringLiteral("Save Error"),
            QStringLiteral("Could not save print template to:\n%1\n\n%2").arg(path, reason));
        return;
    }
    Prompts::instance()->information(parent, QStringLiteral("Saved"),
                                     QStringLiteral("Saved print template to:\n%1").arg(path));
}

} // namespace quellora
