/*
 * Sets up the update tests against the test's own loopback server. The constructor writes
 * InternetUpdate.ini with the server's port and the trusted key, then scripts the replies: the
 * build check, the signed installer and the change notes. The helpers count build requests, strip
 * time stamps from memo lines and drive the modal update window. showUntilFlows closes the window
 * from a Poller once enough saved messages have appeared and the focus is back on the window.
 */
#include "UpdateWindowFixture.h"

#include "widgets/Memo.h"
#include "windows/UpdateWindow.h"
#include "windows/AboutWindow.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <limits>

UpdateWindows::UpdateWindows()
{
    writeUpdateSettings();
    // Build 5 is offered, and the signature covers the same name, build number and content.
    server.setReply("GETBUILD", "QuillstowInstall.exe", UpdateServer::Reply::lines({"YES", "5"}));
    serveInstaller(InstallerScript, key.signRelease(QStringLiteral("QuillstowInstall.exe"), 5, InstallerScript));
    server.setReply("GETFILE", "QuillstowInstall.txt", UpdateServer::Reply::file("What is new\r\nand fixed\r\n"));
}

void UpdateWindows::writeUpdateSettings(const QStringList &extra)
{
    const QStringList ini = QStringList{QStringLiteral("[UpdateSettings]"), QStringLiteral("Host=127.0.0.1"),
                                        QStringLiteral("Port=%1").arg(server.port()),
                                        QStringLiteral("TrustedKeys=") + key.publicKeyBase64()} +
                            extra;
    QFile file(location().DataFolder + QStringLiteral("InternetUpdate.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The lines are joined with CRLF, and the last line gets no line end.
    file.write(ini.join(QStringLiteral("\r\n")).toUtf8());
}

void UpdateWindows::serveInstaller(const QByteArray &installer, const QByteArray &signature, const QByteArray &name)
{
    server.setReply("GETFILE", name, UpdateServer::Reply::file(installer));
    server.setReply("GETFILE", name + ".sig", UpdateServer::Reply::file(signature));
}

int UpdateWindows::buildRequests() const
{
    int count = 0;
    for (const UpdateServer::Request &request : server.requests())
        count += request.command == "GETBUILD" ? 1 : 0;
    return count;
}

qint64 UpdateWindows::trickleSent() const
{
    // A client that never left counts as one that took everything.
    if (!waitFor([&] { return server.repliesEnded() >= 1; }))
        return std::numeric_limits<qint64>::max();
    return server.requests().at(0).bytesSent;
}

UpdateWindow &UpdateWindows::update() const
{
    return program->updateWindow();
}

AboutWindow &UpdateWindows::about() const
{
    return program->aboutWindow();
}

QString UpdateWindows::dataFolder() const
{
    QString folder = location().DataFolder;
    folder.chop(1);
    return folder;
}

QString UpdateWindows::checking() const
{
    return QStringLiteral("Checking updates on 127.0.0.1:%1..").arg(server.port());
}

QStringList UpdateWindows::memoTexts() const
{
    QStringList texts;
    const QStringList lines = update().UpdateLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    // For example, "stamp> Update Downloaded." becomes "Update Downloaded.". A line with no "> "
    // gives index -1, so only its first character is dropped.
    for (const QString &line : lines)
        texts.append(line.mid(line.indexOf(QStringLiteral("> ")) + 2));
    return texts;
}

void UpdateWindows::showUntilFlows(qsizetype flows)
{
    Poller closer([&] {
        if (!update().isVisible())
            return false;
        // Closed once the last box has handed the focus back; at once when a flow too many has run.
        const qsizetype done = desktop.messages.texts().count(savedText());
        // With flows = 1: at 0 saved messages it keeps waiting; at 1 it closes once checking has
        // ended and the focus is back on the window; at 2 it closes at once.
        if (done <= flows &&
            (update().checkingUpdates() || done < flows || QGuiApplication::focusWindow() != update().windowHandle()))
            return false;
        update().close();
        return true;
    });
    update().showModal();
    ASSERT_TRUE(closer.done());
}

void UpdateWindows::boxTakesTheFocusAndGivesItBack()
{
    // The focus may still be on its way back from the box before: then the modal window is the owner.
    QWidget *owner = QApplication::activeWindow() ? QApplication::activeWindow() : QApplication::activeModalWidget();
    QDialog box(owner);
    box.setModal(true);
    box.show();
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == box.windowHandle(); }, 2000));
    box.close();
    // The window system hands the focus back once the box is gone: after the box's caller has gone on.
    if (owner)
        QTimer::singleShot(0, owner, [owner] { owner->activateWindow(); });
}
