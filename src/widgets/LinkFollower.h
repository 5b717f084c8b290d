#pragma once

// Keeps a control at a fixed offset from another control (LinkedTo): the offset is recorded on
// linking and whenever the control itself is resized; when the other control moves or is resized
// the control follows, when its enabled state changes the control takes it, and when it is destroyed
// or unlinked the watch ends.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>

class LinkFollower : public QObject
{
public:
    // follow moves the control (the component's followLinked); enabledChanged passes the other
    // control's new enabled state.
    LinkFollower(QWidget &control, std::function<void()> follow, std::function<void(bool)> enabledChanged);
    ~LinkFollower() override;

    QWidget *linkedTo() const { return m_other; }
    void setLinkedTo(QWidget *other); // nullptr ends the watch

    void recordOffset();
    // Moves the control to the other control's position plus the recorded offset.
    void moveToLinked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPoint otherPosition() const; // in the control's parent's coordinates

    QWidget &m_control;
    std::function<void()> m_follow;
    std::function<void(bool)> m_enabledChanged;
    QPointer<QWidget> m_other;
    QPoint m_offset;
};
