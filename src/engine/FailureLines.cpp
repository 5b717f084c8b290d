#include "engine/FailureLines.h"

#include "engine/RunEndLine.h"

#include <array>

namespace {

// The starts of the detail lines ("..") that report a failed file or step.
constexpr std::array DetailFailures = {
    u"error",
    u"exception: ",
    u"failed to ",
    u"cannot ",
    u"not backed up: ",
    u"deletions skipped",
    u"source folder [",
    u"Aborted by user.",
    u"Skipped backing up ",
    u"content differs from the source: ",
};

// The starts of the lines of a run that ended early or of a log that could not be written.
constexpr std::array RunFailures = {
    u"Failed to locate S:",
    u"Archive folder doesn't exist ",
    u"error writing to log file.",
    u"- Failed to set ",
};

constexpr std::array FailedEnds = {RunEnd::FinishedWithErrors, RunEnd::Cancelled, RunEnd::Aborted, RunEnd::Failed};

} // namespace

bool reportsFailure(const QString &message)
{
    if (message.startsWith(u"..")) {
        const QStringView detail = QStringView(message).mid(2);
        if (detail.endsWith(u"interrupted by user."))
            return true;
        for (const char16_t *start : DetailFailures) {
            if (detail.startsWith(QStringView(start)))
                return true;
        }
        return false;
    }
    for (const RunEnd end : FailedEnds) {
        if (message.startsWith(runEndPrefix(end)))
            return true;
    }
    for (const char16_t *start : RunFailures) {
        if (message.startsWith(QStringView(start)))
            return true;
    }
    // A folder missing, shared with another item or replaced by a link: the item is skipped.
    return message.endsWith(u" Skipping.");
}
