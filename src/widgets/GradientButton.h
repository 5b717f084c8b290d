#pragma once

// A push button that paints its own face: a colour run between the state colour and gradientEnd, an
// optional LED mark, the caption placed by horizontal and vertical alignment, and a border that changes
// colour with the focus. The face colour follows the mouse: normal, mouse over, pressed, disabled.
// Focus, keyboard and clicks are the push button's own.

#include "widgets/WidgetBases.h"
#include "widgets/Drawing.h"

#include <QImage>
#include <QPushButton>

class GradientButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QString Version READ Version CONSTANT)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabledFlag)

public:
    enum class LedPosition
    {
        lpLeft,
        lpRight
    };
    Q_ENUM(LedPosition)
    enum class LedStyle
    {
        lsSquare,
        lsEllipse,
        lsBox,
        lsCheck,
        lsCheckBox,
        lsCross
    };
    Q_ENUM(LedStyle)
    enum class VerticalAlign
    {
        taVerticalCenter,
        taAlignTop,
        taAlignBottom
    };
    Q_ENUM(VerticalAlign)

    explicit GradientButton(QWidget *parent = nullptr);

    virtual QString Version() const;

    QWidget *LinkedTo() const { return m_link.linkedTo(); }
    void setLinkedTo(QWidget *control);
    // Moves the button to the linked control's position plus the recorded offset.
    virtual void followLinked();

    QString Caption() const { return text(); }
    void setCaption(const QString &value);
    // The button's own flag, apart from QWidget's: false changes the look and stops the LED toggle,
    // while the button still takes the focus and still reports clicks.
    bool Enabled() const { return m_enabled; }
    void setEnabledFlag(bool value);

    QImage glyph() const { return m_glyph; }
    void setGlyph(const QImage &value);
    ComponentFont Font() const { return m_font; }
    void setFont(const ComponentFont &value);
    ComponentFont fontMouseOver() const { return m_fontMouseOver; }
    void setFontMouseOver(const ComponentFont &value);

    bool ledExists() const { return m_ledExists; }
    void setLedExists(bool value);
    bool ledState() const { return m_ledState; }
    void setLedState(bool value);
    bool ledChangeOnClick() const { return m_ledChangeOnClick; }
    void setLedChangeOnClick(bool value) { m_ledChangeOnClick = value; }
    LedStyle ledStyle() const { return m_ledStyle; }
    void setLedStyle(LedStyle value);
    LedPosition ledPosition() const { return m_ledPosition; }
    void setLedPosition(LedPosition value);
    ColorValue ledColorOn() const { return m_ledColorOn; }
    void setLedColorOn(ColorValue value);
    ColorValue ledColorOff() const { return m_ledColorOff; }
    void setLedColorOff(ColorValue value);
    int ledHeight() const { return m_ledHeight; }
    void setLedHeight(int value) { m_ledHeight = value; }

    ColorValue Color() const { return m_color; }
    void setColor(ColorValue value);
    ColorValue colorOver() const { return m_colorOver; }
    void setColorOver(ColorValue value) { m_colorOver = value; }
    ColorValue colorDown() const { return m_colorDown; }
    void setColorDown(ColorValue value) { m_colorDown = value; }
    ColorValue colorDisabled() const { return m_colorDisabled; }
    void setColorDisabled(ColorValue value) { m_colorDisabled = value; }
    ColorValue gradientEnd() const { return m_gradientEnd; }
    void setGradientEnd(ColorValue value);
    GradientStyle gradientStyle() const { return m_gradientStyle; }
    void setGradientStyle(GradientStyle value);
    bool gradinetFlip() const { return m_gradinetFlip; }
    void setGradinetFlip(bool value) { m_gradinetFlip = value; }
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int value);
    ColorValue colorBorder() const { return m_colorBorder; }
    void setColorBorder(ColorValue value);
    ColorValue colorFocused() const { return m_colorFocused; }
    void setColorFocused(ColorValue value);
    bool Elliptic() const { return m_elliptic; }
    void setElliptic(bool value);
    int cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(int value);
    bool showCaption() const { return m_showCaption; }
    void setShowCaption(bool value);
    bool WordWrap() const { return m_wordWrap; }
    void setWordWrap(bool value);
    TextAlignment Alignment() const { return m_alignment; }
    void setAlignment(TextAlignment value);
    VerticalAlign VerticalAlignment() const { return m_verticalAlignment; }
    void setVerticalAlignment(VerticalAlign value);

    // The push button's click (fires onClick), then the LED toggle when Enabled and ledChangeOnClick.
    void Click();

    SettingsResult Settings(const QString &s);
    QString Settings() const;

    // Paints the face, LED, caption and border at the widget's size.
    void paintTo(QPainter &painter) const;

signals:
    void onClick(QObject *sender);
    void onMouseEnter(QObject *sender);
    void onMouseLeave(QObject *sender);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void handleClick();
    void rebuildShape();
    void paintCaption(QPainter &painter, const ComponentFont &font) const;

    LinkFollower m_link;
    bool m_enabled = true;
    QImage m_glyph;
    ComponentFont m_font;
    ComponentFont m_fontMouseOver;
    bool m_ledExists = false;
    bool m_ledState = false;
    bool m_ledChangeOnClick = false;
    LedStyle m_ledStyle = LedStyle::lsEllipse;
    LedPosition m_ledPosition = LedPosition::lpRight;
    ColorValue m_ledColorOn = clGreen;
    ColorValue m_ledColorOff = clRed;
    int m_ledHeight = 8;
    ColorValue m_color = clBtnFace;
    ColorValue m_colorOver = clBtnHighlight;
    ColorValue m_colorDown = rgbColor(0xA6, 0xCA, 0xF0);
    ColorValue m_colorDisabled = clBtnShadow;
    ColorValue m_gradientEnd = clWindow;
    GradientStyle m_gradientStyle = GradientStyle::gsVertical;
    bool m_gradinetFlip = false;
    int m_borderWidth = 1;
    ColorValue m_colorBorder = clActiveBorder;
    ColorValue m_colorFocused = clHighlight;
    bool m_elliptic = true;
    int m_cornerRadius = 5;
    bool m_showCaption = true;
    bool m_wordWrap = false;
    TextAlignment m_alignment = TextAlignment::Center;
    VerticalAlign m_verticalAlignment = VerticalAlign::taVerticalCenter;
    bool m_mouseOver = false; // fmouseover
    bool m_mouseDown = false; // fmousedown
};
