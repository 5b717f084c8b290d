/*
 * Quotes text as one shell word: it's becomes 'it'\''s'.
 */
#include "platform/ShellWord.h"

QString shellQuoted(const QString &text)
{
    return u'\'' + QString(text).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
}
