// The files an installation brings besides the programs, checked from the source tree: the manual page
// against the program's own --help and option table, the bash completion through bash-completion, and
// the AppStream metainfo with appstreamcli.

#include "Processes.h"

#include "settings/SettingsModel.h"
#include "settings/SettingsOptionKeys.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// These paths come from compile definitions: the built program and files in the source tree, not
// an installation.
const QString Program = QStringLiteral(QUILLSTOW_RUN_PATH);
const QString ManualPage = QStringLiteral(QUILLSTOW_SOURCE_DIR "/doc/quillstow-run.1");
const QString Completion = QStringLiteral(QUILLSTOW_SOURCE_DIR "/data/bash-completion/quillstow-run");
const QString Metainfo = QStringLiteral(QUILLSTOW_SOURCE_DIR "/data/org.quillstow.Quillstow.metainfo.xml");

// A list as one sorted line, so that a failure shows its words.
std::string sorted(QStringList list)
{
    // The list is taken by value, so sorting leaves the caller's copy alone and order does not
    // matter in the comparison.
    list.sort();
    return list.join(u' ').toStdString();
}

// The names of the manual page's entries (".TP" followed by a bold tag) that match the pattern.
QStringList manualEntries(const QString &pattern)
{
    const QString text = QString::fromUtf8(readWholeFile(ManualPage));
    // An entry is a line ".TP" followed by a line ".B " or ".BI " that starts with the pattern and
    // then a space or a newline. The pattern must hold exactly one capture group, which becomes
    // the name.
    const QRegularExpression entry(QStringLiteral("^\\.TP\\n\\.BI? ") + pattern + QStringLiteral("(?:[ \\n])"),
                                   QRegularExpression::MultilineOption);
    QStringList names;
    auto it = entry.globalMatch(text);
    while (it.hasNext())
        names.append(it.next().captured(1).replace(QStringLiteral("\\-"), QStringLiteral("-")));
    return names;
}

// Completes the last word of the command line the way bash does on Tab, with the completion script
// loaded by bash-completion; returns the candidates, sorted.
std::string complete(const QStringList &words, const QString &path)
{
    // Sources bash-completion and then the script, and builds COMP_WORDS from the arguments with
    // the cursor at the end of the last word. It then calls the function with the command, the
    // current word and the previous word, as bash does for -F, and prints COMPREPLY one entry per
    // line.
    const QString script =
        QStringLiteral(
            "source %1\n"
            "source %2\n"
            "COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
            "COMP_LINE=\"$*\"; COMP_POINT=${#COMP_LINE}\n"
            "_quillstow_run quillstow-run \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD - 1]}\" 2>/dev/null\n"
            "printf '%s\\n' \"${COMPREPLY[@]}\"\n")
            .arg(QString::fromUtf8(BashCompletionScript), Completion);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The completion may itself run quillstow-run (e.g. --list for item numbers), so PATH decides
    // which program answers.
    environment.insert(QStringLiteral("PATH"), path);
    const ProcessOutput output = runProcess(
        QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("bash")} + words, environment);
    EXPECT_EQ(output.exitCode, 0) << output.describe();
    // Empty lines are dropped, so an empty result means no candidates.
    return sorted(QString::fromUtf8(output.out).split(u'\n', Qt::SkipEmptyParts));
}

} // namespace

TEST(ManualPage, HasAnEntryForEveryOptionAndSettingsKeyAndNoOther)
{
    const QStringList options = helpOptions(Program);
    // Guards against a --help that yields nothing, which would make the comparisons below pass
    // with two empty lists.
    ASSERT_GT(options.size(), 20);
    // Option entries are compared as sets. The second pattern matches only bare keys, since option
    // tags start with "\-", and keys must follow settingsOptionNames in its order.
    EXPECT_EQ(sorted(manualEntries(QStringLiteral("\\\\-\\\\-([a-z\\\\-]+)"))), sorted(options));
    EXPECT_EQ(manualEntries(QStringLiteral("([a-z_]+)")).join(u' ').toStdString(),
              settingsOptionNames().join(u' ').toStdString());
}

TEST(ManualPage, RendersWithoutWarnings)
{
    const QString groff = findTool(QStringLiteral("groff"));
    if (groff.isEmpty())
        GTEST_SKIP() << "groff is not installed (scripts/install-deps installs groff-base)";
    const ProcessOutput output =
        runProcess(groff, {QStringLiteral("-man"), QStringLiteral("-Tutf8"), QStringLiteral("-ww"), ManualPage});
    EXPECT_EQ(output.exitCode, 0) << output.describe();
    EXPECT_TRUE(output.err.isEmpty()) << output.describe();
    // groff's terminal output draws bold and underline as a character followed by a backspace.
    // Removing those pairs leaves plain text to search.
    const QString text = QString::fromUtf8(output.out).remove(QRegularExpression(QStringLiteral(".\\x08")));
    EXPECT_TRUE(text.contains(QStringLiteral("quillstow-run - run and manage Quillstow backups"))) << output.describe();
    EXPECT_TRUE(text.contains(QStringLiteral("30 2 * * * quillstow-run --all"))) << output.describe();
    EXPECT_TRUE(text.contains(QStringLiteral("ExecStart=quillstow-run --watch"))) << output.describe();
}

TEST(Metainfo, ValidatesWithAppstream)
{
    const QString appstreamcli = findTool(QStringLiteral("appstreamcli"));
    if (appstreamcli.isEmpty())
        GTEST_SKIP() << "appstreamcli is not installed (scripts/install-deps installs appstream)";
    const ProcessOutput output = runProcess(
        appstreamcli, {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--explain"), Metainfo});
    EXPECT_EQ(output.exitCode, 0) << output.describe();
}

TEST(BashCompletion, CompletesOptionsKeysItemsAndFolders)
{
    if (!QFileInfo::exists(QString::fromUtf8(BashCompletionScript)))
        GTEST_SKIP() << "bash-completion is not installed (scripts/install-deps installs it)";
    // The built program's folder goes first on PATH, so the completion's own calls reach the build
    // and not an installed copy.
    const QString path = QFileInfo(Program).absolutePath() + u':' + qEnvironmentVariable("PATH");

    QStringList options;
    for (const QString &option : helpOptions(Program))
        options.append(QStringLiteral("--") + option);
    EXPECT_EQ(complete({QStringLiteral("quillstow-run"), QStringLiteral("--")}, path), sorted(options));
    EXPECT_EQ(complete({QStringLiteral("quillstow-run"), QStringLiteral("--mod")}, path), "--modify");
    // An empty word after --get offers every settings key.
    EXPECT_EQ(complete({QStringLiteral("quillstow-run"), QStringLiteral("--get"), QString()}, path),
              sorted(settingsOptionNames()));
    // A key after --set completes with "=" appended, e.g. "save" becomes "savelog=", ready for the
    // value.
    EXPECT_EQ(complete({QStringLiteral("quillstow-run"), QStringLiteral("--set"), QStringLiteral("save")}, path),
              "savelog=");
    EXPECT_EQ(complete({QStringLiteral("quillstow-run"), QStringLiteral("--set"), QStringLiteral("verify")}, path),
              "verifyaftercopy=");
    EXPECT_EQ(complete({QStringLiteral("quillstow-run"), QStringLiteral("--verify"), QStringLiteral("--rep")}, path),
              "--repair");

    // Item numbers come from --list of the settings file named on the line.
    TempDir temp;
    // A settings file with two items. Naming it with --settings makes the completion list items 1
    // and 2 from that file.
    SettingsModel settings(temp.filePath(QStringLiteral("Quillstow.ini")));
    settings.items.setLines(
        {QStringLiteral("/a||/b||Manual||0:00:00||||"), QStringLiteral("/c||/d||Manual||0:00:00||||")});
    ASSERT_TRUE(settings.savesettings());
    for (const char *option : {"--remove", "--restore", "--list-versions"}) {
        EXPECT_EQ(complete({QStringLiteral("quillstow-run"), QStringLiteral("--settings"), settings.settingsFile,
                            QString::fromLatin1(option), QString()},
                           path),
                  "1 2")
            << option;
    }

    // The folders of --add are folders, not files.
    temp.makeDir(QStringLiteral("docs"));
    temp.writeFile(QStringLiteral("notes.txt"), "x");
    // "d" matches only the docs folder. Below, "n" matches only notes.txt, a file, so nothing is
    // offered.
    EXPECT_EQ(
        complete({QStringLiteral("quillstow-run"), QStringLiteral("--add"), temp.filePath(QStringLiteral("d"))}, path),
        temp.filePath(QStringLiteral("docs")).toStdString());
    EXPECT_EQ(
        complete({QStringLiteral("quillstow-run"), QStringLiteral("--add"), temp.filePath(QStringLiteral("n"))}, path),
        "");
    // A restore goes to a folder, from a zip archive.
    temp.writeFile(QStringLiteral("docs.zip"), "z");
    EXPECT_EQ(complete({QStringLiteral("quillstow-run"), QStringLiteral("--restore"), QStringLiteral("1"),
                        QStringLiteral("--to"), temp.filePath(QStringLiteral("d"))},
                       path),
              temp.filePath(QStringLiteral("docs")).toStdString());
    // Only .zip files are offered: "docs." matches docs.zip and not the docs folder.
    EXPECT_EQ(complete({QStringLiteral("quillstow-run"), QStringLiteral("--restore"), QStringLiteral("1"),
                        QStringLiteral("--from-archive"), temp.filePath(QStringLiteral("docs."))},
                       path),
              temp.filePath(QStringLiteral("docs.zip")).toStdString());
}
