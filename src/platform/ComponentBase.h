#pragma once

#include <QObject>
#include <QString>

// Base of the library's non-visual components. The widget bases live in WidgetBases (GUI library);
// this one stays in the core so that non-visual components work in the headless runner too.
class ComponentBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit ComponentBase(QObject *parent = nullptr);
    ~ComponentBase() override;

    virtual QString Version() const;

    // The desktop says the session ends (log-off or shutdown). The GUI wires the session manager's
    // commit-data request to this; every live component then fires onShutDown.
    static void notifyShutDown();

signals:
    void onShutDown(QObject *sender);
};
