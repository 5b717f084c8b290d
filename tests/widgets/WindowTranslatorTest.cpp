/*
 * Tests collecting a window's texts into key=value lines, saving them, and opening a translation
 * file whose lines are applied to the components by key. A key joins the window name, the
 * component name and the property with dots. SmallWindow holds one component for each case the
 * walk keeps or skips, and Collected is what the walk gathers from it, in that order. Files are
 * written and read with CR LF line ends.
 */
#include "support/QStringPrinter.h"

#include "support/TempDir.h"
#include "widgets/WindowTranslator.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Gives a widget its object name and hands it back, so each field can be built in one expression.
template <class W> W *named(W *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// A small window with one component of each kind the walk must tell apart.
struct SmallWindow
{
    QWidget form;
    QPushButton *start = named(new QPushButton(QStringLiteral("Start"), &form), "StartButton");
    QLabel *label = named(new QLabel(QStringLiteral("Source folder"), &form), "Label1");
    QLineEdit *path = named(new QLineEdit(QStringLiteral("/home/data"), &form), "Path");
    QLineEdit *size = named(new QLineEdit(QStringLiteral("1024"), &form), "Size");     // a number
    QPushButton *quit = named(new QPushButton(QStringLiteral("Quit"), &form), "Quit"); // its own name
    // A text that is just a dash is not collected.
    QPushButton *separator = named(new QPushButton(QStringLiteral("-"), &form), "Sep");
    // Has no object name, so it gets no key and nothing is collected from it.
    QPushButton *unnamed = new QPushButton(QStringLiteral("Nameless"), &form);
    QGroupBox *box = named(new QGroupBox(QStringLiteral("Options"), &form), "Box");
    QPushButton *verbose = named(new QPushButton(QStringLiteral("Verbose"), box), "VerboseButton");
    QSpinBox *count = named(new QSpinBox(&form), "Count"); // value is no text; its inner edit is Qt's

    SmallWindow()
    {
        form.setObjectName(QStringLiteral("Form1"));
        form.setWindowTitle(QStringLiteral("Not collected")); // a window's own texts are not visited
        start->setToolTip(QStringLiteral("Begins the backup"));
    }
};

// Size, Quit, Sep, the nameless button and Count give no lines; the start button gives two, its
// caption and its tooltip.
const QStringList Collected = {
    QStringLiteral("Form1.StartButton.Caption=Start"),
    QStringLiteral("Form1.StartButton.Hint=Begins the backup"),
    QStringLiteral("Form1.Label1.Caption=Source folder"),
    QStringLiteral("Form1.Path.Text=/home/data"),
    QStringLiteral("Form1.Box.Title=Options"),
    QStringLiteral("Form1.VerboseButton.Caption=Verbose"),
};

QStringList fileLines(const QString &file)
{
    // Splitting on CR LF leaves an empty last element after the final line end.
    QStringList lines = QString::fromUtf8(readWholeFile(file)).split(QStringLiteral("\r\n"));
    lines.removeLast(); // after the last CR LF
    return lines;
}

} // namespace

TEST(WindowTranslator, CollectsNamedTextsAndSavesThem)
{
    SmallWindow window;
    QWidget nameless; // a window without a name is skipped
    named(new QPushButton(QStringLiteral("Elsewhere"), &nameless), "Other");
    WindowTranslator language;
    TempDir dir;
    const QString file = dir.filePath(QStringLiteral("english.lng"));

    // Saving fails while All is still empty.
    EXPECT_FALSE(language.saveLanguage(file)); // nothing collected yet
    EXPECT_TRUE(language.retrieveTexts());
    EXPECT_EQ(language.All, Collected);
    ASSERT_TRUE(language.saveLanguage(file));
    EXPECT_EQ(fileLines(file), Collected);
}

TEST(WindowTranslator, OpensAndAppliesATranslation)
{
    SmallWindow window;
    WindowTranslator language;
    TempDir dir;
    // The first key differs from the component's only in case and still applies. The blank line
    // and the key of a component that does not exist are left out of Translations.
    const QString file = dir.writeFile(QStringLiteral("deutsch.lng"), "form1.startbutton.caption=Starten\r\n"
                                                                      "\r\n"
                                                                      "Form1.Gone.Caption=Weg\r\n"
                                                                      "Form1.Label1.Caption=\r\n"
                                                                      "Form1.Box.Title=Optionen\r\n");
    ASSERT_TRUE(language.openLanguage(file, true));
    EXPECT_EQ(language.Translations,
              QStringList({QStringLiteral("form1.startbutton.caption=Starten"), QStringLiteral("Form1.Label1.Caption="),
                           QStringLiteral("Form1.Box.Title=Optionen")}));
    EXPECT_EQ(window.start->text(), QStringLiteral("Starten"));
    EXPECT_EQ(window.label->text(), QStringLiteral("Source folder")); // an empty translation changes nothing
    EXPECT_EQ(window.box->title(), QStringLiteral("Optionen"));
    // All takes the applied text but keeps the key as it was collected.
    EXPECT_EQ(language.All.at(0), QStringLiteral("Form1.StartButton.Caption=Starten"));
    // Lists only the keys that have no line in the file. Label1 has a line, even though it is
    // empty, so it is not listed.
    EXPECT_EQ(language.UnTranslated, QStringList({QStringLiteral("Form1.StartButton.Hint=Begins the backup"),
                                                  QStringLiteral("Form1.Path.Text=/home/data"),
                                                  QStringLiteral("Form1.VerboseButton.Caption=Verbose")}));

    // The untranslated lines go to the end of the file once; a second time the first key is known.
    ASSERT_TRUE(language.appendUnTranslated(file));
    const QStringList appended = fileLines(file);
    // After the append the file matches Translations, which now holds the three untranslated lines
    // after the three loaded ones.
    EXPECT_EQ(appended, language.Translations);
    EXPECT_EQ(appended.mid(3), language.UnTranslated);
    EXPECT_EQ(appended.size(), 6);
    EXPECT_FALSE(language.appendUnTranslated(file));
    EXPECT_EQ(fileLines(file), appended);

    // Opening without applying loads but leaves the components alone.
    window.start->setText(QStringLiteral("Start"));
    ASSERT_TRUE(language.openLanguage(file, false));
    EXPECT_EQ(window.start->text(), QStringLiteral("Start"));
    EXPECT_EQ(language.Translations.size(), 6);
}

TEST(WindowTranslator, MissingFileLeavesNoTranslations)
{
    SmallWindow window;
    WindowTranslator language;
    language.Translations = {QStringLiteral("Form1.StartButton.Caption=Old")};
    TempDir dir;
    // Opening a missing file fails and clears the old translations, but the texts are still
    // collected.
    EXPECT_FALSE(language.openLanguage(dir.filePath(QStringLiteral("none.lng")), true));
    EXPECT_TRUE(language.Translations.isEmpty());
    EXPECT_EQ(language.All, Collected);
    // Appending to a missing file fails as well.
    EXPECT_FALSE(language.appendUnTranslated(dir.filePath(QStringLiteral("none.lng"))));
}
