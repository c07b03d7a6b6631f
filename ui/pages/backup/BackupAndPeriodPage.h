#pragma once

#include "core/backup/BackupCounts.h"
#include "core/backup/PeriodClose.h"
#include "ui/pages/Page.h"
#include "ui/widgets/ReadOffTheWindow.h"

#include <optional>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QResizeEvent;
class QScrollArea;

namespace quellora {

// Encrypted backups, restores, sandboxes and the closing of terms and years. The page keeps no
// school data of its own: each action is one operation of the database, reported in a message
// box, and the page reads everything it shows again afterwards.
class BackupAndPeriodPage : public Page {
    Q_OBJECT

public:
    explicit BackupAndPeriodPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshBackupPage(); }
    // The main window's kOpenFile: a file handed over from outside the program.
    bool runAction(const QString &action, const QString &argument = QString()) override;

    // Where a file came from: one handed over from outside (the command line, a second start)
    // is not trusted to be wanted, so a package from there is shown and agreed to first.
    enum class FileArrival { ChosenOnPage, HandedOver };
    // Applies a period-closing package (".qlaclose") or inspects a backup.
    void openBackupOrPackageFile(const QString &path, FileArrival arrival = FileArrival::ChosenOnPage);
    // Makes the path the selected backup and shows what its clear header says.
    void inspectBackupFile(const QString &path);
    // What a closing or package export is asked to do, from the current session settings.
    PeriodCloseOptions buildPeriodCloseOptions(const QString &targetYear, const QString &targetTerm,
                                               bool promote, bool batchInvoice, bool closeGatePasses) const;
    // Two columns of cards from this width on, one below it.
    static constexpr int kTwoColumnsFromWidth = 920;
    void applyResponsiveLayout();

    QString selectedBackupPath() const { return m_selectedBackupPath; }
    // How often the page, while shown, asks whether the school's file changed since its count.
    static constexpr int kFollowIntervalMs = 3000;
    // Whether the record counts are being read just now; for tests.
    bool countsUnderway() const { return m_counts.underway(); }

signals:
    // After a restore, an applied package, a period closing, or entering or leaving a sandbox.
    void dataRestoredOrChanged();

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshBackupPage();
    void onCreateEncryptedBackup();
    void onBrowseInspectFile();
    void onRestoreSelectedBackup();
    void onOpenInSandbox();
    void onExitSandbox();
    void onPeriodModeChanged(int index);
    // The closing actions the session allows: no "next term of the same year" after its last term.
    void offerClosingActions();
    void onClosePeriodNow();
    void onExportPeriodClosePackage();
    void onApplyPeriodClosePackage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QFrame *buildBackupCard(QWidget *content);
    QFrame *buildOpenCard(QWidget *content);
    QFrame *buildClosingCard(QWidget *content);
    QFrame *buildPackageCard(QWidget *content);
    // The chooser runs first when no file is selected; false when none was chosen.
    bool haveSelectedBackup();
    // The next-term or next-year box, trimmed; empty after the refusal with the text given.
    QString targetYearOrRefuse(const QString &refusal);
    void applyPackage(const QString &path, FileArrival arrival);
    // The open data changed: the page reads it again, tells the window, then says what was done
    // when there is something to say.
    void announceChange(const QString &title, const QString &text);
    // Another school file took the open one's place: what is held in memory from it is read again.
    void afterOpenFileSwapped();
    // The record counts grow with the school: read on a thread of their own and shown when they
    // come. Asked again while a count runs, one more count follows it, whatever the number asked.
    void countRecords();
    void showBackupStatus();

    // The counts last read, nothing before the first; the file's change mark at that count.
    std::optional<Fetched<BackupRecordCounts>> m_counted;
    ChangeMark m_countedMark;
    RepeatedRead m_counts;
    QString m_lastBackup;

    QScrollArea *m_scrollArea = nullptr;
    QBoxLayout *m_cardColumns = nullptr;
    QFrame *m_sandboxBanner = nullptr;
    QLabel *m_bannerLabel = nullptr;
    QLabel *m_backupStatusLabel = nullptr;
    QLineEdit *m_backupPasswordBox = nullptr;
    QLineEdit *m_confirmationBox = nullptr;
    QString m_selectedBackupPath;
    QLabel *m_fileNameLabel = nullptr;
    QLabel *m_summaryLabel = nullptr;
    QLineEdit *m_openPasswordBox = nullptr;
    QLabel *m_sessionLabel = nullptr;
    QComboBox *m_closingActionBox = nullptr;
    QLineEdit *m_nextYearBox = nullptr;
    QComboBox *m_nextTermBox = nullptr;
    QCheckBox *m_promoteBox = nullptr;
    QCheckBox *m_carryForwardBox = nullptr;
    QCheckBox *m_gatePassBox = nullptr;
    QLineEdit *m_protectionPasswordBox = nullptr;
};

// Leaving an open consultant sandbox (by its exit button or by quitting the program) discards
// its working copy: asks first, with what the sandbox holds in numbers. True when no sandbox
// is open or the answer was Yes.
bool confirmLeavingSandbox(QWidget *parent);

} // namespace quellora
