#pragma once

// A scripted stand-in for the desk: every message, question, file chooser and modal dialog
// is recorded instead of shown, and answered from what the test queued. Unscripted
// questions answer No and choices their first button (what Enter would press), choosers are
// cancelled and dialogs rejected, so a forgotten answer fails an assertion rather than hanging
// the run.

#include "ui/widgets/Prompts.h"

#include <QDialog>
#include <QList>
#include <QQueue>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

namespace quellora::test {

class ScriptedPrompts : public Prompts {
public:
    struct Message {
        QString kind; // "information", "warning", "critical", "question"
        QString title;
        QString text;
        // How the box would have read the text: record text must never be read as markup.
        Qt::TextFormat format = Qt::PlainText;
        // The text the person could open under the message, if it had one.
        QString details;
        // The buttons a choice offered, the one Enter presses first.
        QStringList answers;
    };

    ScriptedPrompts() { Prompts::install(this); }
    ~ScriptedPrompts() override { Prompts::install(nullptr); }
    ScriptedPrompts(const ScriptedPrompts &) = delete;
    ScriptedPrompts &operator=(const ScriptedPrompts &) = delete;

    QList<Message> messages;
    QQueue<bool> answers;
    // The index of the button each choice is answered with; unscripted, the first (what Enter
    // presses).
    QQueue<int> choices;
    QQueue<QString> fileNames;
    // Called with each dialog run through exec(); returns its result. Unset: Rejected.
    std::function<int(QDialog *)> onDialog;
    QStringList dialogTitles;
    // The name each save-file chooser suggested, in order.
    QStringList suggestedFileNames;
    // Runs while a chooser is open, before it answers: what happens at the desk meanwhile.
    std::function<void()> whileChoosing;
    // Runs with each question's text while it is open, before it answers: what happens at the
    // desk meanwhile.
    std::function<void(const QString &text)> whileAsking;
    // Every (done, total) a progress window was told, and how far work may go before the
    // scripted person cancels (-1: never).
    QList<std::pair<int, int>> progressSteps;
    int cancelProgressAt = -1;
    // How many progress windows are up (one is while the function progress() gave lives), and
    // how many were as each message was shown, in the order of messages.
    int progressWindowsOpen = 0;
    QList<int> progressWindowsOpenAtMessage;
    // The title and label of each progress window, in the order they opened.
    QStringList progressLabels;
    // Runs each time a progress window is told how far the work is: what happens at the desk
    // meanwhile.
    std::function<void(int done, int total)> whileProgressing;

    void showInformation(QWidget *, const QString &title, const QString &text,
                         Qt::TextFormat format) override {
        record({QStringLiteral("information"), title, text, format, QString(), {}});
    }
    void showWarning(QWidget *, const QString &title, const QString &text, Qt::TextFormat format) override {
        record({QStringLiteral("warning"), title, text, format, QString(), {}});
    }
    void showCritical(QWidget *, const QString &title, const QString &text, Qt::TextFormat format) override {
        record({QStringLiteral("critical"), title, text, format, QString(), {}});
    }
    bool askQuestion(QWidget *, const QString &title, const QString &text, Qt::TextFormat format) override {
        record({QStringLiteral("question"), title, text, format, QString(), {}});
        if (whileAsking) whileAsking(text);
        return answers.isEmpty() ? false : answers.dequeue();
    }
    int askChoice(QWidget *, const QString &title, const QString &text, const QStringList &buttons,
                  Qt::TextFormat format) override {
        record({QStringLiteral("choice"), title, text, format, QString(), buttons});
        return choices.isEmpty() ? 0 : choices.dequeue();
    }
    void showInformationWithDetails(QWidget *, const QString &title, const QString &text,
                                    const QString &details) override {
        record({QStringLiteral("information"), title, text, Qt::PlainText, details, {}});
    }
    QString askOpenFileName(QWidget *, const QString &, const QString &, const QString &) override {
        return nextFile();
    }
    QString askSaveFileName(QWidget *, const QString &, const QString &suggested, const QString &) override {
        suggestedFileNames.append(suggested);
        return nextFile();
    }
    QString askExistingFolder(QWidget *, const QString &, const QString &) override { return nextFile(); }
    int runDialog(QDialog *dialog) override {
        dialogTitles.append(dialog ? dialog->windowTitle() : QString());
        return onDialog && dialog ? onDialog(dialog) : int(QDialog::Rejected);
    }

    std::function<bool(int, int)> progress(QWidget *, const QString &title, const QString &label) override {
        progressLabels.append(title + u'\n' + label);
        ++progressWindowsOpen;
        const auto open = std::shared_ptr<int>(new int(0), [this](const int *window) {
            --progressWindowsOpen;
            delete window;
        });
        return [this, open](int done, int total) {
            progressSteps.append({done, total});
            if (whileProgressing) whileProgressing(done, total);
            return cancelProgressAt < 0 || done < cancelProgressAt;
        };
    }

private:
    void record(const Message &message) {
        messages.append(message);
        progressWindowsOpenAtMessage.append(progressWindowsOpen);
    }
    QString nextFile() {
        if (whileChoosing) std::exchange(whileChoosing, nullptr)();
        return fileNames.isEmpty() ? QString() : fileNames.dequeue();
    }
};

} // namespace quellora::test
