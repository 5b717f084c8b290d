#pragma once

// A panel whose background is a colour run. It can hide itself while the mouse is away, and the user
// can drag it (unless a layout places it) and resize it by its bottom-right corner.

#include "widgets/WidgetBases.h"
#include "widgets/Drawing.h"

#include <QTimer>

class GradientPanel : public PanelBase
{
    Q_OBJECT

public:
    explicit GradientPanel(QWidget *parent = nullptr);

    ColorValue Color() const { return m_color; }
    void setColor(ColorValue value);
    ColorValue colorStart() const { return m_colorStart; }
    void setColorStart(ColorValue value); // sets Color too
    ColorValue colorEnd() const { return m_colorEnd; }
    void setColorEnd(ColorValue value);
    GradientStyle gradientStyle() const { return m_gradientStyle; }
    void setGradientStyle(GradientStyle value);
    bool AutoHide() const { return m_autoHide; }
    void setAutoHide(bool value);
    bool resizeHorizontal() const { return m_resizeHorizontal; }
    void setResizeHorizontal(bool value) { m_resizeHorizontal = value; }
    bool resizeVertical() const { return m_resizeVertical; }
    void setResizeVertical(bool value) { m_resizeVertical = value; }
    bool Elliptic() const { return m_elliptic; }
    void setElliptic(bool value);
    int ellipticRadius() const { return m_ellipticRadius; }
    void setEllipticRadius(int value);
    bool Moveable() const { return m_moveable; }
    void setMoveable(bool value) { m_moveable = value; }
    bool Sizeable() const { return m_sizeable; }
    void setSizeable(bool value);

    // Whether a layout places the panel; such a panel is not moved by the mouse.
    bool isAligned() const;
    // The bottom-right corner area that resizes a Sizeable panel.
    QRect sizeGripArea() const;

    void paintTo(QPainter &painter) const;
    // One tick of the auto-hide timer: shown while the cursor is strictly inside the panel.
    void autoHideTick(const QPoint &cursorOnScreen);

signals:
    void onMove(QObject *sender);
    void onSize(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuildShape();

    ColorValue m_color = clBtnFace;
    ColorValue m_colorStart = clBtnFace;
    ColorValue m_colorEnd = clRed;
    GradientStyle m_gradientStyle = GradientStyle::gsHorCenter;
    bool m_autoHide = false;
    bool m_resizeHorizontal = false;
    bool m_resizeVertical = false;
    bool m_elliptic = false;
    int m_ellipticRadius = 5;
    bool m_moveable = false;
    bool m_sizeable = false;
    bool m_moving = false; // fMoving
    bool m_sizing = false; // fSizing
    QPoint m_dragStart;    // press position on screen
    QRect m_dragGeometry;  // geometry at the press
    QTimer m_autoHideTimer;
};
