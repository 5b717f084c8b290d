#pragma once

// Asks the user for a folder. The windows take one, so a test answers instead of a real dialog.

#include <QString>

class FolderChooser
{
public:
    virtual ~FolderChooser() = default;
    // The chosen folder, or empty when the user cancelled.
    virtual QString chooseFolder(const QString &title, const QString &initialFolder, bool allowNewFolder) = 0;
};

// The desktop's folder dialog.
class QtFolderChooser final : public FolderChooser
{
public:
    QString chooseFolder(const QString &title, const QString &initialFolder, bool allowNewFolder) override;
};
