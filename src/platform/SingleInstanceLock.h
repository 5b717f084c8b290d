#pragma once

// Tells whether another running program holds an instance name, so that a second start can end
// itself. The name is a lock on <lock folder>/<Instance>.lock, held open for the component's
// lifetime; the kernel releases it when the process ends, however it ends.

#include <QObject>
#include <QString>

class SingleInstanceLock : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)
    Q_PROPERTY(QString Instance READ instance WRITE setInstance)
    Q_PROPERTY(bool Exists READ exists WRITE setExists)

public:
    explicit SingleInstanceLock(QObject *parent = nullptr);
    ~SingleInstanceLock() override;

    QString Version() const;

    QString instance() const { return m_instance; }
    void setInstance(const QString &name) { m_instance = name; }

    bool exists() const { return m_exists; }
    void setExists(bool) {} // the result of the check is not settable

    // $XDG_RUNTIME_DIR (or the temporary folder) unless set.
    QString lockFolder() const { return m_lockFolder; }
    void setLockFolder(const QString &folder) { m_lockFolder = folder; }
    QString lockFilePath() const;
    // The lock file's name for an instance name.
    static QString lockFileName(const QString &instance);

    // Why the check could not take the name when no other program holds it (the lock file is a link, or
    // cannot be opened or locked); empty when the name was free or another running program holds it.
    // Either way Exists is true: a failed check never lets two programs run.
    QString failure() const { return m_failure; }

    // The owner calls this once, when its properties are set and onExists is connected: checks the
    // name and fires onExists when another running program holds it. Later calls do nothing.
    void loaded();

signals:
    void onExists(QObject *sender);

private:
    bool takeName();
    void setFailure(int error);

    QString m_instance = QStringLiteral("SingleInstance");
    QString m_lockFolder;
    QString m_failure;
    int m_lockFd = -1;
    bool m_exists = false;
    bool m_loaded = false;
};
