/*
 * Builds the first-start welcome message as lines joined with carriage returns. The closing
 * sentence names a web site only when one is given. configuredWebSite supplies the address fixed
 * by a build-time macro.
 */
#include "settings/WelcomeText.h"

#include <QStringList>

QString configuredWebSite()
{
    // QStringLiteral takes only a literal, so the macro must expand to a string literal. If it
    // expands to an empty one, welcomeText leaves the web-site sentence out.
    return QStringLiteral(QUILLSTOW_WEB_SITE);
}

QString welcomeText(const QString &webSite)
{
    QStringList lines = {
        QStringLiteral("Wellcome to Quillstow!"),
        QString(),
        QStringLiteral("First thing to do on setting up this tool"),
        QStringLiteral("to backup the folders you want to have backed"),
        QStringLiteral("up periodically, open setting window by clicking"),
        QStringLiteral("on the \"settings\" button on top of the main window."),
        QString(),
        QStringLiteral("On general tab, all basic backup source folders"),
        QStringLiteral("are to be defined. Also for each source, target"),
        QStringLiteral("needs to be defined. Target is the folder that will"),
        QStringLiteral("hold your backed up source folders. Usually target"),
        QStringLiteral("folder is same for all sources."),
        QString(),
        QStringLiteral("To test backup settings, you may click on \"backup\" or \"select\""),
    };
    // Without an address to name, the last sentence would point nowhere.
    if (webSite.isEmpty()) {
        // This line ends the sentence begun by the last fixed line.
        lines.append(QStringLiteral("button on the main view's top-right."));
    } else {
        lines.append(QStringLiteral("button on the main view's top-right. For any additional"));
        lines.append(QStringLiteral("questions you may have, visit web site at "));
        lines.append(webSite);
    }
    // Uses "\r" between lines, the same separator as the settings window's note text.
    return lines.join(u'\r');
}
