/*
 * Exercises IniFile, which reads and saves a settings file on disk, and IniDocument, the parsed
 * text whose values are read and edited in memory. The tests pin down parsing: sections and keys
 * are matched case-insensitively and trimmed, the first of duplicate keys counts, and repeated
 * sections merge. They pin down encodings: UTF-8, Windows-1252 read and saved back as UTF-8, and
 * UTF-16 with its byte order mark kept. They also cover value conversions that fall back to the
 * caller's default, and saves that keep untouched lines and the file's mode, leave no temporary
 * file and never follow a symbolic link.
 */
#include "settings/IniFile.h"
#include "platform/Conventions.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Builds QStrings from UTF-8 byte literals, so expected text can be written as escaped bytes.
QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

TEST(IniFile, ReadsAHandWrittenFile)
{
    TempDir dir;
    const QByteArray longValue(3000, 'x');
    QByteArray content;
    content += "orphan=before any section\r\n";
    // Blanks inside and around the brackets are trimmed, and the name matches settings in any
    // case.
    content += "  [ Settings ]   \r\n";
    // Key and value lose their outer blanks; blanks inside the value stay.
    content += "   Key1 =  value with  inner  blanks   \r\n";
    content += "KEY1=second occurrence\n"; // LF only, and a duplicate: the first one counts
    content += "; comment=not a key\r\n";
    content += "a line without equals\r\n";
    // Only the first equals sign splits key from value, so the value is a=b=c.
    content += "equation = a=b=c\r\n";
    content += "empty=\r\n";
    content += "long=" + longValue + "\r\n";
    // These bytes are not UTF-8, yet the utf8 line below still reads as UTF-8: the Windows-1252
    // fallback does not apply to the whole file.
    content += "latin=C:\\Daten\\\xDC"
               "bersicht \x80 \x93quoted\x94\r\n"; // Windows-1252 bytes
    content += "utf8=Gr\xC3\xBC\xC3\x9F"
               "e\r\n";
    content += "\r\n";
    content += "[other]\r\n";
    content += "key1=other section\r\n";
    // Reopening a section adds to it; late is found under settings alongside the keys of the first
    // block.
    content += "[settings]\r\n";
    content += "late=second block of the same section\r\n";
    const IniFile ini(dir.writeFile(QStringLiteral("hand.ini"), content));

    const struct
    {
        const char *section;
        const char *key;
        const char *expected;
    } cases[] = {
        {"settings", "key1", "value with  inner  blanks"},
        {"SETTINGS", "Key1", "value with  inner  blanks"},
        {"settings", "equation", "a=b=c"},
        {"settings", "empty", ""},
        {"settings", "latin",
         "C:\\Daten\\\xC3\x9C"
         "bersicht \xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"settings", "utf8",
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"other", "key1", "other section"},
        {"settings", "late", "second block of the same section"},
        {"settings", "; comment", "<default>"},
        {"settings", "a line without equals", "<default>"},
        {"settings", "orphan", "<default>"},
        {"missing", "key1", "<default>"},
    };
    // The orphan key before any section, the comment and the line without an equals sign all yield
    // the default.
    const IniDocument document = ini.read();
    for (const auto &c : cases)
        EXPECT_EQ(document.readString(u(c.section), u(c.key), QStringLiteral("<default>")), u(c.expected))
            << c.section << "/" << c.key;

    // A long value is read whole: a cut one would be written back cut at the next save.
    EXPECT_EQ(ini.readString(QStringLiteral("settings"), QStringLiteral("long")), QString(3000, u'x'));
}

TEST(IniFile, ReadsAndKeepsUtf16WithByteOrderMark)
{
    TempDir dir;
    // The same text is written in both byte orders, each with a byte order mark.
    for (const auto encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        const QString text = u("[settings]\r\nsource0=C:\\\xE6\x97\xA5\xE6\x9C\xAC||D:\\x||Manual||0:0:0||||\r\n");
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder.encode(text);
        const IniFile ini(dir.writeFile(QStringLiteral("utf16.ini"), bytes));

        EXPECT_EQ(ini.readString(QStringLiteral("settings"), QStringLiteral("source0")),
                  u("C:\\\xE6\x97\xA5\xE6\x9C\xAC||D:\\x||Manual||0:0:0||||"));
        ASSERT_TRUE(ini.writeInteger(QStringLiteral("settings"), QStringLiteral("source_count"), 1));

        QStringEncoder again(encoding, QStringConverter::Flag::WriteBom);
        // The save keeps the byte order and the mark, and appends the new key with CRLF at the end
        // of the settings section.
        const QByteArray expected = again.encode(text + QStringLiteral("source_count=1\r\n"));
        EXPECT_EQ(readWholeFile(ini.fileName()), expected);
    }
}

TEST(IniFile, ValueFormsFallBackToTheDefault)
{
    // -1 marks a rejected text. Signs and 0x or 0X hex are accepted, leading zeros stay decimal
    // (007 is 7), and trailing text, inner blanks, commas, words, a bare 0x or a number past the
    // 64-bit range give the default.
    const struct
    {
        const char *text;
        std::int64_t expected;
    } integers[] = {
        {"1024", 1024}, {"-5", -5},     {"+7", 7},     {"0x400", 1024},
        {"0X1f", 31},   {"-0x10", -16}, {"12abc", -1}, {"", -1},
        {"0x", -1},     {"0xg1", -1},   {"1 2", -1},   {"99999999999999999999", -1},
        {"yes", -1},    {"1,5", -1},    {"007", 7},    {"0x7FFFFFFFFFFFFFFF", 9223372036854775807LL},
    };
    for (const auto &c : integers) {
        IniDocument document;
        document.writeString(QStringLiteral("s"), QStringLiteral("k"), u(c.text));
        EXPECT_EQ(document.readInteger(QStringLiteral("s"), QStringLiteral("k"), -1), c.expected) << c.text;
    }

    IniDocument document(QStringLiteral("[s]\nyes=yes\nminus=-1\nzero=0\nhex=0x0\n"));
    const struct
    {
        const char *key;
        bool defaultValue;
        bool expected;
    } booleans[] = {
        {"yes", true, true},   {"yes", false, false}, {"minus", false, true},
        {"zero", true, false}, {"hex", true, false},  {"missing", true, true},
    };
    // readBool reads an integer: any nonzero value such as -1 is true, 0 and 0x0 are false, and a
    // word like yes keeps the default.
    for (const auto &c : booleans)
        EXPECT_EQ(document.readBool(QStringLiteral("s"), u(c.key), c.defaultValue), c.expected) << c.key;

    const QLocale locale(QLocale::German, QLocale::Germany);
    const double moment = toDays(QDateTime(QDate(2026, 3, 14), QTime(15, 9, 26)));
    document.writeDateTime(QStringLiteral("s"), QStringLiteral("when"), moment, locale);
    document.writeDateTime(QStringLiteral("s"), QStringLiteral("zero"), 0, locale);
    EXPECT_EQ(document.readString(QStringLiteral("s"), QStringLiteral("when")), QStringLiteral("14.03.2026 15:09:26"));
    // A value of 0 is 30.12.1899 and is written as the date alone, with no time.
    EXPECT_EQ(document.readString(QStringLiteral("s"), QStringLiteral("zero")), QStringLiteral("30.12.1899"));
    EXPECT_DOUBLE_EQ(document.readDateTime(QStringLiteral("s"), QStringLiteral("when"), -1, locale), moment);
    EXPECT_DOUBLE_EQ(document.readDateTime(QStringLiteral("s"), QStringLiteral("zero"), -1, locale), 0);
    // Text that is not a date gives the default.
    EXPECT_DOUBLE_EQ(document.readDateTime(QStringLiteral("s"), QStringLiteral("yes"), -1, locale), -1);
}

TEST(IniFile, GeometryIsFourPlainIntegers)
{
    TempDir dir;
    const IniFile ini(dir.filePath(QStringLiteral("geometry.ini")));
    const QRect designed(10, 20, 640, 480);
    // With no file yet, the designed bounds come back unchanged.
    EXPECT_EQ(ini.readGeometry(QStringLiteral("settings"), designed, QStringLiteral("s")), designed);

    ASSERT_TRUE(ini.writeGeometry(QStringLiteral("settings"), QRect(-5, 7, 800, 600), QStringLiteral("s")));
    ASSERT_TRUE(ini.writeGeometry(QStringLiteral("changes"), QRect(1, 2, 3, 4)));
    // The prefix goes before each of left, top, width and height; a section added later follows
    // after a blank line, and values are plain decimal.
    EXPECT_EQ(readWholeFile(ini.fileName()), QByteArray("[settings]\r\nsleft=-5\r\nstop=7\r\nswidth=800\r\n"
                                                        "sheight=600\r\n\r\n[changes]\r\nleft=1\r\ntop=2\r\n"
                                                        "width=3\r\nheight=4\r\n"));
    EXPECT_EQ(ini.readGeometry(QStringLiteral("settings"), designed, QStringLiteral("s")), QRect(-5, 7, 800, 600));

    // A malformed or oversized number keeps that one part of the designed bounds.
    ASSERT_TRUE(ini.writeString(QStringLiteral("changes"), QStringLiteral("width"), QStringLiteral("wide")));
    ASSERT_TRUE(ini.writeString(QStringLiteral("changes"), QStringLiteral("top"), QStringLiteral("0x100000000")));
    // width is not a number and top, 4294967296, is past the int range, so both take the designed
    // values 640 and 20, while left 1 and height 4 are read: QRect(1, 20, 640, 4).
    EXPECT_EQ(ini.readGeometry(QStringLiteral("changes"), designed), QRect(1, 20, 640, 4));
}

TEST(IniFile, WritingAKeyKeepsEveryOtherLine)
{
    TempDir dir;
    const QByteArray original = "; Quillstow settings, edited by hand\r\n"
                                "[Settings]\r\n"
                                "  SavELog = 0  \r\n"
                                "unknown_key=kept as it was\r\n"
                                "\r\n"
                                "; the next section\r\n"
                                "[changes]\r\n"
                                "top=5\r\n";
    const IniFile ini(dir.writeFile(QStringLiteral("keep.ini"), original));

    ASSERT_TRUE(ini.update([](IniDocument &document) {
        // The lower-case key finds SavELog: the line keeps the file's spelling of the key but
        // loses its padding.
        document.writeBool(QStringLiteral("settings"), QStringLiteral("savelog"), true);
        // New keys go after the section's last key, ahead of the blank line and comment that lead
        // into the next section.
        document.writeString(QStringLiteral("settings"), QStringLiteral("autoarchivefolder"),
                             u("/m\xC3\xBC"
                               "de"));
        // A section not in the file is appended at the end after a blank line.
        document.writeInteger(QStringLiteral("select_backup"), QStringLiteral("height"), 300);
        // CR and LF in a value each become a space, so a value cannot start a line of its own,
        // such as a section header.
        document.writeString(QStringLiteral("settings"), QStringLiteral("injected"),
                             QStringLiteral("x\r\n[settings]\r\nsavelog=0"));
    }));
    EXPECT_EQ(readWholeFile(ini.fileName()), QByteArray("; Quillstow settings, edited by hand\r\n"
                                                        "[Settings]\r\n"
                                                        "SavELog=1\r\n"
                                                        "unknown_key=kept as it was\r\n"
                                                        "autoarchivefolder=/m\xC3\xBC"
                                                        "de\r\n"
                                                        "injected=x  [settings]  savelog=0\r\n"
                                                        "\r\n"
                                                        "; the next section\r\n"
                                                        "[changes]\r\n"
                                                        "top=5\r\n"
                                                        "\r\n"
                                                        "[select_backup]\r\n"
                                                        "height=300\r\n"));
}

TEST(IniFile, AWindows1252FileIsRewrittenAsUtf8WithTheSameText)
{
    TempDir dir;
    const IniFile ini(dir.writeFile(QStringLiteral("ansi.ini"), "[settings]\r\nmask0=*.\xE4\r\n"));
    ASSERT_TRUE(ini.writeString(QStringLiteral("settings"), QStringLiteral("mask1"), u("*.\xE2\x82\xAC")));
    // Saving rewrites the whole file as UTF-8, the old value re-encoded along with the new one.
    EXPECT_EQ(readWholeFile(ini.fileName()), QByteArray("[settings]\r\nmask0=*.\xC3\xA4\r\nmask1=*.\xE2\x82\xAC\r\n"));
}

TEST(IniFile, AFailedWriteLeavesTheFileAsItWas)
{
    TempDir dir;
    const IniFile missingFolder(dir.filePath(QStringLiteral("no/such/folder/x.ini")));
    // Without the folder the write fails and creates nothing, and reading gives the default.
    EXPECT_FALSE(missingFolder.writeBool(QStringLiteral("settings"), QStringLiteral("savelog"), true));
    EXPECT_FALSE(QFile::exists(missingFolder.fileName()));
    EXPECT_FALSE(missingFolder.readBool(QStringLiteral("settings"), QStringLiteral("savelog"), false));

    const QByteArray original = "[settings]\r\nsavelog=0\r\n";
    const IniFile readOnly(dir.writeFile(QStringLiteral("ro.ini"), original));
    QFile::setPermissions(readOnly.fileName(), QFile::ReadOwner);
    EXPECT_FALSE(readOnly.writeBool(QStringLiteral("settings"), QStringLiteral("savelog"), true));
    EXPECT_EQ(readWholeFile(readOnly.fileName()), original);

    // A successful write leaves no temporary file behind and keeps the file's permissions.
    const IniFile ini(dir.writeFile(QStringLiteral("ok.ini"), original));
    QFile::setPermissions(ini.fileName(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(ini.writeBool(QStringLiteral("settings"), QStringLiteral("savelog"), true));
    // QFile reports the owner bits again as the User bits because the file belongs to the running
    // user.
    EXPECT_EQ(QFile::permissions(ini.fileName()),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Hidden files are listed too, so a leftover temporary file would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"ok.ini", "ro.ini"}));
}

TEST(IniFile, ANewFileIsTheUsersAloneAnExistingOneKeepsItsMode)
{
    TempDir dir;
    // 0600 is narrower than what umask 022 alone would leave, so the new file's mode is set by the
    // code.
    const mode_t umaskBefore = ::umask(022);
    const IniFile fresh(dir.filePath(QStringLiteral("Quillstow.ini")));
    ASSERT_TRUE(fresh.writeBool(QStringLiteral("settings"), QStringLiteral("savelog"), true));
    EXPECT_EQ(permissionBits(fresh.fileName()), 0600);

    const IniFile shared(dir.writeFile(QStringLiteral("shared.ini"), "[settings]\r\n"));
    ASSERT_TRUE(QFile::setPermissions(shared.fileName(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(shared.writeBool(QStringLiteral("settings"), QStringLiteral("savelog"), true));
    // An existing 0644 file keeps that mode after the save.
    EXPECT_EQ(permissionBits(shared.fileName()), 0644);
    ::umask(umaskBefore);
}

// A link planted at the settings file's name would have the save land on the file it points to.
TEST(IniFile, NeverReadsOrWritesThroughALink)
{
    TempDir dir;
    const QByteArray precious = "[settings]\r\nsavelog=0\r\n";
    const QString target = dir.writeFile(QStringLiteral("precious.ini"), precious);
    const IniFile ini(dir.filePath(QStringLiteral("Quillstow.ini")));
    ASSERT_TRUE(QFile::link(target, ini.fileName()));

    IniDocument document;
    QString error;
    EXPECT_FALSE(ini.read(document, error));
    EXPECT_EQ(error, QStringLiteral("it is a symbolic link"));
    EXPECT_FALSE(ini.writeBool(QStringLiteral("settings"), QStringLiteral("savelog"), true));
    EXPECT_EQ(readWholeFile(target), precious);
    EXPECT_EQ(QFileInfo(ini.fileName()).symLinkTarget(), target);
    // The link still points at the same target, and only the link and its target exist, so the
    // refused save left nothing beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);

    // A missing file reads as empty without an error; one that is there but unreadable says why.
    const IniFile missing(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_TRUE(missing.read(document, error));
    const IniFile locked(dir.writeFile(QStringLiteral("locked.ini"), precious));
    QFile::setPermissions(locked.fileName(), QFileDevice::Permissions());
    // Runs unprivileged because root can read a mode-0000 file regardless; the reason is the
    // system text for EACCES.
    runUnprivileged(dir.path(), [&] {
        IniDocument readBack;
        QString reason;
        EXPECT_FALSE(locked.read(readBack, reason));
        EXPECT_EQ(reason, QString::fromLocal8Bit(std::strerror(EACCES)));
    });
}
