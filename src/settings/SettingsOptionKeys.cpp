/*
 * One table maps each key of section settings to its SettingsOptions member, held as a
 * pointer-to-member in a variant, and to the control that edits it. The read, write, print and
 * parse functions dispatch on that variant with std::visit, one lambda per member type. Table
 * order is both the file's write order and the order of settingsOptionNames. Text from outside
 * goes through setOptionFromText, which checks it against the control before storing it. File
 * reading instead uses the document's typed reads, with the current value as the default.
 */
#include "settings/SettingsOptionKeys.h"

#include "widgetmodels/EditRules.h"
#include "settings/IniDocument.h"

#include <algorithm>

namespace {

using enum OptionControl;

// Order matters: the file is written in it. enable_filter is the only entry with afterItems set.
const OptionKey Options[] = {
    {u"promptbefore", &SettingsOptions::promptbefore, CheckBox},
    {u"promptspace", &SettingsOptions::promptspace, CheckBox},
    {u"spacelimit", &SettingsOptions::spacelimit, NumberField},
    {u"synchronize", &SettingsOptions::synchronize, CheckBox},
    {u"showactions", &SettingsOptions::showactions, CheckBox},
    {u"savelog", &SettingsOptions::savelog, CheckBox},
    {u"logfile_size_limit", &SettingsOptions::logfile_size_limit, CheckBox},
    {u"logfile_size_limkb", &SettingsOptions::logfile_size_limkb, NumberField},
    {u"ignoreclosebackup", &SettingsOptions::ignoreclosebackup, CheckBox},
    {u"dontcreatedir", &SettingsOptions::dontcreatedir, CheckBox},
    {u"skipexceptions", &SettingsOptions::skipexceptions, CheckBox},
    {u"showchanged", &SettingsOptions::showchanged, CheckBox},
    {u"disableupdatecheck", &SettingsOptions::disableupdatecheck, CheckBox},
    {u"prioritydrop", &SettingsOptions::prioritydrop, CheckBox},
    {u"autoarchivefolder", &SettingsOptions::autoarchivefolder, TextField},
    {u"adddtmtoarchive", &SettingsOptions::adddtmtoarchive, CheckBox},
    {u"dateformatting", &SettingsOptions::dateformatting, CheckBox},
    {u"autoarchive", &SettingsOptions::autoarchive, CheckBox},
    {u"addtimestamp", &SettingsOptions::addtimestamp, CheckBox},
    {u"removeold", &SettingsOptions::removeold, CheckBox},
    // A number of days, kept as typed; the removal of old archives reads it as a whole number.
    {u"remove_older_than", &SettingsOptions::remove_older_than, NumberField},
    {u"maxdeletepercent", &SettingsOptions::maxdeletepercent, NumberField},
    {u"verifyaftercopy", &SettingsOptions::verifyaftercopy, CheckBox},
    {u"staledays", &SettingsOptions::staledays, NumberField},
    {u"retryminutes", &SettingsOptions::retryminutes, NumberField},
    {u"attic", &SettingsOptions::attic, CheckBox},
    {u"atticdays", &SettingsOptions::atticdays, NumberField},
    {u"enable_filter", &SettingsOptions::enable_filter, CheckBox, true},
};

// Merges the lambdas into one visitor, so each alternative of the variant gets the lambda that
// takes its member type.
template <class... Ts> struct Overloaded : Ts...
{
    using Ts::operator()...;
};

// What the numeric edit field lets the user type: digits, a sign only in front, nothing else; and a
// value that fits 64 bits.
bool isFieldNumber(const QString &text, std::int64_t &value)
{
    // Each character is checked at its position, passed as i+1 for the first one, as if it were
    // typed in that order. Control characters below a space are refused before the edit rule is
    // asked.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.unicode() < u' ' || !editKeyAccepted(ch, int(i) + 1, NumericEditMode::mNumEdit))
            return false;
    }
    // Only text that passes the edit rule is parsed, and the parse also decides whether it fits 64
    // bits.
    return readIntegerText(text, value);
}

} // namespace

std::span<const OptionKey> settingsOptionKeys()
{
    return Options;
}

QStringList settingsOptionNames()
{
    QStringList names;
    for (const OptionKey &key : Options)
        names.append(key.name());
    return names;
}

const OptionKey *findOptionKey(const QString &name)
{
    const auto found = std::find_if(std::begin(Options), std::end(Options), [&](const OptionKey &key) {
        // The name is trimmed and matched case-insensitively, so " PromptBefore " finds
        // promptbefore; the first match in table order wins.
        return name.trimmed().compare(key.name(), Qt::CaseInsensitive) == 0;
    });
    return found == std::end(Options) ? nullptr : found;
}

QString optionValueText(const SettingsOptions &options, const OptionKey &key)
{
    return std::visit(Overloaded{
                          [&](bool SettingsOptions::*field) { return QString(options.*field ? u'1' : u'0'); },
                          [&](QString SettingsOptions::*field) { return options.*field; },
                          [&](std::int64_t SettingsOptions::*field) { return QString::number(options.*field); },
                      },
                      key.field);
}

// Every check comes before the store, so a refused value leaves options untouched.
bool setOptionFromText(SettingsOptions &options, const OptionKey &key, const QString &text, QString &reason)
{
    std::int64_t number = 0;
    switch (key.control) {
    case OptionControl::CheckBox:
        // Only exactly "0" or "1" is taken; " 1" or "true" is refused.
        if (text != u"0" && text != u"1") {
            reason = key.name() + QStringLiteral(" is a check box: give 1 (on) or 0 (off).");
            return false;
        }
        number = text == u"1";
        break;
    case OptionControl::NumberField:
        if (!isFieldNumber(text, number)) {
            reason = key.name() + QStringLiteral(" takes a whole number (digits, a sign only in front).");
            return false;
        }
        break;
    // Any text is taken, and number stays 0.
    case OptionControl::TextField:
        break;
    }
    // The member type chooses what is stored. spacelimit and remove_older_than are number fields
    // held as text, so "-007" is checked as a number but kept as "-007".
    std::visit(Overloaded{
                   [&](bool SettingsOptions::*field) { options.*field = number != 0; },
                   [&](QString SettingsOptions::*field) { options.*field = text; },
                   [&](std::int64_t SettingsOptions::*field) { options.*field = number; },
               },
               key.field);
    return true;
}

void readOption(const IniDocument &ini, SettingsOptions &options, const OptionKey &key)
{
    const QString name = key.name();
    // Each read passes the current value as the default, so the model's value stands for a missing
    // or malformed key.
    std::visit(
        Overloaded{
            [&](bool SettingsOptions::*field) { options.*field = ini.readBool(SettingsSection, name, options.*field); },
            [&](QString SettingsOptions::*field) {
                options.*field = ini.readString(SettingsSection, name, options.*field);
            },
            [&](std::int64_t SettingsOptions::*field) {
                options.*field = ini.readInteger(SettingsSection, name, options.*field);
            },
        },
        key.field);
}

void writeOption(IniDocument &ini, const SettingsOptions &options, const OptionKey &key)
{
    const QString name = key.name();
    std::visit(
        Overloaded{
            [&](bool SettingsOptions::*field) { ini.writeBool(SettingsSection, name, options.*field); },
            [&](QString SettingsOptions::*field) { ini.writeString(SettingsSection, name, options.*field); },
            [&](std::int64_t SettingsOptions::*field) { ini.writeInteger(SettingsSection, name, options.*field); },
        },
        key.field);
}
