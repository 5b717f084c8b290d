#pragma once

// A text edit field that can restrict typing to an integer, a decimal, a hexadecimal or a binary
// number, cleans its text on Enter and when it loses the focus (Filter), keeps a number within a
// range, and hands its value out as an integer, a double, a date-time or a binary text. Its
// background and font change while it has the focus and while the mouse is over it.
//
// The reading rules are those of EditRules.h: the text as it stands, cleaned or not. ReadOnly,
// Enabled and the password character are QLineEdit's own (readOnly, enabled, echoMode). A QLineEdit
// always holds one line: Multiline and Wordwrap are kept as settings only.

#include "widgetmodels/EditRules.h"
#include "widgets/WidgetBases.h"
#include "widgets/Drawing.h"

class NumericEdit : public EditBase
{
    Q_OBJECT
    Q_PROPERTY(qint64 asInteger READ asInteger WRITE setAsInteger)
    Q_PROPERTY(double asFloat READ asFloat WRITE setAsFloat)

public:
    explicit NumericEdit(QWidget *parent = nullptr);

    QString Version() const override;

    NumericEditMode editMode() const { return m_editMode; }
    void setEditMode(NumericEditMode value);
    int Decimals() const { return m_decimals; }
    void setDecimals(int value);
    bool wordwrap() const { return m_wordwrap; }
    void setWordwrap(bool value) { m_wordwrap = value; }
    bool multiline() const { return m_multiline; }
    void setMultiline(bool value) { m_multiline = value; }
    TextAlignment Alignment() const { return m_alignment; }
    void setAlignment(TextAlignment value);
    using QLineEdit::setAlignment;

    ColorValue colorIn() const { return m_colorIn; }
    void setColorIn(ColorValue value);
    ColorValue colorOut() const { return m_colorOut; }
    void setColorOut(ColorValue value);
    ColorValue colorMouse() const { return m_colorMouse; }
    void setColorMouse(ColorValue value);
    // The background shown now.
    ColorValue Color() const { return m_color; }
    void setColor(ColorValue value);

    bool valueRange() const { return m_range.valueRange; }
    void setValueRange(bool value) { m_range.valueRange = value; }
    double valueMin() const { return m_range.valueMin; }
    void setValueMin(double value);
    double valueMax() const { return m_range.valueMax; }
    void setValueMax(double value);

    // The font shown now, and the three the states switch between.
    ComponentFont Font() const { return m_font; }
    void setFont(const ComponentFont &value);
    ComponentFont fontMouseOver() const { return m_fontMouseOver; }
    void setFontMouseOver(const ComponentFont &value);
    ComponentFont fontEditing() const { return m_fontEditing; }
    void setFontEditing(const ComponentFont &value);
    ComponentFont normalFont() const { return m_fontNormal; }
    bool fontSynchronize() const { return m_fontSynchronize; }
    void setFontSynchronize(bool value) { m_fontSynchronize = value; }

    bool Elliptic() const { return m_elliptic; }
    void setElliptic(bool value);
    int ellipticRadius() const { return m_ellipticRadius; }
    void setEllipticRadius(int value);

    // Replaces Key by the null character when the mode does not take it at that 1-based column.
    void checkKey(QChar &Key, int CharPosition) const;
    void Filter();

    qint64 asInteger() const;
    void setAsInteger(qint64 I);
    double asFloat() const;
    void setAsFloat(double F);
    double asDateTime() const;
    void setAsDateTime(double DT);
    QString asBinary() const;
    void setAsBinary(const QString &AValue);
    double Multiply(double d);
    double divide(double d);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLook(ColorValue background, const ComponentFont &font);
    void synchronizeFonts(const ComponentFont &source, ComponentFont &first, ComponentFont &second);

    NumericEditMode m_editMode = NumericEditMode::mTextEdit;
    int m_decimals = 2;
    bool m_wordwrap = false;
    bool m_multiline = false;
    TextAlignment m_alignment = TextAlignment::Left;
    ColorValue m_colorIn = rgbColor(0xCA, 0xFF, 0xCA);
    ColorValue m_colorOut = clWindow;
    ColorValue m_colorMouse = rgbColor(0xFF, 0xFF, 0xB7);
    ColorValue m_color = clWindow;
    EditRange m_range;
    ComponentFont m_font;
    ComponentFont m_fontMouseOver;
    ComponentFont m_fontEditing;
    ComponentFont m_fontNormal; // forigfont
    bool m_fontSynchronize = true;
    bool m_elliptic = false;
    int m_ellipticRadius = 5;
    bool m_mouseOver = false;
    bool m_focused = false;
};
