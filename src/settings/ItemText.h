#pragma once

// What the text of a backup item can hold. The fields are joined by "||" into one line, which is also the
// item's value in the settings file, so a field holding the separator (or beginning or ending with "|",
// which runs into it), a line break or a NUL character would be read back as other fields: another target,
// another folder. Such a field is refused when an item is made; such a line is refused when it is read.

#include <QString>

inline constexpr int ItemFieldCount = 5;

// Why the text cannot be a field of an item; empty when it can.
QString itemFieldTextProblem(const QString &text);

// Why a stored line is not one item of five fields ending with the separator; empty when it is.
QString itemLineProblem(const QString &line);
