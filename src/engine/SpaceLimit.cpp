/*
 * Parses the spacelimit text as hexadecimal after a case-insensitive "0x", otherwise through
 * textToInt64; any parse failure yields 0.
 */
#include "engine/SpaceLimit.h"

#include "components/Conventions.h"
#include "settings/SettingsModel.h"

std::int64_t SpaceLimitMb(const SettingsOptions &options)
{
    const QString &text = options.spacelimit;
    std::int64_t value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        bool ok = false;
        value = text.mid(2).toLongLong(&ok, 16);
        return ok ? value : 0;
    }
    return textToInt64(text, value) ? value : 0;
}
