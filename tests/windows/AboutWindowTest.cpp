// The about window: its revision text, the link and the donation page through a recording opener, and
// the way to the update window; then the pictures of both windows for the README.

#include "UpdateWindowFixture.h"

#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "widgets/Memo.h"
#include "widgets/ProgressBar.h"
#include "windows/UpdateWindow.h"
#include "windows/MainWindow.h"
#include "windows/AboutWindow.h"

#include <QTest>

namespace {

using Kind = MessageHost::Kind;

// Both addresses are set, so the link and the donate button are shown.
const AboutAddresses Addresses{QStringLiteral("https://quillstow.example.org/"),
                               QStringLiteral("https://pay.example.org/quillstow")};

class AboutWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { window.show(); }

    FakeWindowServices desktop;
    // Built on the fake services, so the tests can read back the opened addresses and the shown
    // messages.
    AboutWindow window{desktop.services(), nullptr, Addresses};
};

TEST_F(AboutWindowTest, ShowsTheRevisionAndTheAddress)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("About Quillstow"));
    // The caption follows the build's version macros in the same "Rev. major.minor.release (build
    // n)" form that revisionText gives for fixed numbers.
    EXPECT_EQ(window.RevisionLabel->Caption(), QStringLiteral("Rev. %1.%2.%3 (build %4)")
                                                   .arg(QUILLSTOW_VERSION_MAJOR)
                                                   .arg(QUILLSTOW_VERSION_MINOR)
                                                   .arg(QUILLSTOW_VERSION_RELEASE)
                                                   .arg(QUILLSTOW_VERSION_BUILD));
    EXPECT_EQ(AboutWindow::revisionText({0, 0, 0, 0}), QStringLiteral("Rev. 0.0.0 (build 0)"));
    EXPECT_EQ(AboutWindow::revisionText({2, 10, 3, 417}), QStringLiteral("Rev. 2.10.3 (build 417)"));
    EXPECT_EQ(window.WebAddressLabel->Caption(), Addresses.webSite);
    EXPECT_TRUE(window.WebAddressLabel->isVisible());
    EXPECT_TRUE(window.DonateButton->isVisible());
    EXPECT_TRUE(window.CheckForUpdatesButton->isVisible());
}

// Whether the recording opener accepts a request, together with a name for the test output.
struct OpenCase
{
    const char *name;
    bool accepted;
    // Makes gtest print the case by its name rather than as raw bytes.
    friend void PrintTo(const OpenCase &c, std::ostream *os) { *os << c.name; }
};

class AboutOpens : public AboutWindowTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(AboutOpens, OneClickOpensOnceAndOnlyAFailureSaysSo)
{
    // Set before any click, so the link and the donate button meet the same answer.
    desktop.opener.accepted = GetParam().accepted;

    QTest::mouseClick(window.WebAddressLabel, Qt::LeftButton, {}, window.WebAddressLabel->rect().center());
    EXPECT_EQ(desktop.opener.urls, QList<QUrl>{QUrl(Addresses.webSite)});
    const QList<RecordingMessageHost::Shown> browser{{Kind::Error, QStringLiteral("Failed to open browser.")}};
    // A refused open shows one error; an accepted one shows nothing.
    EXPECT_EQ(desktop.messages.shown, GetParam().accepted ? QList<RecordingMessageHost::Shown>{} : browser);

    // Cleared so the donate click is checked on its own.
    desktop.opener.urls.clear();
    desktop.messages.shown.clear();
    QTest::mouseClick(window.DonateButton, Qt::LeftButton, {}, window.DonateButton->rect().center());
    EXPECT_EQ(desktop.opener.urls, QList<QUrl>{QUrl(Addresses.donatePage)});
    const QList<RecordingMessageHost::Shown> page{{Kind::Error, QStringLiteral("Failed to open web page.")}};
    EXPECT_EQ(desktop.messages.shown, GetParam().accepted ? QList<RecordingMessageHost::Shown>{} : page);
}

// The lambda names each instance after its case, Opened or Refused.
INSTANTIATE_TEST_SUITE_P(AboutWindow, AboutOpens,
                         ::testing::Values(OpenCase{"Opened", true}, OpenCase{"Refused", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(AboutWindowAddresses, AnAddressThatIsNoWebPageIsNotOpenedAndSaysSo)
{
    FakeWindowServices desktop;
    // The site address is not a web page, so a click opens nothing and shows the browser error.
    AboutWindow window(desktop.services(), nullptr, {QStringLiteral("javascript:alert(1)"), QString()});
    window.show();
    window.WebAddressLabel->Click();
    EXPECT_TRUE(desktop.opener.urls.isEmpty());
    EXPECT_EQ(desktop.messages.texts(), QStringList{QStringLiteral("Failed to open browser.")});
}

TEST(AboutWindowAddresses, WithoutAddressesTheLinkAndDonateAreHidden)
{
    FakeWindowServices desktop;
    // Empty addresses hide the link and the donate button, while Close and the update check stay.
    AboutWindow window(desktop.services(), nullptr, AboutAddresses{});
    window.show();
    EXPECT_TRUE(window.WebAddressLabel->isHidden());
    EXPECT_TRUE(window.DonateButton->isHidden());
    EXPECT_TRUE(window.CloseButton->isVisible());
    EXPECT_TRUE(window.CheckForUpdatesButton->isVisible());
}

TEST_F(UpdateWindows, CheckForUpdatesShowsTheUpdateWindowWhichChecksOnce)
{
    // The server answers the build query with YES and build 1, which the update window reports as
    // no update available.
    server.setReply("GETBUILD", "QuillstowInstall.exe", UpdateServer::Reply::lines({"YES", "1"}));
    startProgram();
    bool updateShown = false;
    // Waits until the update window is open, has finished checking and shows both lines, then
    // notes that and closes it.
    Poller closeUpdate([&] {
        if (!update().isVisible() || update().checkingUpdates() || memoTexts().size() < 2)
            return false;
        updateShown = true;
        update().close();
        return true;
    });
    // Once the about window shows, clicks its update check and closes it.
    Poller check([&] {
        if (!about().isVisible())
            return false;
        QTest::mouseClick(about().CheckForUpdatesButton, Qt::LeftButton, {},
                          about().CheckForUpdatesButton->rect().center());
        about().close();
        return true;
    });
    main().aboutButtonClicked();
    ASSERT_TRUE(check.done());
    EXPECT_TRUE(updateShown);
    // Exactly one build request, so the update window checked only once.
    EXPECT_EQ(buildRequests(), 1);
    EXPECT_EQ(memoTexts(), (QStringList{checking(), QStringLiteral("No update available (b1).")}));
}

using UpdateWindowPictures = UpdateWindows;

TEST_F(UpdateWindowPictures, TheUpdateAndAboutWindows)
{
    // The question put during the flow is answered no.
    desktop.messages.answer = false;
    startProgram();
    // The update window as the download of the installer ends.
    bool taken = false;
    // Takes the update window's picture the first time a question is showing, which is when the
    // installer download ends.
    desktop.messages.whileShowing = [&] {
        if (taken || desktop.messages.questions.isEmpty())
            return;
        taken = true;
        windowPicture(update(), QStringLiteral("update-window"));
    };
    showUntilFlows(1);
    EXPECT_TRUE(taken);

    // The about window as a build with both addresses set shows it.
    AboutWindow withAddresses(desktop.services(), &main(), Addresses);
    Poller shot([&] {
        if (!withAddresses.isVisible())
            return false;
        windowPicture(withAddresses, QStringLiteral("about-window"));
        withAddresses.close();
        return true;
    });
    withAddresses.showModal();
    EXPECT_TRUE(shot.done());
}

} // namespace
