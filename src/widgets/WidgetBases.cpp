/*
 * Gives four Qt widget bases the same added behaviour. Each constructor subscribes its widget to
 * one shared notice object; the enter and leave overrides run the Qt handler and then emit the
 * widget's own signal with itself as sender; Version returns a text fixed at build time.
 * notifyShutDownAll reaches the core library's components through ComponentBase first, then emits
 * the notice once, and every subscribed widget re-emits it as onShutDown. installShutDownNotice
 * ties this to the session manager's commit-data request.
 */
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
    // Function-local static: built on first use and shared by every widget base.
    static ShutDownNotice notice;
    return notice;
}

template <class Component> void watchShutDown(Component *component)
{
    // Because the widget is the connection's context object, the connection ends when the widget
    // is destroyed, so a deleted widget is never signalled.
    QObject::connect(&shutDownNotice(), &ShutDownNotice::sessionEnding, component,
                     [component] { emit component->onShutDown(component); });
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
    // The non-visual components hear first, then the widgets.
    ComponentBase::notifyShutDown();
    emit shutDownNotice().sessionEnding();
}

PaintBoxBase::PaintBoxBase(QWidget *parent) : QWidget(parent)
{
    watchShutDown(this);
}

QString PaintBoxBase::Version() const
{
    return versionText();
}

void PaintBoxBase::enterEvent(QEnterEvent *event)
{
    // The Qt handler runs first, then the signal; the other three bases repeat this pattern.
    QWidget::enterEvent(event);
    emit onMouseEnter(this);
}

void PaintBoxBase::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    emit onMouseLeave(this);
}

PanelBase::PanelBase(QWidget *parent) : QFrame(parent)
{
    watchShutDown(this);
}

QString PanelBase::Version() const
{
    return versionText();
}

void PanelBase::enterEvent(QEnterEvent *event)
{
    QFrame::enterEvent(event);
    emit onMouseEnter(this);
}

void PanelBase::leaveEvent(QEvent *event)
{
    QFrame::leaveEvent(event);
    emit onMouseLeave(this);
}

EditBase::EditBase(QWidget *parent) : QLineEdit(parent)
{
    watchShutDown(this);
}

QString EditBase::Version() const
{
    return versionText();
}

void EditBase::enterEvent(QEnterEvent *event)
{
    QLineEdit::enterEvent(event);
    emit onMouseEnter(this);
}

void EditBase::leaveEvent(QEvent *event)
{
    QLineEdit::leaveEvent(event);
    emit onMouseLeave(this);
}

LabelBase::LabelBase(QWidget *parent) : QLabel(parent)
{
    watchShutDown(this);
}

QString LabelBase::Version() const
{
    return versionText();
}

void LabelBase::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    emit onMouseEnter(this);
}

void LabelBase::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    emit onMouseLeave(this);
}

#include "WidgetBases.moc"
