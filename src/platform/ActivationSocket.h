#pragma once

// A running desktop program listens on a Unix socket in its data folder; a second start by the same user
// knocks there, so that the first one shows its window instead of the second ending without a sign. The
// socket is the user's alone (mode 0600 in the user's own data folder) and a knock from another user is
// ignored all the same.

#include <QObject>
#include <QString>

class QLocalServer;

class ActivationListener : public QObject
{
    Q_OBJECT

public:
    // Listens at socketPath. Whatever a program that ended left there is replaced if it is a socket of the
    // user's; anything else there is left alone and the listener stays deaf (failure() says why).
    explicit ActivationListener(const QString &socketPath, QObject *parent = nullptr);
    ~ActivationListener() override;

    bool listening() const;
    QString failure() const { return m_failure; }

signals:
    void activationRequested();

private:
    void acceptKnocks();

    QString m_path;
    QString m_failure;
    QLocalServer *m_server = nullptr;
};

// Knocks at the program listening at socketPath; false when none listens there (none runs, or it is a
// runner that does not listen). Waits a moment at most and writes nothing.
bool requestActivation(const QString &socketPath);
