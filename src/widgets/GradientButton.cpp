/*
 * Implements a push button that paints its whole face itself. Each look setter stores its value
 * and calls update() when it changed. paintEvent hands a QPainter to paintTo, which fills the face
 * with the glyph or gradientFill, draws the LED with drawMark, then the caption through
 * paintCaption, and the border last. The mouse handlers keep m_mouseOver and m_mouseDown, which
 * pick the face colour and font at the next paint. Settings reads and writes the same keys in the
 * same order, and resizeEvent keeps the applyShape mask and the link offset current.
 */
#include "widgets/GradientButton.h"

#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// m_fontMouseOver is copied from m_font, which is declared before it and so already holds the
// default font. The link callbacks capture this, so m_link calls back into the button for moves
// and enabled changes.
GradientButton::GradientButton(QWidget *parent)
    : QPushButton(parent), m_link(
                               *this, [this] { followLinked(); }, [this](bool enabled) { setEnabledFlag(enabled); }),
      m_font(defaultComponentFont()), m_fontMouseOver(m_font)
{
    // Every click, whether by mouse, by key or through Click(), reaches handleClick by way of
    // clicked.
    connect(this, &QAbstractButton::clicked, this, &GradientButton::handleClick);
    // A dialog would otherwise take its first button as the default that Enter in any field presses.
    setAutoDefault(false);
    // Default size; resizeEvent rebuilds the mask whenever a size takes effect.
    resize(85, 25);
}

QString GradientButton::Version() const
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

void GradientButton::setLinkedTo(QWidget *control)
{
    m_link.setLinkedTo(control);
}

void GradientButton::followLinked()
{
    m_link.moveToLinked();
}

void GradientButton::setCaption(const QString &value)
{
    // Unchanged text returns early and avoids a repaint.
    if (value == text())
        return;
    setText(value); // QAbstractButton repaints
}

void GradientButton::setEnabledFlag(bool value)
{
    // Repaints, so the disabled look shows at once rather than at the next paint.
    if (storeIfChanged(m_enabled, value))
        update();
}

void GradientButton::setGlyph(const QImage &value)
{
    m_glyph = value.convertToFormat(QImage::Format_RGB32); // drawn opaque
    update();
}

void GradientButton::setFont(const ComponentFont &value)
{
    // The QWidget font is kept equal to m_font; the mouse-over font is used only while painting.
    m_font = value;
    QPushButton::setFont(m_font.font);
    update();
}

void GradientButton::setFontMouseOver(const ComponentFont &value)
{
    m_fontMouseOver = value;
    update();
}

void GradientButton::setLedExists(bool value)
{
    if (storeIfChanged(m_ledExists, value))
        update();
}

void GradientButton::setLedState(bool value)
{
    if (storeIfChanged(m_ledState, value))
        update();
}

void GradientButton::setLedStyle(LedStyle value)
{
    if (storeIfChanged(m_ledStyle, value))
        update();
}

void GradientButton::setLedPosition(LedPosition value)
{
    if (storeIfChanged(m_ledPosition, value))
        update();
}

void GradientButton::setLedColorOn(ColorValue value)
{
    if (storeIfChanged(m_ledColorOn, value))
        update();
}

void GradientButton::setLedColorOff(ColorValue value)
{
    if (storeIfChanged(m_ledColorOff, value))
        update();
}

void GradientButton::setColor(ColorValue value)
{
    if (storeIfChanged(m_color, value))
        update();
}

void GradientButton::setGradientEnd(ColorValue value)
{
    if (storeIfChanged(m_gradientEnd, value))
        update();
}

void GradientButton::setGradientStyle(GradientStyle value)
{
    if (storeIfChanged(m_gradientStyle, value))
        update();
}

void GradientButton::setBorderWidth(int value)
{
    if (storeIfChanged(m_borderWidth, value))
        update();
}

void GradientButton::setColorBorder(ColorValue value)
{
    if (storeIfChanged(m_colorBorder, value))
        update();
}

void GradientButton::setColorFocused(ColorValue value)
{
    if (storeIfChanged(m_colorFocused, value))
        update();
}

void GradientButton::setElliptic(bool value)
{
    // No change check here: the mask depends on both elliptic and the radius, so it is rebuilt on
    // every call.
    m_elliptic = value;
    rebuildShape();
    update();
}

void GradientButton::setCornerRadius(int value)
{
    m_cornerRadius = value;
    rebuildShape();
    update();
}

void GradientButton::setShowCaption(bool value)
{
    if (storeIfChanged(m_showCaption, value))
        update();
}

void GradientButton::setWordWrap(bool value)
{
    if (storeIfChanged(m_wordWrap, value))
        update();
}

void GradientButton::setAlignment(TextAlignment value)
{
    if (storeIfChanged(m_alignment, value))
        update();
}

void GradientButton::setVerticalAlignment(VerticalAlign value)
{
    if (storeIfChanged(m_verticalAlignment, value))
        update();
}

void GradientButton::rebuildShape()
{
    applyShape(*this, m_elliptic, m_cornerRadius);
}

void GradientButton::Click()
{
    // Goes through QPushButton::click, so onClick and the LED toggle follow the same path as a
    // mouse click.
    click();
}

void GradientButton::handleClick()
{
    // onClick is emitted before the LED toggles, so a handler that reads ledState sees the value
    // from before the click. The toggle depends on the button's own Enabled flag, not on
    // QWidget's.
    emit onClick(this);
    if (m_enabled && m_ledChangeOnClick)
        m_ledState = !m_ledState; // the button repaints as it comes up anyway
}

SettingsResult GradientButton::Settings(const QString &s)
{
    // The ordinal limits match the enums' member counts: 6 LED styles, 2 positions and 3
    // alignments each way.
    LookTextReader reader(s);
    reader.applyBoolean(QStringLiteral("ledexists"), [this](bool v) { setLedExists(v); });
    reader.applyBoolean(QStringLiteral("ledchangeonclick"), [this](bool v) { setLedChangeOnClick(v); });
    reader.applyColor(QStringLiteral("ledcoloron"), [this](ColorValue v) { setLedColorOn(v); });
    reader.applyOrdinal(QStringLiteral("ledstyle"), 6, QStringLiteral("Invalid LedStyle property"),
                        [this](int v) { setLedStyle(LedStyle(v)); });
    reader.applyOrdinal(QStringLiteral("ledposition"), 2, QStringLiteral("Invalid LedPosition property"),
                        [this](int v) { setLedPosition(LedPosition(v)); });
    reader.applyColor(QStringLiteral("ledcoloroff"), [this](ColorValue v) { setLedColorOff(v); });
    reader.applyColor(QStringLiteral("color"), [this](ColorValue v) { setColor(v); });
    reader.applyColor(QStringLiteral("colorborder"), [this](ColorValue v) { setColorBorder(v); });
    reader.applyColor(QStringLiteral("gradientend"), [this](ColorValue v) { setGradientEnd(v); });
    // enabled, colorover and colordown are stored directly without a repaint; the update() at the
    // end covers them.
    reader.applyBoolean(QStringLiteral("enabled"), [this](bool v) { m_enabled = v; });
    reader.applyFont(QStringLiteral("fontmouseover"), m_fontMouseOver);
    reader.applyColor(QStringLiteral("colorover"), [this](ColorValue v) { m_colorOver = v; });
    reader.applyColor(QStringLiteral("colordown"), [this](ColorValue v) { m_colorDown = v; });
    reader.applyBoolean(QStringLiteral("showcaption"), [this](bool v) { setShowCaption(v); });
    reader.applyBoolean(QStringLiteral("wordwrap"), [this](bool v) { setWordWrap(v); });
    reader.applyInteger(QStringLiteral("borderwidth"), [this](int v) { setBorderWidth(v); });
    reader.applyBoolean(QStringLiteral("showhint"), [this](bool v) { setAttribute(Qt::WA_AlwaysShowToolTips, v); });
    reader.applyFont(QStringLiteral("font"), m_font);
    // applyFont fills m_font without going through setFont, so the QWidget font is mirrored here
    // by hand.
    QPushButton::setFont(m_font.font);
    reader.applyOrdinal(QStringLiteral("alignment"), 3, QStringLiteral("Invalid Alignment property"),
                        [this](int v) { setAlignment(TextAlignment(v)); });
    reader.applyOrdinal(QStringLiteral("verticalalignment"), 3, QStringLiteral("Invalid VerticalAlignment property"),
                        [this](int v) { setVerticalAlignment(VerticalAlign(v)); });
    update();
    return reader.result();
}

QString GradientButton::Settings() const
{
    // Writes the keys Settings(s) reads, in the same order; showhint comes from the widget
    // attribute rather than a field.
    LookTextWriter writer;
    writer.addBoolean(QStringLiteral("ledexists"), m_ledExists);
    writer.addBoolean(QStringLiteral("ledchangeonclick"), m_ledChangeOnClick);
    writer.addColor(QStringLiteral("ledcoloron"), m_ledColorOn);
    writer.addInteger(QStringLiteral("ledstyle"), int(m_ledStyle));
    writer.addInteger(QStringLiteral("ledposition"), int(m_ledPosition));
    writer.addColor(QStringLiteral("ledcoloroff"), m_ledColorOff);
    writer.addColor(QStringLiteral("color"), m_color);
    writer.addColor(QStringLiteral("colorborder"), m_colorBorder);
    writer.addColor(QStringLiteral("gradientend"), m_gradientEnd);
    writer.addBoolean(QStringLiteral("enabled"), m_enabled);
    writer.addFont(QStringLiteral("fontmouseover"), m_fontMouseOver);
    writer.addColor(QStringLiteral("colorover"), m_colorOver);
    writer.addColor(QStringLiteral("colordown"), m_colorDown);
    writer.addBoolean(QStringLiteral("showcaption"), m_showCaption);
    writer.addBoolean(QStringLiteral("wordwrap"), m_wordWrap);
    writer.addInteger(QStringLiteral("borderwidth"), m_borderWidth);
    writer.addBoolean(QStringLiteral("showhint"), testAttribute(Qt::WA_AlwaysShowToolTips));
    writer.addFont(QStringLiteral("font"), m_font);
    writer.addInteger(QStringLiteral("alignment"), int(m_alignment));
    writer.addInteger(QStringLiteral("verticalalignment"), int(m_verticalAlignment));
    return writer.text();
}

void GradientButton::paintTo(QPainter &painter) const
{
    const int w = width();
    const int h = height();
    const int bw = m_borderWidth;
    // Half the border width after adding 0.5, rounded down: a bw of 1 gives 0, 2 and 3 give 1, and
    // 4 gives 2.
    const int inset = int((bw + 0.5) / 2);

    const ComponentFont *font = &m_font;
    ColorValue color = m_color;
    // Disabled wins over the mouse: a disabled button shows colorDisabled and keeps the normal
    // font even under the pointer. A press without the pointer over the button keeps the normal
    // colour.
    if (!m_enabled) {
        color = m_colorDisabled;
    } else if (m_mouseOver) {
        font = &m_fontMouseOver;
        color = m_mouseDown ? m_colorDown : m_colorOver;
    }

    Canvas canvas(painter);
    const CanvasRect face{inset, inset, w - inset - 1, h - inset - 1};
    // A glyph replaces the gradient entirely and is scaled into the face rectangle.
    if (!m_glyph.isNull()) {
        painter.drawImage(QRect(face.Left, face.Top, face.width(), face.height()), m_glyph);
    } else if (m_gradinetFlip) {
        gradientFill(canvas, face, m_gradientEnd, color, m_gradientStyle);
    } else {
        gradientFill(canvas, face, color, m_gradientEnd, m_gradientStyle);
    }

    if (m_ledExists) {
        // The LED box is ledHeight square, centred on the middle row and set in from its side.
        // With w 85, h 25, an LED height of 8, bw 1 and the right position, a is 4, x1 is 85 - 12
        // - 1 = 72, and the box is (72, 8)-(80, 16).
        const int a = m_ledHeight / 2;
        const int m = h / 2;
        const int x1 = m_ledPosition == LedPosition::lpRight ? w - 3 * a - bw : a + bw;
        // MarkStyle(m_ledStyle) relies on LedStyle and MarkStyle listing their styles in the same
        // order.
        drawMark(canvas, x1, m - a, x1 + 2 * a, m + a, MarkStyle(m_ledStyle), m_ledState, m_ledColorOn, m_ledColorOff,
                 m_ledHeight);
    }

    if (m_showCaption)
        paintCaption(painter, *font);

    // The border is drawn last, over the face and the LED, and only when it has a width. The focus
    // colour replaces the border colour while the button has keyboard focus.
    if (bw > 0) {
        canvas.setPen(hasFocus() ? m_colorFocused : m_colorBorder, bw);
        canvas.setBrushClear();
        if (m_elliptic)
            canvas.roundRectOutline(inset, inset, w - bw - 1, h - bw - 1, m_cornerRadius, m_cornerRadius);
        else
            canvas.frameRect(inset, inset, w - bw - 1, h - bw - 1);
    }
}

void GradientButton::paintCaption(QPainter &painter, const ComponentFont &font) const
{
    const int w = width();
    const int h = height();
    const int bw = m_borderWidth;
    const bool ledLeft = m_ledExists && m_ledPosition == LedPosition::lpLeft;
    const bool ledRight = m_ledExists && m_ledPosition == LedPosition::lpRight;

    // Caption area: inside the border, or with an LED a further 2 pixels in, with the LED's height
    // kept clear on its side.
    CanvasRect t{bw, bw, w - bw, h - bw};
    if (ledRight)
        t = {bw + 2, bw + 2, w - bw - 2 - m_ledHeight, h - bw - 2};
    else if (ledLeft)
        t = {bw + 2 + m_ledHeight, bw + 2, w - bw - 2, h - bw - 2};

    // Word wrap lets boundingRect break lines within t's width; otherwise the text stays on one
    // line.
    int flags = m_wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    switch (m_alignment) {
    case TextAlignment::Left:
        flags |= Qt::AlignLeft;
        break;
    case TextAlignment::Right:
        flags |= Qt::AlignRight;
        break;
    case TextAlignment::Center:
        flags |= Qt::AlignHCenter;
        break;
    }

    // The extent is measured in the text rectangle, then shifted into place.
    const QFontMetrics metrics(font.font, painter.device());
    // extent is the size the text needs with these flags. The draw rectangle below gets exactly
    // this size, so only left and top decide where the text lands.
    const QSize extent = metrics.boundingRect(QRect(t.Left, t.Top, t.width(), t.height()), flags, text()).size();
    int left = t.Left;
    switch (m_alignment) {
    case TextAlignment::Left:
        left = t.Left + t.Left + (ledLeft ? bw : 0);
        break;
    case TextAlignment::Right:
        left = t.Right - (ledRight ? bw : 0) - extent.width();
        break;
    case TextAlignment::Center:
        // For example, a t.Left of 1, a width of 83 and text 40 pixels wide give left = 1 + 21 =
        // 22.
        left = t.Left + (t.width() - extent.width()) / 2;
        break;
    }
    int top = t.Top;
    switch (m_verticalAlignment) {
    case VerticalAlign::taVerticalCenter:
        top = t.Top + (t.height() - extent.height()) / 2;
        break;
    case VerticalAlign::taAlignTop:
        top = t.Top + t.Top;
        break;
    case VerticalAlign::taAlignBottom:
        top = t.Top + t.Bottom - extent.height();
        break;
    }

    painter.setFont(font.font);
    // The caption colour comes from the font's own colour, not from the face colour.
    painter.setPen(toQColor(font.color));
    painter.drawText(QRect(QPoint(left, top), extent), flags, text());
}

bool GradientButton::event(QEvent *event)
{
    // The name is only a default: a caption set before the button was placed stays.
    if (event->type() == QEvent::ParentChange && parentWidget() && text().isEmpty())
        setCaption(objectName());
    return QPushButton::event(event);
}

void GradientButton::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the button that has the focus, as Space does; a push button that is not a dialog's
    // default would ignore it.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Auto-repeat is ignored, so a held Enter clicks only once. The keypad's Enter arrives with
    // KeypadModifier and counts as well. Any other modifier falls through to QPushButton.
    if (enter && !event->isAutoRepeat() &&
        (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)) {
        // Accepted, so the key does not go on to the parent.
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void GradientButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // All drawing goes through paintTo, so the same picture can be drawn with any painter.
    paintTo(painter);
}

void GradientButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    // The mask depends on the size, and the offset to the linked control is recorded after every
    // size change.
    rebuildShape();
    m_link.recordOffset();
}

void GradientButton::enterEvent(QEnterEvent *event)
{
    QPushButton::enterEvent(event);
    // m_mouseOver selects the mouse-over colour and font in paintTo.
    m_mouseOver = true;
    update();
    emit onMouseEnter(this);
}

void GradientButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    m_mouseOver = false;
    update();
    emit onMouseLeave(this);
}

void GradientButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
    // The base handler runs first; only the left button sets the pressed colour.
    if (event->button() == Qt::LeftButton) {
        m_mouseDown = true;
        update();
    }
}

void GradientButton::mouseReleaseEvent(QMouseEvent *event)
{
    // m_mouseDown is cleared before the base handler emits clicked on a release over the button,
    // so handlers and the next paint already see the button as up.
    if (m_mouseDown) {
        m_mouseDown = false;
        update();
    }
    QPushButton::mouseReleaseEvent(event);
}
