#pragma once

#include <QByteArray>
#include <QString>

namespace quellora {

// Every hash the program writes uses this count; stored hashes below it are upgraded
// at the next successful sign-in.
inline constexpr int kPasswordHashIterations = 210000;

// A stored hash is attacker-writable text (any copy of the database file), so verification
// refuses counts and key lengths that would turn one sign-in into a denial of service or
// make a match trivially easy. The ceiling is about ten times today's count.
inline constexpr int kPasswordHashMaxIterations = 2000000;
inline constexpr int kPasswordHashMinKeyBytes = 16;
inline constexpr int kPasswordHashMaxKeyBytes = 64;

// "pbkdf2_sha256$<iterations>$<salt hex>$<key hex>". An empty salt asks for 16 fresh random
// bytes. Empty text when the key cannot be derived.
QString formatPasswordHash(const QString &password, const QByteArray &salt, int iterations);

// Checks a typed password against a stored hash of the current or the legacy form (the
// legacy form uses storedSalt). needsRewrite, when given, becomes true only for a match
// that should be stored again in the current form. Malformed text is a mismatch.
bool verifyPasswordHash(const QString &password, const QString &storedHash, const QString &storedSalt,
                        bool *needsRewrite = nullptr);

// The current form with the UTF-8 of saltText as salt (16 random bytes when it is empty).
QString hashPassword(const QString &password, const QString &saltText);

// For tests whose subject is not what a derivation costs: from now on no derivation of a hash
// runs more than this many iterations (at least 1000; 0 lifts the ceiling). A hash still names
// the count it was made for, so what is stored, compared and upgraded is unchanged, and a hash
// made under the ceiling verifies under it. The program itself never sets it.
void setPasswordHashWorkCeiling(int iterations);

} // namespace quellora
