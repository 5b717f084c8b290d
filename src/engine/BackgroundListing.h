#pragma once

// Lists a folder tree on a helper thread while the run goes on with other work, so that the two trees
// of a run are listed at the same time. The thread touches nothing but its own list and the tree; the
// list is handed over by take(), which waits for it, and the destructor waits too, so no thread ever
// outlives the step that started it.

#include "engine/BuildFileList.h"
#include "engine/FileList.h"

#include <QString>

#include <exception>
#include <thread>

class BackgroundListing
{
public:
    BackgroundListing(const QString &folder, const ListingOptions &options);
    ~BackgroundListing();
    BackgroundListing(const BackgroundListing &) = delete;
    BackgroundListing &operator=(const BackgroundListing &) = delete;

    // Waits for the listing and hands the list over; call once. What the listing threw (running out of
    // memory) is thrown here, on the run's own thread.
    FileList take();

private:
    FileList m_list;
    std::exception_ptr m_failure;
    std::thread m_thread;
};
