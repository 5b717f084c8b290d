// A gallery of the painted components in the settings the program's windows give them, for looking
// at them on a real display. With --screenshot FILE it saves its window as an image and quits.

#include "widgets/CheckBox.h"
#include "widgets/GradientPanel.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "widgets/Memo.h"
#include "widgets/ProgressBar.h"
#include "windows/WindowLooks.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace {

// The timer only starts counting once app.exec() runs, so the grab comes after the window has been
// shown.
constexpr int ScreenshotDelayMs = 300;

using namespace WindowLooks;

void addMainWindow(QWidget *window)
{
    label(window, QStringLiteral("Main window: title strip with the run's bars, button strip"), {12, 8}, 13, true);
    // The three bars below sit at y 6, 27 and 48, each 18 high, leaving 3 px gaps and ending at 66
    // inside this 73 px strip.
    auto *title = panel(window, {12, 30, 760, 73}, clActiveCaption, clWindow, GradientStyle::gsVertical);
    label(title, QStringLiteral("Quillstow"), {16, 24}, 20, true);
    // The caption is fixed text, so it follows neither the 42.5 position nor the locale.
    runBar(title, {180, 6, 570, 18}, 42.5, QStringLiteral("42,5% C:/Data"));
    runBar(title, {180, 27, 570, 18}, 66, QStringLiteral("Filtering (66/100)"));
    runBar(title, {180, 48, 570, 18}, 40, QStringLiteral("2 of 5"));

    auto *strip = panel(window, {784, 30, 84, 300}, clWindow, clWindow, GradientStyle::gsHorCenter);
    const QStringList captions{QStringLiteral("About"), QStringLiteral("Settings"), QStringLiteral("Backup"),
                               QStringLiteral("Select")};
    // Buttons stack every 30 px from y 8, at 8, 38, 68 and 98. Pause and Abort sit apart at the
    // strip's foot, with Abort ending at 290 of the strip's 300.
    for (int i = 0; i < captions.size(); ++i)
        button(strip, captions[i], {8, 8 + 30 * i, 67, 22})->setColorBorder(clWindow);
    auto *pause = button(strip, QStringLiteral("Pause"), {8, 238, 67, 22});
    pause->setColorBorder(clWindow);
    pause->setGradientEnd(LightRed); // paused
    button(strip, QStringLiteral("Abort"), {8, 268, 67, 22})->setColorBorder(clWindow);
}

void addSettingsWindow(QWidget *window)
{
    label(window, QStringLiteral("Settings window: labels, check boxes, buttons, foot bar"), {12, 114}, 13, true);
    label(window, QStringLiteral("Source folder:"), {12, 140});
    label(window, QStringLiteral("Target folder:"), {12, 160});
    checkbox(window, QStringLiteral("New log file if size exceeds"), {12, 184, 240, 18}, true);
    checkbox(window, QStringLiteral("Set application priority below normal"), {12, 204, 240, 18}, true);
    checkbox(window, QStringLiteral("Archive backup folder after backup complete"), {12, 224, 240, 30}, false);
    // A disabled check box, to show its greyed look.
    checkbox(window, QStringLiteral("Include Time on Filename (disabled)"), {12, 256, 240, 18}, false)
        ->setEnabled(false);
    auto *right = checkbox(window, QStringLiteral("Right-aligned mark"), {12, 276, 240, 18}, true);
    // Moves the mark to the right-hand side of the text.
    right->setAlignment(TextAlignment::Right);

    button(window, QStringLiteral("Add"), {280, 140, 75, 25}, LightGreen);
    button(window, QStringLiteral("Modify"), {362, 140, 75, 25});
    button(window, QStringLiteral("Remove"), {444, 140, 75, 25}, LightRed);
    button(window, QStringLiteral("Move Up"), {280, 172, 75, 25});
    button(window, QStringLiteral("Move Down"), {362, 172, 75, 25});
    button(window, QStringLiteral("Browse"), {444, 172, 75, 25});
    button(window, QStringLiteral("Apply Settings"), {280, 204, 157, 25}, LightGreen);
    // Uses the button's own enabled flag rather than QWidget::setEnabled, so the gallery shows how
    // that flag paints.
    button(window, QStringLiteral("Disabled"), {444, 204, 75, 25})->setEnabledFlag(false);
    button(window, QStringLiteral("Continue"), {280, 236, 100, 25}, LightGreen);
    button(window, QStringLiteral("Cancel Backup"), {388, 236, 131, 25}, LightRed);

    // A horizontal gradient foot bar closes the settings section.
    panel(window, {12, 304, 658, 17}, clWindow, clActiveCaption, GradientStyle::gsHorizontal);
}

void addUpdateWindow(QWidget *window)
{
    label(window, QStringLiteral("Update window: download bar, log memo, Close"), {12, 336}, 13, true);
    auto *bar = WindowLooks::downloadBar(window, {12, 358, 430, 18});
    // The bar is set to show its value as text, at position 62.5.
    bar->setValueAsText(true);
    bar->setPosition(62.5);

    auto *memo = new Memo(window);
    memo->setGeometry(12, 382, 430, 110);
    // The memo is styled by hand: no frame, no wrapping, and the component font at size 11 in the
    // window-text colour.
    memo->setFrameShape(QFrame::NoFrame);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(makeComponentFont(WindowLooks::fontFamily(), 11, clWindowText));
    // The tab in the last line shows how the memo lays out tab stops.
    memo->setPlainText(QStringLiteral("Connecting to the update server...\nBuild on the server: 1.0.0.2\n"
                                      "Downloading change notes\nDownloading QuillstowSetup.exe\n"
                                      "Checking the signature...\tok"));

    auto *close = button(window, QStringLiteral("Close"), {362, 500, 80, 25});
    // Rounded corners and a black mouse-over font give Close a hover look to check.
    close->setCornerRadius(15);
    close->setFontMouseOver(makeComponentFont(WindowLooks::fontFamily(), 11, clBlack, true));
}

void addAboutWindow(QWidget *window)
{
    label(window, QStringLiteral("About window: elliptic buttons, link"), {470, 336}, 13, true);
    label(window, QStringLiteral("Quillstow 1.0.0.1"), {470, 360}, 13);
    auto *link = label(window, QStringLiteral("www.example.com/quillstow"), {470, 380}, 16);
    // The label carries a target URL and a pointing-hand cursor, as a link does.
    link->setGotoUrl(QStringLiteral("www.example.com/quillstow"));
    link->setCursor(Qt::PointingHandCursor);
    auto *shadowed = label(window, QStringLiteral("A label with its shadow"), {470, 406}, 13);
    shadowed->setShadow(true);
    shadowed->setFontShadow(makeComponentFont(WindowLooks::fontFamily(), 13, clSilver));
    // Adds 4 px to the width and height, so the shadow has room beyond the text.
    shadowed->resize(shadowed->width() + 4, shadowed->height() + 4);

    auto *check = button(window, QStringLiteral("Check for updates"), {470, 432, 130, 25});
    // Both buttons of this section take the elliptic shape.
    check->setElliptic(true);
    auto *ok = button(window, QStringLiteral("OK"), {608, 432, 75, 25}, LightGreen);
    ok->setElliptic(true);
}

void addMarksAndRuns(QWidget *window)
{
    label(window, QStringLiteral("LED styles (off, on), check styles, gradient styles"), {470, 470}, 13, true);
    const QStringList ledNames{QStringLiteral("Square"), QStringLiteral("Ellipse"), QStringLiteral("Box"),
                               QStringLiteral("Check"),  QStringLiteral("ChkBox"),  QStringLiteral("Cross")};
    // Six columns at x = 470 + 66i and two rows, y 494 for off and 522 for on. The last column
    // ends at 800 + 62 = 862, inside the 880 px window.
    for (int i = 0; i < ledNames.size(); ++i) {
        for (int on = 0; on < 2; ++on) {
            auto *led = button(window, ledNames[i], {470 + 66 * i, 494 + 28 * on, 62, 24});
            led->setLedExists(true);
            // The column index is cast to LedStyle, so column i shows the enum's i-th style under
            // the list's i-th name.
            led->setLedStyle(GradientButton::LedStyle(i));
            led->setLedState(on == 1);
            led->setAlignment(TextAlignment::Left);
            // The odd columns (Ellipse, Check, Cross) put the LED on the left, so both positions
            // appear.
            if (i % 2 == 1)
                led->setLedPosition(GradientButton::LedPosition::lpLeft);
        }
    }
    for (int i = 0; i < ledNames.size(); ++i) {
        auto *box = checkbox(window, ledNames[i], {470 + 66 * i, 552, 64, 18}, true);
        // The same index cast is used for the check box's own LedStyle enum, one per column on the
        // row at y 552.
        box->setStyle(CheckBox::LedStyle(i));
    }
    const GradientStyle styles[] = {GradientStyle::gsHorizontal, GradientStyle::gsVertical, GradientStyle::gsEllipse,
                                    GradientStyle::gsHorCenter, GradientStyle::gsVerCenter};
    // Five panels 80 px apart, one for each gradient style in the order of styles.
    for (int i = 0; i < 5; ++i)
        panel(window, {470 + 80 * i, 578, 72, 48}, clWindow, clActiveCaption, styles[i]);
    auto *grip = panel(window, {12, 540, 160, 86}, clBtnFace, clHighlight, GradientStyle::gsEllipse);
    // The grip panel is made sizeable, so dragging can be tried on the display.
    grip->setSizeable(true);
    label(grip, QStringLiteral("drag me"), {8, 8});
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
    // process() handles --help itself and stops the program on an unknown option.
    parser.process(app);

    // Every section is a child of this widget. It lives on main's stack until exec returns, so the
    // lambda's reference stays valid.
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
        // The window is also the timer's context, so the shot is dropped if the window is
        // destroyed first.
        QTimer::singleShot(ScreenshotDelayMs, &window, [&window, file] {
            const bool saved = window.grab().save(file);
            // exit makes app.exec() return 1 when the image cannot be saved, so a script sees the
            // failure.
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
