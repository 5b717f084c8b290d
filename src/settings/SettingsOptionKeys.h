#pragma once

// The option keys of section [settings]: each key's name, the field of SettingsOptions it holds and the
// kind of control the settings window edits it with. The settings file, the command line's --get and
// --set, and the settings window all go through this one table.

#include "settings/SettingsModel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>
#include <variant>

class IniDocument;

inline const QString SettingsSection = QStringLiteral("settings");

// Which values a control can hold: a check box 0 or 1, a number field a whole number (its digits with an
// optional sign in front), a text field any text.
enum class OptionControl
{
    CheckBox,
    NumberField,
    TextField,
};

struct OptionKey
{
    const char16_t *key;
    std::variant<bool SettingsOptions::*, QString SettingsOptions::*, std::int64_t SettingsOptions::*> field;
    OptionControl control;
    bool afterItems = false; // written after the items (enable_filter), the rest before them

    QString name() const { return QString::fromUtf16(key); }
};

// Every option key in the order the settings file is written.
std::span<const OptionKey> settingsOptionKeys();
QStringList settingsOptionNames();
// The key of that name, matched without regard to case as the file matches keys; nullptr for none.
const OptionKey *findOptionKey(const QString &name);

// The option's value as the settings file holds it: "1" or "0", decimal digits, or the text.
QString optionValueText(const SettingsOptions &options, const OptionKey &key);
// Takes text as the option's control takes it and stores it in options. False, options unchanged, with the
// reason for a value the control would not hold.
bool setOptionFromText(SettingsOptions &options, const OptionKey &key, const QString &text, QString &reason);

// The option in section [settings] of the document, in its value form (Boolean, Integer or Text); reading
// keeps the current value for a missing or malformed key.
void readOption(const IniDocument &ini, SettingsOptions &options, const OptionKey &key);
void writeOption(IniDocument &ini, const SettingsOptions &options, const OptionKey &key);
