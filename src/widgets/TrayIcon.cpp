#include "widgets/TrayIcon.h"

#include "widgets/NotificationMarkup.h"

#include <QCursor>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace {

// The tip as a tool tip shows it: line ends made uniform, and never read as rich text, since it holds
// item names from outside.
QString displayedTip(const QString &tip)
{
    QString text = tip;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") +
           text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
}

// Sets a flag for the length of a scope.
class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~FlagScope() { m_flag = m_old; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
    bool m_old;
};

} // namespace

TrayIcon::TrayIcon(QWidget *owner) : ComponentBase(owner), m_owner(owner)
{
    m_tray = new QSystemTrayIcon(this);
    connect(m_tray, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { activated(int(reason)); });
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, [this] { emit onMessageClick(this); });
    // The session ends: the icon goes with it.
    connect(this, &ComponentBase::onShutDown, this, [this] { removeIcon(); });
    if (m_owner)
        m_owner->installEventFilter(this);
}

TrayIcon::~TrayIcon()
{
    if (m_owner)
        m_owner->removeEventFilter(this);
    m_visible = false;
    Changed();
}

QString TrayIcon::Version() const
{
    return ComponentBase::Version();
}

void TrayIcon::setHint(const QString &value)
{
    // The notification area is told only of a tip that changes: sent anew, a tip that is showing flickers.
    if (value == m_hint)
        return;
    if (!m_hint.isEmpty()) {
        m_hint.clear();
        Changed();
    }
    m_hint = value;
    Changed();
}

void TrayIcon::setIcon(const QIcon &value)
{
    m_icon = value;
    Changed();
}

void TrayIcon::setVisible(bool value)
{
    if (m_visible == value)
        return;
    m_visible = value;
    Changed();
}

void TrayIcon::setPopupMenu(QMenu *menu)
{
    m_popupMenu = menu;
    // The desktop opens the menu on a right click itself (over D-Bus on most desktops).
    m_tray->setContextMenu(menu);
}

bool TrayIcon::trayAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

QString TrayIcon::shownTip() const
{
    return m_hint.left(MaxTipLength);
}

QIcon TrayIcon::shownIcon() const
{
    return m_icon.isNull() ? QGuiApplication::windowIcon() : m_icon;
}

bool TrayIcon::iconShown() const
{
    return m_iconAdded;
}

void TrayIcon::Changed()
{
    if (m_visible) {
        ++m_updates;
        m_tray->setToolTip(displayedTip(shownTip()));
        m_tray->setIcon(shownIcon());
        // The notification area takes no icon without an image.
        if (!m_iconAdded && !shownIcon().isNull()) {
            m_tray->show();
            m_iconAdded = m_tray->isVisible();
        }
    } else if (m_iconAdded) {
        ++m_updates;
        removeIcon();
    }
}

void TrayIcon::removeIcon()
{
    m_tray->hide();
    m_iconAdded = false;
}

void TrayIcon::Minimize()
{
    emit onMinimize(this);
    if (m_owner && !m_owner->isMinimized()) {
        const FlagScope changing(m_changingState);
        m_owner->showMinimized();
    }
    if (!m_doNotHide)
        Hide();
}

void TrayIcon::Restore()
{
    emit onRestore(this);
    if (m_owner && (m_owner->isMinimized() || m_owner->isHidden())) {
        const FlagScope changing(m_changingState);
        m_owner->showNormal();
    }
    if (IsHidden())
        Show();
}

void TrayIcon::Hide()
{
    // Without a notification area a hidden window could not be brought back.
    if (!trayAvailable())
        return;
    emit onHide(this);
    if (m_owner) {
        const FlagScope changing(m_changingState);
        m_owner->hide();
    }
    if (m_autoShowIcon) {
        m_visible = true;
        Changed();
    }
    if (m_hideTitle && !ownerTitle().isEmpty() && !m_titleSaved) {
        m_appTitle = ownerTitle();
        m_titleSaved = true;
        setOwnerTitle(QString());
    }
    m_appHidden = true;
}

void TrayIcon::Show()
{
    if (m_titleSaved && ownerTitle().isEmpty()) {
        setOwnerTitle(m_appTitle);
        m_titleSaved = false;
    }
    emit onShow(this);
    if (m_owner && m_owner->isHidden()) {
        const FlagScope changing(m_changingState);
        m_owner->showNormal();
    }
    if (m_autoHideIcon) {
        m_visible = false;
        Changed();
    }
    m_appHidden = false;
}

QPoint TrayIcon::getMousePos()
{
    return QCursor::pos();
}

void TrayIcon::loaded()
{
    if (m_minimizeOnStartup && m_owner) {
        const FlagScope changing(m_changingState);
        m_owner->setWindowState(m_owner->windowState() | Qt::WindowMinimized);
        if (!m_doNotHide && trayAvailable()) {
            m_owner->hide();
            m_appHidden = true;
            m_visible = true;
        }
    }
    Changed();
}

void TrayIcon::showNotice(const QString &title, const QString &text)
{
    if (!m_iconAdded) {
        m_visible = true;
        Changed();
    }
    // The text holds names from outside; a notification server reads it as markup.
    m_tray->showMessage(title, noticesReachNotificationServer() ? notificationBody(text) : text,
                        QSystemTrayIcon::Warning);
}

bool TrayIcon::noticesReachNotificationServer()
{
    // Asked once, as Qt decides once how its tray speaks to the desktop.
    if (!m_noticesReachServer)
        m_noticesReachServer = trayNoticesReachNotificationServer(QDBusConnection::sessionBus());
    return *m_noticesReachServer;
}

void TrayIcon::popupAtCursor()
{
    if (m_popupMenu)
        m_popupMenu->popup(getMousePos());
}

void TrayIcon::doClick()
{
    emit onClick(this);
}

void TrayIcon::doDblClick()
{
    emit onDblClick(this);
}

void TrayIcon::doMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    emit onMouseDown(this, Button, Shift, X, Y);
}

void TrayIcon::doMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y)
{
    emit onMouseUp(this, Button, Shift, X, Y);
}

void TrayIcon::pressAndRelease(Qt::MouseButton button)
{
    const QPoint at = getMousePos();
    const Qt::KeyboardModifiers shift = QGuiApplication::queryKeyboardModifiers();
    doMouseDown(button, shift, at.x(), at.y());
    if (button == Qt::LeftButton)
        doClick();
    doMouseUp(button, shift, at.x(), at.y());
}

void TrayIcon::activated(int reason)
{
    // The desktop reports whole clicks, not presses and releases: each becomes press, click, release.
    switch (QSystemTrayIcon::ActivationReason(reason)) {
    case QSystemTrayIcon::Trigger:
        pressAndRelease(Qt::LeftButton);
        break;
    case QSystemTrayIcon::DoubleClick:
        doDblClick();
        break;
    case QSystemTrayIcon::MiddleClick:
        pressAndRelease(Qt::MiddleButton);
        break;
    case QSystemTrayIcon::Context:
        pressAndRelease(Qt::RightButton);
        break;
    case QSystemTrayIcon::Unknown:
        break;
    }
}

bool TrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_owner && event->type() == QEvent::WindowStateChange && !m_changingState) {
        const bool wasMinimized = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized;
        const bool isMinimized = m_owner->isMinimized();
        // Hiding the window from inside its own state change confuses some window managers: act after it.
        if (!wasMinimized && isMinimized)
            QTimer::singleShot(0, this, [this] { Minimize(); });
        else if (wasMinimized && !isMinimized)
            QTimer::singleShot(0, this, [this] { Restore(); });
    }
    return ComponentBase::eventFilter(watched, event);
}

QString TrayIcon::ownerTitle() const
{
    return m_owner ? m_owner->windowTitle() : QString();
}

void TrayIcon::setOwnerTitle(const QString &title)
{
    if (m_owner)
        m_owner->setWindowTitle(title);
}
