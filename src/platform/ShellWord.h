#pragma once

// Texts the program prints as commands for the user to type.

#include <QString>

// A shell word that stands for the text whatever it holds: in single quotes, each quote written as '\''.
QString shellQuoted(const QString &text);
