/*
 * Reads and writes the visible texts of named components through Qt's property system. walk lists
 * the parentless named top-level windows in name order and descends their object trees, handing a
 * visitor each component, its language key and each language-file property. retrieveTexts fills
 * All from string properties. applyTexts writes matching lines of Translations back into the
 * components and gathers collected lines that have no translation into UnTranslated. openLanguage
 * collects before it matches, so the loaded lines are checked against the current texts.
 */
#include "widgets/WindowTranslator.h"

#include "widgetmodels/LanguageLines.h"
#include "platform/FileRoutines.h"

#include <QApplication>
#include <QFileInfo>
#include <QMetaProperty>
#include <QWidget>

#include <algorithm>

namespace {

QMetaProperty findProperty(const QObject *object, const char *name)
{
    const QMetaObject *meta = object->metaObject();
    const int index = meta->indexOfProperty(name);
    // An invalid QMetaProperty when the class has no property of that name.
    return index < 0 ? QMetaProperty() : meta->property(index);
}

// The Qt property a language-file property stands for on this object; invalid when it has none of
// text type.
QMetaProperty textProperty(const QObject *object, const QString &property)
{
    // Having a readOnly property is what makes an object an editor here; that decides whether
    // Caption or Text maps onto text.
    const bool isEditor = findProperty(object, "readOnly").isValid();
    // The language-file name itself is tried first, so a component with both Title and title uses
    // Title.
    QList<QByteArray> candidates = {property.toLatin1()};
    if (property == u"Title")
        candidates += "title";
    else if (property == u"Caption" && !isEditor)
        candidates += "text";
    else if (property == u"Text" && isEditor)
        candidates += {"text", "plainText"};
    else if (property == u"Hint")
        candidates += "toolTip";
    else if (property == u"Value")
        candidates += "value";
    // The first candidate present decides. If it is not a QString, the result is invalid even when
    // a later candidate would be one: Value on a widget whose value property is an int yields
    // nothing.
    for (const QByteArray &name : std::as_const(candidates)) {
        const QMetaProperty found = findProperty(object, name.constData());
        if (found.isValid())
            return found.metaType().id() == QMetaType::QString ? found : QMetaProperty();
    }
    return {};
}

// The application's windows: top-level widgets without a parent that have a name, in name order so
// that a file lists them the same way every time.
QList<QWidget *> namedWindows()
{
    QList<QWidget *> windows;
    // Parented windows such as dialogs are skipped here; walkSubtree reaches them through their
    // parent and makes each named one the owner of its contents.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (!widget->parentWidget() && !widget->objectName().isEmpty())
            windows.append(widget);
    }
    std::sort(windows.begin(), windows.end(),
              [](const QWidget *a, const QWidget *b) { return a->objectName() < b->objectName(); });
    return windows;
}

} // namespace

WindowTranslator::WindowTranslator(QObject *parent) : ComponentBase(parent) {}

void WindowTranslator::walk(const Visit &visit)
{
    for (QWidget *window : namedWindows()) {
        // The window itself gets no lines; only its descendants do, keyed under its name.
        for (QObject *child : window->children())
            walkSubtree(child, window->objectName(), visit);
    }
}

void WindowTranslator::walkSubtree(QObject *object, const QString &owner, const Visit &visit)
{
    const QString name = object->objectName();
    // Parts of Qt's own widgets are named qt_...; they are no components of the program, but user
    // widgets may sit inside them (a scroll area's viewport).
    const bool isComponent = !name.isEmpty() && !name.startsWith(QStringLiteral("qt_"));
    if (isComponent) {
        for (const QString &property : languageProperties())
            visit(object, languageKey(owner, name, property), property);
    }
    // A window inside a window owns what it holds, like the top-level windows do.
    const bool ownsChildren = isComponent && object->isWidgetType() && static_cast<QWidget *>(object)->isWindow();
    const QString childOwner = ownsChildren ? name : owner;
    for (QObject *child : object->children())
        walkSubtree(child, childOwner, visit);
}

bool WindowTranslator::retrieveTexts()
{
    // All is rebuilt on every call, in walk order.
    All.clear();
    walk([this](QObject *component, const QString &key, const QString &property) {
        const QMetaProperty meta = textProperty(component, property);
        if (!meta.isValid())
            return;
        const QString text = meta.read(component).toString();
        if (isTranslatableText(text, component->objectName()))
            All.append(languageLine(key, text));
    });
    return true;
}

bool WindowTranslator::applyTexts()
{
    UnTranslated.clear();
    // Both indexes are built once per call, not once per lookup.
    const LanguageKeyIndex translated(Translations);
    const LanguageKeyIndex collected(All);
    walk([&](QObject *component, const QString &key, const QString &property) {
        const int at = translated.indexOf(key);
        // A translated key ends here, even when its text is empty and nothing is written, so it is
        // not listed as untranslated.
        if (at >= 0) {
            const QString text = languageLineValue(Translations.at(at));
            const QMetaProperty meta = textProperty(component, property);
            if (!text.isEmpty() && meta.isValid() && meta.isWritable())
                meta.write(component, text);
            return;
        }
        // Only keys with a collected text are listed; components whose text retrieveTexts filtered
        // out add nothing.
        const int known = collected.indexOf(key);
        if (known >= 0)
            UnTranslated.append(languageLine(key, languageLineValue(All.at(known))));
    });
    return true;
}

bool WindowTranslator::openLanguage(const QString &AFilename, bool AApplyTexts)
{
    // Runs even when the file turns out missing, so All and the cleared Translations always
    // reflect the current windows.
    retrieveTexts();
    Translations.clear();
    if (!QFileInfo(AFilename).isFile())
        return false;
    QStringList loaded;
    if (!readTextLines(AFilename, loaded))
        return false;
    // The loaded lines are matched against the fresh All before they replace Translations.
    matchTranslations(loaded, All);
    Translations = loaded;
    return AApplyTexts ? applyTexts() : true;
}

bool WindowTranslator::saveLanguage(const QString &AFilename)
{
    // An empty All writes no file.
    return !All.isEmpty() && writeTextLines(AFilename, All);
}

bool WindowTranslator::appendUnTranslated(const QString &AFilename)
{
    // Works on a copy: Translations changes only after the file was written.
    QStringList lines = Translations;
    if (!appendUnTranslatedLines(lines, UnTranslated) || !writeTextLines(AFilename, lines))
        return false;
    Translations = lines;
    return true;
}
