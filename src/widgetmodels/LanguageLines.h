#pragma once

// The lines of a language file, "Owner.Component.Property=Text", and the rules by which they are
// collected, matched and merged. Keys match regardless of letter case. WindowTranslator walks the windows
// and uses these.

#include <QHash>
#include <QString>
#include <QStringList>

// The component properties a language file names, in the order they are visited.
const QStringList &languageProperties();

QString languageKey(const QString &owner, const QString &component, const QString &property);
QString languageLine(const QString &key, const QString &text);
// The text before the first "=" (the whole line without one), and the text after it.
QString languageLineKey(const QString &line);
QString languageLineValue(const QString &line);
// The first line with that key, or -1.
int indexOfLanguageKey(const QStringList &lines, const QString &key);

// The first line of every key, for many lookups in one list.
class LanguageKeyIndex
{
public:
    explicit LanguageKeyIndex(const QStringList &lines);
    int indexOf(const QString &key) const; // -1 when absent

private:
    QHash<QString, int> m_first;
};

// Texts worth translating: not empty, not the component's own name, not a menu separator "-", and not
// a whole number.
bool isTranslatableText(const QString &text, const QString &componentName);

// Keeps the loaded lines whose key was collected, in order, and lays their texts over the collected
// lines; empty lines and unknown keys are dropped.
void matchTranslations(QStringList &translations, QStringList &collected);
// Appends the untranslated lines unless there are none or the first one's key is already translated
// (a file that had them appended once); false then, and nothing changes.
bool appendUnTranslatedLines(QStringList &translations, const QStringList &unTranslated);
