#pragma once

// The component library's base classes over Qt. Each adds Version, OnMouseEnter and OnMouseLeave
// (fired when the pointer enters or leaves the control) and OnShutDown (fired when the desktop says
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
// Fires OnShutDown on every live component, non-visual ones included.
void notifyShutDownAll();

// A windowed, self-painted control.
class TKel_Custom_PaintBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit TKel_Custom_PaintBox(QWidget *parent = nullptr);

    virtual QString Version() const;

signals:
    void OnMouseEnter(QObject *sender);
    void OnMouseLeave(QObject *sender);
    void OnShutDown(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class TKel_Custom_Panel : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit TKel_Custom_Panel(QWidget *parent = nullptr);

    virtual QString Version() const;

signals:
    void OnMouseEnter(QObject *sender);
    void OnMouseLeave(QObject *sender);
    void OnShutDown(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class TKel_Custom_Edit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit TKel_Custom_Edit(QWidget *parent = nullptr);

    virtual QString Version() const;

signals:
    void OnMouseEnter(QObject *sender);
    void OnMouseLeave(QObject *sender);
    void OnShutDown(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

class TKel_Custom_Label : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)

public:
    explicit TKel_Custom_Label(QWidget *parent = nullptr);

    virtual QString Version() const;

signals:
    void OnMouseEnter(QObject *sender);
    void OnMouseLeave(QObject *sender);
    void OnShutDown(QObject *sender);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
};
