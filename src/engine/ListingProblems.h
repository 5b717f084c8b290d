#pragma once

// What a listing could not read or did not enter, as log lines.

class ActivityLog;
class FileList;

// One line for each folder or entry the listing could not read. True when there was any.
bool logListingProblems(ActivityLog &log, const FileList &list);
// One line for each mount point a listing kept on one file system did not enter. Not a failure by itself.
void logMountPoints(ActivityLog &log, const FileList &list);
