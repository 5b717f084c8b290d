#include "widgets/NumericEdit.h"

#include "widgets/FontSync.h"

#include <QKeyEvent>

namespace {

constexpr int InitialWidth = 80;
constexpr int InitialHeight = 18;

KelFont variant(const KelFont &base, TColor color, bool bold, bool italic)
{
    KelFont font = base;
    font.color = color;
    font.font.setBold(bold);
    font.font.setItalic(italic);
    return font;
}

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

TKel_edit::TKel_edit(QWidget *parent) : TKel_Custom_Edit(parent), m_font(defaultKelFont())
{
    m_fontNormal = m_font;
    m_fontMouseOver = variant(m_font, clRed, m_font.font.bold(), true);
    m_fontEditing = variant(m_font, clNavy, true, m_font.font.italic());
    resize(InitialWidth, InitialHeight);
    applyLook(m_color, m_font);
}

QString TKel_edit::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

void TKel_edit::applyLook(TColor background, const KelFont &font)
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

void TKel_edit::setEditMode(tkeleditmode value)
{
    if (!storeIfChanged(m_editMode, value))
        return;
    Filter();
    update();
}

void TKel_edit::setDecimals(int value)
{
    if (!storeIfChanged(m_decimals, value))
        return;
    Filter();
    update();
}

void TKel_edit::setAlignment(TextAlignment value)
{
    if (storeIfChanged(m_alignment, value))
        QLineEdit::setAlignment(toQtAlignment(value));
}

void TKel_edit::setColorIn(TColor value)
{
    if (storeIfChanged(m_colorIn, value) && m_focused)
        applyLook(value, m_font);
}

void TKel_edit::setColorOut(TColor value)
{
    const TColor old = m_colorOut;
    if (storeIfChanged(m_colorOut, value) && !m_focused && !m_mouseOver && m_color == old)
        applyLook(value, m_font);
}

void TKel_edit::setColorMouse(TColor value)
{
    if (storeIfChanged(m_colorMouse, value) && m_mouseOver && !m_focused)
        applyLook(value, m_font);
}

void TKel_edit::setColor(TColor value)
{
    applyLook(value, m_font);
}

void TKel_edit::setValueMin(double value)
{
    if (!m_range.setValueMin(value))
        return;
    Filter();
    update();
}

void TKel_edit::setValueMax(double value)
{
    if (!m_range.setValueMax(value))
        return;
    Filter();
    update();
}

void TKel_edit::setFont(const KelFont &value)
{
    applyLook(m_color, value);
}

void TKel_edit::synchronizeFonts(const KelFont &source, KelFont &first, KelFont &second)
{
    if (!m_fontSynchronize)
        return;
    copyFontNameAndSize(first.font, source.font);
    copyFontNameAndSize(second.font, source.font);
}

void TKel_edit::setFontMouseOver(const KelFont &value)
{
    if (value == m_fontMouseOver)
        return;
    const bool shown = m_font == m_fontMouseOver;
    m_fontMouseOver = value;
    synchronizeFonts(value, m_fontEditing, m_fontNormal);
    if (m_mouseOver && shown)
        applyLook(m_color, value);
}

void TKel_edit::setFontEditing(const KelFont &value)
{
    if (value == m_fontEditing)
        return;
    const bool shown = m_font == m_fontEditing;
    m_fontEditing = value;
    synchronizeFonts(value, m_fontMouseOver, m_fontNormal);
    if (m_focused && shown)
        applyLook(m_color, value);
}

void TKel_edit::setElliptic(bool value)
{
    if (storeIfChanged(m_elliptic, value))
        applyShape(*this, m_elliptic, m_ellipticRadius);
}

void TKel_edit::setEllipticRadius(int value)
{
    if (storeIfChanged(m_ellipticRadius, value))
        applyShape(*this, m_elliptic, m_ellipticRadius);
}

void TKel_edit::CheckKey(QChar &Key, int CharPosition) const
{
    if (!editKeyAccepted(Key, CharPosition, m_editMode))
        Key = QChar(0);
}

void TKel_edit::Filter()
{
    if (m_editMode != tkeleditmode::mTextEdit)
        setText(editFilterText(text(), m_editMode, m_decimals, m_range));
}

qint64 TKel_edit::asInteger() const
{
    return editAsInteger(text(), m_editMode);
}

void TKel_edit::setAsInteger(qint64 I)
{
    setText(editIntegerText(I));
}

double TKel_edit::asFloat() const
{
    return editAsFloat(text(), m_editMode);
}

void TKel_edit::setAsFloat(double F)
{
    setText(editFloatText(F));
}

double TKel_edit::asDateTime() const
{
    return asFloat();
}

void TKel_edit::setAsDateTime(double DT)
{
    setAsFloat(DT);
}

QString TKel_edit::asBinary() const
{
    return editAsBinary(text(), m_editMode);
}

void TKel_edit::setAsBinary(const QString &AValue)
{
    setText(editCleanText(AValue, m_editMode));
}

double TKel_edit::Multiply(double d)
{
    const double x = asFloat() * d;
    setAsFloat(x);
    return x;
}

double TKel_edit::Divide(double d)
{
    const double x = editDivide(asFloat(), d);
    setAsFloat(x);
    return x;
}

void TKel_edit::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // Navigation keys type nothing, and Ctrl shortcuts (copy, paste, select all) are no characters.
    if (typed.size() != 1 || event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::MetaModifier)) {
        TKel_Custom_Edit::keyPressEvent(event);
        return;
    }
    QChar key = typed.front();
    const int column = (hasSelectedText() ? selectionStart() : cursorPosition()) + 1;
    CheckKey(key, column);
    if (key == u'\r')
        Filter();
    if (key.isNull() || isReadOnly()) {
        event->accept();
        return;
    }
    TKel_Custom_Edit::keyPressEvent(event);
}

void TKel_edit::focusInEvent(QFocusEvent *event)
{
    TKel_Custom_Edit::focusInEvent(event);
    if (m_focused)
        return;
    m_focused = true;
    if (!m_mouseOver)
        m_fontNormal = m_font;
    applyLook(m_colorIn, m_fontEditing);
}

void TKel_edit::focusOutEvent(QFocusEvent *event)
{
    TKel_Custom_Edit::focusOutEvent(event);
    if (!m_focused || !leavesTheField(event->reason()))
        return;
    m_focused = false;
    Filter();
    applyLook(m_colorOut, m_fontNormal);
}

void TKel_edit::enterEvent(QEnterEvent *event)
{
    TKel_Custom_Edit::enterEvent(event);
    m_mouseOver = true;
    if (m_focused) {
        applyLook(m_colorIn, m_fontNormal);
        return;
    }
    m_fontNormal = m_font;
    applyLook(m_colorMouse, m_fontMouseOver);
}

void TKel_edit::leaveEvent(QEvent *event)
{
    TKel_Custom_Edit::leaveEvent(event);
    m_mouseOver = false;
    if (m_focused)
        applyLook(m_colorIn, m_fontEditing);
    else
        applyLook(m_colorOut, m_fontNormal);
}

void TKel_edit::resizeEvent(QResizeEvent *event)
{
    TKel_Custom_Edit::resizeEvent(event);
    applyShape(*this, m_elliptic, m_ellipticRadius);
}
