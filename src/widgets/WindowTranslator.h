#pragma once

// Translates what the application's windows show. Collects the texts of every named component of
// every named top-level window as language lines "Window.Component.Property=Text", saves them as a
// language file, loads a translated file and writes its texts back into the components, and appends
// the texts still missing a translation to a file. Nothing happens automatically.
//
// The six properties of a language line stand for these Qt properties, the first one present and of
// text type being used: Title: Title, title. Caption: Caption, or text on a component that is no
// editor (buttons, labels, actions). Text: Text, or text and plainText on an editor (it has readOnly).
// Hint: Hint, toolTip. Value: Value, value. String: String.

#include "platform/ComponentBase.h"

#include <QStringList>

#include <functional>

class WindowTranslator : public ComponentBase
{
    Q_OBJECT

public:
    explicit WindowTranslator(QObject *parent = nullptr);

    QStringList All;          // every collected text, in collection order
    QStringList Translations; // the loaded lines whose key was collected
    QStringList UnTranslated; // collected lines the last apply found no translation for

    bool retrieveTexts();
    bool applyTexts();
    // Collects, then loads the file (false when it is missing or unreadable) and applies it on request.
    bool openLanguage(const QString &AFilename, bool AApplyTexts);
    // Writes All as it stands; false when it is empty or the file cannot be written.
    bool saveLanguage(const QString &AFilename);
    // Writes Translations with the untranslated lines appended; false, writing nothing, when there are
    // none or the first one's key is already translated.
    bool appendUnTranslated(const QString &AFilename);

private:
    using Visit = std::function<void(QObject *component, const QString &key, const QString &property)>;
    static void walk(const Visit &visit);
    static void walkSubtree(QObject *object, const QString &owner, const Visit &visit);
};
