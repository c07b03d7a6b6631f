/*
 * Checks HMAC-SHA256, constant-time comparison, the random sources, PBKDF2 and AES-256-GCM against
 * published vectors and against the inputs they must refuse. Qt Test calls a slot ending in _data
 * first to fill a table, then runs the slot of the same name once per row, where QFETCH picks up
 * the columns by name. Calls that must fail get output arrays preloaded with a sentinel, so a
 * refusal that still wrote something is caught. The test object holds no fields, so the slots do
 * not depend on each other's order.
 */
#include "core/security/Crypto.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace quellora;

namespace {

// fromHex skips characters that are not hex digits instead of failing, so a mistyped vector shows
// up only as a failed comparison later.
QByteArray hex(const char *digits) {
    return QByteArray::fromHex(digits);
}

// Works on its own copy, so the caller's array changes only if the result is assigned back. XOR
// with 1 changes the byte whatever its value, for example 'p' (0x70) becomes 0x71. The index must
// lie inside the array.
QByteArray flipBit(QByteArray data, int index) {
    data[index] = char(data.at(index) ^ 0x01);
    return data;
}

// Not empty on purpose: an output that was merely cleared differs from it just as one that was
// filled does.
const QByteArray kSentinel("untouched");

} // namespace

class CryptoTest : public QObject {
    Q_OBJECT

private slots:
    // The keys fall on both sides of SHA-256's 64-byte block: 4, 20 and 25 bytes are padded, while
    // 131 bytes must be hashed down first.
    void hmacKnownAnswers_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QByteArray>("mac");
        // RFC 4231 test cases 1-4, 6 and 7 (case 5 is a truncated output).
        QTest::newRow("rfc4231 1") << QByteArray(20, '\x0b') << QByteArray("Hi There")
                                   << hex("b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
        QTest::newRow("rfc4231 2") << QByteArray("Jefe") << QByteArray("what do ya want for nothing?")
                                   << hex("5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
        QTest::newRow("rfc4231 3") << QByteArray(20, '\xaa') << QByteArray(50, '\xdd')
                                   << hex("773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe");
        QTest::newRow("rfc4231 4") << hex("0102030405060708090a0b0c0d0e0f10111213141516171819")
                                   << QByteArray(50, '\xcd')
                                   << hex("82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b");
        QTest::newRow("rfc4231 6") << QByteArray(131, '\xaa')
                                   << QByteArray("Test Using Larger Than Block-Size Key - Hash Key First")
                                   << hex("60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
        QTest::newRow("rfc4231 7")
            << QByteArray(131, '\xaa')
            << QByteArray(
                   "This is a test using a larger than block-size key and a larger than block-size data. "
                   "The key needs to be hashed before being used by the HMAC algorithm.")
            << hex("9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2");
    }

    void hmacKnownAnswers() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, mac);
        // Compared as hex so that a mismatch prints readable digits.
        QCOMPARE(hmacSha256(key, message).toHex(), mac.toHex());
    }

    void constantTimeEquals_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        // A null array and an empty one count as the same value.
        QTest::newRow("both empty") << QByteArray() << QByteArray("") << true;
        QTest::newRow("same") << QByteArray("abc") << QByteArray("abc") << true;
        // Catches a comparison that stops at the end of the shorter array, where "abc" would match
        // "abcd".
        QTest::newRow("3 vs 4 bytes, common prefix") << QByteArray("abc") << QByteArray("abcd") << false;
        QTest::newRow("empty vs one") << QByteArray() << QByteArray("a") << false;
        QTest::newRow("last byte differs") << QByteArray("abcd") << QByteArray("abce") << false;
        // The explicit length 3 keeps the bytes after the zero. Without it both arrays would end
        // at the zero as "a" and be equal.
        QTest::newRow("embedded zero") << QByteArray("a\0b", 3) << QByteArray("a\0c", 3) << false;
    }

    void constantTimeEquals() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        // The namespace is spelled out because the slot has the same name and would hide the
        // function.
        QCOMPARE(quellora::constantTimeEquals(a, b), equal);
        // Swapped as well, so that a length difference is noticed whichever side is longer.
        QCOMPARE(quellora::constantTimeEquals(b, a), equal);
    }

    void randomSources() {
        // Zero and negative counts give an empty result, so a negative size must not reach an
        // allocation.
        QVERIFY(randomBytes(0).isEmpty());
        QVERIFY(randomBytes(-5).isEmpty());
        QVERIFY(randomHex(0).isEmpty());
        QVERIFY(randomHex(-1).isEmpty());
        QCOMPARE(randomBytes(16).size(), 16);

        // The argument counts bytes, not digits: 8 bytes become 16 lowercase hex digits.
        const QString digits = randomHex(8);
        QCOMPARE(digits.size(), 16);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(digits).hasMatch());

        // A set drops duplicates, so one repeated draw would leave 63 entries. With 128 random
        // bits per draw, a chance repeat is practically impossible.
        QSet<QByteArray> draws;
        for (int i = 0; i < 64; ++i)
            draws.insert(randomBytes(16));
        QCOMPARE(draws.size(), 64);
    }

    void pbkdf2KnownAnswer() {
        // RFC 7914 section 11, second PBKDF2-HMAC-SHA256 vector.
        const QByteArray expected = hex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                                        "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d");
        QByteArray key;
        // 64 bytes need two 32-byte SHA-256 blocks, so the block counter and the joining of blocks
        // are tested too.
        QVERIFY(pbkdf2Sha256("Password", "NaCl", 80000, 64, &key));
        QCOMPARE(key.toHex(), expected.toHex());

        // The output length is honoured exactly: a shorter key is the prefix of the longer one.
        QVERIFY(pbkdf2Sha256("Password", "NaCl", 80000, 20, &key));
        // The array still held 64 bytes from the call before, so it must be replaced and not just
        // overwritten at the front.
        QCOMPARE(key.toHex(), expected.left(20).toHex());

        // The floor itself is allowed, and so is an empty password.
        QVERIFY(pbkdf2Sha256(QByteArray(), "salt", 1000, 32, &key));
        // Only acceptance and length are checked here; there is no expected value for these
        // inputs.
        QCOMPARE(key.size(), 32);
    }

    // The rows mark the limits from outside: 999 iterations is one below the 1000 that
    // pbkdf2KnownAnswer accepts, and the key length rows use 1000 so that only the length can be
    // the cause.
    void pbkdf2Refusals_data() {
        QTest::addColumn<QByteArray>("salt");
        QTest::addColumn<int>("iterations");
        QTest::addColumn<int>("keyLength");
        // The first RFC 7914 vector uses one iteration, which the floor refuses.
        QTest::newRow("rfc vector with 1 iteration") << QByteArray("salt") << 1 << 64;
        QTest::newRow("999 iterations") << QByteArray("salt") << 999 << 32;
        // Converted to unsigned before the check, this count would look huge and pass the floor.
        QTest::newRow("negative iterations") << QByteArray("salt") << -210000 << 32;
        QTest::newRow("empty salt") << QByteArray() << 210000 << 32;
        QTest::newRow("key length 0") << QByteArray("salt") << 1000 << 0;
        QTest::newRow("negative key length") << QByteArray("salt") << 1000 << -32;
    }

    void pbkdf2Refusals() {
        QFETCH(QByteArray, salt);
        QFETCH(int, iterations);
        QFETCH(int, keyLength);
        QByteArray key = kSentinel;
        QVERIFY(!pbkdf2Sha256("passwd", salt, iterations, keyLength, &key));
        QCOMPARE(key, kSentinel);
        // The other arguments are acceptable, so the missing output pointer alone must cause the
        // refusal.
        QVERIFY(!pbkdf2Sha256("passwd", "salt", 1000, 32, nullptr));
    }

    void gcmKnownAnswers_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("iv");
        QTest::addColumn<QByteArray>("plaintext");
        QTest::addColumn<QByteArray>("aad");
        QTest::addColumn<QByteArray>("ciphertext");
        QTest::addColumn<QByteArray>("tag");
        // The AES-256 cases of the test vectors published with GCM (96-bit IVs), as used by NIST.
        QTest::newRow("case 13, empty plaintext")
            << QByteArray(32, '\0') << QByteArray(12, '\0') << QByteArray() << QByteArray() << QByteArray()
            << hex("530f8afbc74536b9a963b4f1c4cb738b");
        // The plaintext is all zeros, so the ciphertext is the bare key stream of the first block.
        QTest::newRow("case 14, one zero block")
            << QByteArray(32, '\0') << QByteArray(12, '\0') << QByteArray(16, '\0') << QByteArray()
            << hex("cea7403d4d606b6e074ec5d3baf39d18") << hex("d0d1c8a799996bf0265b98b5d48ab919");
        // 60 bytes of plaintext and 20 of additional data both end in a partial 16-byte block,
        // which tests the padding inside the tag computation.
        QTest::newRow("case 16, with additional data")
            << hex("feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308")
            << hex("cafebabefacedbaddecaf888")
            << hex("d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
                   "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39")
            << hex("feedfacedeadbeeffeedfacedeadbeefabaddad2")
            << hex("522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
                   "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662")
            << hex("76fc6ece0f4e1768cddf8853bb2d551b");
    }

    void gcmKnownAnswers() {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, iv);
        QFETCH(QByteArray, plaintext);
        QFETCH(QByteArray, aad);
        QFETCH(QByteArray, ciphertext);
        QFETCH(QByteArray, tag);

        // Preloaded so that the empty plaintext row proves the output was really set to empty and
        // not left as it was.
        QByteArray opened = kSentinel;
        QVERIFY(aesGcmDecrypt(key, iv, tag, ciphertext, &opened, aad));
        QCOMPARE(opened.toHex(), plaintext.toHex());

        // Encryption draws its own IV, so it is checked by what decryption makes of it.
        QByteArray freshIv, freshTag, sealed;
        QVERIFY(aesGcmEncrypt(key, plaintext, &freshIv, &freshTag, &sealed, aad));
        QCOMPARE(freshIv.size(), 12);
        QCOMPARE(freshTag.size(), 16);
        // GCM encrypts as a stream and adds no padding, so the lengths match, down to 0 for the
        // empty row.
        QCOMPARE(sealed.size(), plaintext.size());
        QVERIFY(aesGcmDecrypt(key, freshIv, freshTag, sealed, &opened, aad));
        QCOMPARE(opened.toHex(), plaintext.toHex());

        // Additional data is bound: dropping or adding it fails like a wrong key.
        QByteArray untouched = kSentinel;
        // Rows without additional data get one byte and the row that has some loses it, so the
        // value differs from the right one in each case.
        const QByteArray otherAad = aad.isEmpty() ? QByteArray("x") : QByteArray();
        QVERIFY(!aesGcmDecrypt(key, iv, tag, ciphertext, &untouched, otherAad));
        QCOMPARE(untouched, kSentinel);
    }

    // Key and plaintext are the same in both calls, so only the IV can make the ciphertexts
    // differ. An IV used twice under one key would expose the XOR of the two plaintexts.
    void gcmFreshIvEachTime() {
        const QByteArray key = randomBytes(32);
        QByteArray iv1, tag1, ct1, iv2, tag2, ct2;
        QVERIFY(aesGcmEncrypt(key, "same plaintext", &iv1, &tag1, &ct1));
        QVERIFY(aesGcmEncrypt(key, "same plaintext", &iv2, &tag2, &ct2));
        QVERIFY(iv1 != iv2);
        QVERIFY(ct1 != ct2);
    }

    // Indexes must fit the sizes used in gcmTamperingFails: 15 is the last of 16 tag bytes, 40 the
    // last of 41 ciphertext bytes and 31 the last of 32 key bytes.
    void gcmTamperingFails_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("index");
        QTest::newRow("tag first byte") << "tag" << 0;
        QTest::newRow("tag last byte") << "tag" << 15;
        QTest::newRow("iv") << "iv" << 5;
        QTest::newRow("ciphertext first") << "ct" << 0;
        QTest::newRow("ciphertext last") << "ct" << 40;
        QTest::newRow("aad") << "aad" << 3;
        QTest::newRow("key") << "key" << 31;
    }

    void gcmTamperingFails() {
        QFETCH(QString, part);
        QFETCH(int, index);
        QByteArray key = randomBytes(32);
        QByteArray aad("header bytes");
        QByteArray iv, tag, ct;
        QVERIFY(aesGcmEncrypt(key, QByteArray(41, 'p'), &iv, &tag, &ct, aad));
        // A part name that matches no branch falls through to the key, so a new row for another
        // part needs its own branch.
        if (part == QLatin1String("tag"))
            tag = flipBit(tag, index);
        else if (part == QLatin1String("iv"))
            iv = flipBit(iv, index);
        else if (part == QLatin1String("ct"))
            ct = flipBit(ct, index);
        else if (part == QLatin1String("aad"))
            aad = flipBit(aad, index);
        else
            key = flipBit(key, index);
        QByteArray plaintext = kSentinel;
        QVERIFY(!aesGcmDecrypt(key, iv, tag, ct, &plaintext, aad));
        // Plaintext must not reach the caller when the tag does not match, not even in part.
        QCOMPARE(plaintext, kSentinel);
    }

    void gcmSizeRefusals() {
        const QByteArray key = randomBytes(32);
        QByteArray iv, tag, ct;
        // Makes one valid set of values; the decryption calls below each spoil a single piece of
        // it.
        QVERIFY(aesGcmEncrypt(key, "secret", &iv, &tag, &ct));

        QByteArray outIv = kSentinel, outTag = kSentinel, outCt = kSentinel;
        QVERIFY(!aesGcmEncrypt(key.left(31), "secret", &outIv, &outTag, &outCt));
        // 33 bytes: a key that is too long is refused, not cut to 32.
        QVERIFY(!aesGcmEncrypt(key + 'x', "secret", &outIv, &outTag, &outCt));
        QVERIFY(!aesGcmEncrypt(key, "secret", nullptr, &outTag, &outCt));
        QCOMPARE(outIv, kSentinel);
        QCOMPARE(outTag, kSentinel);
        QCOMPARE(outCt, kSentinel);

        QByteArray plaintext = kSentinel;
        QVERIFY(!aesGcmDecrypt(key.left(31), iv, tag, ct, &plaintext));
        QVERIFY(!aesGcmDecrypt(key, iv.left(11), tag, ct, &plaintext));
        QVERIFY(!aesGcmDecrypt(key, iv, tag.left(15), ct, &plaintext));
        // Five of six bytes is no forbidden size; it is the tag that no longer matches.
        QVERIFY(!aesGcmDecrypt(key, iv, tag, ct.left(5), &plaintext));
        QVERIFY(!aesGcmDecrypt(key, iv, tag, ct, nullptr));
        QCOMPARE(plaintext, kSentinel);
        // The same values unspoiled still open, so the refusals above came from the changed
        // argument alone.
        QVERIFY(aesGcmDecrypt(key, iv, tag, ct, &plaintext));
        QCOMPARE(plaintext, QByteArray("secret"));
    }
};

// Supplies a main with a QCoreApplication and no GUI, so the test runs without a display.
QTEST_GUILESS_MAIN(CryptoTest)
#include "tst_crypto.moc"
