/*
 * Tests the installer signature helpers: parsing the trusted-keys setting, the exact text that is
 * signed and the file hash inside it, and verifyInstallerSignature against a table of good and
 * damaged inputs. The last test signs with the openssl command line, checks that the result
 * verifies with that key, and checks that it fails for another build number.
 */
#include "update/InstallerSignature.h"

#include "QtPrinters.h"
#include "TestSigning.h"
#include "support/TempDir.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(InstallerSignature, TrustedKeysSetting)
{
    SigningKey first;
    SigningKey second;
    const QString a = first.publicKeyBase64();
    const QString b = second.publicKeyBase64();
    struct Case
    {
        QString setting;
        QList<QByteArray> expected;
    };
    // An empty setting gives no keys. Entries are trimmed and empty ones after commas are dropped.
    // An entry that is not base64, or that decodes to 31 bytes, is skipped, while the valid key
    // after it is kept.
    const Case cases[] = {
        {QString(), {}},
        {a, {first.publicKey()}},
        {QStringLiteral(" %1 , %2 ,").arg(a, b), {first.publicKey(), second.publicKey()}},
        // not base64, base64 of 31 bytes: skipped
        {QStringLiteral("not*base64,%1,%2").arg(QString::fromLatin1(QByteArray(31, 'k').toBase64()), b),
         {second.publicKey()}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(parseTrustedKeys(c.setting), c.expected) << qPrintable(c.setting);
}

TEST(InstallerSignature, TheSignedTextBindsNameBuildAndContent)
{
    // The signed text is a fixed first line, then the file name, the build number and the hash,
    // each ended by a newline, so changing any of them changes the signed bytes.
    EXPECT_EQ(installerSignedText(QStringLiteral("QuillstowInstall.exe"), 42, "ab12"),
              QByteArray("quillstow-installer\nQuillstowInstall.exe\n42\nab12\n"));
    TempDir dir;
    // The SHA-256 of "abc" and of nothing, as every implementation gives them.
    EXPECT_EQ(fileSha256Hex(dir.writeFile(QStringLiteral("abc"), "abc")),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(fileSha256Hex(dir.writeFile(QStringLiteral("empty"), QByteArray())),
              QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // A missing file yields an empty hash, not the hash of nothing.
    EXPECT_TRUE(fileSha256Hex(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

TEST(InstallerSignature, OnlyAGoodSignatureOfThisReleaseByATrustedKeyPasses)
{
    TempDir dir;
    SigningKey publisher;
    SigningKey stranger;
    const QByteArray installer = "#!/bin/sh\necho installing\n";
    const QString name = QStringLiteral("setup.sh");
    const QString file = dir.writeFile(name, installer);
    const QString tampered = dir.writeFile(QStringLiteral("tampered.sh"), installer + "rm -rf ~\n");
    const QString empty = dir.writeFile(QStringLiteral("empty.sh"), QByteArray());
    const QByteArray good = publisher.signRelease(name, 7, installer);
    QByteArray flipped = good;
    // Flips the lowest bit of one byte of the good signature, keeping its length, so only the
    // cryptographic check can reject it.
    flipped[5] = static_cast<char>(flipped[5] ^ 0x01);
    const QString goodSig = dir.writeFile(QStringLiteral("good.sig"), good);
    // Signed over an empty installer under the same name and build: it verifies the empty file,
    // and in another case it must fail against the real one.
    const QString emptySig = dir.writeFile(QStringLiteral("empty.sig"), publisher.signRelease(name, 7, QByteArray()));
    const QList<QByteArray> trusted = {stranger.publicKey(), publisher.publicKey()};
    const auto sig = [&](const char *fileName, const QByteArray &content) {
        return dir.writeFile(QString::fromLatin1(fileName), content);
    };

    struct Case
    {
        const char *what;
        QString file;
        QString name;
        int build;
        QString signature;
        QList<QByteArray> keys;
        bool expected;
    };
    // Each failing case changes one input from the good case (build, name, key list, file content
    // or signature bytes); only the first two cases pass.
    const Case cases[] = {
        {"good, second trusted key", file, name, 7, goodSig, trusted, true},
        {"empty file", empty, name, 7, emptySig, trusted, true},
        {"an older build's signature", file, name, 8, goodSig, trusted, false},
        {"another name's signature", file, QStringLiteral("other.sh"), 7, goodSig, trusted, false},
        {"the bare file signed, as before", file, name, 7, sig("bare.sig", publisher.sign(installer)), trusted, false},
        {"wrong key", file, name, 7, goodSig, {stranger.publicKey()}, false},
        {"no trusted key", file, name, 7, goodSig, {}, false},
        {"tampered installer", tampered, name, 7, goodSig, trusted, false},
        {"signature of another file", file, name, 7, emptySig, trusted, false},
        {"truncated", file, name, 7, sig("short.sig", good.left(63)), trusted, false},
        {"too long", file, name, 7, sig("long.sig", good + 'x'), trusted, false},
        {"broken", file, name, 7, sig("flipped.sig", flipped), trusted, false},
        {"missing", file, name, 7, dir.filePath(QStringLiteral("missing.sig")), trusted, false},
        {"missing installer", dir.filePath(QStringLiteral("gone.sh")), name, 7, goodSig, trusted, false},
    };
    for (const Case &c : cases) {
        QString reason;
        EXPECT_EQ(verifyInstallerSignature(c.file, c.name, c.build, c.signature, c.keys, reason), c.expected) << c.what;
        // A reason is set exactly when verification fails, so a passing case must leave it empty
        // and a failing one must explain itself.
        EXPECT_EQ(reason.isEmpty(), c.expected) << c.what << ": " << qPrintable(reason);
    }
}

// A release is signed with the openssl command line, exactly as the README shows; its output must verify.
TEST(InstallerSignature, AcceptsTheDocumentedOpensslCommand)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    const QString sha256sum = QStandardPaths::findExecutable(QStringLiteral("sha256sum"));
    if (openssl.isEmpty() || sha256sum.isEmpty())
        GTEST_SKIP() << "openssl or sha256sum not installed";
    TempDir dir;
    const QString file = dir.writeFile(QStringLiteral("QuillstowInstall.exe"), QByteArray(100000, 'i'));
    // Each command runs through /bin/sh in the temp folder, so key.pem and the signature files
    // land there; a non-zero exit fails the test and prints the tool's error output.
    const auto shell = [&](const QString &command) {
        QProcess process;
        process.setWorkingDirectory(dir.path());
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << qPrintable(QString::fromLocal8Bit(process.readAllStandardError()));
        return process.readAllStandardOutput();
    };
    shell(QStringLiteral("openssl genpkey -algorithm ed25519 -out key.pem"));
    // An Ed25519 public key in DER form ends with its 32 raw key bytes; tail keeps those, and
    // base64 makes them the setting text that parseTrustedKeys reads.
    const QByteArray publicKey =
        shell(QStringLiteral("openssl pkey -in key.pem -pubout -outform DER | tail -c 32 | base64")).trimmed();
    // openssl 3.0 signs Ed25519 only from a file of known size, not from a pipe.
    shell(QStringLiteral("f=QuillstowInstall.exe b=57; printf 'quillstow-installer\\n%s\\n%s\\n%s\\n' \"$f\" \"$b\" "
                         "\"$(sha256sum \"$f\" | cut -d' ' -f1)\" > \"$f.signed\" && openssl pkeyutl -sign -rawin "
                         "-inkey key.pem -in \"$f.signed\" -out \"$f.sig\""));
    // Exactly one key must come out of the command's base64, or the check below would prove
    // nothing.
    const QList<QByteArray> keys = parseTrustedKeys(QString::fromLatin1(publicKey));
    ASSERT_EQ(keys.size(), 1) << publicKey.constData();
    QString reason;
    EXPECT_TRUE(verifyInstallerSignature(file, QStringLiteral("QuillstowInstall.exe"), 57,
                                         file + QStringLiteral(".sig"), keys, reason))
        << qPrintable(reason);
    // Same file, key and signature, but build 56 instead of the 57 that was signed: the signature
    // must be refused.
    EXPECT_FALSE(verifyInstallerSignature(file, QStringLiteral("QuillstowInstall.exe"), 56,
                                          file + QStringLiteral(".sig"), keys, reason));
}
