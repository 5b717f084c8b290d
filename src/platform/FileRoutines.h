#pragma once

// The component library's small text, path and file-system routines. They keep no state; text results
// are new strings and only the arguments named out or in/out change. Positions are 1-based, 0 = not found.
// What shows a dialog or asks the desktop is in DesktopFileActions.h (GUI library); the component class is
// FileComponent.

#include "platform/Clock.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// ---- Text helpers -------------------------------------------------------------------------------------

int posFrom(const QString &sub, const QString &text, bool ignoreCase, int start);
// Overlapping occurrences count: the search goes on one past the previous hit.
int lastPos(const QString &sub, const QString &text, bool ignoreCase);
int firstDelimiterPos(const QString &text, const QString &characters);
// Splits off the next token at one of the delimiters; true when a delimiter ended the token. With
// skipLeading, leading delimiters are dropped except that a repeated one stops the skipping.
bool nextToken(QString &rest, QString &token, const QString &delimiters, bool skipLeading);
// Adds every piece that a separator follows; the text after the last separator is not added.
void splitText(const QString &text, QStringList &list, QChar separator);
// ASCII letters plus Å Ä Ö Ü / å ä ö ü; no other character changes.
QString lowerText(const QString &text);
QString upperText(const QString &text);
bool textEquals(const QString &a, const QString &b, bool ignoreCase);
QString intToTextPadded(int width, std::int64_t value);
// "1,50 KB", "2,00 MB", "1,00 GB" or "1023 Byte(s)".
QString sizeToText(std::int64_t bytes);
std::int64_t binToInt(const QString &text);
// Binary digits, most significant first; "0" for zero, the 64-bit two's complement for negatives.
QString intToBin(std::int64_t value);
// Wildcards over the whole text, case-sensitive: "*" any run of characters, "?" exactly one.
bool maskMatches(const QString &mask, const QString &text);
bool maskMatchesText(const QString &mask, const QString &text, bool ignoreCase);
// a followed by b, sharing the longest end of a that b begins with (only starts below b's length tried).
QString joinOverlapping(const QString &a, const QString &b);
// Appends ch unless the text is empty or already ends with "\" or "/".
QString ensureTrailingChar(const QString &text, QChar ch);
QString addBackslash(const QString &text);
QString removeBackslash(const QString &text);
QString replaceExtension(const QString &text, const QString &extension);

// ---- Attributes ------------------------------------------------------------------------------------------

inline constexpr std::uint32_t FileAttributeReadOnly = 1;
inline constexpr std::uint32_t FileAttributeHidden = 2;
inline constexpr std::uint32_t FileAttributeDirectory = 16;
inline constexpr std::uint32_t FileAttributeArchive = 32;

// The attribute bits of an entry from its POSIX mode: directory, read-only when the owner cannot write,
// hidden when the name starts with ".", archive for regular files.
std::uint32_t attributesFromMode(mode_t mode, bool nameStartsWithDot);

// ---- Paths and the file system ---------------------------------------------------------------------------

inline constexpr QChar PathDelimiter = u'/';

bool folderExists(const QString &path);
// POSIX has no long-path prefix: the path itself.
QString longPathForm(const QString &path);
// Creates the folder with every missing parent; true when it exists afterwards.
bool createFolderTree(const QString &path);
// The first entry matching the path ("*" and "?" allowed in the last component); -1 when none.
std::int64_t fileSize64(const QString &path);
// Last-write time of the first match as local day-based time; 0 when none.
double fileTimeStamp(const QString &path);
bool setFileTimeStamp(const QString &path, double localDays);

inline constexpr std::int64_t ListFilesNoFolder = -3;
inline constexpr std::int64_t ListFilesCannotSearch = -2;
// Appends the files of folder that match mask (case ignored) and returns their total size. With a
// separator each line is the detail entry "name S time S size S attributes S" whose name is the path
// relative to baseFolder (or the full path without one); with a null separator the full path.
std::int64_t listFiles(QStringList &list, const QString &folder, const QString &mask, QChar separator, bool recurse,
                       const QString &baseFolder);
// Reads a detail entry back, its last three fields first, so a name may contain the separator. On
// failure errorText holds the reason and the out values are untouched.
bool parseFileEntry(const QString &entry, QChar separator, QString &name, double &time, std::int64_t &size,
                    std::uint32_t &attributes, QString &errorText);

// Text of a file, decoded as the settings file is: a UTF-8 or UTF-16 byte-order mark is honoured, lines
// that are not UTF-8 are Windows-1252.
QString decodeFileText(const QByteArray &bytes);
// The lines of a text file (decoded by decodeFileText), split at CR LF, LF or CR; a final line break adds no empty
// line.
bool readTextLines(const QString &file, QStringList &lines);
// The counterpart of readTextLines: UTF-8, CR LF after every line, through a temporary file that replaces
// the old one only when all was written.
bool writeTextLines(const QString &file, const QStringList &lines);

inline constexpr int LoadListDefaultLimitMs = 10000;
// Loads the file's lines into list, retrying while it cannot be read, for at most timeLimitMs
// (negative: LoadListDefaultLimitMs).
bool loadListWithRetry(const QString &file, QStringList *list, bool retry, int timeLimitMs,
                       const Clock &clock = SystemClock::instance());

// A new, empty, uniquely named file "~…" in the temporary folder, created atomically; empty on failure.
QString newTempFile();

// Without allowUndo the entry is deleted for good (a folder with everything in it, never following a
// symbolic link out of it nor crossing into another mount); with it, it moves to the desktop's trash. The core shows no progress and asks
// nothing.
bool shellDeleteFolder(const QString &folder, bool showProgress, bool askConfirmation, bool allowUndo);
bool shellDeleteFile(const QString &file, bool showProgress, bool askConfirmation, bool allowUndo);
// Removes the entry name of the folder open as parentFd for good; a folder goes with everything in it.
// Links are removed, never followed, and nothing is removed on another mount (a disk or a bind mount in
// the tree, as `rm --one-file-system` leaves them), so nothing outside the tree is touched. 0 when the entry
// is gone afterwards (also when it was gone before); EXDEV when mount points stay (each added to
// mountPointsLeft by its path from the entry's folder, name first), with the folders that hold them; else
// the errno value of the failure.
int removeEntryAt(int parentFd, const char *name, std::vector<std::string> *mountPointsLeft = nullptr);

// No mapped network drives here: the path unchanged.
QString universalName(const QString &path);

enum class SpecialFolder
{
    Home,
    Desktop,
    Documents,
    Downloads,
    Music,
    Pictures,
    Videos,
    AppData,       // per-user data ($XDG_DATA_HOME)
    CommonAppData, // system-wide data (the first of $XDG_DATA_DIRS)
    Config,        // per-user settings ($XDG_CONFIG_HOME)
    Cache,
    Temp,
};
// Without a trailing delimiter; empty when the desktop names no such folder.
QString specialFolderPath(SpecialFolder folder);
// The per-user (or system-wide) data folder, then "/" subFolder, then "/" the program file's name without
// extension; created with its parents on request. No trailing delimiter.
QString dataFolderPath(const QString &programFile, const QString &subFolder, bool perUser, bool create);
// Only the program's own file carries version numbers here (those the build compiled in).
bool fileVersionNumbers(const QString &file, int &major, int &minor, int &release, int &build);
// No volume serial numbers on this platform: always empty.
QString volumeSerial(QChar driveLetter);
// False for network file systems; a missing path is judged by its nearest existing parent.
bool isLocalDrive(const QString &path);
