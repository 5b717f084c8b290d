/*
 * Watches another widget through an event filter and keeps m_control at a recorded offset from it.
 * It calls back when that widget moves, is resized or changes its enabled state. The QPointer
 * empties itself when the other widget is destroyed.
 */
#include "widgets/LinkFollower.h"

#include <QEvent>

LinkFollower::LinkFollower(QWidget &control, std::function<void()> follow, std::function<void(bool)> enabledChanged)
    : m_control(control), m_follow(std::move(follow)), m_enabledChanged(std::move(enabledChanged))
{
}

LinkFollower::~LinkFollower()
{
    setLinkedTo(nullptr);
}

void LinkFollower::setLinkedTo(QWidget *other)
{
    // Linking a control to itself counts as unlinking.
    if (other == &m_control)
        other = nullptr;
    if (m_other == other)
        return;
    if (m_other)
        m_other->removeEventFilter(this);
    m_other = other;
    if (m_other) {
        m_other->installEventFilter(this);
        recordOffset();
    }
}

QPoint LinkFollower::otherPosition() const
{
    QWidget *parent = m_control.parentWidget();
    // With a shared parent, or no parent, the plain position is already in the right coordinates;
    // otherwise it is mapped through the screen.
    if (!m_other || m_other->parentWidget() == parent || !parent)
        return m_other ? m_other->pos() : QPoint();
    return parent->mapFromGlobal(m_other->mapToGlobal(QPoint(0, 0)));
}

void LinkFollower::recordOffset()
{
    if (m_other)
        m_offset = m_control.pos() - otherPosition();
}

void LinkFollower::moveToLinked()
{
    if (m_other)
        m_control.move(otherPosition() + m_offset);
}

bool LinkFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_other) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            m_follow();
            break;
        case QEvent::EnabledChange:
            m_enabledChanged(m_other->isEnabled());
            break;
        default:
            break;
        }
    }
    // The event always goes on to the watched control.
    return QObject::eventFilter(watched, event);
}
