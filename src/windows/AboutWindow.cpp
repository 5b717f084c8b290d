/*
 * Builds the fixed-size about dialog in its constructor with absolute positions, refreshes the
 * revision each time it is shown, and routes clicks to handlers that report failures through the
 * message service. The link label opens its own address through a callback that records the
 * outcome in m_linkOpened; webAddressClicked reads that value and resets it. Donate opens its page
 * through the opener directly, and Check for Updates shows the update window only when one was
 * set.
 */
#include "windows/AboutWindow.h"

#include "settings/WelcomeText.h"
#include "update/UpdateFlow.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "windows/UpdateWindow.h"
#include "windows/WindowLooks.h"

#include <QLabel>
#include <QPixmap>

namespace {

constexpr QSize Client(380, 135);
constexpr QRect LogoBox(8, 8, 364, 63);
// Beside the logo's tile and under its name, so the two do not overlap.
constexpr QPoint RevisionAt(72, 55);
constexpr QPoint LinkAt(8, 68);
constexpr int FontPixels = 13;
constexpr int LinkPixels = 16;

QPixmap logo()
{
    // Proportional: a logo larger than its box shrinks into it, a smaller one keeps its size.
    const QPixmap picture(QStringLiteral(":/quillstow/quillstow-logo.png"));
    // A picture that fits in both directions is kept as it is. A 728×126 picture is halved in each
    // direction to 364×63.
    if (picture.width() <= LogoBox.width() && picture.height() <= LogoBox.height())
        return picture;
    return picture.scaled(LogoBox.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

AboutAddresses AboutAddresses::configured()
{
    return {configuredWebSite(), QStringLiteral(QUILLSTOW_DONATE_PAGE)};
}

AboutWindow::AboutWindow(WindowServices services, QWidget *parent, const AboutAddresses &addresses)
    : QDialog(parent), m_services(services), m_addresses(addresses)
{
    using namespace WindowLooks;
    setWindowTitle(QStringLiteral("About Quillstow"));
    setModal(true);
    whiteBackground(this);
    setFont(namedFont(fontFamily(), FontPixels));
    setFixedSize(Client);

    LogoPicture = new QLabel(this);
    LogoPicture->setAttribute(Qt::WA_TranslucentBackground);
    LogoPicture->setPixmap(logo());
    LogoPicture->move(LogoBox.topLeft());
    // Gives the label the pixmap's size.
    LogoPicture->adjustSize();

    RevisionLabel = label(this, QStringLiteral("Revision info"), RevisionAt, FontPixels);
    WebAddressLabel = label(this, m_addresses.webSite, LinkAt, LinkPixels);
    WebAddressLabel->setGotoUrl(m_addresses.webSite);
    WebAddressLabel->setCursor(Qt::PointingHandCursor);
    // The label opens its address itself; its click handler only reports how that went.
    WebAddressLabel->setUrlOpener([this](const QUrl &url) {
        // webAddressClicked reads this value and reports a failure.
        m_linkOpened = m_services.opener.openUrl(url);
        return m_linkOpened;
    });
    // An empty address hides the link, as an empty donation page hides its button.
    WebAddressLabel->setVisible(!m_addresses.webSite.isEmpty());
    connect(WebAddressLabel, &Label::onClick, this, [this] { webAddressClicked(); });

    CloseButton = button(this, QStringLiteral("Close"), {8, 105, 67, 22});
    DonateButton = button(this, QStringLiteral("Donate"), {112, 105, 92, 22});
    CheckForUpdatesButton = button(this, QStringLiteral("Check for Updates"), {212, 105, 160, 22});
    for (GradientButton *elliptic : {CloseButton, DonateButton, CheckForUpdatesButton})
        elliptic->setElliptic(true);
    DonateButton->setVisible(!m_addresses.donatePage.isEmpty());
    connect(CloseButton, &GradientButton::onClick, this, [this] { closeButtonClicked(); });
    connect(DonateButton, &GradientButton::onClick, this, [this] { donateClicked(); });
    connect(CheckForUpdatesButton, &GradientButton::onClick, this, [this] { checkForUpdatesClicked(); });
}

// Example: {1, 2, 3, 45} gives "Rev. 1.2.3 (build 45)".
QString AboutWindow::revisionText(const std::array<int, 4> &version)
{
    return QStringLiteral("Rev. %1.%2.%3 (build %4)").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3]);
}

void AboutWindow::showModal()
{
    exec();
}

void AboutWindow::showEvent(QShowEvent *event)
{
    // Runs before the base handler, so the revision is current at every showing, not only the
    // first.
    formShow();
    QDialog::showEvent(event);
}

void AboutWindow::formShow()
{
    RevisionLabel->setCaption(revisionText(UpdateFlow::programVersion()));
    RevisionLabel->adjustSize();
}

void AboutWindow::webAddressClicked()
{
    const bool opened = m_linkOpened;
    // Reset so that each click reports only the open made for it, not an earlier one.
    m_linkOpened = false;
    if (!opened)
        m_services.messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Failed to open browser."));
}

void AboutWindow::donateClicked()
{
    // fromUserInput turns an address without a scheme into a URL; a failed open shows an error.
    if (!m_services.opener.openUrl(QUrl::fromUserInput(m_addresses.donatePage)))
        m_services.messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Failed to open web page."));
}

void AboutWindow::checkForUpdatesClicked()
{
    // Without an update window set, the button does nothing.
    if (m_update)
        m_update->showModal();
}

void AboutWindow::closeButtonClicked()
{
    close();
}
