#pragma once

// QuillstowState.ini in the data folder: what the runs of each item came to (ItemState), one section per
// item, named after a hash of the item's source and target folders, so that moving items up or down keeps
// their state and an item given other folders starts anew. The program's own file: held in memory, and
// written whole, atomically and private to the user (IniFile), after every run. Quillstow.ini is not
// touched; its "Last Backup" stays the scheduler's start stamp.

#include "settings/ItemRunState.h"

#include <QHash>
#include <QString>

class ListBoxLines;

// The item state after one more run: the run becomes the last one, a success moves the last success.
ItemState withRun(ItemState state, const ItemRunRecord &run);

class ItemStateFile
{
public:
    explicit ItemStateFile(const QString &path);

    const QString &path() const { return m_path; }

    // Reads the file anew. A missing file holds nothing. False with the reason when it is there but cannot
    // be read; every item is then unknown.
    bool load(QString *error = nullptr);

    // Nothing known (known() false) for an item without a recorded run.
    ItemState state(const QString &source, const QString &target) const;
    // The same for a row of the item list.
    ItemState state(const ListBoxLines &items, int row) const;

    // Adds a run of the item and writes the file. With items, sections of items no longer in the list are
    // dropped. False when the file could not be written; the run is kept in memory all the same.
    bool record(const QString &source, const QString &target, const ItemRunRecord &run,
                const ListBoxLines *items = nullptr);

    // When the user was last reminded of failed or stale items (day-based); 0: never.
    double lastReminder() const { return m_lastReminder; }
    bool setLastReminder(double when);

    // The section that holds the item.
    static QString sectionOf(const QString &source, const QString &target);

private:
    struct Entry
    {
        QString source;
        QString target;
        ItemState state;
    };

    bool save() const;

    QString m_path;
    QHash<QString, Entry> m_entries; // by section name, lower case as the file compares names
    double m_lastReminder = 0;
};
