#include "platform/FolderIdentity.h"

#include "support/ExfatImage.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class FolderIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(m_dir.path() + "/home/src/inner"));
        ASSERT_EQ(::symlink("home/src", QFile::encodeName(m_dir.path() + "/alias").constData()), 0);
    }
    QString at(const char *relative) const { return m_dir.path() + '/' + QString::fromUtf8(relative); }

    TempDir m_dir;
};

TEST_F(FolderIdentityTest, ComparesFoldersByIdentityNotSpelling)
{
    struct Case
    {
        const char *a;
        const char *b;
        bool same;
        bool aHoldsB;
    };
    const Case cases[] = {
        {"home/src", "alias", true, true},
        {"alias", "home/src/inner", false, true},
        {"home/src/inner", "alias", false, false},
        {"alias/new", "home/src/new/deeper", false, true},
        {"alias/new", "home/src/New", false, false}, // this file system tells the case apart
        {"home/src/../src", "home/src", true, true},
        {"home", "alias/inner/x/y", false, true},
        {"home/other", "home/src", false, false},
    };
    for (const Case &c : cases) {
        const FolderLocation a(at(c.a));
        const FolderLocation b(at(c.b));
        EXPECT_EQ(a.sameAs(b), c.same) << c.a << " vs " << c.b;
        EXPECT_EQ(a.holdsOrIs(b), c.aHoldsB) << c.a << " holds " << c.b;
    }
}

TEST_F(FolderIdentityTest, LearnsThatThisFileSystemTellsCaseApart)
{
    EXPECT_EQ(folderNameCase(QFile::encodeName(at("home/src"))), NameCase::Sensitive);
    EXPECT_EQ(folderNameCase(QFile::encodeName(m_dir.path())), NameCase::Sensitive);
    // The probe entry is gone again.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
}

// exFAT through FUSE: names ignore case, and every spelling of a name gets an inode number of its own.
TEST(FolderIdentityOnExfat, OneFolderWhateverTheCaseOfItsName)
{
    TempDir dir;
    const ExfatImage exfat(dir.path());
    if (!exfat.mounted())
        GTEST_SKIP() << exfat.reason().toStdString();
    const QString root = exfat.root();
    ASSERT_TRUE(QDir().mkpath(root + "/Photos/2024"));

    // Its mount point's own name lies in a folder that tells case apart; what counts is the file system's.
    EXPECT_EQ(folderNameCase(QFile::encodeName(root)), NameCase::Insensitive);
    EXPECT_EQ(folderNameCase(QFile::encodeName(root + "/Photos")), NameCase::Insensitive);
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"Photos"});

    const FolderLocation photos(root + "/Photos");
    const struct
    {
        const char *path;
        bool same;
        bool held;
    } cases[] = {
        {"/PHOTOS", true, true},
        {"/photos/2024", false, true},
        {"/pHoToS/new/deeper", false, true},
        {"/Photographs", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        const FolderLocation other(root + QString::fromUtf8(c.path));
        EXPECT_EQ(photos.sameAs(other), c.same) << c.path;
        EXPECT_EQ(photos.holdsOrIs(other), c.held) << c.path;
    }
    // Names not made yet compare without case too, and say so for entries to be made there.
    EXPECT_TRUE(FolderLocation(root + "/New/a").sameAs(FolderLocation(root + "/NEW/A")));
    EXPECT_TRUE(FolderLocation(root + "/New").namesCollide("Report.txt", "report.TXT"));
    EXPECT_FALSE(FolderLocation(root + "/New").namesCollide("Report.txt", "Report.doc"));
    EXPECT_FALSE(FolderLocation(dir.path()).namesCollide("Report.txt", "report.txt"));
}

} // namespace
