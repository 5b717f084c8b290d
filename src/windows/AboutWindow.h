#pragma once

// The about window: the logo, the revision, a link to the product's web page, a donation page and the
// way to the update window.

#include "windows/WindowServices.h"

#include <QDialog>

#include <array>

class QLabel;
class UpdateWindow;
class GradientButton;
class Label;

// The addresses the window links to; an empty one hides its control.
struct AboutAddresses
{
    QString webSite;
    QString donatePage;

    // The build's settings (QUILLSTOW_WEB_SITE, QUILLSTOW_DONATE_PAGE), empty by default.
    static AboutAddresses configured();
};

class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    AboutWindow(WindowServices services, QWidget *parent = nullptr,
                const AboutAddresses &addresses = AboutAddresses::configured());

    // The window "Check for Updates" shows.
    void setUpdateWindow(UpdateWindow *update) { m_update = update; }
    // Shows the window modally.
    void showModal();
    // The about window keeps no settings keys.
    void writeKeysAtExit() {}

    // "Rev. a.b.c (build d)".
    static QString revisionText(const std::array<int, 4> &version);

    // Handlers.
    void formShow();
    void webAddressClicked();
    void donateClicked();
    void checkForUpdatesClicked();
    void closeButtonClicked();

    QLabel *LogoPicture = nullptr;
    Label *RevisionLabel = nullptr;                  // the revision
    Label *WebAddressLabel = nullptr;                // the web page's link
    GradientButton *CloseButton = nullptr;           // "Close"
    GradientButton *DonateButton = nullptr;          // "Donate"
    GradientButton *CheckForUpdatesButton = nullptr; // "Check for Updates"

protected:
    void showEvent(QShowEvent *event) override;

private:
    WindowServices m_services;
    AboutAddresses m_addresses;
    UpdateWindow *m_update = nullptr;
    // What the link label's own open of its address gave, for its click handler to report.
    bool m_linkOpened = false;
};
