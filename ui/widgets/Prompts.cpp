#include "ui/widgets/Prompts.h"

#include "core/database/DatabaseManager.h"
#include "ui/widgets/FormGuards.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

namespace quellora {

namespace {

Prompts *g_installed = nullptr;
// The dialogs exec() is running, innermost last; an entry turns null if its dialog is deleted.
QList<QPointer<QDialog>> g_openDialogs;

int showBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
            Qt::TextFormat format, QMessageBox::StandardButtons buttons,
            QMessageBox::StandardButton fallback) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(format);
    box.setDefaultButton(fallback);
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
    keepEnterFromSaving(qobject_cast<QApplication *>(QCoreApplication::instance()));
    g_openDialogs.append(dialog);
    const int result = runDialog(dialog);
    g_openDialogs.removeLast();
    emit events()->dialogClosed();
    return result;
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
    showInformation(parent, title, text, format);
}

void Prompts::warning(QWidget *parent, const QString &title, const QString &text, Qt::TextFormat format) {
    showWarning(parent, title, text, format);
}

void Prompts::critical(QWidget *parent, const QString &title, const QString &text, Qt::TextFormat format) {
    showCritical(parent, title, text, format);
}

bool Prompts::question(QWidget *parent, const QString &title, const QString &text, Qt::TextFormat format) {
    return askQuestion(parent, title, text, format);
}

int Prompts::choose(QWidget *parent, const QString &title, const QString &text, const QStringList &answers,
                    Qt::TextFormat format) {
    return askChoice(parent, title, text, answers, format);
}

void Prompts::informationWithDetails(QWidget *parent, const QString &title, const QString &text,
                                     const QString &details) {
    showInformationWithDetails(parent, title, text, details);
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
    box.exec();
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
    return answeredToOpener(openedUnder, askOpenFileName(parent, title, folder, filter));
}

QString Prompts::saveFileName(QWidget *parent, const QString &title, const QString &suggested,
                              const QString &filter) {
    const quint64 openedUnder = DatabaseManager::instance()->deskSignIns();
    return answeredToOpener(openedUnder, askSaveFileName(parent, title, suggested, filter));
}

QString Prompts::existingFolder(QWidget *parent, const QString &title, const QString &folder) {
    const quint64 openedUnder = DatabaseManager::instance()->deskSignIns();
    return answeredToOpener(openedUnder, askExistingFolder(parent, title, folder));
}

QString DesktopPrompts::askOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                        const QString &filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString DesktopPrompts::askSaveFileName(QWidget *parent, const QString &title, const QString &suggested,
                                        const QString &filter) {
    return QFileDialog::getSaveFileName(parent, title, suggested, filter);
}

QString DesktopPrompts::askExistingFolder(QWidget *parent, const QString &title, const QString &folder) {
    return QFileDialog::getExistingDirectory(parent, title, folder);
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
