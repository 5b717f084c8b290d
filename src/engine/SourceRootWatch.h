#pragma once

// The source folder as a run found it at its start: a disk unmounted, or a root swapped for a link or
// another folder, while the run goes on must not pass for the source.

#include "platform/FolderIdentity.h"

#include <QByteArray>
#include <QString>

#include <optional>

class SourceRootWatch
{
public:
    explicit SourceRootWatch(const QString &source);

    // The folder at the source's path is still the one found at the start.
    bool unchanged() const;

private:
    QByteArray m_path;
    std::optional<FileIdentity> m_identity;
};
