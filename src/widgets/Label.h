#pragma once

// A text label with an optional drop shadow, a hover colour, a web-address click and the ability to
// follow another control.

#include "widgets/WidgetBases.h"
#include "widgets/Drawing.h"

#include <QUrl>

#include <functional>

class Label : public LabelBase
{
    Q_OBJECT

public:
    explicit Label(QWidget *parent = nullptr);

    QWidget *LinkedTo() const { return m_link.linkedTo(); }
    void setLinkedTo(QWidget *control);
    virtual void followLinked();

    QString Caption() const { return text(); }
    void setCaption(const QString &value) { setText(value); }
    ColorValue colorMouse() const { return m_colorMouse; }
    void setColorMouse(ColorValue value);
    ColorValue colorDisabled() const { return m_colorDisabled; }
    void setColorDisabled(ColorValue value);
    bool Shadow() const { return m_shadow; }
    void setShadow(bool value);
    int shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(int value) { m_shadowOffset = value; }
    QString GotoUrl() const { return m_gotoUrl; }
    void setGotoUrl(const QString &value) { m_gotoUrl = value; }
    int Angle() const { return m_angle; }
    void setAngle(int value);
    ColorValue Color() const { return m_color; }
    void setColor(ColorValue value);
    ComponentFont Font() const { return m_font; }
    void setFont(const ComponentFont &value);
    ComponentFont FontShadow() const { return m_fontShadow; }
    void setFontShadow(const ComponentFont &value);
    bool Transparent() const { return m_transparent; }
    void setTransparent(bool value);

    // The colour the caption is drawn in now: colorMouse under the mouse, else the font's own colour,
    // or colorDisabled when disabled.
    ColorValue textColor() const;

    // With an empty GotoUrl nothing happens at all; otherwise the address is opened and onClick fires.
    void Click();
    // How an address is opened; the desktop's handler unless a test replaces it.
    void setUrlOpener(std::function<bool(const QUrl &)> opener) { m_openUrl = std::move(opener); }

    SettingsResult Settings(const QString &s);
    QString Settings() const;

signals:
    void onClick(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyTextColor();

    LinkFollower m_link;
    ColorValue m_colorMouse = clHighlight;
    ColorValue m_colorDisabled = clInactiveCaption;
    bool m_shadow = true;
    int m_shadowOffset = -2;
    QString m_gotoUrl;
    int m_angle = 0;
    ColorValue m_color = clNone;
    ComponentFont m_font;
    ComponentFont m_fontShadow;
    bool m_transparent = true;
    bool m_mouseOver = false;
    std::function<bool(const QUrl &)> m_openUrl;
};
