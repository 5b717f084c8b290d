#include "widgets/Label.h"

#include <QDesktopServices>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

TKel_label::TKel_label(QWidget *parent)
    : TKel_Custom_Label(parent), m_link(
                                     *this, [this] { FollowLinked(); }, [this](bool enabled) { setEnabled(enabled); }),
      m_font{defaultKelFont().font, clBlack}, m_fontShadow{m_font.font, clBtnShadow},
      m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
{
    QLabel::setFont(m_font.font);
    applyTextColor();
}

void TKel_label::setLinkedTo(QWidget *control)
{
    m_link.setLinkedTo(control);
}

void TKel_label::FollowLinked()
{
    m_link.moveToLinked();
}

void TKel_label::setColorMouse(TColor value)
{
    m_colorMouse = value;
    applyTextColor();
}

void TKel_label::setColorDisabled(TColor value)
{
    m_colorDisabled = value;
    applyTextColor();
}

void TKel_label::setShadow(bool value)
{
    if (storeIfChanged(m_shadow, value))
        update();
}

void TKel_label::setAngle(int value)
{
    if (storeIfChanged(m_angle, value))
        update();
}

void TKel_label::setColor(TColor value)
{
    if (storeIfChanged(m_color, value))
        update();
}

void TKel_label::setFont(const KelFont &value)
{
    m_font = value;
    QLabel::setFont(m_font.font);
    applyTextColor();
}

void TKel_label::setFontShadow(const KelFont &value)
{
    m_fontShadow = value;
    update();
}

void TKel_label::setTransparent(bool value)
{
    if (storeIfChanged(m_transparent, value))
        update();
}

TColor TKel_label::textColor() const
{
    if (m_mouseOver)
        return m_colorMouse;
    return isEnabled() ? m_font.color : m_colorDisabled;
}

void TKel_label::applyTextColor()
{
    // The label's own drawing takes the text colour from the palette, in every colour group.
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, toQColor(textColor()));
    if (palette != this->palette())
        setPalette(palette);
}

void TKel_label::Click()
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
    emit OnClick(this);
}

SettingsResult TKel_label::Settings(const QString &s)
{
    KelSettingsReader reader(s);
    reader.applyColor(QStringLiteral("colormouse"), [this](TColor v) { setColorMouse(v); });
    reader.applyBoolean(QStringLiteral("shadow"), [this](bool v) { setShadow(v); });
    reader.applyInteger(QStringLiteral("shadowoffset"), [this](int v) { setShadowOffset(v); });
    KelFont font = m_font;
    reader.applyFont(QStringLiteral("font"), font);
    setFont(font);
    KelFont fontShadow = m_fontShadow;
    reader.applyFont(QStringLiteral("fontshadow"), fontShadow);
    setFontShadow(fontShadow);
    return reader.result();
}

QString TKel_label::Settings() const
{
    KelSettingsWriter writer;
    writer.addColor(QStringLiteral("colormouse"), m_colorMouse);
    writer.addBoolean(QStringLiteral("shadow"), m_shadow);
    writer.addInteger(QStringLiteral("shadowoffset"), m_shadowOffset);
    writer.addFont(QStringLiteral("font"), m_font);
    writer.addFont(QStringLiteral("fontshadow"), m_fontShadow);
    return writer.text();
}

void TKel_label::paintEvent(QPaintEvent *event)
{
    {
        QPainter painter(this);
        if (!m_transparent && m_color != clNone)
            painter.fillRect(rect(), toQColor(m_color));
        if (m_shadow) {
            painter.setFont(m_fontShadow.font);
            painter.setPen(toQColor(m_fontShadow.color));
            const QRect shadowRect = rect().translated(-m_shadowOffset, -m_shadowOffset);
            if (m_angle == 0) {
                const int flags = int(alignment()) | Qt::TextExpandTabs | Qt::TextWordWrap;
                painter.drawText(shadowRect, flags, text());
            } else {
                // Turned about the shadow's own corner, counter-clockwise as the angle counts.
                painter.translate(shadowRect.topLeft());
                painter.rotate(-m_angle);
                painter.drawText(0, painter.fontMetrics().ascent(), text());
            }
        }
    }
    QLabel::paintEvent(event);
}

void TKel_label::changeEvent(QEvent *event)
{
    TKel_Custom_Label::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        applyTextColor();
}

void TKel_label::resizeEvent(QResizeEvent *event)
{
    TKel_Custom_Label::resizeEvent(event);
    m_link.recordOffset();
}

void TKel_label::enterEvent(QEnterEvent *event)
{
    m_mouseOver = true;
    applyTextColor();
    TKel_Custom_Label::enterEvent(event); // fires OnMouseEnter
}

void TKel_label::leaveEvent(QEvent *event)
{
    m_mouseOver = false;
    applyTextColor();
    TKel_Custom_Label::leaveEvent(event); // fires OnMouseLeave
}

void TKel_label::mouseReleaseEvent(QMouseEvent *event)
{
    TKel_Custom_Label::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Click();
}
