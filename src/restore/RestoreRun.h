#pragma once

// Writes a restore plan into a destination folder (the item's source folder, or another). Every file goes
// through a temporary file in its folder and takes its name by a rename only when whole, with its mode and
// time, so an interrupted restore leaves no half file at any name. A file that stands at the destination and
// differs is never replaced unless asked: the restored copy is placed beside it as "name (restored
// YYYY-MM-DD).ext". Everything is written beneath the destination folder without following a link there.

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class BackupPlace;
struct RestoreEntry;
struct RestorePlan;

struct RestoreOptions
{
    QString destination;
    bool overwrite = false; // replace differing files instead of placing the restored copy beside them
    QDate today;            // for the names of copies placed beside
};

struct RestoreProgress
{
    std::int64_t filesDone = 0;
    std::int64_t files = 0;
    std::int64_t bytesDone = 0;
    std::int64_t bytes = 0;
    QString current; // the file being restored, as shown
};

struct RestoreOutcome
{
    int restored = 0;  // written at their own names
    int unchanged = 0; // already there with the same content
    int besides = 0;   // placed beside a differing file
    int failed = 0;
    bool cancelled = false;
    // A line for each file placed beside another and each failure, to show or log.
    QStringList lines;
};

// Why the destination may not receive a restore: it lies inside the item's backup folder or attic, or holds
// one of them. Empty when it may.
QString restoreDestinationConflict(const BackupPlace &place, const QString &destination);

// The name a restored copy gets beside a differing file: "name (restored 2026-01-31).ext", with " 2", " 3"
// ... after the date for the second and later tries.
std::string besideName(const std::string &name, const QDate &day, int attempt);

class RestoreRun
{
public:
    // Called for each file and as a large one is written; false cancels (a file half written goes).
    using ProgressFn = std::function<bool(const RestoreProgress &progress)>;

    RestoreRun(const BackupPlace &place, const RestorePlan &plan, const RestoreOptions &options);
    ~RestoreRun();
    RestoreRun(const RestoreRun &) = delete;
    RestoreRun &operator=(const RestoreRun &) = delete;

    RestoreOutcome run(const ProgressFn &progress = {});

private:
    class Writer;

    const BackupPlace &m_place;
    const RestorePlan &m_plan;
    RestoreOptions m_options;
};
