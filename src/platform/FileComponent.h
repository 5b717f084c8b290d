#pragma once

#include "platform/ComponentBase.h"

#include <QString>
#include <QStringList>

// The non-visual file component. Its two properties are fixed when it is created.
class FileComponent : public ComponentBase
{
    Q_OBJECT
    Q_PROPERTY(bool OnlocalDrive READ onlocalDrive CONSTANT)
    Q_PROPERTY(QString DiskSerial READ diskSerial CONSTANT)

public:
    explicit FileComponent(QObject *parent = nullptr);

    bool onlocalDrive() const { return m_onLocalDrive; }
    QString diskSerial() const { return m_diskSerial; }

    // Asks the desktop, so it is defined in the GUI library (DesktopFileActions.cpp).
    bool exploreFolder(const QString &Folder) const;
    // Clears List and adds "caption=value" lines for the version texts of the file; only the program's own
    // file has them here.
    void getFileInfo(const QString &filename, QStringList &List) const;

private:
    bool m_onLocalDrive = false;
    QString m_diskSerial;
};
