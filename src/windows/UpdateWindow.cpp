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

TF_Update::TF_Update(const QString &dataFolder, WindowServices services, QWidget *parent)
    : QDialog(parent), m_services(services), m_worker(*this, dataFolder, UpdateFlow::programBuild()),
      m_quit([] { QCoreApplication::quit(); }), m_programState(QGuiApplication::applicationState())
{
    setWindowTitle(Caption);
    setModal(true);
    WindowLooks::whiteBackground(this);
    setFont(namedFont(WindowLooks::fontFamily(), FontPixels));
    setFixedSize(Client);

    Kel_progressbar1 = WindowLooks::downloadBar(this, {0, 0, Client.width(), BarHeight});
    Kel_memo1 = new TKel_memo(this);
    Kel_memo1->setGeometry(0, BarHeight, Client.width() - CloseWidth, Client.height() - BarHeight);
    Kel_memo1->setReadOnly(true); // a log: nothing to type
    Kel_memo1->setFrameShape(QFrame::NoFrame);
    Kel_memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Kel_memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Kel_memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Kel_memo1->setFont(makeKelFont(WindowLooks::fontFamily(), FontPixels, clWindowText));
    Kel_grbutton1 =
        WindowLooks::button(this, QStringLiteral("Close"),
                            {Client.width() - CloseWidth, BarHeight, CloseWidth, Client.height() - BarHeight});
    Kel_grbutton1->setCornerRadius(15);
    Kel_grbutton1->setFontMouseOver(makeKelFont(WindowLooks::fontFamily(), FontPixels, clBlack, true));
    connect(Kel_grbutton1, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton1Click(); });

    if (parent)
        parent->setWindowTitle(captionWithVersion(parent->windowTitle(), UpdateFlow::programVersionText()));
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { programStateChanged(state); });
}

QString TF_Update::captionWithVersion(const QString &caption, const QString &versionText)
{
    return caption.contains(versionText) ? caption : caption + versionText;
}

void TF_Update::startUpdateCheck(std::function<void(bool)> found)
{
    if (m_worker.isRunning())
        return;
    m_job = Job::Check;
    m_onCheckEnded = std::move(found);
    m_worker.start([this](UpdateFlow &flow) { m_checkFound = flow.UpdateAvailable(); },
                   [this](bool cancelled) { flowEnded(cancelled); });
}

void TF_Update::ShowModal()
{
    m_handedOver = false;
    exec();
}

bool TF_Update::UpdateIndividualFile(const QString &AIndividualFile, const QString &ATargetFolder, bool AShowMessages)
{
    if (m_worker.isRunning())
        return false;
    m_job = Job::Individual;
    bool result = false;
    QEventLoop waiting;
    m_worker.start(
        [&](UpdateFlow &flow) { result = flow.UpdateIndividualFile(AIndividualFile, ATargetFolder, AShowMessages); },
        [this, &waiting](bool cancelled) {
            flowEnded(cancelled);
            waiting.quit();
        });
    waiting.exec();
    return result;
}

void TF_Update::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // After the first paint: the flow blocks while it talks to the server.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            FormActivate();
    });
}

void TF_Update::FormActivate()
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

void TF_Update::flowEnded(bool cancelled)
{
    const Job job = std::exchange(m_job, Job::None);
    if (job == Job::Full && m_worker.flow().outcome() == UpdateFlow::Outcome::PackageOpened)
        m_handedOver = true;
    if (std::exchange(m_fullFlowWaiting, false) && isVisible())
        FormActivate();
    // Last: the caller may ask a question and show this window from here.
    if (auto found = std::exchange(m_onCheckEnded, {}); found && job == Job::Check && !cancelled)
        found(m_checkFound);
}

void TF_Update::done(int result)
{
    m_fullFlowWaiting = false;
    if (m_job != Job::Check)
        m_worker.cancel();
    QDialog::done(result);
}

void TF_Update::programStateChanged(Qt::ApplicationState state)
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
            FormActivate();
    });
}

void TF_Update::Kel_grbutton1Click()
{
    close();
}

void TF_Update::addUpdateLogLine(const QString &line, bool scrollToBottom)
{
    Kel_memo1->appendPlainText(line);
    if (scrollToBottom)
        Kel_memo1->ScrollToBottom();
}

void TF_Update::clearUpdateLog()
{
    Kel_memo1->clear();
}

void TF_Update::setUpdateProgressMaximum(qint64 maximum)
{
    Kel_progressbar1->setMax(double(maximum));
}

void TF_Update::setUpdateProgressPosition(qint64 position)
{
    Kel_progressbar1->setPosition(double(position));
}

void TF_Update::setUpdateProgressCaption(const QString &caption)
{
    Kel_progressbar1->setCaption(caption);
}

void TF_Update::processEvents()
{
    QCoreApplication::processEvents();
}

void TF_Update::exploreFolder(const QString &folder)
{
    m_services.opener.exploreFolder(folder);
}

void TF_Update::quitApplication()
{
    // The installer replaces the program: it ends the way a confirmed close ends it.
    close();
    m_quit();
}

bool TF_Update::openPackage(const QString &packageFile)
{
    // The desktop's handler for the package is its package installer, which asks for the consent.
    return m_services.opener.openUrl(QUrl::fromLocalFile(packageFile));
}

void TF_Update::showMessage(Kind kind, const QString &text)
{
    m_services.messages.showMessage(kind, text);
}

bool TF_Update::confirm(const QString &question)
{
    return m_services.messages.confirm(question);
}
