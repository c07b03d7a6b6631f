#pragma once

#include "core/audit/AuditLogRecord.h"
#include "ui/pages/Page.h"

#include <QList>
#include <QStringList>

class QLineEdit;
class QTableView;

namespace quellora {

template <class Record> class RecordTableModel;

// The school's activity log: the newest entries of the audit trail, filtered as the user types,
// with a check of the whole hash chain and an export of the loaded lines. It only reads.
class AuditTrailPage : public Page {
    Q_OBJECT

public:
    explicit AuditTrailPage(QWidget *parent = nullptr);

    void refreshPage() override { refreshAuditLog(); }

    // The entries one load shows at most, newest first.
    static constexpr int kLoadLimit = 250;

    // Every line of the last load, newest first, whatever the filter shows.
    const QStringList &loadedLines() const { return m_loadedLines; }
    // The lines the filter lets through, in the order shown.
    QStringList shownLines() const;

public slots:
    // Reloads the entries and applies the filter typed so far; the main window calls it each
    // time the page is shown.
    void refreshAuditLog();
    void onSearchChanged(const QString &query);
    void onVerifyAuditLog();
    void onExportAuditLog();

private:
    void buildUi();

    QLineEdit *m_searchBox = nullptr;
    QTableView *m_activityTable = nullptr;
    RecordTableModel<AuditLogRecord> *m_model = nullptr;
    QStringList m_loadedLines;
    // The entry behind each loaded line, in the same order.
    QList<AuditLogRecord> m_loadedEntries;
};

// One entry as the log shows and exports it: "[time] actor — ACTION: details".
QString auditLine(const AuditLogRecord &entry);

} // namespace quellora
