/*
 * Binds settings-window controls to fields of a SettingsOptions through the option key table. Each
 * bind looks up the key by name, connects the control's user edits so they write the field, and
 * queues a shower that copies the field back into the control. show runs every shower with
 * m_showing set, so textChanged fired by setText does not write the shown value back into the
 * options.
 */
#include "windows/SettingsOptionBindings.h"

#include "widgetmodels/EditRules.h"
#include "settings/SettingsOptionKeys.h"
#include "widgets/CheckBox.h"
#include "widgets/NumericEdit.h"

#include <cstdint>

namespace {

// The key's entry; a name that is not in the table, or a control of the wrong kind, is a mistake in the
// window's code, not something a user can cause.
const OptionKey &optionKey(const QString &name, OptionControl control)
{
    // A missing key, or a key of another control kind, ends the program through qFatal instead of
    // returning.
    const OptionKey *key = findOptionKey(name);
    if (!key || key->control != control)
        qFatal("settings window: no option key %s for this kind of control", qPrintable(name));
    return *key;
}

} // namespace

void SettingsOptionBindings::bind(CheckBox *box, const QString &name, std::function<void(bool)> afterClick)
{
    const OptionKey &key = optionKey(name, OptionControl::CheckBox);
    bool SettingsOptions::*field = std::get<bool SettingsOptions::*>(key.field);
    // Only a click reaches here: setChecked from code does not fire onClick.
    QObject::connect(box, &CheckBox::onClick, box,
                     [this, field, afterClick = std::move(afterClick)](QObject *, bool checked) {
                         m_options.*field = checked;
                         if (afterClick)
                             afterClick(checked);
                     });
    m_showers.append([this, box, field] { box->setChecked(m_options.*field); });
}

void SettingsOptionBindings::bind(NumericEdit *edit, const QString &name)
{
    const OptionKey *key = findOptionKey(name);
    // Any kind other than CheckBox is accepted for an edit. NumberField puts the edit in numeric
    // mode, and every other kind puts it in text mode.
    if (!key || key->control == OptionControl::CheckBox)
        qFatal("settings window: no option key %s for a field", qPrintable(name));
    edit->setEditMode(key->control == OptionControl::NumberField ? NumericEditMode::mNumEdit
                                                                 : NumericEditMode::mTextEdit);

    // A string field takes the typed text as it is; other fields are integers.
    if (const auto *text = std::get_if<QString SettingsOptions::*>(&key->field)) {
        QString SettingsOptions::*field = *text;
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this, field](const QString &typed) {
            if (!m_showing)
                m_options.*field = typed;
        });
        m_showers.append([this, edit, field] { edit->setText(m_options.*field); });
        return;
    }
    std::int64_t SettingsOptions::*field = std::get<std::int64_t SettingsOptions::*>(key->field);
    QObject::connect(edit, &QLineEdit::textChanged, edit, [this, edit, field](const QString &typed) {
        if (!m_showing)
            m_options.*field = editAsInteger(typed, edit->editMode());
    });
    m_showers.append([this, edit, field] { edit->setText(editIntegerText(m_options.*field)); });
}

void SettingsOptionBindings::show()
{
    // The check boxes need no such guard, because their handlers fire only on clicks; the text
    // edits do, because setText fires textChanged.
    m_showing = true;
    for (const auto &shower : m_showers)
        shower();
    m_showing = false;
}
