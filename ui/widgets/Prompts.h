#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QWidget;

namespace quellora {

// What the prompts tell the rest of the program about the dialogs they run.
class PromptEvents : public QObject {
    Q_OBJECT

signals:
    // A dialog run through Prompts::exec() has closed; an outer one may still be open.
    void dialogClosed();
    // Every prompt of an ended session has returned to whoever opened it.
    void promptsUnwound();
};

// Everything that stops and waits for the person at the desk (message boxes, questions,
// file choosers, modal dialogs) goes through this one process-wide object, so tests can
// script the answers instead of clicking. Production fills it with the real Qt boxes.
class Prompts {
public:
    virtual ~Prompts() = default;

    // The installed prompts, else the desktop ones.
    static Prompts *instance();
    // Replaces the prompts for the whole process (not owned); nullptr brings back the desktop ones.
    static void install(Prompts *prompts);

    // Message texts are shown as plain text unless the caller asks otherwise, so names and
    // other record text can never turn into markup. A failure of the database reaches them
    // already a sentence a school can act on: the engine's own words stay in the log.
    void information(QWidget *parent, const QString &title, const QString &text,
                     Qt::TextFormat format = Qt::PlainText);
    void warning(QWidget *parent, const QString &title, const QString &text,
                 Qt::TextFormat format = Qt::PlainText);
    void critical(QWidget *parent, const QString &title, const QString &text,
                  Qt::TextFormat format = Qt::PlainText);
    // A Yes/No question; true for Yes. Enter answers No, so Yes must be the answer that writes.
    bool question(QWidget *parent, const QString &title, const QString &text,
                  Qt::TextFormat format = Qt::PlainText);
    // A question answered by one of the buttons named, in order: Enter presses the first, Escape
    // the last. The first is the answer that adds, posts and deletes nothing, so a key pressed
    // out of habit never writes a second record. The index of the button pressed.
    int choose(QWidget *parent, const QString &title, const QString &text, const QStringList &answers,
               Qt::TextFormat format = Qt::PlainText);
    // A message with a longer plain text the person can open under it and copy: the whole
    // list of an import's notes, of which the message shows the first few.
    void informationWithDetails(QWidget *parent, const QString &title, const QString &text,
                                const QString &details);

    // Empty when the chooser was cancelled or closed with the session that opened it. A chooser
    // answers only the sign-in that opened it: when the desk's user changed while it was open, it
    // answers as cancelled, so nothing read or typed for the user before is written, read in or
    // backed up for the one signed in now.
    QString openFileName(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
    QString saveFileName(QWidget *parent, const QString &title, const QString &suggested,
                         const QString &filter);
    QString existingFolder(QWidget *parent, const QString &title, const QString &folder);

    // A progress window for work that may take more than a moment, shown while the returned
    // function lives: each call tells it how far the work is (done of total) and answers false
    // once the person has cancelled.
    virtual std::function<bool(int done, int total)> progress(QWidget *parent, const QString &title,
                                                              const QString &label) = 0;

    // Runs a modal dialog and returns its result (QDialog::Accepted or Rejected). Kept here
    // rather than in each implementation, so that a scripted dialog counts as open too.
    // A dialog whose session ended while it was open answers Rejected, whatever was pressed.
    int exec(QDialog *dialog);
    // The innermost dialog a run of exec() is showing; nullptr when none is.
    static QDialog *openDialog();
    static PromptEvents *events();

    // The desk's session has ended (its account changed elsewhere, a switch of user): every
    // prompt it opened is closed unanswered (a dialog Rejected, a question No, a choice its last
    // answer, a chooser empty) and none opens until beginSession(). A progress window stays with
    // its work, which ends the sign-out waits for. True
    // when a dialog still open had been typed into: that work was not saved.
    static bool endSession();
    // The next user's prompts may open.
    static void beginSession();
    static bool sessionEnded();
    // Prompts still running (their nested loops not yet returned); once the last of an ended
    // session has returned, events() tells promptsUnwound.
    static int promptsRunning();
    // Registers a box or chooser an implementation shows, so that an ended session closes it;
    // the dialogs run through exec() are registered already.
    static void closeWithSession(QDialog *dialog);

protected:
    // The choosers themselves.
    virtual QString askOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                                    const QString &filter) = 0;
    virtual QString askSaveFileName(QWidget *parent, const QString &title, const QString &suggested,
                                    const QString &filter) = 0;
    virtual QString askExistingFolder(QWidget *parent, const QString &title, const QString &folder) = 0;
    // Shows the dialog and waits for its answer.
    virtual int runDialog(QDialog *dialog) = 0;
    // The boxes themselves, given the texts as the desk shows them.
    virtual void showInformation(QWidget *parent, const QString &title, const QString &text,
                                 Qt::TextFormat format) = 0;
    virtual void showWarning(QWidget *parent, const QString &title, const QString &text,
                             Qt::TextFormat format) = 0;
    virtual void showCritical(QWidget *parent, const QString &title, const QString &text,
                              Qt::TextFormat format) = 0;
    virtual bool askQuestion(QWidget *parent, const QString &title, const QString &text,
                             Qt::TextFormat format) = 0;
    virtual int askChoice(QWidget *parent, const QString &title, const QString &text,
                          const QStringList &answers, Qt::TextFormat format) = 0;
    virtual void showInformationWithDetails(QWidget *parent, const QString &title, const QString &text,
                                            const QString &details) = 0;
};

// The production prompts: QMessageBox, QFileDialog and QDialog::exec.
class DesktopPrompts : public Prompts {
public:
    std::function<bool(int done, int total)> progress(QWidget *parent, const QString &title,
                                                      const QString &label) override;

protected:
    QString askOpenFileName(QWidget *parent, const QString &title, const QString &folder,
                            const QString &filter) override;
    QString askSaveFileName(QWidget *parent, const QString &title, const QString &suggested,
                            const QString &filter) override;
    QString askExistingFolder(QWidget *parent, const QString &title, const QString &folder) override;
    int runDialog(QDialog *dialog) override;
    void showInformation(QWidget *parent, const QString &title, const QString &text,
                         Qt::TextFormat format) override;
    void showWarning(QWidget *parent, const QString &title, const QString &text,
                     Qt::TextFormat format) override;
    void showCritical(QWidget *parent, const QString &title, const QString &text,
                      Qt::TextFormat format) override;
    bool askQuestion(QWidget *parent, const QString &title, const QString &text,
                     Qt::TextFormat format) override;
    int askChoice(QWidget *parent, const QString &title, const QString &text, const QStringList &answers,
                  Qt::TextFormat format) override;
    void showInformationWithDetails(QWidget *parent, const QString &title, const QString &text,
                                    const QString &details) override;
};

} // namespace quellora
