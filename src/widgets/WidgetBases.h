#pragma once

// The component library's base classes over Qt. Each adds Version, onMouseEnter and onMouseLeave
// (fired when the pointer enters or leaves the control) and onShutDown (fired when the desktop says
// the session ends, whether or not it then does). The non-visual base lives in the core library.

#include "platform/ComponentBase.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

class QGuiApplication;

// Stores a property value; true when it changed (the writers that repaint only on a change).
template <class T> bool storeIfChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Connects the session manager's commit-data request to notifyShutDownAll. The desktop program
// calls this once at start.
void installShutDownNotice(QGuiApplication &app);
// Fires onShutDown on every live component, non-visual ones included.
void notifyShutDownAll();

// A windowed, self-painted control.
class PaintBoxBase : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit PaintBoxBase(QWidget *parent = nullptr);

    virtual QString Version() const;

signals:
    void onMouseEnter(QObject *sender);
    void onMouseLeave(QObject *sender);
    void onShutDown(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class PanelBase : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit PanelBase(QWidget *parent = nullptr);

    virtual QString Version() const;

signals:
    void onMouseEnter(QObject *sender);
    void onMouseLeave(QObject *sender);
    void onShutDown(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class EditBase : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit EditBase(QWidget *parent = nullptr);

    virtual QString Version() const;

signals:
    void onMouseEnter(QObject *sender);
    void onMouseLeave(QObject *sender);
    void onShutDown(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class LabelBase : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit LabelBase(QWidget *parent = nullptr);

    virtual QString Version() const;

signals:
    void onMouseEnter(QObject *sender);
    void onMouseLeave(QObject *sender);
    void onShutDown(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
