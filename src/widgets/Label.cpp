/*
 * Draws a QLabel caption over an optional background and a shadow copy, which is offset and turned
 * by Angle. The caption's colour comes from the palette and changes with mouse-over and enabled
 * state. A left click released inside the label opens GotoUrl through a replaceable opener,
 * limited to http and https, and emits onClick. A LinkFollower keeps the label at its offset from
 * LinkedTo and copies that control's enabled state. Settings reads and writes the look keys as
 * text.
 */
#include "widgets/Label.h"

#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

// m_font is declared before m_fontShadow, so the shadow font can start as a copy of the caption
// font. The follower moves the label through followLinked and mirrors the linked control's enabled
// state through setEnabled.
Label::Label(QWidget *parent)
    : LabelBase(parent), m_link(
                             *this, [this] { followLinked(); }, [this](bool enabled) { setEnabled(enabled); }),
      m_font{defaultComponentFont().font, clBlack}, m_fontShadow{m_font.font, clBtnShadow},
      m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    // QLabel::setFont is called by name because this class's own setFont takes a ComponentFont.
    QLabel::setFont(m_font.font);
    applyTextColor();
}

void Label::setLinkedTo(QWidget *control)
{
    m_link.setLinkedTo(control);
}

void Label::followLinked()
{
    m_link.moveToLinked();
}

void Label::setColorMouse(ColorValue value)
{
    m_colorMouse = value;
    applyTextColor();
}

void Label::setColorDisabled(ColorValue value)
{
    m_colorDisabled = value;
    applyTextColor();
}

void Label::setShadow(bool value)
{
    if (storeIfChanged(m_shadow, value))
        update();
}

void Label::setAngle(int value)
{
    if (storeIfChanged(m_angle, value))
        update();
}

void Label::setColor(ColorValue value)
{
    if (storeIfChanged(m_color, value))
        update();
}

void Label::setFont(const ComponentFont &value)
{
    m_font = value;
    QLabel::setFont(m_font.font);
    applyTextColor();
}

void Label::setFontShadow(const ComponentFont &value)
{
    m_fontShadow = value;
    update();
}

void Label::setTransparent(bool value)
{
    if (storeIfChanged(m_transparent, value))
        update();
}

ColorValue Label::textColor() const
{
    // The mouse-over colour wins over the disabled colour.
    if (m_mouseOver)
        return m_colorMouse;
    return isEnabled() ? m_font.color : m_colorDisabled;
}

void Label::applyTextColor()
{
    // The label's own drawing takes the text colour from the palette, in every colour group.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, toQColor(textColor()));
    // The palettes are compared first, so an unchanged colour causes no palette change or repaint.
    if (palette != this->palette())
        setPalette(palette);
}

void Label::Click()
{
    if (m_gotoUrl.isEmpty())
        return;
    // Only a web address is ever opened, and never as a command line.
    if (!m_gotoUrl.contains(QStringLiteral("http:"), Qt::CaseInsensitive) &&
        !m_gotoUrl.contains(QStringLiteral("https:"), Qt::CaseInsensitive))
        m_gotoUrl.prepend(QStringLiteral("http://"));
    const QUrl url(m_gotoUrl.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        m_openUrl(url); // a failure to open is ignored
    // onClick fires for any non-empty GotoUrl, whether or not the address was opened.
    emit onClick(this);
}

SettingsResult Label::Settings(const QString &s)
{
    LookTextReader reader(s);
    // Each key found is applied through its setter, so the palette update and repaint follow.
    reader.applyColor(QStringLiteral("colormouse"), [this](ColorValue v) { setColorMouse(v); });
    reader.applyBoolean(QStringLiteral("shadow"), [this](bool v) { setShadow(v); });
    reader.applyInteger(QStringLiteral("shadowoffset"), [this](int v) { setShadowOffset(v); });
    // The fonts are read into copies of the current ones and set back, which reapplies the font
    // and the text colour.
    ComponentFont font = m_font;
    reader.applyFont(QStringLiteral("font"), font);
    setFont(font);
    ComponentFont fontShadow = m_fontShadow;
    reader.applyFont(QStringLiteral("fontshadow"), fontShadow);
    setFontShadow(fontShadow);
    return reader.result();
}

QString Label::Settings() const
{
    LookTextWriter writer;
    // Writes the same five keys that the reading overload takes.
    writer.addColor(QStringLiteral("colormouse"), m_colorMouse);
    writer.addBoolean(QStringLiteral("shadow"), m_shadow);
    writer.addInteger(QStringLiteral("shadowoffset"), m_shadowOffset);
    writer.addFont(QStringLiteral("font"), m_font);
    writer.addFont(QStringLiteral("fontshadow"), m_fontShadow);
    return writer.text();
}

void Label::paintEvent(QPaintEvent *event)
{
    {
        // The painter lives in its own block and is gone before QLabel::paintEvent opens its own
        // painter on the same widget; Qt allows only one active painter per device.
        QPainter painter(this);
        // clNone means no background fill even when the label is not transparent.
        if (!m_transparent && m_color != clNone)
            painter.fillRect(rect(), toQColor(m_color));
        if (m_shadow) {
            painter.setFont(m_fontShadow.font);
            painter.setPen(toQColor(m_fontShadow.color));
            // The rectangle is moved by minus the offset, so the default offset of -2 puts the
            // shadow 2 pixels right and down of the caption.
            const QRect shadowRect = rect().translated(-m_shadowOffset, -m_shadowOffset);
            if (m_angle == 0) {
                // The shadow uses the same alignment as QLabel's text, with tabs expanded and word
                // wrap on.
                const int flags = int(alignment()) | Qt::TextExpandTabs | Qt::TextWordWrap;
                painter.drawText(shadowRect, flags, text());
            } else {
                // Turned about the shadow's own corner, counter-clockwise as the angle counts.
                painter.translate(shadowRect.topLeft());
                // Qt rotates clockwise for positive angles, so the angle is negated.
                painter.rotate(-m_angle);
                // A rotated shadow is a single line placed at the font's ascent, with no alignment
                // or wrapping.
                painter.drawText(0, painter.fontMetrics().ascent(), text());
            }
        }
    }
    // The caption itself is drawn last, over the shadow and unrotated.
    QLabel::paintEvent(event);
}

void Label::changeEvent(QEvent *event)
{
    LabelBase::changeEvent(event);
    // The enabled state changes the colour textColor chooses.
    if (event->type() == QEvent::EnabledChange)
        applyTextColor();
}

void Label::resizeEvent(QResizeEvent *event)
{
    LabelBase::resizeEvent(event);
    // Resizing the label resets the kept offset to where it stands now relative to the linked
    // control.
    m_link.recordOffset();
}

void Label::enterEvent(QEnterEvent *event)
{
    // The flag is set before applyTextColor, which reads it through textColor.
    m_mouseOver = true;
    applyTextColor();
    LabelBase::enterEvent(event); // fires onMouseEnter
}

void Label::leaveEvent(QEvent *event)
{
    m_mouseOver = false;
    applyTextColor();
    LabelBase::leaveEvent(event); // fires onMouseLeave
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    LabelBase::mouseReleaseEvent(event);
    // Only a left-button release inside the label counts as a click, so dragging off before
    // releasing cancels it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}
