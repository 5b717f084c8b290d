#pragma once

// What the source still covers beyond its own entries: every folder that holds something of the source (a
// folder the file masks left out may still hold files that stay), and everything at or below a path the
// listing could not read. Nothing so covered may be deleted from the backup or reported as missing from the
// source.

#include "engine/FileList.h"

#include <string>
#include <string_view>
#include <unordered_set>

class SourceCoverage
{
public:
    explicit SourceCoverage(const FileList &source);

    // At or below a path the listing could not read (the whole tree when the root could not be read).
    bool unread(std::string_view relative) const;
    // A folder that still holds something of the source.
    bool holds(std::string_view relative);

private:
    void addParents(std::string_view relative);

    // Lets a set of strings be asked with a view.
    struct PathHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
    };

    const FileList &m_source;
    std::unordered_set<std::string_view> m_unread;
    std::unordered_set<std::string, PathHash, std::equal_to<>> m_holders;
    bool m_holdersBuilt = false;
};
