/*
 * Compares the source path's identity against the one recorded at construction; none recorded
 * means changed.
 */
#include "engine/SourceRootWatch.h"

#include <QFile>

SourceRootWatch::SourceRootWatch(const QString &source)
    : m_path(QFile::encodeName(source)), m_identity(identityOf(m_path))
{
}

bool SourceRootWatch::unchanged() const
{
    return m_identity && identityOf(m_path) == m_identity;
}
