#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTextEdit;

namespace quellora {

// Sends a feature request to the maker's feedback service and keeps a copy in the school's own
// database, so a request made without a connection is not lost.
class FeatureRequestDialog : public QDialog {
    Q_OBJECT

public:
    explicit FeatureRequestDialog(QWidget *parent = nullptr);

public slots:
    void onSubmitRequest();

private:
    QLineEdit *m_schoolEdit = nullptr;
    QLineEdit *m_contactEdit = nullptr;
    QLineEdit *m_emailEdit = nullptr;
    QLineEdit *m_phoneEdit = nullptr;
    QLineEdit *m_curriculumEdit = nullptr;
    QComboBox *m_categoryCombo = nullptr;
    QComboBox *m_priorityCombo = nullptr;
    QLineEdit *m_titleEdit = nullptr;
    QTextEdit *m_descriptionEdit = nullptr;
    QPushButton *m_submitButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
};

} // namespace quellora
