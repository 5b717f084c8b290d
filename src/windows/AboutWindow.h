#pragma once

// The about window: the logo, the revision, a link to the product's web page, a donation page and the
// way to the update window.

#include "windows/WindowServices.h"

#include <QDialog>

#include <array>

class QLabel;
class TF_Update;
class TKel_grbutton;
class TKel_label;

// The addresses the window links to; an empty one hides its control.
struct AboutAddresses
{
    QString webSite;
    QString donatePage;

    // The build's settings (QUILLSTOW_WEB_SITE, QUILLSTOW_DONATE_PAGE), empty by default.
    static AboutAddresses configured();
};

class Tfabout : public QDialog
{
    Q_OBJECT

public:
    Tfabout(WindowServices services, QWidget *parent = nullptr,
            const AboutAddresses &addresses = AboutAddresses::configured());

    // The window "Check for Updates" shows.
    void setUpdateWindow(TF_Update *update) { m_update = update; }
    // Shows the window modally.
    void ShowModal();
    // The about window keeps no settings keys.
    void FormDestroy() {}

    // "Rev. a.b.c (build d)".
    static QString revisionText(const std::array<int, 4> &version);

    // Handlers.
    void FormShow();
    void Kel_label3Click();
    void Kel_grbutton1Click();
    void Kel_grbutton2Click();
    void AbortButtonClick();

    QLabel *LogoPicture = nullptr;
    TKel_label *Kel_label2 = nullptr;       // the revision
    TKel_label *Kel_label3 = nullptr;       // the web page's link
    TKel_grbutton *AbortButton = nullptr;   // "Close"
    TKel_grbutton *Kel_grbutton1 = nullptr; // "Donate"
    TKel_grbutton *Kel_grbutton2 = nullptr; // "Check for Updates"

protected:
    void showEvent(QShowEvent *event) override;

private:
    WindowServices m_services;
    AboutAddresses m_addresses;
    TF_Update *m_update = nullptr;
    // What the link label's own open of its address gave, for its click handler to report.
    bool m_linkOpened = false;
};
