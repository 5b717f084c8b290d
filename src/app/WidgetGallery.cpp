// A gallery of the painted components in the settings the program's windows give them, for looking
// at them on a real display. With --screenshot FILE it saves its window as an image and quits.

#include "components/Kel_checkbox.h"
#include "components/Kel_gradient.h"
#include "components/Kel_grbutton.h"
#include "components/Kel_label.h"
#include "components/Kel_memo.h"
#include "components/Kel_progressbar.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {

constexpr TColor LightGreen = rgbColor(0x80, 0xFF, 0x80); // confirming buttons
constexpr TColor LightRed = rgbColor(0xFF, 0x80, 0x80);   // removing and cancelling buttons
constexpr int ScreenshotDelayMs = 300;

const QString Tahoma = QStringLiteral("Tahoma");

TKel_label *programLabel(QWidget *parent, const QString &text, QPoint at, int pixelSize = 11, bool bold = false)
{
    auto *label = new TKel_label(parent);
    label->setShadow(false);
    label->setColorMouse(clBlue);
    label->setFontShadow(makeKelFont(QStringLiteral("MS Sans Serif"), 11, clGray));
    label->setFont(makeKelFont(Tahoma, pixelSize, clBlack, bold));
    label->setText(text);
    label->move(at);
    label->adjustSize();
    return label;
}

TKel_grbutton *programButton(QWidget *parent, const QString &caption, const QRect &geometry, TColor color = clBtnFace)
{
    auto *button = new TKel_grbutton(parent);
    button->setGeometry(geometry);
    button->setCaption(caption);
    button->setWordWrap(false);
    button->setFont(makeKelFont(Tahoma, 11, clBlack));
    button->setFontMouseOver(makeKelFont(Tahoma, 11, clRed, true));
    button->setColorOver(clSilver);
    button->setColorDown(clGray);
    button->setColorDisabled(clGray);
    button->setGradientEnd(clWhite);
    button->setGradientStyle(TGradientStyle::gsVertical);
    button->setColorBorder(clWhite);
    button->setColorFocused(clHighlight);
    button->setCornerRadius(5);
    button->setElliptic(false);
    button->setColor(color);
    return button;
}

TKel_checkbox *programCheckbox(QWidget *parent, const QString &caption, const QRect &geometry, bool checked)
{
    auto *box = new TKel_checkbox(parent);
    box->setGeometry(geometry);
    box->setFont(makeKelFont(Tahoma, 11, clBlack));
    box->setFontMouseOver(makeKelFont(Tahoma, 11, clBlue));
    box->setFontDisabled(makeKelFont(Tahoma, 11, clWindowText));
    box->setCaption(caption);
    box->setChecked(checked);
    return box;
}

TKel_progressbar *mainWindowBar(QWidget *parent, const QRect &geometry, double position, const QString &caption)
{
    auto *bar = new TKel_progressbar(parent);
    bar->setGeometry(geometry);
    bar->setColorBack(clBtnShadow);
    bar->setColorStart(LightRed);
    bar->setColorEnd(LightGreen);
    bar->setColorBorder(clWindowFrame);
    bar->setSteps(0);
    bar->setFont(makeKelFont(Tahoma, 16, clBlack));
    bar->setPosition(position);
    bar->setCaption(caption);
    return bar;
}

TKel_gradient *panel(QWidget *parent, const QRect &geometry, TColor start, TColor end, TGradientStyle style)
{
    auto *gradient = new TKel_gradient(parent);
    gradient->setGeometry(geometry);
    gradient->setColorStart(start);
    gradient->setColorEnd(end);
    gradient->setGradientStyle(style);
    return gradient;
}

void addMainWindow(QWidget *window)
{
    programLabel(window, QStringLiteral("Main window: title strip with the run's bars, button strip"), {12, 8}, 13,
                 true);
    auto *title = panel(window, {12, 30, 760, 73}, clActiveCaption, clWindow, TGradientStyle::gsVertical);
    programLabel(title, QStringLiteral("Quillstow"), {16, 24}, 20, true);
    mainWindowBar(title, {180, 6, 570, 18}, 42.5, QStringLiteral("42,5% C:/Data"));
    mainWindowBar(title, {180, 27, 570, 18}, 66, QStringLiteral("Filtering (66/100)"));
    mainWindowBar(title, {180, 48, 570, 18}, 40, QStringLiteral("2 of 5"));

    auto *strip = panel(window, {784, 30, 84, 300}, clWindow, clWindow, TGradientStyle::gsHorCenter);
    const QStringList captions{QStringLiteral("About"), QStringLiteral("Settings"), QStringLiteral("Backup"),
                               QStringLiteral("Select")};
    for (int i = 0; i < captions.size(); ++i)
        programButton(strip, captions[i], {8, 8 + 30 * i, 67, 22})->setColorBorder(clWindow);
    auto *pause = programButton(strip, QStringLiteral("Pause"), {8, 238, 67, 22});
    pause->setColorBorder(clWindow);
    pause->setGradientEnd(LightRed); // paused
    programButton(strip, QStringLiteral("Abort"), {8, 268, 67, 22})->setColorBorder(clWindow);
}

void addSettingsWindow(QWidget *window)
{
    programLabel(window, QStringLiteral("Settings window: labels, check boxes, buttons, foot bar"), {12, 114}, 13,
                 true);
    programLabel(window, QStringLiteral("Source folder:"), {12, 140});
    programLabel(window, QStringLiteral("Target folder:"), {12, 160});
    programCheckbox(window, QStringLiteral("New log file if size exceeds"), {12, 184, 240, 18}, true);
    programCheckbox(window, QStringLiteral("Set application priority below normal"), {12, 204, 240, 18}, true);
    programCheckbox(window, QStringLiteral("Archive backup folder after backup complete"), {12, 224, 240, 30}, false);
    programCheckbox(window, QStringLiteral("Include Time on Filename (disabled)"), {12, 256, 240, 18}, false)
        ->setEnabled(false);
    auto *right = programCheckbox(window, QStringLiteral("Right-aligned mark"), {12, 276, 240, 18}, true);
    right->setAlignment(TextAlignment::Right);

    programButton(window, QStringLiteral("Add"), {280, 140, 75, 25}, LightGreen);
    programButton(window, QStringLiteral("Modify"), {362, 140, 75, 25});
    programButton(window, QStringLiteral("Remove"), {444, 140, 75, 25}, LightRed);
    programButton(window, QStringLiteral("Move Up"), {280, 172, 75, 25});
    programButton(window, QStringLiteral("Move Down"), {362, 172, 75, 25});
    programButton(window, QStringLiteral("Browse"), {444, 172, 75, 25});
    programButton(window, QStringLiteral("Apply Settings"), {280, 204, 157, 25}, LightGreen);
    programButton(window, QStringLiteral("Disabled"), {444, 204, 75, 25})->setEnabledFlag(false);
    programButton(window, QStringLiteral("Continue"), {280, 236, 100, 25}, LightGreen);
    programButton(window, QStringLiteral("Cancel Backup"), {388, 236, 131, 25}, LightRed);

    panel(window, {12, 304, 658, 17}, clWindow, clActiveCaption, TGradientStyle::gsHorizontal);
}

void addUpdateWindow(QWidget *window)
{
    programLabel(window, QStringLiteral("Update window: download bar, log memo, Close"), {12, 336}, 13, true);
    auto *bar = new TKel_progressbar(window);
    bar->setGeometry(12, 358, 430, 18);
    bar->setColorBack(clBlack);
    bar->setColorStart(clLime);
    bar->setColorEnd(clRed);
    bar->setColorBorder(clGray);
    bar->setSteps(40);
    bar->setFont(makeKelFont(Tahoma, 16, clWhite, true));
    bar->setValueAsText(true);
    bar->setPosition(62.5);

    auto *memo = new TKel_memo(window);
    memo->setGeometry(12, 382, 430, 110);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(makeKelFont(Tahoma, 11, clWindowText));
    memo->setPlainText(QStringLiteral("Connecting to the update server...\nBuild on the server: 1.0.0.2\n"
                                      "Downloading change notes\nDownloading QuillstowSetup.exe\n"
                                      "Checking the signature...\tok"));

    auto *close = programButton(window, QStringLiteral("Close"), {362, 500, 80, 25});
    close->setCornerRadius(15);
    close->setFontMouseOver(makeKelFont(Tahoma, 11, clBlack, true));
}

void addAboutWindow(QWidget *window)
{
    programLabel(window, QStringLiteral("About window: elliptic buttons, link"), {470, 336}, 13, true);
    programLabel(window, QStringLiteral("Quillstow 1.0.0.1"), {470, 360}, 13);
    auto *link = programLabel(window, QStringLiteral("www.example.com/quillstow"), {470, 380}, 16);
    link->setGotoUrl(QStringLiteral("www.example.com/quillstow"));
    link->setCursor(Qt::PointingHandCursor);
    auto *shadowed = programLabel(window, QStringLiteral("A label with its shadow"), {470, 406}, 13);
    shadowed->setShadow(true);
    shadowed->setFontShadow(makeKelFont(Tahoma, 13, clSilver));
    shadowed->resize(shadowed->width() + 4, shadowed->height() + 4);

    auto *check = programButton(window, QStringLiteral("Check for updates"), {470, 432, 130, 25});
    check->setElliptic(true);
    auto *ok = programButton(window, QStringLiteral("OK"), {608, 432, 75, 25}, LightGreen);
    ok->setElliptic(true);
}

void addMarksAndRuns(QWidget *window)
{
    programLabel(window, QStringLiteral("LED styles (off, on), check styles, gradient styles"), {470, 470}, 13, true);
    const QStringList ledNames{QStringLiteral("Square"), QStringLiteral("Ellipse"), QStringLiteral("Box"),
                               QStringLiteral("Check"),  QStringLiteral("ChkBox"),  QStringLiteral("Cross")};
    for (int i = 0; i < ledNames.size(); ++i) {
        for (int on = 0; on < 2; ++on) {
            auto *button = programButton(window, ledNames[i], {470 + 66 * i, 494 + 28 * on, 62, 24});
            button->setLedExists(true);
            button->setLedStyle(TKel_grbutton::TLedStyle(i));
            button->setLedState(on == 1);
            button->setAlignment(TextAlignment::Left);
            if (i % 2 == 1)
                button->setLedPosition(TKel_grbutton::tledposition::lpLeft);
        }
    }
    for (int i = 0; i < ledNames.size(); ++i) {
        auto *box = programCheckbox(window, ledNames[i], {470 + 66 * i, 552, 64, 18}, true);
        box->setStyle(TKel_checkbox::TLedStyle(i));
    }
    const TGradientStyle styles[] = {TGradientStyle::gsHorizontal, TGradientStyle::gsVertical,
                                     TGradientStyle::gsEllipse, TGradientStyle::gsHorCenter,
                                     TGradientStyle::gsVerCenter};
    for (int i = 0; i < 5; ++i)
        panel(window, {470 + 80 * i, 578, 72, 48}, clWindow, clActiveCaption, styles[i]);
    auto *grip = panel(window, {12, 540, 160, 86}, clBtnFace, clHighlight, TGradientStyle::gsEllipse);
    grip->setSizeable(true);
    programLabel(grip, QStringLiteral("drag me"), {8, 8});
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"), QStringLiteral("Save the window as an image and quit."), QStringLiteral("file"));
    parser.addOption(screenshot);
    parser.process(app);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Quillstow widget gallery"));
    window.resize(880, 640);
    addMainWindow(&window);
    addSettingsWindow(&window);
    addUpdateWindow(&window);
    addAboutWindow(&window);
    addMarksAndRuns(&window);
    window.show();

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        QTimer::singleShot(ScreenshotDelayMs, &window, [&window, file] {
            const bool saved = window.grab().save(file);
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
