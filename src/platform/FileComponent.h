#pragma once

#include "platform/ComponentBase.h"

#include <QString>
#include <QStringList>

// The non-visual file component. Its two properties are fixed when it is created.
class TKel_files : public TKel_Custom_Component
{
    Q_OBJECT
    Q_PROPERTY(bool OnlocalDrive READ OnlocalDrive CONSTANT)
    Q_PROPERTY(QString DiskSerial READ DiskSerial CONSTANT)

public:
    explicit TKel_files(QObject *parent = nullptr);

    bool OnlocalDrive() const { return m_onLocalDrive; }
    QString DiskSerial() const { return m_diskSerial; }

    // Asks the desktop, so it is defined in the GUI library (Kel_files_gui.cpp).
    bool ExploreFolder(const QString &Folder) const;
    // Clears List and adds "caption=value" lines for the version texts of the file; only the program's own
    // file has them here.
    void GetFileInfo(const QString &filename, QStringList &List) const;

private:
    bool m_onLocalDrive = false;
    QString m_diskSerial;
};
