/*
 * Turns a path from outside into the normal relative form and tests whether one path lies within
 * another, by whole names only.
 */
#include "restore/RestorePath.h"

#include <QList>

bool normalRelativePath(const QByteArray &path, std::string &normal)
{
    normal.clear();
    if (path.startsWith('/'))
        return false;
    for (const QByteArray &name : path.split('/')) {
        // Empty names from "//" or a trailing slash, and "." names, are dropped, so "./a//b/"
        // becomes "a/b".
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..")
            return false;
        if (!normal.empty())
            normal += '/';
        normal.append(name.constData(), static_cast<std::size_t>(name.size()));
    }
    return true;
}

bool pathHolds(std::string_view path, std::string_view relative)
{
    if (path.empty() || relative == path)
        return true;
    // The slash check keeps names from matching by prefix alone: "a/bc" is not held by "a/b",
    // since the character after "a/b" is 'c'.
    return relative.size() > path.size() && relative[path.size()] == '/' && relative.starts_with(path);
}
