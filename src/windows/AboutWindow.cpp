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
    if (picture.width() <= LogoBox.width() && picture.height() <= LogoBox.height())
        return picture;
    return picture.scaled(LogoBox.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

AboutAddresses AboutAddresses::configured()
{
    return {configuredWebSite(), QStringLiteral(QUILLSTOW_DONATE_PAGE)};
}

Tfabout::Tfabout(WindowServices services, QWidget *parent, const AboutAddresses &addresses)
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
    LogoPicture->adjustSize();

    Kel_label2 = label(this, QStringLiteral("Revision info"), RevisionAt, FontPixels);
    Kel_label3 = label(this, m_addresses.webSite, LinkAt, LinkPixels);
    Kel_label3->setGotoUrl(m_addresses.webSite);
    Kel_label3->setCursor(Qt::PointingHandCursor);
    // The label opens its address itself; its click handler only reports how that went.
    Kel_label3->setUrlOpener([this](const QUrl &url) {
        m_linkOpened = m_services.opener.openUrl(url);
        return m_linkOpened;
    });
    Kel_label3->setVisible(!m_addresses.webSite.isEmpty());
    connect(Kel_label3, &TKel_label::OnClick, this, [this] { Kel_label3Click(); });

    AbortButton = button(this, QStringLiteral("Close"), {8, 105, 67, 22});
    Kel_grbutton1 = button(this, QStringLiteral("Donate"), {112, 105, 92, 22});
    Kel_grbutton2 = button(this, QStringLiteral("Check for Updates"), {212, 105, 160, 22});
    for (TKel_grbutton *elliptic : {AbortButton, Kel_grbutton1, Kel_grbutton2})
        elliptic->setElliptic(true);
    Kel_grbutton1->setVisible(!m_addresses.donatePage.isEmpty());
    connect(AbortButton, &TKel_grbutton::OnClick, this, [this] { AbortButtonClick(); });
    connect(Kel_grbutton1, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton1Click(); });
    connect(Kel_grbutton2, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton2Click(); });
}

QString Tfabout::revisionText(const std::array<int, 4> &version)
{
    return QStringLiteral("Rev. %1.%2.%3 (build %4)").arg(version[0]).arg(version[1]).arg(version[2]).arg(version[3]);
}

void Tfabout::ShowModal()
{
    exec();
}

void Tfabout::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void Tfabout::FormShow()
{
    Kel_label2->setCaption(revisionText(UpdateFlow::programVersion()));
    Kel_label2->adjustSize();
}

void Tfabout::Kel_label3Click()
{
    const bool opened = m_linkOpened;
    m_linkOpened = false;
    if (!opened)
        m_services.messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Failed to open browser."));
}

void Tfabout::Kel_grbutton1Click()
{
    if (!m_services.opener.openUrl(QUrl::fromUserInput(m_addresses.donatePage)))
        m_services.messages.showMessage(MessageHost::Kind::Error, QStringLiteral("Failed to open web page."));
}

void Tfabout::Kel_grbutton2Click()
{
    if (m_update)
        m_update->ShowModal();
}

void Tfabout::AbortButtonClick()
{
    close();
}
