#pragma once

// What every window asks of the desktop: message boxes, a folder chooser, an opener for addresses and
// folders. The program passes the real ones; tests pass doubles, so no test opens a real dialog.

#include "platform/MessageHost.h"
#include "windows/DesktopOpener.h"
#include "windows/FolderChooser.h"
#include "windows/MessageBoxHost.h"

struct WindowServices
{
    MessageHost &messages;
    FolderChooser &folders;
    DesktopOpener &opener;
};

// The desktop's own services, owned in one place.
class QtWindowServices
{
public:
    WindowServices services() { return {m_messages, m_folders, m_opener}; }

private:
    QtMessageHost m_messages;
    QtFolderChooser m_folders;
    QtDesktopOpener m_opener;
};
