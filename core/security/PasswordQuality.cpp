#include "core/security/PasswordQuality.h"

#include <pwquality.h>

#include <memory>

namespace quellora {

namespace {

// The length rule is the program's own, said in its own words before this check runs; the
// checker's default (nine) would refuse passwords the program tells people it takes.
constexpr int kCheckedMinimumLength = 8;

struct SettingsFree {
    void operator()(pwquality_settings_t *settings) const { pwquality_free_settings(settings); }
};

} // namespace

QString commonPasswordBreach(const QString &password, const QString &username) {
    // The checker's defaults, not the workstation's configuration file: a password one desk of
    // the school takes is taken at every other.
    const std::unique_ptr<pwquality_settings_t, SettingsFree> settings(pwquality_default_settings());
    const QString unchecked =
        QStringLiteral("The password could not be checked against the commonly used passwords. Please try "
                       "again.");
    if (!settings) return unchecked;
    pwquality_set_int_value(settings.get(), PWQ_SETTING_MIN_LENGTH, kCheckedMinimumLength);
    const QByteArray typed = password.toUtf8();
    const QByteArray user = username.trimmed().toUtf8();
    void *auxiliary = nullptr;
    const int score = pwquality_check(settings.get(), typed.constData(), nullptr,
                                      user.isEmpty() ? nullptr : user.constData(), &auxiliary);
    if (score >= 0) return {};
    char sentence[PWQ_MAX_ERROR_MESSAGE_LEN] = {};
    // pwquality_strerror frees the auxiliary text it was handed. A word list that cannot be
    // loaded is a refusal too, saying so: no password passes unjudged.
    const char *why = pwquality_strerror(sentence, sizeof sentence, score, auxiliary);
    return QStringLiteral("%1. Choose a password that is not among the commonly used ones.")
        .arg(QString::fromUtf8(why ? why : sentence));
}

} // namespace quellora
