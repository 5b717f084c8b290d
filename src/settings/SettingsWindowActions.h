#pragma once

// What the settings window's handlers decide, over the settings model and without a widget: where a
// folder chooser starts, the file masks' "add" and "remove", the start-with-login entry, the note of the
// don't-create-directory option and the texts of its own messages.

#include <QString>

class ListBoxLines;
class SettingsModel;

// A folder chooser starts at the field's folder, or in the data folder while the field is empty.
QString browseStartFolder(const QString &fieldText, const QString &dataFolder);

// Appends a non-empty mask as typed (duplicates too); false for an empty one.
bool addFileMask(ListBoxLines &masks, const QString &mask);
// Deletes the selected mask, if any.
void removeFileMask(ListBoxLines &masks);

// The warning shown when "Don't create directory from source folder name into the backup folder" is
// checked while more than one item exists; empty when there is nothing to say.
QString dontCreateDirNote(bool checked, int itemCount);

// Writes (wanted) or removes the start-with-login entry for programFile, then reads back whether it
// exists: the model's startWithSystem and the result's exists hold that real state. error names the entry
// when the state is not the wanted one.
struct StartWithLoginResult
{
    bool exists = false;
    QString error;
};
StartWithLoginResult setStartWithLogin(SettingsModel &settings, bool wanted, const QString &programFile);
// Reads whether the entry exists into the model's startWithSystem (it may have changed since the start).
bool readStartWithLogin(SettingsModel &settings);

// "Apply Settings" could not write the settings file.
QString settingsNotSavedMessage(const QString &settingsFile);
