#pragma once

#include <QString>

// The web site address the welcome ends with; set at build time (QUILLSTOW_WEB_SITE), empty by default.
QString configuredWebSite();

// The greeting of a first start: its lines joined by carriage returns, the web site address last; without
// an address, the sentence that would name it is left out.
QString welcomeText(const QString &webSite = configuredWebSite());
