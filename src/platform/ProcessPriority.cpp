#include "platform/ProcessPriority.h"

#include <cerrno>
#include <sys/resource.h>

namespace {

constexpr int BelowNormalNice = 10;

} // namespace

bool setPrivilege(const QString &, bool)
{
    return true;
}

bool setPriorityBelowNormal()
{
    // getpriority may return -1 as a real value; only errno tells a failure apart.
    errno = 0;
    const int current = getpriority(PRIO_PROCESS, 0);
    if (errno != 0)
        return false;
    if (current >= BelowNormalNice)
        return true;
    return setpriority(PRIO_PROCESS, 0, BelowNormalNice) == 0;
}
