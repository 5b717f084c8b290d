/*
 * Shows the preview of a run modally and reports whether the user chose Continue. The controls are
 * created once, the saved geometry is read, and layOut places them from the current size after
 * construction and on every resize. showModal fills the summary and the memo, runs exec and
 * returns m_continue. showEvent resets it to false on each showing, and only the Continue button
 * sets it, so closing the window any other way gives false.
 */
#include "windows/ChangesWindow.h"

#include "engine/ChangesPreview.h"
#include "settings/SettingsModel.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "widgets/Memo.h"
#include "windows/WindowGeometryKeeper.h"
#include "windows/WindowLooks.h"

namespace {

constexpr QSize DesignedClient(584, 323);
constexpr QSize MinimumWindow(600, 300);
constexpr int ButtonHeight = 25;
constexpr int Margin = 8;
constexpr int SummaryHeight = 24;

} // namespace

ChangesWindow::ChangesWindow(const SettingsModel &settings, QWidget *parent) : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Change(s)"));
    setModal(true);
    WindowLooks::whiteBackground(this);
    setMinimumSize(WindowLooks::clientSizeFor(MinimumWindow));

    SummaryLabel = WindowLooks::label(this, QString(), QPoint(Margin, 4), WindowLooks::TahomaPixels, true);
    ChangesMemo = new Memo(this);
    ChangesMemo->setReadOnly(true);
    ChangesMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    ChangesMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ChangesMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ChangesMemo->setFont(makeComponentFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels, clWindowText));
    ContinueButton = WindowLooks::button(this, QStringLiteral("Continue"), {}, WindowLooks::LightGreen);
    CancelBackupButton = WindowLooks::button(this, QStringLiteral("Cancel Backup"), {}, WindowLooks::LightRed);
    connect(ContinueButton, &GradientButton::onClick, this, [this] { continueClicked(); });
    connect(CancelBackupButton, &GradientButton::onClick, this, [this] { cancelBackupClicked(); });

    // The default geometry centres the designed client size on screen; layOut follows, since the
    // geometry read may change the size.
    readWindowGeometry(*this, m_settings, WindowGeometry::ChangesWindow, WindowLooks::centredOnScreen(DesignedClient));
    layOut();
}

bool ChangesWindow::showModal(const ChangesPreview &preview)
{
    SummaryLabel->setText(preview.summary());
    SummaryLabel->adjustSize();
    // One call: a first mirror can report hundreds of thousands of lines.
    ChangesMemo->setPlainText(preview.arrangedLines().join(u'\n'));
    exec();
    return m_continue;
}

void ChangesWindow::writeKeysAtExit()
{
    writeWindowGeometry(*this, m_settings, WindowGeometry::ChangesWindow);
}

void ChangesWindow::showEvent(QShowEvent *event)
{
    // Reset on each showing, so a Continue from an earlier showing does not carry over.
    m_continue = false;
    QDialog::showEvent(event);
}

void ChangesWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOut();
}

void ChangesWindow::continueClicked()
{
    m_continue = true;
    close();
}

void ChangesWindow::cancelBackupClicked()
{
    m_continue = false;
    close();
}

void ChangesWindow::layOut()
{
    // Example: at a height of 323, buttonTop is 323 − 8 − 25 = 290, and the memo runs from 24 with
    // a height of 290 − 8 − 24 = 258, across the full width.
    const int buttonTop = height() - Margin - ButtonHeight;
    ChangesMemo->setGeometry(0, SummaryHeight, width(), buttonTop - Margin - SummaryHeight);
    ContinueButton->setGeometry(Margin, buttonTop, 100, ButtonHeight);
    // Anchored to the right edge, 8 pixels in, so it follows the width.
    CancelBackupButton->setGeometry(width() - Margin - 131, buttonTop, 131, ButtonHeight);
}
