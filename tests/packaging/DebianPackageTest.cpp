// The Debian package built by CPack, as a user gets it: its control fields, every file it holds, its
// installation into a scratch root with dpkg, and the installed program running from there.

#include "Processes.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

namespace {

// The same text must appear in the package file name, its Version field and the installed
// program's --version output.
const QString Version = QStringLiteral(QUILLSTOW_VERSION_TEXT);
// The desktop program's files and the desktop checks at the end are expected only when this is
// set.
constexpr bool HasDesktopProgram = QUILLSTOW_DESKTOP_PROGRAM;

QString text(const QByteArray &bytes)
{
    // Trimming drops the newline each tool ends its output with, so the result compares exactly
    // with a literal.
    return QString::fromUtf8(bytes).trimmed();
}

// Every file the package must hold, with its mode as dpkg-deb lists it.
QMap<QString, QString> expectedFiles()
{
    // Each path is paired with its mode, written as the first column of dpkg-deb -c shows it.
    QMap<QString, QString> files{
        {QStringLiteral("./usr/bin/quillstow-run"), QStringLiteral("-rwxr-xr-x")},
        {QStringLiteral("./usr/share/man/man1/quillstow-run.1.gz"), QStringLiteral("-rw-r--r--")},
        {QStringLiteral("./usr/share/bash-completion/completions/quillstow-run"), QStringLiteral("-rw-r--r--")},
        {QStringLiteral("./usr/lib/systemd/user/quillstow.service"), QStringLiteral("-rw-r--r--")},
        {QStringLiteral("./usr/share/metainfo/org.quillstow.Quillstow.metainfo.xml"), QStringLiteral("-rw-r--r--")},
    };
    if (HasDesktopProgram) {
        files.insert(QStringLiteral("./usr/bin/quillstow"), QStringLiteral("-rwxr-xr-x"));
        files.insert(QStringLiteral("./usr/share/applications/quillstow.desktop"), QStringLiteral("-rw-r--r--"));
        files.insert(QStringLiteral("./usr/share/icons/hicolor/scalable/apps/quillstow.svg"),
                     QStringLiteral("-rw-r--r--"));
        files.insert(QStringLiteral("./usr/share/icons/hicolor/48x48/apps/quillstow.png"),
                     QStringLiteral("-rw-r--r--"));
    }
    return files;
}

// Whether this system has a package that satisfies one alternative such as "libzip4 (>= 1.6.0)".
bool satisfiedHere(const QString &alternative)
{
    // Matches a name, an optional ":arch" qualifier and an optional "(op version)". For "libzip4
    // (>= 1.6.0)" the captures are "libzip4", ">=" and "1.6.0". Text in any other form counts as
    // not satisfied.
    static const QRegularExpression form(QStringLiteral("^([a-z0-9.+-]+)(?::[a-z0-9]+)?(?: \\(([<>=]+) ([^)]+)\\))?$"));
    const QRegularExpressionMatch match = form.match(alternative.trimmed());
    if (!match.hasMatch())
        return false;
    // The query prints the status and the version separated by '|', e.g. "install ok installed|"
    // followed by the installed version.
    const ProcessOutput status =
        runProcess(QStringLiteral("dpkg-query"),
                   {QStringLiteral("-W"), QStringLiteral("-f=${Status}|${Version}"), match.captured(1)});
    const QStringList fields = text(status.out).split(u'|');
    // A package that is unknown, removed or only partly installed fails here, and so does output
    // of any other shape.
    if (status.exitCode != 0 || fields.size() != 2 || fields[0] != u"install ok installed")
        return false;
    // An alternative with no version relation only needs the package to be present.
    if (match.captured(2).isEmpty())
        return true;
    // Turns the control-file operators into the words dpkg --compare-versions takes, e.g. ">="
    // becomes "ge".
    const QString relation = QMap<QString, QString>{
        {QStringLiteral(">="), QStringLiteral("ge")},
        {QStringLiteral("<="), QStringLiteral("le")},
        {QStringLiteral(">>"), QStringLiteral("gt")},
        {QStringLiteral("<<"), QStringLiteral("lt")},
        {QStringLiteral("="),
         QStringLiteral("eq")}}.value(match.captured(2));
    // Exit code 0 means the relation holds. For the example above, the installed version must be
    // ge 1.6.0.
    return runProcess(QStringLiteral("dpkg"),
                      {QStringLiteral("--compare-versions"), fields[1], relation, match.captured(3)})
               .exitCode == 0;
}

} // namespace

TEST(DebianPackage, HoldsEveryInstalledFileAndInstallsIntoAScratchRoot)
{
    // Skips instead of failing when any of these tools is missing, since the package can then be
    // neither built nor read.
    for (const char *tool : {"dpkg", "dpkg-deb", "dpkg-query", "dpkg-shlibdeps", "file"}) {
        if (findTool(QString::fromUtf8(tool)).isEmpty())
            GTEST_SKIP() << tool << " is not installed: no Debian package can be built or read here";
    }

    // Built as `cmake --build build --target package` builds it, into a folder of this test's own.
    TempDir out;
    // Runs cpack with the build tree's own configuration, and -B sends the .deb into this test's
    // folder.
    const ProcessOutput built =
        runProcess(QStringLiteral(QUILLSTOW_CPACK),
                   {QStringLiteral("--config"), QStringLiteral(QUILLSTOW_BINARY_DIR "/CPackConfig.cmake"),
                    QStringLiteral("-B"), out.path()});
    ASSERT_EQ(built.exitCode, 0) << built.describe();
    const QString architecture = text(runProcess(QStringLiteral("dpkg"), {QStringLiteral("--print-architecture")}).out);
    // Debian's name form is name_version_architecture.deb, e.g. quillstow_ followed by Version,
    // "_amd64" and ".deb" on an amd64 system.
    const QString package =
        out.filePath(QStringLiteral("quillstow_") + Version + u'_' + architecture + QStringLiteral(".deb"));
    // On failure, prints what cpack did write there.
    ASSERT_TRUE(QFileInfo::exists(package)) << QDir(out.path()).entryList().join(u' ').toStdString();

    // Reads one control field of the package with dpkg-deb -f.
    const auto field = [&](const char *name) {
        return text(
            runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), package, QString::fromUtf8(name)}).out);
    };
    EXPECT_EQ(field("Package"), QStringLiteral("quillstow"));
    EXPECT_EQ(field("Version"), Version);
    EXPECT_EQ(field("Architecture"), architecture);
    // A '<' shows that the maintainer has an address part, as in "Name <address>".
    EXPECT_TRUE(field("Maintainer").contains(u'<'));
    EXPECT_TRUE(field("Description").startsWith(QStringLiteral("desktop backup tool")));
    // Computed from the programs' libraries, and every one of them is at hand on this system.
    const QString depends = field("Depends");
    EXPECT_TRUE(depends.contains(QStringLiteral("libqt6core6"))) << depends.toStdString();
    EXPECT_TRUE(depends.contains(QStringLiteral("libzip"))) << depends.toStdString();
    // Depends is comma-separated, and each entry may list alternatives joined by '|'. An entry
    // passes when at least one of its alternatives is installed here.
    for (const QString &dependency : depends.split(u',', Qt::SkipEmptyParts)) {
        const QStringList alternatives = dependency.split(u'|');
        EXPECT_TRUE(std::any_of(alternatives.begin(), alternatives.end(), satisfiedHere)) << dependency.toStdString();
    }

    // Every file in place, owned by root, nothing outside /usr.
    const ProcessOutput listing = runProcess(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), package});
    ASSERT_EQ(listing.exitCode, 0) << listing.describe();
    QMap<QString, QString> modes;
    // Each line gives mode, owner/group, size, date, time and path. simplified() folds the runs of
    // spaces, so the path is the last column as long as it has no spaces.
    for (const QString &line : QString::fromUtf8(listing.out).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList columns = line.simplified().split(u' ');
        ASSERT_GE(columns.size(), 6) << line.toStdString();
        EXPECT_EQ(columns[1], QStringLiteral("root/root")) << line.toStdString();
        EXPECT_TRUE(columns.last().startsWith(QStringLiteral("./usr/"))) << line.toStdString();
        modes.insert(columns.last(), columns[0]);
    }
    const QMap<QString, QString> expected = expectedFiles();
    // Only the expected files are checked by mode. Extra files are not flagged here, but every
    // line already passed the owner and /usr checks above.
    for (auto it = expected.begin(); it != expected.end(); ++it)
        EXPECT_EQ(modes.value(it.key()), it.value()) << it.key().toStdString();

    // Installed into a scratch root with its own empty package database: the system's is left alone,
    // and the libraries come from the system as they would after apt resolved the dependencies.
    TempDir root;
    // dpkg --root needs these folders and a status file. Because the status file is empty, no
    // package is known there, which is why the install passes --force-depends.
    root.makeDir(QStringLiteral("var/lib/dpkg/info"));
    root.makeDir(QStringLiteral("var/lib/dpkg/updates"));
    root.writeFile(QStringLiteral("var/lib/dpkg/status"), {});
    // --force-not-root lets an ordinary user install into the scratch root.
    const ProcessOutput installed =
        runProcess(QStringLiteral("dpkg"), {QStringLiteral("--root=") + root.path(), QStringLiteral("--force-depends"),
                                            QStringLiteral("--force-not-root"), QStringLiteral("--install"), package});
    ASSERT_EQ(installed.exitCode, 0) << installed.describe();
    const ProcessOutput status =
        runProcess(QStringLiteral("dpkg"),
                   {QStringLiteral("--root=") + root.path(), QStringLiteral("--status"), QStringLiteral("quillstow")});
    EXPECT_TRUE(status.out.contains("Status: install ok installed")) << status.describe();

    // The program runs from the scratch root but loads its libraries from the system.
    const ProcessOutput version =
        runProcess(root.filePath(QStringLiteral("usr/bin/quillstow-run")), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.describe();
    // The output must be exactly the name, one space, Version and a newline.
    EXPECT_EQ(QString::fromUtf8(version.out), QStringLiteral("quillstow-run ") + Version + u'\n');

    // The unit starts the program the package installs.
    const QString unit =
        QString::fromUtf8(readWholeFile(root.filePath(QStringLiteral("usr/lib/systemd/user/quillstow.service"))));
    // The line must end with exactly " --watch". Only the program's file name is then looked up in
    // the root's usr/bin, so a bare name and /usr/bin/quillstow-run both pass.
    const QRegularExpressionMatch exec =
        QRegularExpression(QStringLiteral("^ExecStart=(\\S+) --watch$"), QRegularExpression::MultilineOption)
            .match(unit);
    ASSERT_TRUE(exec.hasMatch()) << unit.toStdString();
    EXPECT_TRUE(
        QFileInfo(root.filePath(QStringLiteral("usr/bin/")) + QFileInfo(exec.captured(1)).fileName()).isExecutable());

    // The manual page is the one in the source tree, and bash-completion finds the completion where
    // the package put it.
    const ProcessOutput manual =
        runProcess(QStringLiteral("gzip"),
                   {QStringLiteral("-dc"), root.filePath(QStringLiteral("usr/share/man/man1/quillstow-run.1.gz"))});
    // gzip -dc writes the decompressed page to standard output, and it must match the source
    // tree's page byte for byte.
    EXPECT_EQ(manual.out, readWholeFile(QStringLiteral(QUILLSTOW_SOURCE_DIR "/doc/quillstow-run.1")));
    if (QFileInfo::exists(QString::fromUtf8(BashCompletionScript))) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // bash-completion looks for completions under XDG_DATA_DIRS, here the scratch root. The
        // user folder points at a name that does not exist, so no completion of the user's own can
        // answer first.
        environment.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("usr/share")));
        environment.insert(QStringLiteral("BASH_COMPLETION_USER_DIR"), root.filePath(QStringLiteral("none")));
        const ProcessOutput loaded =
            runProcess(QStringLiteral("bash"),
                       {QStringLiteral("-c"),
                        QStringLiteral("source %1; __load_completion quillstow-run && complete -p quillstow-run")
                            .arg(QString::fromUtf8(BashCompletionScript))},
                       environment);
        // Success means the loader found the package's file and registered _quillstow_run for the
        // command.
        EXPECT_EQ(text(loaded.out), QStringLiteral("complete -F _quillstow_run quillstow-run")) << loaded.describe();
    }

    if (HasDesktopProgram) {
        // The menu entry starts the installed program, not one from the build's own prefix.
        const QString entry = root.filePath(QStringLiteral("usr/share/applications/quillstow.desktop"));
        // Takes the command after "Exec=", skipping an opening quote and stopping at a quote or a
        // space.
        const QRegularExpressionMatch command =
            QRegularExpression(QStringLiteral("^Exec=\"?([^\" ]+)"), QRegularExpression::MultilineOption)
                .match(QString::fromUtf8(readWholeFile(entry)));
        ASSERT_TRUE(command.hasMatch());
        // Either a bare name found on PATH or the packaged absolute path passes, and a path into
        // the build prefix fails.
        EXPECT_TRUE(command.captured(1) == u"quillstow" || command.captured(1) == u"/usr/bin/quillstow")
            << command.captured(1).toStdString();
        // The metainfo's launchable is the entry the package installs, and the whole tree validates.
        const QString appstreamcli = findTool(QStringLiteral("appstreamcli"));
        // Skipped when appstreamcli is missing. --no-net keeps validation offline.
        if (!appstreamcli.isEmpty()) {
            const ProcessOutput tree =
                runProcess(appstreamcli, {QStringLiteral("validate-tree"), QStringLiteral("--no-net"),
                                          root.filePath(QStringLiteral("usr"))});
            EXPECT_EQ(tree.exitCode, 0) << tree.describe();
        }
        const QString validator = findTool(QStringLiteral("desktop-file-validate"));
        if (!validator.isEmpty()) {
            const ProcessOutput valid = runProcess(validator, {entry});
            EXPECT_EQ(valid.exitCode, 0) << valid.describe();
            // Output must also be empty, so anything the validator reports fails the test, not
            // only what changes its exit code.
            EXPECT_TRUE(valid.out.isEmpty()) << valid.describe();
        }
    }
}
