#include "widgets/LinkFollower.h"

#include <QEvent>

KelLinkFollower::KelLinkFollower(QWidget &control, std::function<void()> follow,
                                 std::function<void(bool)> enabledChanged)
    : m_control(control), m_follow(std::move(follow)), m_enabledChanged(std::move(enabledChanged))
{
}

KelLinkFollower::~KelLinkFollower()
{
    setLinkedTo(nullptr);
}

void KelLinkFollower::setLinkedTo(QWidget *other)
{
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

QPoint KelLinkFollower::otherPosition() const
{
    QWidget *parent = m_control.parentWidget();
    if (!m_other || m_other->parentWidget() == parent || !parent)
        return m_other ? m_other->pos() : QPoint();
    return parent->mapFromGlobal(m_other->mapToGlobal(QPoint(0, 0)));
}

void KelLinkFollower::recordOffset()
{
    if (m_other)
        m_offset = m_control.pos() - otherPosition();
}

void KelLinkFollower::moveToLinked()
{
    if (m_other)
        m_control.move(otherPosition() + m_offset);
}

bool KelLinkFollower::eventFilter(QObject *watched, QEvent *event)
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
    return QObject::eventFilter(watched, event);
}
