#pragma once

// The vault's refusals as users read them, spelled out rather than borrowed from the code under
// test, for every test that meets them.

#include <QString>

namespace quellora::test {

inline const QString kUnlockFailed = QStringLiteral(
    "Unable to unlock backup file (wrong password, modified file, or not a valid Quellora vault).");
inline const QString kLegacyFailed =
    QStringLiteral("Backup authentication verification failed (wrong password or modified file).");
inline const QString kNotAVault =
    QStringLiteral("This file is not a recognized encrypted Tavori Code Quellora backup.");
inline const QString kBadHeader = QStringLiteral("Invalid or corrupted Quellora backup header.");
inline const QString kCannotWrite = QStringLiteral("Cannot write encrypted backup file.");

} // namespace quellora::test
