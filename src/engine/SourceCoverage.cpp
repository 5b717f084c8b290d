#include "engine/SourceCoverage.h"

#include "engine/TargetTree.h"

SourceCoverage::SourceCoverage(const FileList &source) : m_source(source)
{
    for (const FileList::Problem &problem : source.problems())
        m_unread.insert(problem.relativePath);
}

bool SourceCoverage::unread(std::string_view relative) const
{
    if (m_unread.empty())
        return false;
    if (m_unread.contains(std::string_view()))
        return true;
    for (std::string_view path = relative; !path.empty(); path = parentOf(path)) {
        if (m_unread.contains(path))
            return true;
    }
    return false;
}

bool SourceCoverage::holds(std::string_view relative)
{
    // Built at the first question: a run that deletes no folder never pays for it.
    if (!m_holdersBuilt) {
        m_holdersBuilt = true;
        for (qsizetype i = 0; i < m_source.count(); ++i)
            addParents(m_source.relativePath(i));
        for (const std::string_view path : m_unread)
            addParents(path);
    }
    return m_holders.contains(relative);
}

void SourceCoverage::addParents(std::string_view relative)
{
    // A parent already known has had its own parents added.
    for (std::string_view parent = parentOf(relative); !parent.empty(); parent = parentOf(parent)) {
        if (m_holders.contains(parent))
            break;
        m_holders.emplace(parent);
    }
}
