#include "settings/BackupItems.h"
#include "components/Clock.h"
#include "components/Conventions.h"
#include "components/MessageHost.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// Records what the editor says and answers its question as told.
class RecordingMessages final : public MessageHost
{
public:
    bool answer = false;
    QStringList errors;
    QStringList questions;

    void showMessage(Kind kind, const QString &text) override
    {
        EXPECT_EQ(kind, Kind::Error);
        errors << text;
    }
    bool confirm(const QString &question) override
    {
        questions << question;
        return answer;
    }
};

struct EditorFixture
{
    TempDir dir;
    QString target = dir.makeDir(QStringLiteral("target"));
    FakeClock clock{QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6))};
    QLocale locale{QLocale::German, QLocale::Germany};
    RecordingMessages messages;
    ListBoxLines items;

    ItemEditResult add(const QString &type, const QString &interval, const QString &source = QStringLiteral("/src"))
    {
        return addBackupItem(items, {source, target, type, interval}, messages, clock, locale);
    }
};

const QString InvalidAdd = QStringLiteral("Invalid interval or time setting.");

} // namespace

TEST(BackupItems, AddChecksTheIntervalByType)
{
    const struct
    {
        const char *type;
        const char *interval;
        bool accepted;
    } cases[] = {
        {"Defined Interval", "168:00:00", true},
        {"Defined Interval", "24:00:00", true},
        {"Defined Interval", "23:59:59", false},
        {"Defined Interval", "18:00:00", false},
        {"Defined Interval", "1:30", false},
        // Any time of day after midnight is a valid "Time of the Day", 42:00:00 still meaning 18:00.
        {"Time of the Day", "18:00:00", true},
        {"Time of the Day", "0:00:01", true},
        {"Time of the Day", "42:00:00", true},
        {"Time of the Day", "0:00:00", false},
        {"Time of the Day", "18:00", false},
        {"Manual", "0:0:0", true},
        {"Manual", "1:30:00", true},
        {"Manual", "1:30", false},
        {"Manual", "a:b:c", false},
        // A type typed by hand is kept as typed and needs a day like "Defined Interval".
        {"Weekly", "168:00:00", true},
        {"Weekly", "1:00:00", false},
        {"manual", "0:0:0", false},
    };
    for (const auto &c : cases) {
        EditorFixture f;
        const ItemEditResult result = f.add(QString::fromUtf8(c.type), QString::fromUtf8(c.interval));
        if (c.accepted) {
            EXPECT_EQ(result, ItemEditResult::Done) << c.type << " " << c.interval;
            EXPECT_TRUE(f.messages.errors.isEmpty()) << c.type << " " << c.interval;
            EXPECT_EQ(f.items.count(), 1);
            EXPECT_EQ(f.items.GetColValue(0, ItemColumn::Type), QString::fromUtf8(c.type));
            EXPECT_EQ(f.items.GetColValue(0, ItemColumn::Interval), QString::fromUtf8(c.interval));
        } else {
            EXPECT_EQ(result, ItemEditResult::InvalidInterval) << c.type << " " << c.interval;
            EXPECT_EQ(f.messages.errors, QStringList{InvalidAdd}) << c.type << " " << c.interval;
            EXPECT_EQ(f.items.count(), 0);
        }
        EXPECT_TRUE(f.messages.questions.isEmpty());
    }
}

TEST(BackupItems, AddAppendsTheTextAsTypedStampedWithNow)
{
    EditorFixture f;
    f.items.append(QStringLiteral("first||"));
    ASSERT_EQ(addBackupItem(f.items,
                            {QStringLiteral(" /home/me/Docs "), f.target, ItemType::Manual, QStringLiteral("1:30:00")},
                            f.messages, f.clock, f.locale),
              ItemEditResult::Done);
    EXPECT_EQ(f.items.line(1), " /home/me/Docs ||" + f.target + "||Manual||1:30:00||03.02.2026 04:05:06||");
    EXPECT_EQ(f.items.selectedRow(), 1);

    double interval = 0;
    ASSERT_TRUE(TextToDuration(f.items.GetColValue(1, ItemColumn::Interval), interval));
    EXPECT_NEAR(interval * 1440, 90, 1e-9);
}

TEST(BackupItems, AddAsksAboutAMissingTargetAndIgnoresAnEmptySource)
{
    EditorFixture f;
    f.target = f.dir.filePath(QStringLiteral("not-there"));
    f.messages.answer = false;
    EXPECT_EQ(f.add(ItemType::DefinedInterval, QStringLiteral("168:00:00")), ItemEditResult::Declined);
    EXPECT_EQ(f.messages.questions, QStringList{"Target folder doesn't exist,\rContinue anyway?"});
    EXPECT_EQ(f.items.count(), 0);

    f.messages.answer = true;
    EXPECT_EQ(f.add(ItemType::DefinedInterval, QStringLiteral("168:00:00")), ItemEditResult::Done);
    EXPECT_EQ(f.items.count(), 1);

    f.messages.questions.clear();
    EXPECT_EQ(f.add(ItemType::DefinedInterval, QStringLiteral("bad"), QString()), ItemEditResult::Ignored);
    EXPECT_TRUE(f.messages.questions.isEmpty());
    EXPECT_TRUE(f.messages.errors.isEmpty());
    EXPECT_EQ(f.items.count(), 1);
}

TEST(BackupItems, ModifyKeepsLastBackupAndChecksOnlyTheIntervalText)
{
    EditorFixture f;
    f.items.setLines({QStringLiteral("/a||/b||Defined Interval||168:00:00||01.01.2026 10:00:00||"),
                      QStringLiteral("/c||/d||Manual||0:0:0||||")});
    const BackupItemFields changed{QStringLiteral("/a2"), f.dir.filePath(QStringLiteral("missing")),
                                   ItemType::TimeOfTheDay, QStringLiteral("18:00:00")};

    EXPECT_EQ(modifyBackupItem(f.items, changed, f.messages), ItemEditResult::Ignored); // nothing selected
    f.items.setSelectedRow(0);
    EXPECT_EQ(modifyBackupItem(f.items, {QString(), f.target, ItemType::Manual, QStringLiteral("1:0:0")}, f.messages),
              ItemEditResult::Ignored);

    BackupItemFields bad = changed;
    bad.interval = QStringLiteral("1:30");
    EXPECT_EQ(modifyBackupItem(f.items, bad, f.messages), ItemEditResult::InvalidInterval);
    EXPECT_EQ(f.messages.errors, QStringList{"Invalid interval setting."});

    EXPECT_EQ(modifyBackupItem(f.items, changed, f.messages), ItemEditResult::Done);
    EXPECT_EQ(f.items.line(0), "/a2||" + changed.target + "||Time of the Day||18:00:00||01.01.2026 10:00:00||");
    EXPECT_EQ(f.items.line(1), QStringLiteral("/c||/d||Manual||0:0:0||||"));
    EXPECT_EQ(f.items.selectedRow(), 0);
    EXPECT_TRUE(f.messages.questions.isEmpty());

    BackupItemFields loaded;
    ASSERT_TRUE(selectedItemFields(f.items, loaded));
    EXPECT_EQ(loaded, changed);
}

TEST(BackupItems, RemoveResetsTheFieldsWithOrWithoutASelection)
{
    ListBoxLines items;
    items.setLines({QStringLiteral("/a||/b||"), QStringLiteral("/c||/d||")});
    const BackupItemFields reset{QString(), QString(), QStringLiteral("Defined Interval"), QStringLiteral("168:00:00")};

    EXPECT_EQ(removeBackupItem(items), reset);
    EXPECT_EQ(items.count(), 2);
    BackupItemFields fields;
    EXPECT_FALSE(selectedItemFields(items, fields));

    items.setSelectedRow(1);
    EXPECT_EQ(removeBackupItem(items), reset);
    EXPECT_EQ(items.lines(), QStringList{"/a||/b||"});
}
