#pragma once

#include "ui/pages/PageTab.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quellora {

// The school-wide AI key with its provider, model and sharing switch, a personal key for any
// account of the list, and which key the signed-in user's generation will use. The school key
// is a principal's or administrator's; a personal key its owner's or theirs: the groups the
// signed-in user may not change stay disabled, and the saves check again.
class AiKeyConfigTab : public PageTab {
    Q_OBJECT

public:
    explicit AiKeyConfigTab(QWidget *parent = nullptr);

    // Sets this tab's status line for the signed-in user.
    void updateAiStatusLabel();

signals:
    // A key was saved: the builder's line names the new source.
    void aiSettingsSaved();

public slots:
    void onTeacherAccountSelectionChanged();
    void onSaveUniversalAiKey();
    void onSavePersonalAiKey();

protected:
    void refreshTab() override;
    // The account chosen and its key were the previous user's: the next read starts on the
    // new user's own.
    void dropUserResults() override;

private:
    void refillAccounts();
    void applyAccessRules();
    QString chosenAccount() const;
    bool mayChangeSchoolKey() const;
    bool mayChangeChosenAccount() const;
    void reportSave(bool saved, bool allowed, const QString &error, const QString &confirmation);

    QGroupBox *m_schoolGroup = nullptr;
    QComboBox *m_schoolProvider = nullptr;
    QLineEdit *m_schoolKey = nullptr;
    QLineEdit *m_schoolModel = nullptr;
    QCheckBox *m_shareBox = nullptr;
    QPushButton *m_saveSchool = nullptr;
    QGroupBox *m_personalGroup = nullptr;
    QComboBox *m_accountCombo = nullptr;
    QComboBox *m_personalProvider = nullptr;
    QLineEdit *m_personalKey = nullptr;
    QLineEdit *m_personalModel = nullptr;
    QCheckBox *m_preferBox = nullptr;
    QPushButton *m_savePersonal = nullptr;
    QLabel *m_statusLabel = nullptr;
    // Whether the school's and the chosen account's AI settings were read: unread, their fields
    // stay closed so no default is saved over them.
    bool m_schoolRead = false;
    bool m_personalRead = false;
};

} // namespace quellora
