#pragma once

#include "engine/RunHost.h"

#include <functional>
#include <vector>

// Records what the archive step shows on the step bar; onProcessEvents stands in for the events that
// would run (a click on Abort, say).
class FakeRunHost final : public RunHost
{
public:
    struct StepDisplay
    {
        std::int64_t max = 0;
        std::int64_t position = 0;
        QString caption;
    };

    std::vector<StepDisplay> stepDisplays; // the step bar as it stood at each processEvents
    std::function<void()> onProcessEvents;

    void setBarVisible(Bar, bool) override {}
    void setBarMax(Bar bar, std::int64_t max) override
    {
        if (bar == Bar::Step)
            m_step.max = max;
    }
    void setBarPosition(Bar bar, std::int64_t position) override
    {
        if (bar == Bar::Step)
            m_step.position = position;
    }
    void setBarCaption(Bar bar, const QString &caption) override
    {
        if (bar == Bar::Step)
            m_step.caption = caption;
    }
    void processEvents() override
    {
        stepDisplays.push_back(m_step);
        if (onProcessEvents)
            onProcessEvents();
    }
    void restoreToFront() override {}
    bool ask(const QString &) override { return true; }
    void showError(const QString &) override {}
    bool showChangedFiles(const QStringList &) override { return true; }
    void setStatusText(const QString &) override {}
    QString caption() const override { return m_caption; }
    void setCaption(const QString &caption) override { m_caption = caption; }

private:
    StepDisplay m_step;
    QString m_caption;
};
