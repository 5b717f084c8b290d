#include "engine/BackgroundListing.h"

#include <utility>

BackgroundListing::BackgroundListing(const QString &folder, const ListingOptions &options)
    : m_thread([this, folder, options] { BuildFileList(m_list, folder, options); })
{
}

BackgroundListing::~BackgroundListing()
{
    if (m_thread.joinable())
        m_thread.join();
}

FileList BackgroundListing::take()
{
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_list);
}
