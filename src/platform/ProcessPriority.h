#pragma once

#include <QString>

// Process privileges do not exist on this platform: the step counts as successful.
bool setPrivilege(const QString &privilegeName, bool enable);

// Lowers the process priority (nice 10), as "Set application priority below normal" asks. A process
// that already runs at nice 10 or lower priority is left as it is.
bool setPriorityBelowNormal();
