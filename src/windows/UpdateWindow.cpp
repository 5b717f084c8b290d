#include "windows/UpdateWindow.h"

#include "widgets/GradientButton.h"
#include "widgets/Memo.h"
#include "widgets/ProgressBar.h"
#include "windows/WindowLooks.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QUrl>

namespace {

constexpr QSize Client(574, 181);
constexpr int BarHeight = 25;
constexpr int CloseWidth = 46;
constexpr int FontPixels = 11;
// The window's own mark, part of its caption.
const QString Caption = QStringLiteral("Internet Update [24092010]");

} // namespace

UpdateWindow::UpdateWindow(const QString &dataFolder, WindowServices services, QWidget *parent)
    : QDialog(parent), m_services(services), m_worker(*this, dataFolder, UpdateFlow::programBuild()),
      m_quit([] { QCoreApplication::quit(); }), m_programState(QGuiApplication::applicationState())
{
    setWindowTitle(Caption);
    setModal(true);
    WindowLooks::whiteBackground(this);
    setFont(namedFont(WindowLooks::fontFamily(), FontPixels));
    setFixedSize(Client);

    Progress = WindowLooks::downloadBar(this, {0, 0, Client.width(), BarHeight});
    UpdateLog = new Memo(this);
    UpdateLog->setGeometry(0, BarHeight, Client.width() - CloseWidth, Client.height() - BarHeight);
    UpdateLog->setReadOnly(true); // a log: nothing to type
    UpdateLog->setFrameShape(QFrame::NoFrame);
    UpdateLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    UpdateLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UpdateLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    UpdateLog->setFont(makeComponentFont(WindowLooks::fontFamily(), FontPixels, clWindowText));
    CloseButton =
        WindowLooks::button(this, QStringLiteral("Close"),
                            {Client.width() - CloseWidth, BarHeight, CloseWidth, Client.height() - BarHeight});
    CloseButton->setCornerRadius(15);
    CloseButton->setFontMouseOver(makeComponentFont(WindowLooks::fontFamily(), FontPixels, clBlack, true));
    connect(CloseButton, &GradientButton::onClick, this, [this] { closeButtonClicked(); });

    if (parent)
        parent->setWindowTitle(captionWithVersion(parent->windowTitle(), UpdateFlow::programVersionText()));
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { programStateChanged(state); });
}

QString UpdateWindow::captionWithVersion(const QString &caption, const QString &versionText)
{
    return caption.contains(versionText) ? caption : caption + versionText;
}

void UpdateWindow::startUpdateCheck(std::function<void(bool)> found)
{
    if (m_worker.isRunning())
        return;
    m_job = Job::Check;
    m_onCheckEnded = std::move(found);
    m_worker.start([this](UpdateFlow &flow) { m_checkFound = flow.UpdateAvailable(); },
                   [this](bool cancelled) { flowEnded(cancelled); });
}

void UpdateWindow::showModal()
{
    m_handedOver = false;
    exec();
}

bool UpdateWindow::updateIndividualFile(const QString &AIndividualFile, const QString &ATargetFolder,
                                        bool AShowMessages)
{
    if (m_worker.isRunning())
        return false;
    m_job = Job::Individual;
    bool result = false;
    QEventLoop waiting;
    m_worker.start(
        [&](UpdateFlow &flow) { result = flow.updateIndividualFile(AIndividualFile, ATargetFolder, AShowMessages); },
        [this, &waiting](bool cancelled) {
            flowEnded(cancelled);
            waiting.quit();
        });
    waiting.exec();
    return result;
}

void UpdateWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // After the first paint: the flow blocks while it talks to the server.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            windowActivated();
    });
}

void UpdateWindow::windowActivated()
{
    if (m_worker.isRunning()) {
        // The window's flow asks the server again anyway: the background check need not finish.
        if (m_job == Job::Check) {
            m_fullFlowWaiting = true;
            m_worker.cancel();
        }
        return;
    }
    m_job = Job::Full;
    m_worker.start([](UpdateFlow &flow) { flow.checkAndInstall(); }, [this](bool cancelled) { flowEnded(cancelled); });
}

void UpdateWindow::flowEnded(bool cancelled)
{
    const Job job = std::exchange(m_job, Job::None);
    if (job == Job::Full && m_worker.flow().outcome() == UpdateFlow::Outcome::PackageOpened)
        m_handedOver = true;
    if (std::exchange(m_fullFlowWaiting, false) && isVisible())
        windowActivated();
    // Last: the caller may ask a question and show this window from here.
    if (auto found = std::exchange(m_onCheckEnded, {}); found && job == Job::Check && !cancelled)
        found(m_checkFound);
}

void UpdateWindow::done(int result)
{
    m_fullFlowWaiting = false;
    if (m_job != Job::Check)
        m_worker.cancel();
    QDialog::done(result);
}

void UpdateWindow::programStateChanged(Qt::ApplicationState state)
{
    // Qt's own activation of this window also follows every box of the flow and every window of the
    // program that closes; only a return from another program is a reason to check again.
    const bool cameBack = state == Qt::ApplicationActive && m_programState != Qt::ApplicationActive;
    m_programState = state;
    if (!cameBack || !isVisible() || m_handedOver)
        return;
    // The program is active before Qt says which of its windows has the focus.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && isActiveWindow())
            windowActivated();
    });
}

void UpdateWindow::closeButtonClicked()
{
    close();
}

void UpdateWindow::addUpdateLogLine(const QString &line, bool scrollToBottom)
{
    UpdateLog->appendPlainText(line);
    if (scrollToBottom)
        UpdateLog->ScrollToBottom();
}

void UpdateWindow::clearUpdateLog()
{
    UpdateLog->clear();
}

void UpdateWindow::setUpdateProgressMaximum(qint64 maximum)
{
    Progress->setMax(double(maximum));
}

void UpdateWindow::setUpdateProgressPosition(qint64 position)
{
    Progress->setPosition(double(position));
}

void UpdateWindow::setUpdateProgressCaption(const QString &caption)
{
    Progress->setCaption(caption);
}

void UpdateWindow::processEvents()
{
    QCoreApplication::processEvents();
}

void UpdateWindow::exploreFolder(const QString &folder)
{
    m_services.opener.exploreFolder(folder);
}

void UpdateWindow::quitApplication()
{
    // The installer replaces the program: it ends the way a confirmed close ends it.
    close();
    m_quit();
}

bool UpdateWindow::openPackage(const QString &packageFile)
{
    // The desktop's handler for the package is its package installer, which asks for the consent.
    return m_services.opener.openUrl(QUrl::fromLocalFile(packageFile));
}

void UpdateWindow::showMessage(Kind kind, const QString &text)
{
    m_services.messages.showMessage(kind, text);
}

bool UpdateWindow::confirm(const QString &question)
{
    return m_services.messages.confirm(question);
}
