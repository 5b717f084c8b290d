#pragma once

// What a listing could not read, as log lines.

class ActivityLog;
class FileList;

// One line for each folder or entry the listing could not read. True when there was any.
bool logListingProblems(ActivityLog &log, const FileList &list);
