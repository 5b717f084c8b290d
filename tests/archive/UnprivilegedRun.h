#pragma once

// Runs part of a test where file permissions bite, also when the suite runs as root: there the part
// runs in a forked child that gives up root for the user nobody, after the test's tree was given to
// that user; otherwise it simply runs here. The child reports its own failed checks; the calling test
// fails when the child did not end cleanly. Nothing the part changes in memory reaches the caller:
// check files afterwards, results inside the part.

#include <QString>

#include <functional>

void runUnprivileged(const QString &tree, const std::function<void()> &part);
