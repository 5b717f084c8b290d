/*
 * Paints a panel filled with one colour or a two-colour run and lets the mouse move it or resize
 * it from a corner grip. A press picks the drag kind (grip first, then a move when no layout holds
 * the panel) and records the screen position and geometry. Each mouse move applies its offset from
 * that fixed origin. The release clears the flags, lets the parent's layout re-place its children
 * and emits onMove or onSize. A 100 ms timer, running only while auto-hide is on, shows the panel
 * while the cursor is inside it and hides it otherwise; the widget shape follows the size, the
 * ellipse flag and the radius.
 */
#include "widgets/GradientPanel.h"

#include <QCursor>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

constexpr int AutoHideIntervalMs = 100;

} // namespace

GradientPanel::GradientPanel(QWidget *parent) : PanelBase(parent)
{
    setFrameShape(QFrame::NoFrame);
    resize(125, 125);
    m_autoHideTimer.setInterval(AutoHideIntervalMs);
    // autoHideTick takes the point as an argument; the timer supplies the live cursor position in
    // screen coordinates.
    connect(&m_autoHideTimer, &QTimer::timeout, this, [this] { autoHideTick(QCursor::pos()); });
}

void GradientPanel::setColor(ColorValue value)
{
    if (storeIfChanged(m_color, value))
        update();
}

void GradientPanel::setColorStart(ColorValue value)
{
    if (value == m_colorStart)
        return;
    m_color = value;
    m_colorStart = value;
    update();
}

void GradientPanel::setColorEnd(ColorValue value)
{
    if (storeIfChanged(m_colorEnd, value))
        update();
}

void GradientPanel::setGradientStyle(GradientStyle value)
{
    if (storeIfChanged(m_gradientStyle, value))
        update();
}

void GradientPanel::setAutoHide(bool value)
{
    m_autoHide = value;
    // The timer only runs while there is something for it to do.
    if (m_autoHide)
        m_autoHideTimer.start();
    else
        m_autoHideTimer.stop();
}

void GradientPanel::setElliptic(bool value)
{
    // There is no change check here: the shape is rebuilt on every call, as it is in
    // setEllipticRadius.
    m_elliptic = value;
    rebuildShape();
}

void GradientPanel::setEllipticRadius(int value)
{
    m_ellipticRadius = value;
    rebuildShape();
}

void GradientPanel::setSizeable(bool value)
{
    if (!storeIfChanged(m_sizeable, value))
        return;
    setMouseTracking(value); // the pointer shape shows the resize corner
    update();
}

void GradientPanel::rebuildShape()
{
    applyShape(*this, m_elliptic, m_ellipticRadius);
}

bool GradientPanel::isAligned() const
{
    const QWidget *parent = parentWidget();
    // indexOf takes a non-const widget pointer, hence the cast; -1 means the layout does not
    // manage this panel.
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<GradientPanel *>(this)) >= 0;
}

QRect GradientPanel::sizeGripArea() const
{
    // The grip is a square as wide as the style's scroll bar; with an extent of 16 on a 125×125
    // panel it is (109,109,16,16).
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return QRect(width() - extent, height() - extent, extent, extent);
}

void GradientPanel::paintTo(QPainter &painter) const
{
    const int w = width();
    const int h = height();
    Canvas canvas(painter);
    // Equal colours need no run, so a plain fill is used.
    if (m_colorEnd == m_colorStart) {
        canvas.setBrushColor(m_colorStart);
        canvas.fillRect(0, 0, w, h);
    } else {
        gradientFill(canvas, CanvasRect{0, 0, w, h}, m_colorStart, m_colorEnd, m_gradientStyle);
    }
    if (m_sizeable) {
        // The grip lines start the radius plus 8 and plus 4 pixels in from the corner so they stay
        // inside a rounded corner. With w = h = 125 and radius 5 they run from (112,125) to
        // (125,112) and from (116,125) to (125,116), drawn in invertColor of the start colour.
        const int r = m_ellipticRadius;
        canvas.setPen(invertColor(m_colorStart), 1);
        canvas.line(w - r - 8, h, w, h - r - 8);
        canvas.line(w - r - 4, h, w, h - r - 4);
    }
}

void GradientPanel::autoHideTick(const QPoint &cursorOnScreen)
{
    if (!m_autoHide)
        return;
    // This is the panel's rectangle in screen coordinates, so it can be compared with the global
    // cursor position.
    const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
    // Strict comparisons against QRect's inclusive right and bottom leave out the edge pixels. A
    // 125-wide panel at screen x 100 has right 224, so only x from 101 to 223 counts as inside.
    const bool inside = cursorOnScreen.x() > onScreen.left() && cursorOnScreen.x() < onScreen.right() &&
                        cursorOnScreen.y() > onScreen.top() && cursorOnScreen.y() < onScreen.bottom();
    // The timer keeps ticking while the panel is hidden, so the panel reappears once the cursor
    // comes back over its area.
    setVisible(inside);
}

void GradientPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintTo(painter);
}

void GradientPanel::resizeEvent(QResizeEvent *event)
{
    PanelBase::resizeEvent(event);
    // The shape depends on the size, so it is rebuilt after every resize.
    rebuildShape();
}

void GradientPanel::mousePressEvent(QMouseEvent *event)
{
    // The grip takes precedence, so a sizeable panel is resized from its corner even when it could
    // also be moved.
    if (m_sizeable && sizeGripArea().contains(event->position().toPoint())) {
        m_sizing = true;
    } else if (!isAligned()) {
        m_moving = true;
    } else {
        // For an aligned panel pressed outside the grip, the press goes to the base class and no
        // drag starts.
        PanelBase::mousePressEvent(event);
        return;
    }
    // Screen coordinates stay fixed while the panel moves under the mouse, so every later delta is
    // measured from this press.
    m_dragStart = event->globalPosition().toPoint();
    m_dragGeometry = geometry();
    event->accept();
}

void GradientPanel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint delta = event->globalPosition().toPoint() - m_dragStart;
    if (m_moving) {
        move(m_dragGeometry.topLeft() + delta);
    } else if (m_sizing) {
        // The size is clamped to at least 1 pixel each way: dragging a 125-wide panel 200 pixels
        // left gives max(-75, 1) = 1.
        resize(std::max(m_dragGeometry.width() + delta.x(), 1), std::max(m_dragGeometry.height() + delta.y(), 1));
    } else {
        if (m_sizeable)
            setCursor(sizeGripArea().contains(event->position().toPoint()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
        PanelBase::mouseMoveEvent(event);
    }
}

void GradientPanel::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_moving && !m_sizing) {
        PanelBase::mouseReleaseEvent(event);
        return;
    }
    const bool moved = m_moving;
    m_moving = false;
    m_sizing = false;
    // The parent arranges its other controls around the panel's new place.
    if (parentWidget() && parentWidget()->layout())
        parentWidget()->layout()->invalidate();
    // moved was copied before the flags were cleared; a sizing drag emits onSize instead.
    if (moved)
        emit onMove(this);
    else
        emit onSize(this);
}
