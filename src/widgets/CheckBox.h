/*
 * Declares the check box: properties whose setters store and repaint, Click as the one place where
 * the state toggles and onClick fires, and paintTo, which draws from the stored state with any
 * painter and so needs no paint event. The protected event handlers feed hover, enabled changes
 * and left-button releases into that state.
 */
#pragma once

// A self-painted check box with a drawn mark, three fonts (normal, mouse over, disabled) and an onClick
// that passes the new state.

#include "widgets/WidgetBases.h"
#include "widgets/Drawing.h"

class CheckBox : public PaintBoxBase
{
    Q_OBJECT
    Q_PROPERTY(bool Checked READ Checked WRITE setChecked)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)

public:
    // paintTo converts this to MarkStyle by its underlying value, so the enumerator order decides
    // which mark is drawn.
    enum class LedStyle
    {
        LSSquare,
        LSEllipse,
        LSBox,
        LSCheck,
        LSCheckBox,
        LSCross
    };
    Q_ENUM(LedStyle)

    explicit CheckBox(QWidget *parent = nullptr);

    LedStyle Style() const { return m_style; }
    void setStyle(LedStyle value);
    bool wordwrap() const { return m_wordwrap; }
    void setWordwrap(bool value);
    // Any value other than Right lays out as Left: mark first, then text.
    TextAlignment Alignment() const { return m_alignment; } // Left or Right
    void setAlignment(TextAlignment value);
    QString Caption() const { return m_caption; }
    void setCaption(const QString &value);
    // Setting the state from code repaints but does not fire onClick.
    bool Checked() const { return m_checked; }
    void setChecked(bool value);
    bool ReadOnly() const { return m_readOnly; }
    // No repaint; it only stops Click from toggling.
    void setReadOnly(bool value) { m_readOnly = value; }
    ComponentFont Font() const { return m_font; }
    void setFont(const ComponentFont &value);
    ComponentFont fontMouseOver() const { return m_fontMouseOver; }
    void setFontMouseOver(const ComponentFont &value);
    ComponentFont fontDisabled() const { return m_fontDisabled; }
    void setFontDisabled(const ComponentFont &value);
    bool fontSync() const { return m_fontSync; }
    // Turning sync on does not align the fonts already set; it applies from the next font setter
    // on.
    void setFontSync(bool value) { m_fontSync = value; }
    ColorValue checkColorOn() const { return m_checkColorOn; }
    void setCheckColorOn(ColorValue value) { m_checkColorOn = value; }
    ColorValue checkColorOff() const { return m_checkColorOff; }
    void setCheckColorOff(ColorValue value) { m_checkColorOff = value; }
    int checkHeight() const { return m_checkHeight; }
    // Also sets the gap to the text, a third of it; like the mark colours, it takes effect only at
    // the next paint.
    void setCheckHeight(int value) { m_checkHeight = value; }
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool value);
    ColorValue Color() const { return m_color; }
    void setColor(ColorValue value);

    // The click: Checked toggles unless ReadOnly, then onClick fires with the state.
    void Click();

    void paintTo(QPainter &painter) const;

signals:
    void onClick(QObject *sender, bool Checked);
    void onMouseDown(QObject *sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void onMouseUp(QObject *sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setOneFont(ComponentFont &target, const ComponentFont &value);

    LedStyle m_style = LedStyle::LSCheck;
    bool m_wordwrap = true;
    TextAlignment m_alignment = TextAlignment::Left;
    QString m_caption = QStringLiteral("TKel_checkbox");
    bool m_checked = false;
    bool m_readOnly = false;
    ComponentFont m_font;
    ComponentFont m_fontMouseOver;
    ComponentFont m_fontDisabled;
    bool m_fontSync = true;
    ColorValue m_checkColorOn = clGreen;
    ColorValue m_checkColorOff = clRed;
    int m_checkHeight = 10;
    // When true, no background is painted behind the caption and Color is unused.
    bool m_transparent = true;
    ColorValue m_color = clBtnFace;
    // Set by enter and leave; selects fontMouseOver while the pointer is inside.
    bool m_mouseOver = false;
};
