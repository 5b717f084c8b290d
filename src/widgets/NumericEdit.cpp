/*
 * A QLineEdit-based field whose typing is checked key by key through editKeyAccepted for the
 * current NumericEditMode, whose text is cleaned by Filter on Enter and when the focus really
 * leaves, and whose value is read and written through the EditRules helpers. m_color and m_font
 * always hold what is shown: applyLook is the only place they change, and the focus and hover
 * handlers pick among colorIn, colorOut, colorMouse and fontEditing, fontNormal, fontMouseOver.
 * m_fontNormal is taken from m_font just before a hover or editing look replaces it. The
 * state-font setters compare against m_font to tell whether their font is on screen.
 */
#include "widgets/NumericEdit.h"

#include "widgets/FontSync.h"

#include <QKeyEvent>

namespace {

constexpr int InitialWidth = 80;
constexpr int InitialHeight = 18;

// A copy of base with its colour, bold and italic replaced; the constructor builds the hover font
// (red, italic) and the editing font (navy, bold) this way.
ComponentFont variant(const ComponentFont &base, ColorValue color, bool bold, bool italic)
{
    ComponentFont font = base;
    font.color = color;
    font.font.setBold(bold);
    font.font.setItalic(italic);
    return font;
}

// Left, and any value not listed, falls through to left alignment; every result is centred
// vertically.
Qt::Alignment toQtAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Left:
        break;
    case TextAlignment::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlignment::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

// Focus that moves to another window or to a popup menu comes back to the field unchanged; only a
// move to another control counts as leaving it.
bool leavesTheField(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

// m_font is set in the initialiser list because the body derives all three state fonts from it
// before applyLook shows the first look.
NumericEdit::NumericEdit(QWidget *parent) : EditBase(parent), m_font(defaultComponentFont())
{
    m_fontNormal = m_font;
    m_fontMouseOver = variant(m_font, clRed, m_font.font.bold(), true);
    m_fontEditing = variant(m_font, clNavy, true, m_font.font.italic());
    resize(InitialWidth, InitialHeight);
    applyLook(m_color, m_font);
}

QString NumericEdit::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

// Records the background and font along with the palette, so Color() and Font() report what is
// painted and the setters can compare against it.
void NumericEdit::applyLook(ColorValue background, const ComponentFont &font)
{
    m_color = background;
    m_font = font;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, toQColor(background));
    palette.setColor(QPalette::Text, toQColor(font.color));
    setPalette(palette);
    QLineEdit::setFont(font.font);
    update();
}

// Refilters the current text so it already meets the new mode; the same holds for the decimals and
// range setters below.
void NumericEdit::setEditMode(NumericEditMode value)
{
    if (!storeIfChanged(m_editMode, value))
        return;
    Filter();
    update();
}

void NumericEdit::setDecimals(int value)
{
    if (!storeIfChanged(m_decimals, value))
        return;
    Filter();
    update();
}

void NumericEdit::setAlignment(TextAlignment value)
{
    if (storeIfChanged(m_alignment, value))
        QLineEdit::setAlignment(toQtAlignment(value));
}

void NumericEdit::setColorIn(ColorValue value)
{
    if (storeIfChanged(m_colorIn, value) && m_focused)
        applyLook(value, m_font);
}

void NumericEdit::setColorOut(ColorValue value)
{
    // The new colour is shown only when the field is neither focused nor hovered and the
    // background on screen is still the old colorOut, so a background set through setColor is
    // kept.
    const ColorValue old = m_colorOut;
    if (storeIfChanged(m_colorOut, value) && !m_focused && !m_mouseOver && m_color == old)
        applyLook(value, m_font);
}

void NumericEdit::setColorMouse(ColorValue value)
{
    if (storeIfChanged(m_colorMouse, value) && m_mouseOver && !m_focused)
        applyLook(value, m_font);
}

void NumericEdit::setColor(ColorValue value)
{
    applyLook(value, m_font);
}

void NumericEdit::setValueMin(double value)
{
    if (!m_range.setValueMin(value))
        return;
    Filter();
    update();
}

void NumericEdit::setValueMax(double value)
{
    if (!m_range.setValueMax(value))
        return;
    Filter();
    update();
}

void NumericEdit::setFont(const ComponentFont &value)
{
    applyLook(m_color, value);
}

// Copies only the family and size from source into the two other state fonts; their colour, bold
// and italic stay. Nothing is copied when fontSynchronize is off.
void NumericEdit::synchronizeFonts(const ComponentFont &source, ComponentFont &first, ComponentFont &second)
{
    if (!m_fontSynchronize)
        return;
    copyFontNameAndSize(first.font, source.font);
    copyFontNameAndSize(second.font, source.font);
}

void NumericEdit::setFontMouseOver(const ComponentFont &value)
{
    if (value == m_fontMouseOver)
        return;
    // Must be decided before the assignment: afterwards m_font would be compared with the new
    // value instead of the old one.
    const bool shown = m_font == m_fontMouseOver;
    m_fontMouseOver = value;
    synchronizeFonts(value, m_fontEditing, m_fontNormal);
    if (m_mouseOver && shown)
        applyLook(m_color, value);
}

void NumericEdit::setFontEditing(const ComponentFont &value)
{
    if (value == m_fontEditing)
        return;
    const bool shown = m_font == m_fontEditing;
    m_fontEditing = value;
    synchronizeFonts(value, m_fontMouseOver, m_fontNormal);
    if (m_focused && shown)
        applyLook(m_color, value);
}

void NumericEdit::setElliptic(bool value)
{
    if (storeIfChanged(m_elliptic, value))
        applyShape(*this, m_elliptic, m_ellipticRadius);
}

void NumericEdit::setEllipticRadius(int value)
{
    if (storeIfChanged(m_ellipticRadius, value))
        applyShape(*this, m_elliptic, m_ellipticRadius);
}

void NumericEdit::checkKey(QChar &Key, int CharPosition) const
{
    if (!editKeyAccepted(Key, CharPosition, m_editMode))
        Key = QChar(0);
}

// Text mode leaves the text exactly as typed.
void NumericEdit::Filter()
{
    if (m_editMode != NumericEditMode::mTextEdit)
        setText(editFilterText(text(), m_editMode, m_decimals, m_range));
}

qint64 NumericEdit::asInteger() const
{
    return editAsInteger(text(), m_editMode);
}

void NumericEdit::setAsInteger(qint64 I)
{
    setText(editIntegerText(I));
}

double NumericEdit::asFloat() const
{
    return editAsFloat(text(), m_editMode);
}

void NumericEdit::setAsFloat(double F)
{
    setText(editFloatText(F));
}

double NumericEdit::asDateTime() const
{
    return asFloat();
}

void NumericEdit::setAsDateTime(double DT)
{
    setAsFloat(DT);
}

QString NumericEdit::asBinary() const
{
    return editAsBinary(text(), m_editMode);
}

void NumericEdit::setAsBinary(const QString &AValue)
{
    setText(editCleanText(AValue, m_editMode));
}

// Returns the product as computed, not a value read back from the text that setAsFloat writes.
double NumericEdit::Multiply(double d)
{
    const double x = asFloat() * d;
    setAsFloat(x);
    return x;
}

double NumericEdit::divide(double d)
{
    const double x = editDivide(asFloat(), d);
    setAsFloat(x);
    return x;
}

void NumericEdit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Navigation keys type nothing, and Ctrl shortcuts (copy, paste, select all) are no characters.
    if (typed.size() != 1 || event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::MetaModifier)) {
        EditBase::keyPressEvent(event);
        return;
    }
    QChar key = typed.front();
    // The column is 1-based, and with a selection it is where the selection starts, since the
    // typed key replaces it. Example: caret after "12", cursorPosition 2, column 3.
    const int column = (hasSelectedText() ? selectionStart() : cursorPosition()) + 1;
    checkKey(key, column);
    // Runs after checkKey, so Enter cleans the text only when the mode kept the carriage return.
    if (key == u'\r')
        Filter();
    // A refused key or a read-only field is accepted here, so nothing is typed and the key does
    // not travel on to the parent.
    if (key.isNull() || isReadOnly()) {
        event->accept();
        return;
    }
    EditBase::keyPressEvent(event);
}

void NumericEdit::focusInEvent(QFocusEvent *event)
{
    EditBase::focusInEvent(event);
    // Focus that left for another window or a popup kept m_focused true, so its return is skipped
    // and m_fontNormal is not overwritten by the editing font.
    if (m_focused)
        return;
    m_focused = true;
    if (!m_mouseOver)
        m_fontNormal = m_font;
    applyLook(m_colorIn, m_fontEditing);
}

void NumericEdit::focusOutEvent(QFocusEvent *event)
{
    EditBase::focusOutEvent(event);
    // Losing the focus to a window or a popup keeps the editing look and skips Filter.
    if (!m_focused || !leavesTheField(event->reason()))
        return;
    m_focused = false;
    Filter();
    applyLook(m_colorOut, m_fontNormal);
}

void NumericEdit::enterEvent(QEnterEvent *event)
{
    EditBase::enterEvent(event);
    m_mouseOver = true;
    if (m_focused) {
        applyLook(m_colorIn, m_fontNormal);
        return;
    }
    // Saves the shown font as the normal one before the hover font replaces it; leaveEvent
    // restores it.
    m_fontNormal = m_font;
    applyLook(m_colorMouse, m_fontMouseOver);
}

void NumericEdit::leaveEvent(QEvent *event)
{
    EditBase::leaveEvent(event);
    m_mouseOver = false;
    if (m_focused)
        applyLook(m_colorIn, m_fontEditing);
    else
        applyLook(m_colorOut, m_fontNormal);
}

void NumericEdit::resizeEvent(QResizeEvent *event)
{
    EditBase::resizeEvent(event);
    // The shape depends on the widget's size, so it is rebuilt on each resize.
    applyShape(*this, m_elliptic, m_ellipticRadius);
}
