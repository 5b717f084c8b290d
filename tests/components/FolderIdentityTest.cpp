/*
 * Checks that FolderLocation compares folders by what they are on disk rather than by how their
 * paths are spelled. The fixture tree has "alias" as a relative symlink to "home/src". The table
 * covers spellings through the symlink and through "..", paths below the tree that were never
 * created, and a name that differs only in case. Each row checks both sameAs and the one-way
 * holdsOrIs. A second test checks that folderNameCase finds this file system case-sensitive and
 * leaves no probe entry behind.
 */
#include "components/FolderIdentity.h"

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
        // The link text is relative, so it resolves against m_dir's own folder to m_dir/home/src.
        // symlink must return 0, or every case below would be meaningless.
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
    // Paths with "new" in them are never created, so the rows that use them show that comparison
    // and containment also work for folders that do not exist yet.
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
    // After SetUp the temporary folder holds only "home" and "alias", which is where the count of
    // 2 checked below comes from.
    EXPECT_EQ(folderNameCase(QFile::encodeName(m_dir.path())), NameCase::Sensitive);
    // The probe entry is gone again.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
}

} // namespace
