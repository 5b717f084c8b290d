/*
 * Tests the label's click handling, which goto targets it passes to the URL opener, its mouse-over
 * and disabled colours, and where it draws its text shadow. Each test installs its own opener with
 * setUrlOpener, which records the URL and reports success, so nothing is launched. Colour checks
 * read the label's palette; the shadow check renders the label onto white and scans columns for
 * ink of a given colour.
 */
#include "PaintedTestSupport.h"

#include "widgets/Label.h"

#include <gtest/gtest.h>

TEST(Label, WithoutGotoUrlAClickFiresNothing)
{
    Label label;
    label.resize(60, 16);
    int clicks = 0;
    QList<QUrl> opened;
    QObject::connect(&label, &Label::onClick, &label, [&] { ++clicks; });
    label.setUrlOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });

    // With no goto URL set, a mouse click emits no onClick and reaches no opener.
    clickWithMouse(label, QPointF(2, 2));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(opened.isEmpty());

    // Once a target without a scheme is set, the same click emits onClick and opens it with an
    // http prefix added.
    label.setGotoUrl(QStringLiteral("www.example.com/quillstow"));
    clickWithMouse(label, QPointF(2, 2));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(label.GotoUrl(), QStringLiteral("http://www.example.com/quillstow")) << "the prefix is kept";
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("http://www.example.com/quillstow")));
}

TEST(Label, OnlyWebAddressesAreOpened)
{
    // Each case pairs a goto target with what the opener should receive; onClick fires every time,
    // but only targets that begin with http or https are opened, even when "http:" appears later
    // in the text.
    struct Case
    {
        const char *gotoUrl;
        const char *opened; // empty: nothing is opened
    };
    const Case cases[] = {
        {"https://example.com/a", "https://example.com/a"},
        {"http://example.com/b", "http://example.com/b"},
        {"ftp://example.com/x http:", ""},
        {"/usr/bin/xterm -e http:", ""},
    };
    for (const Case &c : cases) {
        Label label;
        QList<QUrl> opened;
        int clicks = 0;
        QObject::connect(&label, &Label::onClick, &label, [&] { ++clicks; });
        label.setUrlOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        label.setGotoUrl(QString::fromLatin1(c.gotoUrl));
        // Click() is called directly, so no mouse event or widget size is needed.
        label.Click();
        EXPECT_EQ(clicks, 1) << c.gotoUrl;
        // An empty expected string, tested by its first character, means the opener must not be
        // called.
        if (*c.opened == 0) {
            EXPECT_TRUE(opened.isEmpty()) << c.gotoUrl;
        } else {
            ASSERT_EQ(opened.size(), 1) << c.gotoUrl;
            EXPECT_EQ(opened.first().toString(), QString::fromLatin1(c.opened));
        }
    }
}

TEST(Label, TurnsToColorMouseWhileTheMouseIsOver)
{
    Label label;
    label.setColorMouse(clBlue);
    label.setFont(makeComponentFont(QStringLiteral("Tahoma"), 11, clBlack));
    QStringList events;
    // Each handler records the palette's text colour at the moment its signal fires.
    QObject::connect(&label, &Label::onMouseEnter, &label,
                     [&] { events << QStringLiteral("enter:") + label.palette().color(QPalette::WindowText).name(); });
    QObject::connect(&label, &Label::onMouseLeave, &label,
                     [&] { events << QStringLiteral("leave:") + label.palette().color(QPalette::WindowText).name(); });

    // Enter and leave events are sent directly, so the label need not be shown; after leaving, the
    // colour goes back to the font's colour, clBlack.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.textColor(), clBlue);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.textColor(), clBlack);
    EXPECT_EQ(events, (QStringList{"enter:#0000ff", "leave:#000000"})) << "the colour changes before the event";

    // The disabled colour appears in the palette's Disabled group once the label is disabled.
    label.setColorDisabled(clGray);
    label.setEnabled(false);
    EXPECT_EQ(label.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(0x80, 0x80, 0x80));
}

TEST(Label, ShadowIsDrawnOffsetInFontShadow)
{
    Label label;
    label.resize(80, 20);
    label.setText(QStringLiteral("HHHH"));
    label.setFontShadow(makeComponentFont(QStringLiteral("Tahoma"), 13, clRed));
    // Renders the label onto white and returns the first x, scanning each column top to bottom
    // from the left, that holds a pixel the predicate accepts, or -1 when none does.
    const auto leftmostInk = [&](auto isInk) {
        QImage image(label.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        label.render(&image);
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (isInk(pixelAt(image, x, y)))
                    return x;
        return -1;
    };
    // Red needs high red and low green, dark needs both low, so the red shadow and the black
    // caption are told apart even at antialiased edges.
    const auto isRed = [](ColorValue c) { return redOf(c) > 0xC0 && greenOf(c) < 0x80; };
    const auto isDark = [](ColorValue c) { return redOf(c) < 0x80 && greenOf(c) < 0x80; };

    // The shadow alone (the caption in no colour), then the caption alone, in the same font.
    label.setFont(makeComponentFont(QStringLiteral("Tahoma"), 13, clNone));
    // With the caption font coloured clNone, only the shadow leaves red ink.
    const int shadow = leftmostInk(isRed);
    // With the shadow off no red may remain, which shows the first scan found the shadow and not
    // the caption.
    label.setShadow(false);
    EXPECT_EQ(leftmostInk(isRed), -1);
    label.setFont(makeComponentFont(QStringLiteral("Tahoma"), 13, clBlack));
    // The caption in black gives the unshifted left edge to compare against.
    const int text = leftmostInk(isDark);
    ASSERT_GE(text, 0);
    EXPECT_EQ(shadow - text, 2) << "ShadowOffset -2 puts the shadow two pixels right";
}
