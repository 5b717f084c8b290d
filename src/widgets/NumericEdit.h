#pragma once

// A text edit field that can restrict typing to an integer, a decimal, a hexadecimal or a binary
// number, cleans its text on Enter and when it loses the focus (Filter), keeps a number within a
// range, and hands its value out as an integer, a double, a date-time or a binary text. Its
// background and font change while it has the focus and while the mouse is over it.
//
// The reading rules are those of Kel_edit_rules.h: the text as it stands, cleaned or not. ReadOnly,
// Enabled and the password character are QLineEdit's own (readOnly, enabled, echoMode). A QLineEdit
// always holds one line: Multiline and Wordwrap are kept as settings only.

#include "widgetmodels/EditRules.h"
#include "widgets/WidgetBases.h"
#include "widgets/Drawing.h"

class TKel_edit : public TKel_Custom_Edit
{
    Q_OBJECT
    Q_PROPERTY(qint64 asInteger READ asInteger WRITE setAsInteger)
    Q_PROPERTY(double asFloat READ asFloat WRITE setAsFloat)

public:
    explicit TKel_edit(QWidget *parent = nullptr);

    QString Version() const override;

    tkeleditmode EditMode() const { return m_editMode; }
    void setEditMode(tkeleditmode value);
    int Decimals() const { return m_decimals; }
    void setDecimals(int value);
    bool Wordwrap() const { return m_wordwrap; }
    void setWordwrap(bool value) { m_wordwrap = value; }
    bool Multiline() const { return m_multiline; }
    void setMultiline(bool value) { m_multiline = value; }
    TextAlignment Alignment() const { return m_alignment; }
    void setAlignment(TextAlignment value);
    using QLineEdit::setAlignment;

    TColor ColorIn() const { return m_colorIn; }
    void setColorIn(TColor value);
    TColor ColorOut() const { return m_colorOut; }
    void setColorOut(TColor value);
    TColor ColorMouse() const { return m_colorMouse; }
    void setColorMouse(TColor value);
    // The background shown now.
    TColor Color() const { return m_color; }
    void setColor(TColor value);

    bool ValueRange() const { return m_range.ValueRange; }
    void setValueRange(bool value) { m_range.ValueRange = value; }
    double ValueMin() const { return m_range.ValueMin; }
    void setValueMin(double value);
    double ValueMax() const { return m_range.ValueMax; }
    void setValueMax(double value);

    // The font shown now, and the three the states switch between.
    KelFont Font() const { return m_font; }
    void setFont(const KelFont &value);
    KelFont FontMouseOver() const { return m_fontMouseOver; }
    void setFontMouseOver(const KelFont &value);
    KelFont FontEditing() const { return m_fontEditing; }
    void setFontEditing(const KelFont &value);
    KelFont NormalFont() const { return m_fontNormal; }
    bool FontSynchronize() const { return m_fontSynchronize; }
    void setFontSynchronize(bool value) { m_fontSynchronize = value; }

    bool Elliptic() const { return m_elliptic; }
    void setElliptic(bool value);
    int EllipticRadius() const { return m_ellipticRadius; }
    void setEllipticRadius(int value);

    // Replaces Key by the null character when the mode does not take it at that 1-based column.
    void CheckKey(QChar &Key, int CharPosition) const;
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
    double Divide(double d);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyLook(TColor background, const KelFont &font);
    void synchronizeFonts(const KelFont &source, KelFont &first, KelFont &second);

    tkeleditmode m_editMode = tkeleditmode::mTextEdit;
    int m_decimals = 2;
    bool m_wordwrap = false;
    bool m_multiline = false;
    TextAlignment m_alignment = TextAlignment::Left;
    TColor m_colorIn = rgbColor(0xCA, 0xFF, 0xCA);
    TColor m_colorOut = clWindow;
    TColor m_colorMouse = rgbColor(0xFF, 0xFF, 0xB7);
    TColor m_color = clWindow;
    EditRange m_range;
    KelFont m_font;
    KelFont m_fontMouseOver;
    KelFont m_fontEditing;
    KelFont m_fontNormal; // forigfont
    bool m_fontSynchronize = true;
    bool m_elliptic = false;
    int m_ellipticRadius = 5;
    bool m_mouseOver = false;
    bool m_focused = false;
};
