/*
 * Builds, splits and matches the key=text lines of a language file, with keys compared without
 * regard to letter case. indexOfLanguageKey does this by a linear case-insensitive scan, while
 * LanguageKeyIndex uses a case-folded hash lookup for many queries against one list.
 * matchTranslations builds such an index over the collected lines, so each loaded line costs one
 * lookup, and appendUnTranslatedLines needs only the one linear scan.
 */
#include "widgetmodels/LanguageLines.h"

#include "widgetmodels/EditRules.h"

#include <cstdint>

namespace {

QString lookupForm(const QString &key)
{
    // Case folding makes keys that differ only in letter case share one hash entry.
    return key.toCaseFolded();
}

} // namespace

const QStringList &languageProperties()
{
    static const QStringList properties = {QStringLiteral("Title"), QStringLiteral("Caption"),
                                           QStringLiteral("Text"),  QStringLiteral("Hint"),
                                           QStringLiteral("Value"), QStringLiteral("String")};
    return properties;
}

QString languageKey(const QString &owner, const QString &component, const QString &property)
{
    return owner + u'.' + component + u'.' + property;
}

QString languageLine(const QString &key, const QString &text)
{
    return key + u'=' + text;
}

QString languageLineKey(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? line : line.left(equals);
}

QString languageLineValue(const QString &line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals < 0 ? QString() : line.mid(equals + 1);
}

int indexOfLanguageKey(const QStringList &lines, const QString &key)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (languageLineKey(lines.at(i)).compare(key, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

LanguageKeyIndex::LanguageKeyIndex(const QStringList &lines)
{
    // Walking from the last line to the first lets earlier lines overwrite later ones in the hash,
    // so each key ends up at its first occurrence.
    for (qsizetype i = lines.size() - 1; i >= 0; --i)
        m_first.insert(lookupForm(languageLineKey(lines.at(i))), static_cast<int>(i));
}

int LanguageKeyIndex::indexOf(const QString &key) const
{
    return m_first.value(lookupForm(key), -1);
}

bool isTranslatableText(const QString &text, const QString &componentName)
{
    std::int64_t number = 0;
    // readIntegerText also takes leading blanks, a sign and hexadecimal forms, so texts such as
    // "42", " -7" or "$1F" are left untranslated.
    return !text.isEmpty() && text != componentName && text != QStringLiteral("-") && !readIntegerText(text, number);
}

void matchTranslations(QStringList &translations, QStringList &collected)
{
    const LanguageKeyIndex collectedAt(collected);
    QStringList kept;
    for (const QString &line : std::as_const(translations)) {
        if (line.isEmpty())
            continue;
        const int at = collectedAt.indexOf(languageLineKey(line));
        if (at < 0)
            continue;
        QString &target = collected[at];
        // The collected line keeps its own key spelling and takes the loaded text:
        // "main.btn.caption=Okay" laid over "Main.Btn.Caption=OK" gives "Main.Btn.Caption=Okay".
        target = languageLine(languageLineKey(target), languageLineValue(line));
        kept.append(line);
    }
    translations = kept;
}

bool appendUnTranslatedLines(QStringList &translations, const QStringList &unTranslated)
{
    if (unTranslated.isEmpty() || indexOfLanguageKey(translations, languageLineKey(unTranslated.first())) >= 0)
        return false;
    translations.append(unTranslated);
    return true;
}
