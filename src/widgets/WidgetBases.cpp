#include "widgets/WidgetBases.h"

#include <QGuiApplication>
#include <QSessionManager>

namespace {

// The one source of the end-of-session notice for the widget bases.
class ShutDownNotice : public QObject
{
    Q_OBJECT

signals:
    void sessionEnding();
};

ShutDownNotice &shutDownNotice()
{
    static ShutDownNotice notice;
    return notice;
}

template <class Component> void watchShutDown(Component *component)
{
    QObject::connect(&shutDownNotice(), &ShutDownNotice::sessionEnding, component,
                     [component] { emit component->OnShutDown(component); });
}

QString versionText()
{
    return QStringLiteral(QUILLSTOW_VERSION_TEXT);
}

} // namespace

void installShutDownNotice(QGuiApplication &app)
{
    // The request is only a notice here: the session manager goes on with its usual handling.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager &) { notifyShutDownAll(); });
}

void notifyShutDownAll()
{
    TKel_Custom_Component::notifyShutDown();
    emit shutDownNotice().sessionEnding();
}

TKel_Custom_PaintBox::TKel_Custom_PaintBox(QWidget *parent) : QWidget(parent)
{
    watchShutDown(this);
}

QString TKel_Custom_PaintBox::Version() const
{
    return versionText();
}

void TKel_Custom_PaintBox::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    emit OnMouseEnter(this);
}

void TKel_Custom_PaintBox::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit OnMouseLeave(this);
}

TKel_Custom_Panel::TKel_Custom_Panel(QWidget *parent) : QFrame(parent)
{
    watchShutDown(this);
}

QString TKel_Custom_Panel::Version() const
{
    return versionText();
}

void TKel_Custom_Panel::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    emit OnMouseEnter(this);
}

void TKel_Custom_Panel::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    emit OnMouseLeave(this);
}

TKel_Custom_Edit::TKel_Custom_Edit(QWidget *parent) : QLineEdit(parent)
{
    watchShutDown(this);
}

QString TKel_Custom_Edit::Version() const
{
    return versionText();
}

void TKel_Custom_Edit::enterEvent(QEnterEvent *event)
{
    QLineEdit::enterEvent(event);
    emit OnMouseEnter(this);
}

void TKel_Custom_Edit::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    emit OnMouseLeave(this);
}

TKel_Custom_Label::TKel_Custom_Label(QWidget *parent) : QLabel(parent)
{
    watchShutDown(this);
}

QString TKel_Custom_Label::Version() const
{
    return versionText();
}

void TKel_Custom_Label::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit OnMouseEnter(this);
}

void TKel_Custom_Label::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit OnMouseLeave(this);
}

#include "WidgetBases.moc"
