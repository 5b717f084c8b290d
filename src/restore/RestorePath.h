#pragma once

// A path inside a backup as the user names it on the command line or an archive stores it: outside input.
// The normal form is relative, with "/" between names and no empty, "." or ".." name, so that nothing it
// names can lie outside the folder it is taken in. An absolute path, or one with "..", is refused, never
// repaired: what it meant is not clear.

#include <QByteArray>

#include <string>
#include <string_view>

// False for an absolute path or one with a ".." name; else the normal form in normal ("" for the whole
// tree: "", "." or "./").
bool normalRelativePath(const QByteArray &path, std::string &normal);

// Whether relative is the path or lies below it ("" holds everything).
bool pathHolds(std::string_view path, std::string_view relative);
