#include "ui/widgets/Prompts.h"

#include "core/database/DatabaseManager.h"
#include "ui/widgets/CardReading.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/FormGuards.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>
#include <memory>

namespace quellora {

namespace {

Prompts *g_installed = nullptr;
// The dialogs exec() is running, innermost last; an entry turns null if its dialog is deleted.
QList<QPointer<QDialog>> g_openDialogs;
// The boxes and choosers shown, in the order they opened.
QList<QPointer<QDialog>> g_closable;
// Counted up each time a session ends: a prompt opened under an earlier count belongs to a
// session that is over.
quint64 g_session = 0;
bool g_sessionEnded = false;
int g_running = 0;
constexpr char kTypedInto[] = "quelloraTypedInto";

// Marks the open dialog a person typed into: if the session ends under it, the next sign-in says
// that what was typed was not saved.
class TypingWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (g_openDialogs.isEmpty() || !typing(event) || !watched->isWidgetType()) return false;
        const QWidget *window = static_cast<QWidget *>(watched)->window();
        for (const QPointer<QDialog> &dialog : std::as_const(g_openDialogs))
            if (dialog == window) markTypedInto(dialog);
        return false;
    }

private:
    static bool typing(const QEvent *event) {
        if (event->type() == QEvent::InputMethod) return true;
        if (event->type() != QEvent::KeyPress) return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete ||
            key->matches(QKeySequence::Paste))
            return true;
        return !key->text().isEmpty() && key->text().at(0).isPrint();
    }
};

void watchTyping() {
    static bool installed = false;
    if (installed || !qobject_cast<QApplication *>(QCoreApplication::instance())) return;
    installed = true;
    // Owned by the application, so it goes with it.
    QCoreApplication::instance()->installEventFilter(new TypingWatch(QCoreApplication::instance()));
}

// Runs one prompt of the session now open; closed is its answer when the session ends before or
// while it is shown, whatever was pressed in it.
template <typename Answer, typename Ask> Answer runPrompt(const Answer &closed, Ask &&ask) {
    if (g_sessionEnded) return closed;
    const quint64 session = g_session;
    ++g_running;
    Answer answer = ask();
    --g_running;
    if (session != g_session) answer = closed;
    if (g_sessionEnded && g_running == 0) emit Prompts::events()->promptsUnwound();
    return answer;
}

void closeUnanswered(QDialog *dialog) {
    if (!dialog) return;
    dialog->reject();
    // A dialog that asks before it lets go is closed all the same: nobody is there to answer.
    if (dialog->isVisible()) dialog->QDialog::done(QDialog::Rejected);
}

// The tallest screen a box is made for when its own is taller: the school's laptops show 768
// pixels.
constexpr int kTallestScreen = 768;

const QScreen *parentScreen(const QMessageBox &box) {
    if (const QWidget *over = box.parentWidget()) return over->screen();
    return QGuiApplication::primaryScreen();
}
// What the box needs besides its text: the window's title bar, the margins and the button row.
constexpr int kRoomAroundText = 190;
// The width a long text is wrapped to.
constexpr int kTextWidth = 560;

// A box never taller than its screen (nor than a 1366×768 one): a text too long for it scrolls
// inside the box, and the buttons stay on the screen. A question that lists every learner kept
// back was taller than the screen, its Yes and No below the edge.
void fitOnScreen(QMessageBox &box) {
    auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!label || !grid) return;
    const QScreen *screen = parentScreen(box);
    const int tall = std::min(screen ? screen->availableGeometry().height() : kTallestScreen, kTallestScreen);
    const int room = std::max(tall - kRoomAroundText, 120);
    label->setWordWrap(true);
    if (label->heightForWidth(kTextWidth) <= room) return;
    const int at = grid->indexOf(label);
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    grid->removeWidget(label);
    auto *scroll = new QScrollArea(&box);
    scroll->setObjectName(QStringLiteral("promptTextScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(label);
    const int bar = box.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    scroll->setFixedSize(kTextWidth + bar, room);
    grid->addWidget(scroll, row, column, rows, columns);
}

int showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            Qt::TextFormat format, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton fallback) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(format);
    fitOnScreen(box);
    box.setDefaultButton(fallback);
    Prompts::closeWithSession(&box);
    return box.exec();
}

} // namespace

Prompts *Prompts::instance() {
    static DesktopPrompts desktop;
    return g_installed ? g_installed : &desktop;
}

void Prompts::install(Prompts *prompts) {
    g_installed = prompts;
}

int Prompts::exec(QDialog *dialog) {
    // Every dialog the program runs comes here, whoever made the application object.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    keepEnterFromSaving(app);
    readCardsAsOneEvent(app);
    watchTyping();
    return runPrompt(int(QDialog::Rejected), [this, dialog] {
        g_openDialogs.append(dialog);
        const int result = runDialog(dialog);
        g_openDialogs.removeLast();
        emit events()->dialogClosed();
        return result;
    });
}

bool Prompts::endSession() {
    bool typed = false;
    for (const QPointer<QDialog> &dialog : std::as_const(g_openDialogs))
        typed = typed || typedInto(dialog);
    g_sessionEnded = true;
    ++g_session;
    // The latest first: a box or chooser, then the dialogs innermost first, so each nested loop
    // returns to the one that opened it.
    const QList<QPointer<QDialog>> open = g_openDialogs + g_closable;
    for (auto it = open.crbegin(); it != open.crend(); ++it)
        closeUnanswered(it->data());
    g_closable.clear();
    return typed;
}

bool typedInto(const QDialog *dialog) {
    return dialog && dialog->property(kTypedInto).toBool();
}

void markTypedInto(QDialog *dialog) {
    if (dialog) dialog->setProperty(kTypedInto, true);
}

void Prompts::beginSession() {
    g_sessionEnded = false;
}

bool Prompts::sessionEnded() {
    return g_sessionEnded;
}

int Prompts::promptsRunning() {
    return g_running;
}

void Prompts::closeWithSession(QDialog *dialog) {
    g_closable.removeAll(nullptr);
    g_closable.append(dialog);
}

QDialog *Prompts::openDialog() {
    for (auto it = g_openDialogs.crbegin(); it != g_openDialogs.crend(); ++it)
        if (*it) return it->data();
    return nullptr;
}

PromptEvents *Prompts::events() {
    static PromptEvents events;
    return &events;
}

void Prompts::information(QWidget *parent, const QString &title, const QString &text, Qt::TextFormat format) {
    runPrompt(false, [&] {
        showInformation(parent, title, text, format);
        return true;
    });
}

void Prompts::warning(QWidget *parent, const QString &title, const QString &text, Qt::TextFormat format) {
    runPrompt(false, [&] {
        showWarning(parent, title, text, format);
        return true;
    });
}

void Prompts::critical(QWidget *parent, const QString &title, const QString &text, Qt::TextFormat format) {
    runPrompt(false, [&] {
        showCritical(parent, title, text, format);
        return true;
    });
}

bool Prompts::question(QWidget *parent, const QString &title, const QString &text, Qt::TextFormat format) {
    return runPrompt(false, [&] { return askQuestion(parent, title, text, format); });
}

int Prompts::choose(QWidget *parent, const QString &title, const QString &text, const QStringList &answers,
                    Qt::TextFormat format) {
    // Closed unanswered, a choice answers as Escape does: its last, which does nothing.
    return runPrompt(int(answers.size()) - 1,
                     [&] { return askChoice(parent, title, text, answers, format); });
}

void Prompts::informationWithDetails(QWidget *parent, const QString &title, const QString &text,
                                     const QString &details) {
    runPrompt(false, [&] {
        showInformationWithDetails(parent, title, text, details);
        return true;
    });
}

namespace {

// What a chooser answered, or nothing when the desk's user changed while it was open: an export's
// rows, an import's file or a backup's folder were asked for by the user who opened it.
QString answeredToOpener(quint64 openedUnder, const QString &chosen) {
    return DatabaseManager::instance()->deskSignIns() == openedUnder ? chosen : QString();
}

} // namespace

QString Prompts::openFileName(QWidget *parent, const QString &title, const QString &folder,
                              const QString &filter) {
    const quint64 openedUnder = DatabaseManager::instance()->deskSignIns();
    return answeredToOpener(
        openedUnder, runPrompt(QString(), [&] { return askOpenFileName(parent, title, folder, filter); }));
}

QString Prompts::saveFileName(QWidget *parent, const QString &title, const QString &suggested,
                              const QString &filter) {
    const quint64 openedUnder = DatabaseManager::instance()->deskSignIns();
    return answeredToOpener(
        openedUnder, runPrompt(QString(), [&] { return askSaveFileName(parent, title, suggested, filter); }));
}

QString Prompts::existingFolder(QWidget *parent, const QString &title, const QString &folder) {
    const quint64 openedUnder = DatabaseManager::instance()->deskSignIns();
    return answeredToOpener(openedUnder,
                            runPrompt(QString(), [&] { return askExistingFolder(parent, title, folder); }));
}

void DesktopPrompts::showInformation(QWidget *parent, const QString &title, const QString &text,
                                     Qt::TextFormat format) {
    showBox(parent, QMessageBox::Information, title, text, format, QMessageBox::Ok, QMessageBox::Ok);
}

void DesktopPrompts::showWarning(QWidget *parent, const QString &title, const QString &text,
                                 Qt::TextFormat format) {
    showBox(parent, QMessageBox::Warning, title, text, format, QMessageBox::Ok, QMessageBox::Ok);
}

void DesktopPrompts::showCritical(QWidget *parent, const QString &title, const QString &text,
                                  Qt::TextFormat format) {
    showBox(parent, QMessageBox::Critical, title, text, format, QMessageBox::Ok, QMessageBox::Ok);
}

bool DesktopPrompts::askQuestion(QWidget *parent, const QString &title, const QString &text,
                                 Qt::TextFormat format) {
    return showBox(parent, QMessageBox::Question, title, text, format, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) == QMessageBox::Yes;
}

int DesktopPrompts::askChoice(QWidget *parent, const QString &title, const QString &text,
                              const QStringList &answers, Qt::TextFormat format) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    box.setTextFormat(format);
    fitOnScreen(box);
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < answers.size(); ++i) {
        const QMessageBox::ButtonRole role = i == 0                    ? QMessageBox::AcceptRole
                                             : i == answers.size() - 1 ? QMessageBox::RejectRole
                                                                       : QMessageBox::ActionRole;
        buttons.append(box.addButton(answers.at(i), role));
    }
    if (buttons.isEmpty()) return -1;
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    box.setEscapeButton(buttons.last());
    closeWithSession(&box);
    box.exec();
    // Closed by the window's own button, the box answers as Escape does.
    const qsizetype pressed = buttons.indexOf(box.clickedButton());
    return int(pressed < 0 ? buttons.size() - 1 : pressed);
}

void DesktopPrompts::showInformationWithDetails(QWidget *parent, const QString &title, const QString &text,
                                                const QString &details) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDetailedText(details);
    // Qt's details area shows three lines; a list of notes is read a dozen at a time.
    if (auto *area = box.findChild<QTextEdit *>()) {
        area->setMinimumWidth(area->fontMetrics().averageCharWidth() * 64);
        area->setFixedHeight(area->fontMetrics().lineSpacing() * 12);
    }
    closeWithSession(&box);
    box.exec();
}

namespace {

// A chooser as Qt's own static functions make it, kept where an ended session can close it.
QString runChooser(QWidget *parent, const QString &title, const QString &start, const QString &filter,
                   QFileDialog::AcceptMode accept, QFileDialog::FileMode mode) {
    QFileDialog chooser(parent, title, start, filter);
    chooser.setAcceptMode(accept);
    chooser.setFileMode(mode);
    if (mode == QFileDialog::Directory) chooser.setOption(QFileDialog::ShowDirsOnly);
    Prompts::closeWithSession(&chooser);
    if (chooser.exec() != QDialog::Accepted) return {};
    return chooser.selectedFiles().value(0);
}

} // namespace

QString DesktopPrompts::askOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                        const QString &filter) {
    return runChooser(parent, title, folder, filter, QFileDialog::AcceptOpen, QFileDialog::ExistingFile);
}

QString DesktopPrompts::askSaveFileName(QWidget *parent, const QString &title, const QString &suggested,
                                        const QString &filter) {
    return runChooser(parent, title, suggested, filter, QFileDialog::AcceptSave, QFileDialog::AnyFile);
}

QString DesktopPrompts::askExistingFolder(QWidget *parent, const QString &title, const QString &folder) {
    return runChooser(parent, title, folder, QString(), QFileDialog::AcceptOpen, QFileDialog::Directory);
}

int DesktopPrompts::runDialog(QDialog *dialog) {
    return dialog ? dialog->exec() : QDialog::Rejected;
}

std::function<bool(int, int)> DesktopPrompts::progress(QWidget *parent, const QString &title,
                                                       const QString &label) {
    // Window-modal, so nothing else on the window can be started while the work runs; it shows
    // itself only when the work lasts longer than a moment.
    auto dialog = std::make_shared<QProgressDialog>(label, QStringLiteral("Cancel"), 0, 0, parent);
    dialog->setWindowTitle(title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumDuration(400);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    return [dialog](int done, int total) {
        dialog->setMaximum(total);
        dialog->setValue(done);
        return !dialog->wasCanceled();
    };
}

} // namespace quellora
