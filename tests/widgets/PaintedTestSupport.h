#pragma once

// Shared pieces of the painted-component tests: rendering into an image and reading pixels back,
// a fixed desktop palette, and a counter of paint events.

#include "widgets/Colors.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QObject>
#include <QPainter>
#include <QPalette>
#include <QWidget>

// A colour no component paints in these tests: pixels still holding it were not painted.
inline constexpr ColorValue Unpainted = rgbColor(0x12, 0x34, 0x56);

inline ColorValue pixelAt(const QImage &image, int x, int y)
{
    const QRgb rgb = image.pixel(x, y);
    return rgbColor(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

// Renders a component through its paintTo at its own size, onto the unpainted colour.
template <class Component> QImage renderComponent(Component &component)
{
    QImage image(component.width(), component.height(), QImage::Format_RGB32);
    image.fill(toQColor(Unpainted));
    QPainter painter(&image);
    component.paintTo(painter);
    return image;
}

inline QImage blankImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(toQColor(Unpainted));
    return image;
}

// A desktop scheme with known colours, close to a classic light theme.
class FixedPalette
{
public:
    FixedPalette() : m_saved(QGuiApplication::palette())
    {
        QPalette palette = m_saved;
        palette.setColor(QPalette::Button, QColor(0xF0, 0xF0, 0xF0));
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Highlight, QColor(0x33, 0x99, 0xFF));
        palette.setColor(QPalette::Dark, QColor(0xA0, 0xA0, 0xA0));
        palette.setColor(QPalette::Text, Qt::black);
        QGuiApplication::setPalette(palette);
    }
    ~FixedPalette() { QGuiApplication::setPalette(m_saved); }

private:
    QPalette m_saved;
};

class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QObject *watched) { watched->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A left-button press and release at the given point of the widget.
inline void clickWithMouse(QWidget &widget, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
}
