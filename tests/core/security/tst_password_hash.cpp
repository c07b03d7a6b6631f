/*
 * Checks how password hashes are written, verified and flagged for renewal, in a current
 * self-describing PBKDF2 form and an older salted digest form. The tests write hashes through the
 * functions under test, then compare them with texts built from the bare PBKDF2 primitive, with
 * the openssl command, or with fixed digests. The two table-driven tests feed stored texts to the
 * verifier and check both its answer and its rewrite flag. The work ceiling set in one test is
 * process-wide state, so it has to be lifted again before a full-cost derivation is expected.
 */
#include "core/security/Crypto.h"
#include "core/security/PasswordHash.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace quellora;

namespace {

// "pbkdf2_sha256$<count>$<salt>$<key>" made with the primitives directly, so stored texts
// with unusual counts and key lengths can be built without the writer's own rules.
QString storedHash(const QString &password, const QByteArray &salt, int iterations, int keyLength) {
    QByteArray key;
    // A derivation that the primitive refuses gives an empty text, which the verifier must answer
    // with no match, so a row expecting a match cannot pass by accident.
    if (!pbkdf2Sha256(password.toUtf8(), salt, iterations, keyLength, &key)) return {};
    return QStringLiteral("pbkdf2_sha256$%1$%2$%3")
        .arg(QString::number(iterations), QString::fromLatin1(salt.toHex()),
             QString::fromLatin1(key.toHex()));
}

// Sixteen bytes, so the salt field is 32 hex digits, the same width as the salts the writer makes
// for itself.
const QByteArray kSalt = QByteArray::fromHex("00112233445566778899aabbccddeeff");

} // namespace

class PasswordHashTest : public QObject {
    Q_OBJECT

private slots:
    void currentFormLayout() {
        const QString hash =
            formatPasswordHash(QStringLiteral("Jambo-2026"), QByteArray(), kPasswordHashIterations);
        // The length is fixed by the parts: 13 for the scheme, 6 for the count, 32 for the salt,
        // 64 for the key and 3 dollar signs, 118 in all. A change of count to seven digits would
        // alter it.
        QCOMPARE(hash.size(), 118);
        QVERIFY(QRegularExpression(QStringLiteral("^pbkdf2_sha256\\$210000\\$[0-9a-f]{32}\\$[0-9a-f]{64}$"))
                    .match(hash)
                    .hasMatch());

        // Starts as true, so the false expected below must have been written by the verifier and
        // cannot be a leftover.
        bool rewrite = true;
        // The third argument is the separate salt that legacy hashes need. A current hash carries
        // its own salt, so it matches with this text here and with an empty one further down.
        QVERIFY(
            verifyPasswordHash(QStringLiteral("Jambo-2026"), hash, QStringLiteral("pbkdf2_v1"), &rewrite));
        QVERIFY(!rewrite);
        // The password is never trimmed.
        QVERIFY(!verifyPasswordHash(QStringLiteral("Jambo-2026 "), hash, QString(), &rewrite));
        QVERIFY(!rewrite);

        // Fresh salts make every hash different, and each one verifies.
        const QString again =
            formatPasswordHash(QStringLiteral("Jambo-2026"), QByteArray(), kPasswordHashIterations);
        QVERIFY(again != hash);
        QVERIFY(verifyPasswordHash(QStringLiteral("Jambo-2026"), again, QString()));

        // hashPassword takes the salt text's UTF-8 as the salt.
        const QString seeded = hashPassword(QStringLiteral("pw"), QStringLiteral("ab"));
        // The letters "ab" are the bytes 61 and 62 in hex, hence the salt field 6162: the salt is
        // stored as hex of its bytes, not as the text given.
        QVERIFY(seeded.startsWith(QStringLiteral("pbkdf2_sha256$210000$6162$")));
        QVERIFY(verifyPasswordHash(QStringLiteral("pw"), seeded, QString()));

        // One below the smallest count accepted elsewhere in these tests; the writer answers with
        // an empty text, not with a weaker hash.
        QVERIFY(formatPasswordHash(QStringLiteral("pw"), kSalt, 999).isEmpty());
    }

    // Tests whose subject is not a derivation's cost cap its work: a hash made so still names the
    // full count; lifted, every derivation is the full one again, so such a hash no longer
    // matches and the writer's hash is the real one.
    void workCeilingKeepsTheStoredForm() {
        const QString password = QStringLiteral("Jambo-2026");
        // Both writing and verifying run under the ceiling here, so the capped hash matches
        // although its text names 210000 rounds. A ceiling of 0 lifts the cap.
        setPasswordHashWorkCeiling(kPbkdf2MinIterations);
        const QString capped = formatPasswordHash(password, kSalt, kPasswordHashIterations);
        QVERIFY(verifyPasswordHash(password, capped, QString()));
        setPasswordHashWorkCeiling(0);
        // The expected text is derived with the minimum count and then relabelled. This works
        // because the minimum is 1000: with another value the replacement would find nothing and
        // the comparison would fail.
        QCOMPARE(capped, storedHash(password, kSalt, kPbkdf2MinIterations, 32)
                             .replace(QStringLiteral("$1000$"), QStringLiteral("$210000$")));
        QVERIFY(!verifyPasswordHash(password, capped, QString()));
        QCOMPARE(formatPasswordHash(password, kSalt, kPasswordHashIterations),
                 storedHash(password, kSalt, kPasswordHashIterations, 32));
    }

    // The stored text must be readable by any PBKDF2 implementation, not only ours.
    void matchesOpensslCommandLine() {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty()) QSKIP("openssl command not installed");
        // The non-ASCII letters make the result depend on the password being turned into UTF-8
        // bytes before derivation.
        const QString password = QStringLiteral("Mwalimu Mkuu ß€ 2026");
        const QString hash = formatPasswordHash(password, QByteArray(), kPasswordHashIterations);
        // Field 0 is the scheme, 1 the count, 2 the salt in hex and 3 the key in hex; the command
        // below takes its count and salt from here.
        const QStringList fields = hash.split(QLatin1Char('$'));
        QCOMPARE(fields.size(), 4);

        // The password goes over as hex, so neither the locale nor the encoding of process
        // arguments can change its bytes. The key length of 32 bytes matches the 64 hex digits
        // stored.
        QProcess kdf;
        kdf.start(openssl,
                  {QStringLiteral("kdf"), QStringLiteral("-keylen"), QStringLiteral("32"),
                   QStringLiteral("-kdfopt"), QStringLiteral("digest:SHA256"), QStringLiteral("-kdfopt"),
                   QStringLiteral("hexpass:") + QString::fromLatin1(password.toUtf8().toHex()),
                   QStringLiteral("-kdfopt"), QStringLiteral("hexsalt:") + fields.at(2),
                   QStringLiteral("-kdfopt"), QStringLiteral("iter:") + fields.at(1),
                   QStringLiteral("PBKDF2")});
        QVERIFY(kdf.waitForFinished(30000));
        QCOMPARE(kdf.exitCode(), 0);
        QString printed = QString::fromLatin1(kdf.readAllStandardOutput()).trimmed();
        // The command prints upper-case byte pairs separated by colons, so both differences are
        // removed before comparing with the stored lower-case key.
        QCOMPARE(printed.remove(QLatin1Char(':')).toLower(), fields.at(3));
    }

    void storedCurrentForms_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("match");
        QTest::addColumn<bool>("rewrite");
        const QString pw = QStringLiteral("correct horse");
        // A count below 210000 still verifies but asks for a rewrite; the rows at 209999 and
        // 210000 pin that boundary from both sides.
        QTest::newRow("1000 iterations: match, upgrade") << storedHash(pw, kSalt, 1000, 32) << true << true;
        QTest::newRow("209999: match, upgrade") << storedHash(pw, kSalt, 209999, 32) << true << true;
        QTest::newRow("210000: match") << storedHash(pw, kSalt, 210000, 32) << true << false;
        // The verifier has to derive as many bytes as the stored key holds, here 16, not a fixed
        // 32.
        QTest::newRow("16-byte key verifies") << storedHash(pw, kSalt, 1000, 16) << true << true;
        // Upper-casing changes the scheme name too, so its first 13 characters are put back. What
        // remains different is the case of the hex digits alone.
        QTest::newRow("upper-case hex digits decode")
            << storedHash(pw, kSalt, 1000, 32).toUpper().replace(0, 13, QStringLiteral("pbkdf2_sha256"))
            << true << true;
        QTest::newRow("999 iterations")
            << QStringLiteral("pbkdf2_sha256$999$00ff$") + QString(64, QLatin1Char('a')) << false << false;
        QTest::newRow("8-byte key is too short") << storedHash(pw, kSalt, 1000, 8) << false << false;
        QTest::newRow("65-byte key is too long") << storedHash(pw, kSalt, 1000, 65) << false << false;
        QTest::newRow("five fields") << storedHash(pw, kSalt, 1000, 32) + QStringLiteral("$00") << false
                                     << false;
        QTest::newRow("three fields")
            << QStringLiteral("pbkdf2_sha256$1000$") + QString(64, QLatin1Char('a')) << false << false;
        QTest::newRow("empty salt field")
            << QStringLiteral("pbkdf2_sha256$1000$$") + QString(64, QLatin1Char('a')) << false << false;
        QTest::newRow("count abc")
            << storedHash(pw, kSalt, 1000, 32).replace(QStringLiteral("$1000$"), QStringLiteral("$abc$"))
            << false << false;
        // This is 2^31 + 1000, too large for a signed 32-bit count. It must be refused, not
        // wrapped into some other number.
        QTest::newRow("count beyond int32")
            << storedHash(pw, kSalt, 1000, 32)
                   .replace(QStringLiteral("$1000$"), QStringLiteral("$2147484648$"))
            << false << false;
        // Would take hours if it were computed; the ceiling refuses it at once.
        QTest::newRow("absurd count")
            << storedHash(pw, kSalt, 1000, 32)
                   .replace(QStringLiteral("$1000$"), QStringLiteral("$2147483647$"))
            << false << false;
        QTest::newRow("just above the ceiling")
            << storedHash(pw, kSalt, 1000, 32).replace(QStringLiteral("$1000$"), QStringLiteral("$2000001$"))
            << false << false;
        // The scheme name is compared with its case, so this text is taken for a legacy digest,
        // which it does not match.
        QTest::newRow("upper-case scheme is legacy, not current")
            << storedHash(pw, kSalt, 1000, 32)
                   .replace(QStringLiteral("pbkdf2_sha256"), QStringLiteral("PBKDF2_SHA256"))
            << false << false;
        QTest::newRow("empty") << QString() << false << false;
    }

    void storedCurrentForms() {
        QFETCH(QString, stored);
        QFETCH(bool, match);
        QFETCH(bool, rewrite);
        // Starts as the opposite of what is expected, so a verifier that left the flag untouched
        // would fail the row in either direction.
        bool needsRewrite = !rewrite;
        QCOMPARE(verifyPasswordHash(QStringLiteral("correct horse"), stored, QStringLiteral("pbkdf2_v1"),
                                    &needsRewrite),
                 match);
        QCOMPARE(needsRewrite, rewrite);
        // A row that matches must also refuse a password differing only in the case of its last
        // letter, so acceptance depends on the password and not just on a well-formed text.
        if (match) QVERIFY(!verifyPasswordHash(QStringLiteral("correct horsE"), stored, QString()));
    }

    void emptyHashNeverMatches() { QVERIFY(!verifyPasswordHash(QString(), QString(), QString())); }

    // Digests computed independently from the legacy definition (salt:password + suffix,
    // then 2048 rounds of SHA-256 over digest and salt).
    void legacyForm_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("salt");
        QTest::addColumn<bool>("match");
        const QString karibu =
            QStringLiteral("73bf584811e3068f10f562d8c74bfc08ac15122d3e60edece6f68d23cef50b36");
        const QString unicode =
            QStringLiteral("f9d9fb2ec548c23966a0650bcb0060b4d29be36197d4b47e393fa61f2a1639b3");
        const QString salt = QStringLiteral("f3a9-07c1");
        QTest::newRow("match") << "Karibu#2019" << karibu << salt << true;
        QTest::newRow("non-ASCII password and salt")
            << QStringLiteral("pässwörd") << unicode << QStringLiteral("ß-salt") << true;
        QTest::newRow("surrounding blanks in the stored text")
            << "Karibu#2019" << QString(QStringLiteral("  ") + karibu + QStringLiteral(" ")) << salt << true;
        QTest::newRow("trailing newline in the stored text")
            << "Karibu#2019" << QString(karibu + QStringLiteral("\n")) << salt << true;
        // The legacy digest is compared with its case, unlike the hex fields of the current form.
        // Blanks around the stored text are dropped, but blanks in the password count.
        QTest::newRow("upper-case digits") << "Karibu#2019" << karibu.toUpper() << salt << false;
        QTest::newRow("wrong password") << "karibu#2019" << karibu << salt << false;
        QTest::newRow("password with a blank") << "Karibu#2019 " << karibu << salt << false;
        QTest::newRow("wrong salt") << "Karibu#2019" << karibu << "f3a9-07c2" << false;
    }

    void legacyForm() {
        QFETCH(QString, password);
        QFETCH(QString, stored);
        QFETCH(QString, salt);
        QFETCH(bool, match);
        bool needsRewrite = !match;
        QCOMPARE(verifyPasswordHash(password, stored, salt, &needsRewrite), match);
        // A legacy match is always stored again in the current form.
        QCOMPARE(needsRewrite, match);
    }
};

QTEST_GUILESS_MAIN(PasswordHashTest)
#include "tst_password_hash.moc"
