#pragma once

// The last line of a backup run: what happened to it and how long it took. The desktop program and
// quillstow-run both end their runs with it.

#include <QString>

enum class RunEnd
{
    Ready,              // every step went through without a failure
    FinishedWithErrors, // every step ran, some of them with failures
    Cancelled,          // the user chose "Cancel Backup" in the preview
    Aborted,            // the user (or the end of the program) aborted the run
    Failed,             // an error ended the run
};

// "Backup ready (10,00s).", "Backup aborted (4,00min).", … The time is in seconds above 100 s, in minutes
// up to 500 s and in hours beyond, with two decimals and the program's decimal separator.
QString runEndLine(RunEnd end, double seconds);

// The start of the line for an end, up to and with its "(".
QString runEndPrefix(RunEnd end);
