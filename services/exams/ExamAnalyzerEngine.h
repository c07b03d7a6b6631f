#pragma once

#include "services/exams/AiProviderProfile.h"

#include <QObject>
#include <QString>

namespace quellora {

// The exam service of the process: AI keys and the choice of key. It keeps nothing between
// calls; every call reads the settings afresh, so a save is seen by the next resolution.
class ExamAnalyzerEngine : public QObject {
    Q_OBJECT

public:
    static ExamAnalyzerEngine *instance();

    // A key as it may be shown: "(Not Configured)" when there is none, else the masked key.
    static QString maskApiKey(const QString &key);

    // The school-wide provider, key, model and sharing switch, with their "AI_CONFIG" audit
    // entry, all in one transaction. Only a principal or administrator may; a key that cannot
    // be encrypted here is refused, never stored plain. False, with the reason in error and
    // nothing written, when refused or when the database failed.
    bool saveSchoolAiSettings(const QString &provider, const QString &apiKey, const QString &model,
                              bool allowTeachers, QString *error = nullptr);
    // An account's own provider, key, model and preference, with their "AI_TEACHER_KEY" entry, in
    // one transaction: for the account's owner or a principal or administrator. An empty account
    // name means "admin", not the signed-in user.
    bool savePersonalAiSettings(const QString &username, const QString &provider, const QString &apiKey,
                                const QString &model, bool preferPersonal, QString *error = nullptr);

    // Which key, provider and model serve the account (the signed-in user when the name is
    // empty): a preferred personal key, else the school key when it is shared, else a personal
    // key, else the built-in generator. A blank key, or one that does not decrypt on this
    // workstation, counts as none.
    AiProviderProfile resolveAiProvider(const QString &username = QString()) const;

private:
    ExamAnalyzerEngine() = default;
};

} // namespace quellora
