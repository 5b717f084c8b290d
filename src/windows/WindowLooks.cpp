/*
 * Builds the program's painted controls and window geometry with one shared look. Each factory
 * creates a widget owned by the given parent, sets its geometry, fonts and colours, and returns it
 * for the caller to wire up. Every font comes from fontFamily() except the label's shadow font,
 * and at TahomaPixels unless a caller passes another size. The geometry helpers turn a designed
 * outer window size into a client size and centre that on the primary screen. itemListHeader pairs
 * a header view with an empty item model so that its columns show.
 */
#include "windows/WindowLooks.h"

#include "widgets/CheckBox.h"
#include "widgets/GradientPanel.h"
#include "widgets/GradientButton.h"
#include "widgets/Label.h"
#include "widgets/ProgressBar.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStandardItemModel>

namespace WindowLooks {

QString fontFamily()
{
    return QStringLiteral("Tahoma");
}

void whiteBackground(QWidget *widget)
{
    // Without auto fill the widget does not paint its palette's Window colour, so the white would
    // not show.
    widget->setAutoFillBackground(true);
    QPalette look = widget->palette();
    look.setColor(QPalette::Window, Qt::white);
    widget->setPalette(look);
}

QSize clientSizeFor(QSize windowSize)
{
    constexpr QSize Frame(16, 38); // borders and caption bar
    // For example, a 640x480 window gives a 624x442 client area; QSize subtraction does not clamp,
    // so a size smaller than the frame gives negative dimensions.
    return windowSize - Frame;
}

QRect centredOnScreen(QSize clientSize)
{
    QRect bounds({0, 0}, clientSize);
    // With no primary screen, the bounds stay at the origin with the requested size.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        bounds.moveCenter(screen->availableGeometry().center());
    return bounds;
}

Label *label(QWidget *parent, const QString &text, QPoint at, int pixelSize, bool bold)
{
    auto *label = new Label(parent);
    label->setShadow(false);
    label->setColorMouse(clBlue);
    label->setFontShadow(makeComponentFont(QStringLiteral("MS Sans Serif"), TahomaPixels, clGray));
    label->setFont(makeComponentFont(fontFamily(), pixelSize, clBlack, bold));
    label->setText(text);
    label->move(at);
    // Sized last so that the label fits its final text and font.
    label->adjustSize();
    return label;
}

GradientButton *button(QWidget *parent, const QString &caption, const QRect &geometry, ColorValue color)
{
    auto *button = new GradientButton(parent);
    button->setGeometry(geometry);
    button->setCaption(caption);
    button->setWordWrap(false);
    button->setFont(makeComponentFont(fontFamily(), TahomaPixels, clBlack));
    button->setFontMouseOver(makeComponentFont(fontFamily(), TahomaPixels, clRed, true));
    button->setColorOver(clSilver);
    button->setColorDown(clGray);
    button->setColorDisabled(clGray);
    button->setGradientEnd(clWhite);
    button->setGradientStyle(GradientStyle::gsVertical);
    button->setColorBorder(clWhite);
    button->setColorFocused(clHighlight);
    button->setCornerRadius(5);
    button->setElliptic(false);
    button->setColor(color);
    return button;
}

CheckBox *checkbox(QWidget *parent, const QString &caption, const QRect &geometry, bool checked)
{
    auto *box = new CheckBox(parent);
    box->setGeometry(geometry);
    box->setFont(makeComponentFont(fontFamily(), TahomaPixels, clBlack));
    box->setFontMouseOver(makeComponentFont(fontFamily(), TahomaPixels, clBlue));
    box->setFontDisabled(makeComponentFont(fontFamily(), TahomaPixels, clWindowText));
    box->setCaption(caption);
    box->setChecked(checked);
    return box;
}

ProgressBar *runBar(QWidget *parent, const QRect &geometry, double position, const QString &caption)
{
    auto *bar = new ProgressBar(parent);
    bar->setGeometry(geometry);
    bar->setColorBack(clBtnShadow);
    bar->setColorStart(LightRed);
    bar->setColorEnd(LightGreen);
    bar->setColorBorder(clWindowFrame);
    bar->setSteps(0);
    bar->setFont(makeComponentFont(fontFamily(), 16, clBlack));
    bar->setPosition(position);
    bar->setCaption(caption);
    return bar;
}

ProgressBar *downloadBar(QWidget *parent, const QRect &geometry)
{
    auto *bar = new ProgressBar(parent);
    bar->setGeometry(geometry);
    bar->setColorBack(clBlack);
    bar->setColorStart(clLime);
    bar->setColorEnd(clRed);
    bar->setColorBorder(clGray);
    bar->setSteps(40);
    bar->setFont(makeComponentFont(fontFamily(), 16, clWhite, true));
    bar->setPosition(0);
    return bar;
}

GradientPanel *panel(QWidget *parent, const QRect &geometry, ColorValue start, ColorValue end, GradientStyle style)
{
    auto *gradient = new GradientPanel(parent);
    gradient->setGeometry(geometry);
    gradient->setColorStart(start);
    gradient->setColorEnd(end);
    gradient->setGradientStyle(style);
    return gradient;
}

QHeaderView *itemListHeader(QWidget *parent)
{
    struct Section
    {
        const char *caption;
        int width;
    };
    // One entry per column, in display order, with widths in pixels.
    static constexpr Section Sections[] = {
        {"Source", 170}, {"Target", 170}, {"Type", 125}, {"Interval", 75}, {"Last Backup", 125}, {"Last success", 230},
    };
    // A header shows sections only with a model behind it.
    auto *columns = new QStandardItemModel(0, int(std::size(Sections)), parent);
    for (int i = 0; i < int(std::size(Sections)); ++i)
        columns->setHeaderData(i, Qt::Horizontal, QString::fromLatin1(Sections[i].caption));
    auto *header = new QHeaderView(Qt::Horizontal, parent);
    // The model is parented to the given parent rather than to the header, so it lives as long as
    // that widget does.
    header->setModel(columns);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // Keeps the last column at its 230 pixels instead of stretching it over the rest of the
    // header's width.
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Widths are set only after setModel, because the header has no sections until a model gives
    // it columns.
    for (int i = 0; i < int(std::size(Sections)); ++i)
        header->resizeSection(i, Sections[i].width);
    return header;
}

} // namespace WindowLooks
