#pragma once

// A self-painted progress bar: a colour run from ColorStart to ColorEnd laid over the whole bar, the
// unfilled part in ColorBack, optional step separators, a border, and a text (Caption, or the position
// as a number). Painted into an owned off-screen image that is copied to the screen in one go.

#include "widgets/WidgetBases.h"
#include "widgets/Drawing.h"

#include <QImage>

class TKel_progressbar : public TKel_Custom_PaintBox
{
    Q_OBJECT
    Q_PROPERTY(double Min READ Min WRITE setMin)
    Q_PROPERTY(double Max READ Max WRITE setMax)
    Q_PROPERTY(double Position READ Position WRITE setPosition)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    explicit TKel_progressbar(QWidget *parent = nullptr);

    // Min <= Position <= Max holds after every write.
    double Min() const { return m_min; }
    void setMin(double value);
    double Max() const { return m_max; }
    void setMax(double value);
    double Position() const { return m_position; }
    void setPosition(double value); // paints at once

    TColor ColorBack() const { return m_colorBack; }
    void setColorBack(TColor value);
    TColor ColorStart() const { return m_colorStart; }
    void setColorStart(TColor value);
    TColor ColorEnd() const { return m_colorEnd; }
    void setColorEnd(TColor value);
    bool ValueAsText() const { return m_valueAsText; }
    void setValueAsText(bool value);
    QString AddToText() const { return m_addToText; }
    void setAddToText(const QString &value);
    bool Vertical() const { return m_vertical; }
    void setVertical(bool value);
    int BorderWidth() const { return m_borderWidth; }
    void setBorderWidth(int value);
    TColor ColorBorder() const { return m_colorBorder; }
    void setColorBorder(TColor value);
    TextAlignment Alignment() const { return m_alignment; }
    void setAlignment(TextAlignment value);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &value);
    int Steps() const { return m_steps; }
    void setSteps(int value);
    KelFont Font() const { return m_font; }
    void setFont(const KelFont &value);

    // The filled fraction, 0..1, in whole steps when Steps > 0.
    double filledFraction() const;
    // The text drawn over the bar.
    QString shownText() const;

    // Paints the whole bar at the widget's size; paintEvent does this into the off-screen image.
    void paintTo(QPainter &painter);

signals:
    void OnClick(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void repaintNow();

    double m_min = 0;
    double m_max = 100;
    double m_position = 66;
    TColor m_colorBack = clWindow;
    TColor m_colorStart = clLime;
    TColor m_colorEnd = clRed;
    bool m_valueAsText = false;
    QString m_addToText = QStringLiteral("%");
    bool m_vertical = false;
    int m_borderWidth = 1;
    TColor m_colorBorder = clScrollBar;
    TextAlignment m_alignment = TextAlignment::Center;
    QString m_caption;
    int m_steps = 20;
    KelFont m_font;
    QImage m_bitmap;
};
