#pragma once

#include <QObject>
#include <QString>

// Base of the library's non-visual components. The widget bases live in Kel_base (GUI library);
// this one stays in the core so that non-visual components work in the headless runner too.
class TKel_Custom_Component : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit TKel_Custom_Component(QObject *parent = nullptr);
    ~TKel_Custom_Component() override;

    virtual QString Version() const;

    // The desktop says the session ends (log-off or shutdown). The GUI wires the session manager's
    // commit-data request to this; every live component then fires OnShutDown.
    static void notifyShutDown();

signals:
    void OnShutDown(QObject *sender);
};
