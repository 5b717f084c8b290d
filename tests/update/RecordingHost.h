#pragma once

#include "update/UpdateHost.h"

#include <QStringList>
#include <QThread>

#include <functional>
#include <set>
#include <utility>
#include <vector>

// Records what the update client and flow report, and answers questions as scripted.
class RecordingHost final : public UpdateHost
{
public:
    QStringList lines;
    std::vector<std::pair<Kind, QString>> messages;
    QStringList questions;
    bool answer = false;
    QStringList explored;
    QStringList packages;     // handed to the package installer
    bool packageTaken = true; // what the package installer says
    int quits = 0;
    int progressEvents = 0;
    qint64 maximum = -1;
    qint64 position = -1;
    QString caption;
    QStringList captions;
    std::function<void()> whileAsking;      // runs inside confirm(), as a window's nested event loop would
    std::function<void()> whileProgressing; // runs at every progress position
    std::set<QThread *> threads;            // every thread a report came from

    void addUpdateLogLine(const QString &line, bool) override
    {
        threads.insert(QThread::currentThread());
        lines.append(line);
    }
    void clearUpdateLog() override { lines.clear(); }
    void setUpdateProgressMaximum(qint64 value) override { maximum = value; }
    void setUpdateProgressPosition(qint64 value) override
    {
        threads.insert(QThread::currentThread());
        position = value;
        ++progressEvents;
        if (whileProgressing)
            whileProgressing();
    }
    void setUpdateProgressCaption(const QString &text) override
    {
        caption = text;
        captions.append(text);
    }
    void exploreFolder(const QString &folder) override { explored.append(folder); }
    void quitApplication() override { ++quits; }
    bool openPackage(const QString &packageFile) override
    {
        packages.append(packageFile);
        return packageTaken;
    }
    void showMessage(Kind kind, const QString &text) override
    {
        threads.insert(QThread::currentThread());
        messages.emplace_back(kind, text);
    }
    bool confirm(const QString &question) override
    {
        threads.insert(QThread::currentThread());
        questions.append(question);
        if (whileAsking)
            whileAsking();
        return answer;
    }

    // The log lines without their "hh:mm:ss> " time prefix.
    QStringList texts() const
    {
        QStringList result;
        for (const QString &line : lines)
            result.append(line.mid(line.indexOf(QStringLiteral("> ")) + 2));
        return result;
    }
};
