#pragma once

// One icon with a tip in the desktop's notification area (QSystemTrayIcon), its popup menu and clicks,
// and the owner window's minimise and restore: minimising hides the window's taskbar presence and shows
// the icon, restoring brings the window back and, with autoHideIcon, takes the icon away. Where the
// desktop has no notification area, minimising is a plain minimise and nothing is hidden.

#include "platform/ComponentBase.h"

#include <QIcon>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <optional>

class QSystemTrayIcon;
class QWidget;

class TrayIcon : public ComponentBase
{
    Q_OBJECT
    Q_PROPERTY(bool DoNotHide READ doNotHide WRITE setDoNotHide)
    Q_PROPERTY(bool HideTitle READ hideTitle WRITE setHideTitle)
    Q_PROPERTY(bool AutoShowIcon READ autoShowIcon WRITE setAutoShowIcon)
    Q_PROPERTY(bool AutoHideIcon READ autoHideIcon WRITE setAutoHideIcon)
    Q_PROPERTY(QString Hint READ Hint WRITE setHint)
    Q_PROPERTY(quint32 HintDelay READ hintDelay WRITE setHintDelay)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool MinimizeOnStartup READ minimizeOnStartup WRITE setMinimizeOnStartup)

public:
    // The tip the shell shows holds at most this many characters.
    static constexpr int MaxTipLength = 127;

    // owner: the window whose minimise and restore the component takes over.
    explicit TrayIcon(QWidget *owner);
    ~TrayIcon() override;

    QString Version() const override;

    bool doNotHide() const { return m_doNotHide; }
    void setDoNotHide(bool value) { m_doNotHide = value; }
    bool hideTitle() const { return m_hideTitle; }
    void setHideTitle(bool value) { m_hideTitle = value; }
    bool autoShowIcon() const { return m_autoShowIcon; }
    void setAutoShowIcon(bool value) { m_autoShowIcon = value; }
    bool autoHideIcon() const { return m_autoHideIcon; }
    void setAutoHideIcon(bool value) { m_autoHideIcon = value; }
    QString Hint() const { return m_hint; }
    // A tip that changes is first taken away, then set anew; the same tip again changes nothing.
    void setHint(const QString &value);
    quint32 hintDelay() const { return m_hintDelay; }
    void setHintDelay(quint32 value) { m_hintDelay = value; }
    QIcon Icon() const { return m_icon; }
    void setIcon(const QIcon &value);
    bool Visible() const { return m_visible; }
    void setVisible(bool value);
    QMenu *PopupMenu() const { return m_popupMenu; }
    void setPopupMenu(QMenu *menu);
    bool minimizeOnStartup() const { return m_minimizeOnStartup; }
    void setMinimizeOnStartup(bool value) { m_minimizeOnStartup = value; }

    // Sends the current state to the notification area.
    void Changed();
    void Minimize();
    void Restore();
    void Hide();
    void Show();
    bool IsHidden() const { return m_appHidden; }
    static QPoint getMousePos();

    // The owner calls this once its properties are set, as a form does after loading.
    void loaded();

    // What the notification area holds now: whether the icon is there, its tip and its image.
    bool iconShown() const;
    QString shownTip() const;
    QIcon shownIcon() const;
    // How many times the notification area was sent the state.
    int updateCount() const { return m_updates; }

    // Whether the desktop has a notification area; false under Xvfb and the offscreen platform.
    virtual bool trayAvailable() const;

    // A one-line notice from the icon, text given as plain text; onMessageClick fires when the user clicks
    // it. Shown by the notification server where the desktop's tray speaks StatusNotifierItem, else as a
    // balloon.
    void showNotice(const QString &title, const QString &text);

signals:
    void onClick(QObject *sender);
    void onDblClick(QObject *sender);
    void onMinimize(QObject *sender);
    void onShow(QObject *sender);
    void onHide(QObject *sender);
    void onRestore(QObject *sender);
    // No notification area reports the pointer moving over its icons through Qt, so these two and
    // onMouseMove do not fire here.
    void onMouseEnter(QObject *sender);
    void onMouseLeave(QObject *sender);
    void onMouseMove(QObject *sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void onMouseDown(QObject *sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void onMouseUp(QObject *sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void onMessageClick(QObject *sender);

protected:
    virtual void popupAtCursor();
    virtual void doClick();
    virtual void doDblClick();
    virtual void removeIcon();
    virtual void doMouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void doMouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void activated(int reason);
    void pressAndRelease(Qt::MouseButton button);
    QString ownerTitle() const;
    void setOwnerTitle(const QString &title);
    bool noticesReachNotificationServer();

    QPointer<QWidget> m_owner;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_doNotHide = false;
    bool m_hideTitle = false;
    bool m_autoShowIcon = true;
    bool m_autoHideIcon = true;
    QString m_hint;
    quint32 m_hintDelay = 500;
    QIcon m_icon;
    bool m_visible = false;
    QPointer<QMenu> m_popupMenu;
    bool m_minimizeOnStartup = false;

    bool m_iconAdded = false;
    bool m_appHidden = false;
    QString m_appTitle; // the title saved by Hide with hideTitle
    bool m_titleSaved = false;
    bool m_changingState = false; // the component itself minimises or restores the owner
    int m_updates = 0;
    std::optional<bool> m_noticesReachServer;
};
