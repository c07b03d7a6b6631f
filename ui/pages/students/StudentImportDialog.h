#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quellora {

// Loads or takes pasted learner rows for the bulk import; also writes the sample template.
// The import button is refused while the box is empty, so the dialog only closes with
// rows to import.
class StudentImportDialog : public QDialog {
    Q_OBJECT

public:
    explicit StudentImportDialog(QWidget *parent = nullptr);

    // The rows as they stand in the box, untrimmed.
    QString csvText() const;

    // The template's bytes: the import columns over one girl's and one boy's row.
    static QByteArray templateCsv();

    QPlainTextEdit *textBox() const { return m_text; }
    QLabel *statusLabel() const { return m_status; }
    QPushButton *chooseButton() const { return m_choose; }
    QPushButton *templateButton() const { return m_template; }
    QPushButton *importButton() const { return m_import; }

private:
    void onChooseFile();
    void onSaveTemplate();
    void onImport();

    QPlainTextEdit *m_text = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_choose = nullptr;
    QPushButton *m_template = nullptr;
    QPushButton *m_import = nullptr;
};

} // namespace quellora
