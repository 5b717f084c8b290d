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

Tf_changes::Tf_changes(const SettingsModel &settings, QWidget *parent) : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Change(s)"));
    setModal(true);
    WindowLooks::whiteBackground(this);
    setMinimumSize(WindowLooks::clientSizeFor(MinimumWindow));

    Label1 = WindowLooks::label(this, QString(), QPoint(Margin, 4), WindowLooks::TahomaPixels, true);
    Memo1 = new TKel_memo(this);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(makeKelFont(WindowLooks::fontFamily(), WindowLooks::TahomaPixels, clWindowText));
    Kel_grbutton3 = WindowLooks::button(this, QStringLiteral("Continue"), {}, WindowLooks::LightGreen);
    Kel_grbutton1 = WindowLooks::button(this, QStringLiteral("Cancel Backup"), {}, WindowLooks::LightRed);
    connect(Kel_grbutton3, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton3Click(); });
    connect(Kel_grbutton1, &TKel_grbutton::OnClick, this, [this] { Kel_grbutton1Click(); });

    readWindowGeometry(*this, m_settings, WindowGeometry::ChangesWindow, WindowLooks::centredOnScreen(DesignedClient));
    layOut();
}

bool Tf_changes::ShowModal(const ChangesPreview &preview)
{
    Label1->setText(preview.summary());
    Label1->adjustSize();
    // One call: a first mirror can report hundreds of thousands of lines.
    Memo1->setPlainText(preview.arrangedLines().join(u'\n'));
    exec();
    return m_continue;
}

void Tf_changes::FormDestroy()
{
    writeWindowGeometry(*this, m_settings, WindowGeometry::ChangesWindow);
}

void Tf_changes::showEvent(QShowEvent *event)
{
    m_continue = false;
    QDialog::showEvent(event);
}

void Tf_changes::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    layOut();
}

void Tf_changes::Kel_grbutton3Click()
{
    m_continue = true;
    close();
}

void Tf_changes::Kel_grbutton1Click()
{
    m_continue = false;
    close();
}

void Tf_changes::layOut()
{
    const int buttonTop = height() - Margin - ButtonHeight;
    Memo1->setGeometry(0, SummaryHeight, width(), buttonTop - Margin - SummaryHeight);
    Kel_grbutton3->setGeometry(Margin, buttonTop, 100, ButtonHeight);
    Kel_grbutton1->setGeometry(width() - Margin - 131, buttonTop, 131, ButtonHeight);
}
