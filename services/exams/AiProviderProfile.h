#pragma once

#include <QString>

namespace quellora {

// Where the key a question generation uses comes from. The texts also reach the audit trail
// and the studio's status lines, so they are fixed.
namespace AiKeySource {
inline QString personalTeacherKey() {
    return QStringLiteral("PERSONAL_TEACHER_KEY");
}
inline QString universalSchoolKey() {
    return QStringLiteral("UNIVERSAL_SCHOOL_KEY");
}
// No usable key: the built-in curriculum question generator, which needs no network.
inline QString builtinCurriculumAi() {
    return QStringLiteral("BUILTIN_CURRICULUM_AI");
}
} // namespace AiKeySource

// The AI settings that apply to one account and the key, provider and model chosen from them.
// Keys are held decrypted, for the generator's request; show only maskedKey.
struct AiProviderProfile {
    QString universalProvider;
    QString universalApiKey;
    QString universalModel;
    bool teachersAllowedUniversal = true;
    // The account whose personal settings were read, as it is stored (as asked when no account
    // holds the name).
    QString username;
    QString personalProvider;
    QString personalApiKey;
    QString personalModel;
    bool preferPersonal = false;
    QString keySource;
    QString activeProvider;
    QString activeModel;
    QString maskedKey;
    // A key is stored but was saved at another workstation, whose key alone reads it: here it
    // counts as none.
    bool personalKeyElsewhere = false;
    bool universalKeyElsewhere = false;

    bool operator==(const AiProviderProfile &) const = default;
};

} // namespace quellora
