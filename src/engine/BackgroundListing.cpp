/*
 * Runs buildFileList on its own thread from construction; take joins, then rethrows the listing's
 * exception or hands the list over, and the destructor joins if take never did.
 */
#include "engine/BackgroundListing.h"

#include <utility>

BackgroundListing::BackgroundListing(const QString &folder, const ListingOptions &options)
    : m_thread([this, folder, options] {
          try {
              buildFileList(m_list, folder, options);
          } catch (...) {
              m_failure = std::current_exception();
          }
      })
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
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
    return std::move(m_list);
}
