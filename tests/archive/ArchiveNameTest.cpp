/*
 * Checks the rules for naming an item's zip archive and for recognising such names later.
 * archiveFilePath builds the path from the options, the backup folder and the packing time.
 * archiveNameToken, archiveNameStem and isArchiveNameOf decide which files in the archive folder
 * belong to an item, so that removing old archives leaves other files alone. isArchiveTemporaryOf
 * and archiveTemporaryName cover the temporary files made while an archive is written. One
 * parameterised table is used both to build a name and to recognise it again; separate tests cover
 * locale-dependent time digits, long paths and stems.
 */
#include "archive/ArchiveName.h"
#include "settings/SettingsModel.h"

#include <gtest/gtest.h>

namespace {

// A fixed packing time lets the suffixes be written out by hand: 24 Sep 2010 gives 20100924 year
// first or 24092010 day first, and 14:05:09 gives 140509.
const QDateTime Packed(QDate(2010, 9, 24), QTime(14, 5, 9));
// The expected names show the token built from this path without its slashes:
// /E/Backup/CUsersPublicDocuments gives EBackupCUsersPublicDocuments.
const QString BackupFolder = QStringLiteral("/E/Backup/CUsersPublicDocuments");

// Each row maps its flags onto adddtmtoarchive, dateformatting, addtimestamp and dontcreatedir,
// and gives the full path that archiveFilePath must return; what names the generated test.
struct NameCase
{
    const char *what;
    bool date;
    bool yearFirst;
    bool time;
    bool dontcreatedir;
    const char *expected;
};

class ArchiveNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(ArchiveNameTest, FollowsTheSettings)
{
    const NameCase &c = GetParam();
    SettingsOptions options;
    options.autoarchivefolder = QStringLiteral("/D/Archives");
    options.adddtmtoarchive = c.date;
    options.dateformatting = c.yearFirst;
    options.addtimestamp = c.time;
    options.dontcreatedir = c.dontcreatedir;
    // QLocale::c() gives a 24-hour long time format, so the time part is six digits, 140509.
    EXPECT_EQ(archiveFilePath(options, BackupFolder, Packed, QLocale::c()), QString::fromUtf8(c.expected));

    // Removal knows every name the rule gives an item, whatever the settings were when it was made;
    // with an empty token the archive lies outside the archive folder and nothing there is its.
    const QString token = archiveNameToken(options, BackupFolder);
    // The name tested for ownership is the part after the last slash, for example
    // EBackupCUsersPublicDocuments_24092010.zip.
    const QString fileName = QString::fromUtf8(c.expected).section(u'/', -1);
    EXPECT_EQ(isArchiveNameOf(fileName, token), !c.dontcreatedir);
}

// The "time without date" row shows that addtimestamp has no effect unless the date is added. The
// dontcreatedir rows put the archive beside the archive folder, named after that folder, as in
// /D/Archives_24092010.zip.
INSTANTIATE_TEST_SUITE_P(
    Examples, ArchiveNameTest,
    ::testing::Values(
        NameCase{"no date", false, true, false, false, "/D/Archives/EBackupCUsersPublicDocuments.zip"},
        NameCase{"date, day first", true, false, false, false, "/D/Archives/EBackupCUsersPublicDocuments_24092010.zip"},
        NameCase{"date, year first, time", true, true, true, false,
                 "/D/Archives/EBackupCUsersPublicDocuments_20100924_140509.zip"},
        NameCase{"time without date", false, true, true, false, "/D/Archives/EBackupCUsersPublicDocuments.zip"},
        NameCase{"dontcreatedir, date, day first", true, false, false, true, "/D/Archives_24092010.zip"},
        NameCase{"dontcreatedir, no date", false, false, false, true, "/D/Archives.zip"}),
    [](const ::testing::TestParamInfo<NameCase> &info) {
        // gtest accepts only letters, digits and underscores in test names, so every other
        // character becomes '_'; for example "date, day first" becomes date__day_first.
        std::string name;
        for (const char *p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The time part follows the locale's long time format, so its digit count can change: five digits
// here against six for QLocale::c().
TEST(ArchiveName, TimeKeepsOnlyTheDigitsOfTheLongTimeFormat)
{
    SettingsOptions options;
    // The trailing slash does not lead to a doubled slash in the result. The date options keep
    // their defaults, which the expected name shows to be a year-first date.
    options.autoarchivefolder = QStringLiteral("/D/Archives/");
    options.addtimestamp = true;
    // A 12-hour clock: 2:05:09 PM gives its digits only.
    EXPECT_EQ(archiveFilePath(options, BackupFolder, Packed, QLocale(QLocale::English, QLocale::UnitedStates)),
              "/D/Archives/EBackupCUsersPublicDocuments_20100924_20509.zip");
}

TEST(ArchiveName, LongNameIsLeftAsItIs)
{
    SettingsOptions options;
    // With 270 characters the path is well over 260 characters, yet archiveFilePath neither
    // shortens it nor refuses it.
    options.autoarchivefolder = QStringLiteral("/archives/") + QString(270, u'a');
    options.adddtmtoarchive = false;
    const QString name = archiveFilePath(options, BackupFolder, Packed, QLocale::c());
    EXPECT_GT(name.size(), 260);
    EXPECT_EQ(name, options.autoarchivefolder + QStringLiteral("/EBackupCUsersPublicDocuments.zip"));
}

TEST(ArchiveName, OnlyTheRulesOwnNamesBelongToAnItem)
{
    const QString token = QStringLiteral("homeuserDocuments");
    // Together the rows spell out the accepted form: the exact token, matched with case; then
    // optionally "_" and eight date digits; then optionally "_" and a time of five or six digits;
    // then ".zip" in any letter case. Nothing else may come before, between or after these parts.
    const std::pair<const char *, bool> cases[] = {
        {"homeuserDocuments.zip", true},
        {"homeuserDocuments.ZIP", true},
        {"homeuserDocuments_20100924.zip", true},
        {"homeuserDocuments_24092010_140509.zip", true},
        {"homeuserDocuments_20100924_20509.Zip", true},
        {"family-photos.zip", false},
        {"homeuserDocuments2.zip", false},
        {"homeuserDocuments2_20100924.zip", false},
        {"HOMEUSERDOCUMENTS.zip", false},
        {"xhomeuserDocuments.zip", false},
        {"homeuserDocuments_2010092.zip", false},
        {"homeuserDocuments_201009241.zip", false},
        {"homeuserDocuments_20100924_14x.zip", false},
        {"homeuserDocuments_20100924_140509_1.zip", false},
        {"homeuserDocuments_.zip", false},
        {"homeuserDocuments.zip.zip", false},
        {"homeuserDocuments.zipx", false},
        {"homeuserDocuments", false},
        {"homeuserDocuments_20100924.txt", false},
        // Another item's token that starts with this one's.
        {"homeuserDocumentsOld.zip", false},
        {"homeuserDocumentsOld_20100924.zip", false},
        {"homeuserDocuments20100924.zip", false},
    };
    for (const auto &[name, belongs] : cases)
        EXPECT_EQ(isArchiveNameOf(QString::fromLatin1(name), token), belongs) << name;
    // With an empty token even a bare ".zip" or a date-only name is refused, so no file in the
    // folder can be claimed by mistake.
    EXPECT_FALSE(isArchiveNameOf(QStringLiteral(".zip"), QString()));
    EXPECT_FALSE(isArchiveNameOf(QStringLiteral("_20100924.zip"), QString()));
}

TEST(ArchiveName, TemporaryFilesAreTheArchivesNamePlusSixLettersOrDigits)
{
    const QString stem = QStringLiteral("homeuserDocuments");
    // Accepted names are an archive name for the stem, with ".zip" in any case, followed by a dot
    // and exactly six ASCII letters or digits; an underscore or a Latin-1 accented letter in those
    // six is refused.
    const std::pair<const char *, bool> cases[] = {
        {"homeuserDocuments.zip.Ab12Cd", true},  {"homeuserDocuments_20100924_140509.ZIP.zzzzzz", true},
        {"homeuserDocuments.zip", false},        {"homeuserDocuments.zip.", false},
        {"homeuserDocuments.zip.Ab12C", false},  {"homeuserDocuments.zip.Ab12Cde", false},
        {"homeuserDocuments.zip.Ab_2Cd", false}, {"homeuserDocuments.zip.Ab12C\xe9", false},
        {"homeuserDocuments.zipxAb12Cd", false}, {"homeuserDocumentsOld.zip.Ab12Cd", false},
        {"homeuserDocuments.txt.Ab12Cd", false}, {".zip.Ab12Cd", false},
    };
    for (const auto &[name, belongs] : cases)
        EXPECT_EQ(isArchiveTemporaryOf(QString::fromLatin1(name), stem), belongs) << name;

    // The names the archive step gives its own temporary files are of that form, and differ.
    const QByteArray first = archiveTemporaryName("homeuserDocuments_20100924.zip");
    EXPECT_TRUE(isArchiveTemporaryOf(QString::fromLatin1(first), stem)) << first.constData();
    EXPECT_NE(archiveTemporaryName("homeuserDocuments_20100924.zip"), first);
}

TEST(ArchiveName, StemIsTheTokenOrTheArchiveFoldersOwnName)
{
    // Without dontcreatedir the stem is the backup folder's token. With dontcreatedir it is the
    // last component of the archive folder, even when that folder path ends in a slash.
    SettingsOptions options;
    options.autoarchivefolder = QStringLiteral("/D/Archives/");
    EXPECT_EQ(archiveNameStem(options, BackupFolder), "EBackupCUsersPublicDocuments");
    options.dontcreatedir = true;
    EXPECT_EQ(archiveNameStem(options, BackupFolder), "Archives");
}

} // namespace
