/*
 * Tests the settings text that buttons and labels read and write: the integer and boolean parsers
 * of LookTextReader, the order and number forms of the keys a button writes, round trips through
 * Settings() and Settings(text), and where reading stops on a bad value. Settings() returns
 * "key=value" lines, each ended by CR LF; Settings(text) applies such text and returns a
 * SettingsResult whose ok flag and error message report the first failure.
 */
#include "widgets/GradientButton.h"
#include "widgets/Label.h"

#include <gtest/gtest.h>

TEST(SettingsText, ConvertsIntegersAndBooleans)
{
    struct IntegerCase
    {
        const char *text;
        bool ok;
        int value;
    };
    // Decimal with an optional minus, or hex after "$", "0x" or "x"; hex past INT32_MAX wraps to a
    // negative value, e.g. "$FF00000F" gives -16777201, while decimal outside the int range, empty
    // text, trailing letters, a leading space or a bare prefix fail.
    const IntegerCase integers[] = {
        {"12", true, 12},
        {"-12", true, -12},
        {"$FF", true, 255},
        {"0x10", true, 16},
        {"x1f", true, 31},
        {"$FF00000F", true, -16777201},
        {"-2147483648", true, INT32_MIN},
        {"2147483648", false, 0},
        {"", false, 0},
        {"12a", false, 0},
        {" 12", false, 0},
        {"$", false, 0},
    };
    for (const IntegerCase &c : integers) {
        int value = 0;
        EXPECT_EQ(LookTextReader::textToInteger(QString::fromLatin1(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }

    struct BooleanCase
    {
        const char *text;
        bool ok;
        bool value;
    };
    // Any integer reads as a boolean, with non-zero meaning true, as do True and False in any
    // case; other words fail.
    const BooleanCase booleans[] = {
        {"-1", true, true},     {"0", true, false},    {"5", true, true},  {"True", true, true},
        {"FALSE", true, false}, {"yes", false, false}, {"", false, false},
    };
    for (const BooleanCase &c : booleans) {
        // Starting from the opposite of the expected value means a parser that left it untouched
        // would fail the check.
        bool value = !c.value;
        EXPECT_EQ(LookTextReader::textToBoolean(QString::fromLatin1(c.text), value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(SettingsText, ButtonWritesItsKeysInOrder)
{
    GradientButton button;
    const QString text = button.Settings();
    // Splitting on CR LF leaves an empty element after the final line ending, which the key loop
    // leaves out.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList keys;
    for (const QString &line : lines.mid(0, lines.size() - 1))
        keys << line.section(u'=', 0, 0);
    EXPECT_EQ(keys, (QStringList{"ledexists",
                                 "ledchangeonclick",
                                 "ledcoloron",
                                 "ledstyle",
                                 "ledposition",
                                 "ledcoloroff",
                                 "color",
                                 "colorborder",
                                 "gradientend",
                                 "enabled",
                                 "fontmouseover_name",
                                 "fontmouseover_size",
                                 "fontmouseover_color",
                                 "fontmouseover_style",
                                 "colorover",
                                 "colordown",
                                 "showcaption",
                                 "wordwrap",
                                 "borderwidth",
                                 "showhint",
                                 "font_name",
                                 "font_size",
                                 "font_color",
                                 "font_style",
                                 "alignment",
                                 "verticalalignment"}));
    EXPECT_TRUE(lines.contains(QStringLiteral("color=-16777201"))) << "clBtnFace as a negative number";
    // True booleans are written as -1, and enumerations such as ledstyle and alignment as plain
    // ordinals.
    EXPECT_TRUE(lines.contains(QStringLiteral("enabled=-1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("ledstyle=1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("alignment=2")));
}

TEST(SettingsText, ButtonRoundTrip)
{
    // Sets enums, a colour, a boolean, a bold font and an integer, so the round trip covers every
    // kind of value.
    GradientButton source;
    source.setLedExists(true);
    source.setLedStyle(GradientButton::LedStyle::lsCheckBox);
    source.setLedPosition(GradientButton::LedPosition::lpLeft);
    source.setColor(rgbColor(0x80, 0xFF, 0x80));
    source.setEnabledFlag(false);
    source.setFontMouseOver(makeComponentFont(QStringLiteral("Tahoma"), 11, clRed, true));
    source.setAlignment(TextAlignment::Left);
    source.setVerticalAlignment(GradientButton::VerticalAlign::taAlignBottom);
    source.setBorderWidth(3);

    GradientButton target;
    // Applying the source's text and then writing it out again must give identical text.
    const SettingsResult result = target.Settings(source.Settings());
    ASSERT_TRUE(result.ok) << qPrintable(result.error);
    EXPECT_EQ(target.Settings(), source.Settings());
    EXPECT_TRUE(target.ledExists());
    EXPECT_EQ(target.ledStyle(), GradientButton::LedStyle::lsCheckBox);
    EXPECT_EQ(target.Color(), rgbColor(0x80, 0xFF, 0x80));
    EXPECT_FALSE(target.Enabled());
    EXPECT_EQ(target.fontMouseOver().font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(target.fontMouseOver().font.pixelSize(), 11);
    EXPECT_TRUE(target.fontMouseOver().font.bold());
    EXPECT_EQ(target.fontMouseOver().color, clRed);
    EXPECT_EQ(target.VerticalAlignment(), GradientButton::VerticalAlign::taAlignBottom);
}

TEST(SettingsText, ConversionErrorKeepsTheKeysBeforeIt)
{
    GradientButton button;
    // "LedExists" differs in case from the written key and is still applied; the error names an
    // empty value, and ledstyle and color keep their defaults.
    const SettingsResult result =
        button.Settings(QStringLiteral("LedExists=-1\r\nledchangeonclick=True\r\ncolor=255\r\nledstyle=3\r\n"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("'' is not a valid integer value"));
    EXPECT_TRUE(button.ledExists());
    EXPECT_TRUE(button.ledChangeOnClick());
    EXPECT_EQ(button.ledStyle(), GradientButton::LedStyle::lsEllipse) << "nothing after the failure is applied";
    EXPECT_EQ(button.Color(), clBtnFace);
}

TEST(SettingsText, OutOfRangeOrdinalIsRefused)
{
    GradientButton source;
    QString text = source.Settings();
    // 7 is past the last alignment value, so reading stops with the Alignment error and the
    // default, Center, stays.
    text.replace(QStringLiteral("alignment=2"), QStringLiteral("alignment=7"));
    GradientButton button;
    const SettingsResult result = button.Settings(text);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, QStringLiteral("Invalid Alignment property"));
    EXPECT_EQ(button.Alignment(), TextAlignment::Center);
}

TEST(SettingsText, LabelRoundTripAndFirstMatchingKey)
{
    Label source;
    source.setColorMouse(clBlue);
    source.setShadow(false);
    source.setShadowOffset(3);
    source.setFont(makeComponentFont(QStringLiteral("Tahoma"), 13, clBlack));
    ComponentFont shadow = makeComponentFont(QStringLiteral("MS Sans Serif"), 11, clGray);
    shadow.font.setItalic(true);
    source.setFontShadow(shadow);

    // The label's own keys come first; clBlue is written as a plain decimal, false as 0, and a
    // font of pixel size 13 as font_size=10.
    const QString text = source.Settings();
    EXPECT_TRUE(text.startsWith(QStringLiteral("colormouse=16711680\r\nshadow=0\r\nshadowoffset=3\r\n"
                                               "font_name=Tahoma\r\nfont_size=10\r\n")))
        << qPrintable(text);

    Label target;
    ASSERT_TRUE(target.Settings(text).ok);
    EXPECT_EQ(target.Settings(), text);
    EXPECT_EQ(target.FontShadow().font.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_TRUE(target.FontShadow().font.italic());

    // The first line whose name matches counts, whatever its case.
    Label label;
    // A leading SHADOW=-1 line comes before the text's own shadow=0 line, and it is the one
    // applied.
    ASSERT_TRUE(label.Settings(QStringLiteral("SHADOW=-1\r\n") + text).ok);
    EXPECT_TRUE(label.Shadow());
}
