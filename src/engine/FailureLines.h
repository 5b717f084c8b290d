#pragma once

// Which lines of the activity log report a failure: a file, step or run that did not go through as it
// should. The on-screen log draws them in a warning colour. Every line that reports a failure starts (or,
// for a run that skipped its item, ends) with one of a few fixed texts, before any name from outside.

#include <QString>

// message: the line's text without its time stamp.
bool reportsFailure(const QString &message);
