#pragma once

// Doubles of the desktop services a window uses: they record what a window asks and answer as the test
// says, so no test opens a real dialog, folder chooser or web browser.

#include "platform/MessageHost.h"
#include "windows/DesktopOpener.h"
#include "windows/FolderChooser.h"
#include "windows/WindowServices.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class RecordingMessageHost final : public MessageHost
{
public:
    struct Shown
    {
        Kind kind;
        QString text;
        bool operator==(const Shown &) const = default;
    };

    QList<Shown> shown;
    QStringList questions;
    bool answer = true;
    int choice = -1; // the answer to a question with several answers
    // Runs while a box would be open, as the box's own event loop would let things happen.
    std::function<void()> whileShowing;

    void showMessage(Kind kind, const QString &text) override
    {
        shown.append({kind, text});
        if (whileShowing)
            whileShowing();
    }
    bool confirm(const QString &question) override
    {
        questions.append(question);
        if (whileShowing)
            whileShowing();
        return answer;
    }
    int choose(const QString &question, const QStringList &answers) override
    {
        questions.append(question + QStringLiteral(" [") + answers.join(QStringLiteral(" / ")) + u']');
        if (whileShowing)
            whileShowing();
        return choice;
    }

    QStringList texts() const
    {
        QStringList result;
        for (const Shown &s : shown)
            result.append(s.text);
        return result;
    }
};

class ScriptedFolderChooser final : public FolderChooser
{
public:
    QString folder; // the answer; empty: cancelled
    QStringList asked;

    QString chooseFolder(const QString &title, const QString &initialFolder, bool) override
    {
        asked.append(title + QStringLiteral(" | ") + initialFolder);
        return folder;
    }
};

class RecordingOpener final : public DesktopOpener
{
public:
    QList<QUrl> urls;
    QStringList folders;
    bool accepted = true;

    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return accepted;
    }
    bool exploreFolder(const QString &folder) override
    {
        folders.append(folder);
        return accepted;
    }
};

struct FakeWindowServices
{
    RecordingMessageHost messages;
    ScriptedFolderChooser folders;
    RecordingOpener opener;

    WindowServices services() { return {messages, folders, opener}; }
};
