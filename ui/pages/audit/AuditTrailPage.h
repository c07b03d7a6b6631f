#pragma once

#include "core/audit/AuditLogRecord.h"
#include "core/database/EngineWords.h"
#include "ui/pages/Page.h"

#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListView;

namespace quellora {

template <class Record> class RecordTableModel;
class RegisterPager;

// The school's activity log: one line an entry in a dark list, newest first and a page at a time,
// searched across the whole trail as the user types, with a check of the whole hash chain and an
// export of the loaded lines. It only reads.
class AuditTrailPage : public Page {
    Q_OBJECT

public:
    explicit AuditTrailPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshAuditLog(); }

    // The entries one load and one page show at most, newest first.
    static constexpr int kLoadLimit = 250;

    // Every line of the last load (the newest entries), newest first, whatever the filter shows.
    const QStringList &loadedLines() const { return m_loadedLines; }
    // The lines of the page the filter lets through, in the order shown.
    QStringList shownLines() const;
    RegisterPager *pager() const { return m_pager; }

public slots:
    // Reloads the entries and applies the filter typed so far; the main window calls it each
    // time the page is shown.
    void refreshAuditLog();
    void onSearchChanged(const QString &query);
    void onVerifyAuditLog();
    void onExportAuditLog();

private:
    void buildUi();
    // Reads the page of the entries the search matches that the pager points at.
    void readShownPage();

    QLineEdit *m_searchBox = nullptr;
    QListView *m_activityList = nullptr;
    RecordTableModel<AuditLogRecord> *m_model = nullptr;
    RegisterPager *m_pager = nullptr;
    QStringList m_loadedLines;
    // Why the last load could not be read; empty when it was.
    Failure m_loadFailure;
    QLabel *m_unreadNotice = nullptr;
};

// One entry as the log shows and exports it: "[time] actor — ACTION: details".
QString auditLine(const AuditLogRecord &entry);

} // namespace quellora
