#pragma once

// A self-painted progress bar: a colour run from colorStart to colorEnd laid over the whole bar, the
// unfilled part in colorBack, optional step separators, a border, and a text (Caption, or the position
// as a number). Painted into an owned off-screen image that is copied to the screen in one go.

#include "widgets/WidgetBases.h"
#include "widgets/Drawing.h"

#include <QImage>

class ProgressBar : public PaintBoxBase
{
    Q_OBJECT
    Q_PROPERTY(double Min READ Min WRITE setMin)
    Q_PROPERTY(double Max READ Max WRITE setMax)
    Q_PROPERTY(double Position READ Position WRITE setPosition)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    explicit ProgressBar(QWidget *parent = nullptr);

    // Min <= Position <= Max holds after every write.
    double Min() const { return m_min; }
    void setMin(double value);
    double Max() const { return m_max; }
    void setMax(double value);
    double Position() const { return m_position; }
    void setPosition(double value); // paints at once

    ColorValue colorBack() const { return m_colorBack; }
    void setColorBack(ColorValue value);
    ColorValue colorStart() const { return m_colorStart; }
    void setColorStart(ColorValue value);
    ColorValue colorEnd() const { return m_colorEnd; }
    void setColorEnd(ColorValue value);
    bool valueAsText() const { return m_valueAsText; }
    void setValueAsText(bool value);
    QString addToText() const { return m_addToText; }
    void setAddToText(const QString &value);
    bool Vertical() const { return m_vertical; }
    void setVertical(bool value);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int value);
    ColorValue colorBorder() const { return m_colorBorder; }
    void setColorBorder(ColorValue value);
    TextAlignment Alignment() const { return m_alignment; }
    void setAlignment(TextAlignment value);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &value);
    int Steps() const { return m_steps; }
    void setSteps(int value);
    ComponentFont Font() const { return m_font; }
    void setFont(const ComponentFont &value);

    // The filled fraction, 0..1, in whole steps when Steps > 0.
    double filledFraction() const;
    // The text drawn over the bar.
    QString shownText() const;

    // Paints the whole bar at the widget's size; paintEvent does this into the off-screen image.
    void paintTo(QPainter &painter);

signals:
    void onClick(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void repaintNow();

    double m_min = 0;
    double m_max = 100;
    double m_position = 66;
    ColorValue m_colorBack = clWindow;
    ColorValue m_colorStart = clLime;
    ColorValue m_colorEnd = clRed;
    bool m_valueAsText = false;
    QString m_addToText = QStringLiteral("%");
    bool m_vertical = false;
    int m_borderWidth = 1;
    ColorValue m_colorBorder = clScrollBar;
    TextAlignment m_alignment = TextAlignment::Center;
    QString m_caption;
    int m_steps = 20;
    ComponentFont m_font;
    QImage m_bitmap;
};
