#include "widgets/GradientPanel.h"

#include <QCursor>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int AutoHideIntervalMs = 100;

} // namespace

TKel_gradient::TKel_gradient(QWidget *parent) : TKel_Custom_Panel(parent)
{
    setFrameShape(QFrame::NoFrame);
    resize(125, 125);
    m_autoHideTimer.setInterval(AutoHideIntervalMs);
    connect(&m_autoHideTimer, &QTimer::timeout, this, [this] { autoHideTick(QCursor::pos()); });
}

void TKel_gradient::setColor(TColor value)
{
    if (storeIfChanged(m_color, value))
        update();
}

void TKel_gradient::setColorStart(TColor value)
{
    if (value == m_colorStart)
        return;
    m_color = value;
    m_colorStart = value;
    update();
}

void TKel_gradient::setColorEnd(TColor value)
{
    if (storeIfChanged(m_colorEnd, value))
        update();
}

void TKel_gradient::setGradientStyle(TGradientStyle value)
{
    if (storeIfChanged(m_gradientStyle, value))
        update();
}

void TKel_gradient::setAutoHide(bool value)
{
    m_autoHide = value;
    // The timer only runs while there is something for it to do.
    if (m_autoHide)
        m_autoHideTimer.start();
    else
        m_autoHideTimer.stop();
}

void TKel_gradient::setElliptic(bool value)
{
    m_elliptic = value;
    rebuildShape();
}

void TKel_gradient::setEllipticRadius(int value)
{
    m_ellipticRadius = value;
    rebuildShape();
}

void TKel_gradient::setSizeable(bool value)
{
    if (!storeIfChanged(m_sizeable, value))
        return;
    setMouseTracking(value); // the pointer shape shows the resize corner
    update();
}

void TKel_gradient::rebuildShape()
{
    applyShape(*this, m_elliptic, m_ellipticRadius);
}

bool TKel_gradient::isAligned() const
{
    const QWidget *parent = parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<TKel_gradient *>(this)) >= 0;
}

QRect TKel_gradient::sizeGripArea() const
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QRect(width() - extent, height() - extent, extent, extent);
}

void TKel_gradient::paintTo(QPainter &painter) const
{
    const int w = width();
    const int h = height();
    KelCanvas canvas(painter);
    if (m_colorEnd == m_colorStart) {
        canvas.setBrushColor(m_colorStart);
        canvas.fillRect(0, 0, w, h);
    } else {
        GradientFill(canvas, CanvasRect{0, 0, w, h}, m_colorStart, m_colorEnd, m_gradientStyle);
    }
    if (m_sizeable) {
        const int r = m_ellipticRadius;
        canvas.setPen(InvertColor(m_colorStart), 1);
        canvas.line(w - r - 8, h, w, h - r - 8);
        canvas.line(w - r - 4, h, w, h - r - 4);
    }
}

void TKel_gradient::autoHideTick(const QPoint &cursorOnScreen)
{
    if (!m_autoHide)
        return;
    const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
    const bool inside = cursorOnScreen.x() > onScreen.left() && cursorOnScreen.x() < onScreen.right() &&
                        cursorOnScreen.y() > onScreen.top() && cursorOnScreen.y() < onScreen.bottom();
    setVisible(inside);
}

void TKel_gradient::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTo(painter);
}

void TKel_gradient::resizeEvent(QResizeEvent *event)
{
    TKel_Custom_Panel::resizeEvent(event);
    rebuildShape();
}

void TKel_gradient::mousePressEvent(QMouseEvent *event)
{
    if (m_sizeable && sizeGripArea().contains(event->position().toPoint())) {
        m_sizing = true;
    } else if (!isAligned()) {
        m_moving = true;
    } else {
        TKel_Custom_Panel::mousePressEvent(event);
        return;
    }
    m_dragStart = event->globalPosition().toPoint();
    m_dragGeometry = geometry();
    event->accept();
}

void TKel_gradient::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint delta = event->globalPosition().toPoint() - m_dragStart;
    if (m_moving) {
        move(m_dragGeometry.topLeft() + delta);
    } else if (m_sizing) {
        resize(std::max(m_dragGeometry.width() + delta.x(), 1), std::max(m_dragGeometry.height() + delta.y(), 1));
    } else {
        if (m_sizeable)
            setCursor(sizeGripArea().contains(event->position().toPoint()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
        TKel_Custom_Panel::mouseMoveEvent(event);
    }
}

void TKel_gradient::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_moving && !m_sizing) {
        TKel_Custom_Panel::mouseReleaseEvent(event);
        return;
    }
    const bool moved = m_moving;
    m_moving = false;
    m_sizing = false;
    // The parent arranges its other controls around the panel's new place.
    if (parentWidget() && parentWidget()->layout())
        parentWidget()->layout()->invalidate();
    if (moved)
        emit OnMove(this);
    else
        emit OnSize(this);
}
