/*
 * Opens a zip archive read-only through libzip and lists its entries once, in the constructor:
 * name, folder flag, size, Unix mode and modification time. Each entry keeps its libzip index for
 * later reads. read() streams one entry's data in 1 MiB chunks to a sink that can stop it, and
 * comment() returns the archive comment; the handle stays open until destruction.
 */
#include "archive/ZipArchiveReader.h"

#include "archive/ZipArchiver.h"

#include <QFile>

#include <zip.h>

#include <sys/stat.h>

#include <memory>

namespace {

constexpr std::size_t ReadChunk = std::size_t(1) << 20;
constexpr std::uint32_t DefaultFileMode = S_IFREG | 0644;
constexpr std::uint32_t DefaultFolderMode = S_IFDIR | 0755;

// Unix archives keep the mode in the upper 16 bits of the external attributes. Other systems, and
// entries without attributes, get 0644 for files or 0755 for folders.
std::uint32_t storedMode(zip *archive, std::uint64_t index, bool folder)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    const std::uint32_t fallback = folder ? DefaultFolderMode : DefaultFileMode;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX)
        return fallback;
    const std::uint32_t mode = attributes >> 16;
    // Archives from elsewhere may leave the type out.
    return (mode & S_IFMT) == 0 ? (fallback & S_IFMT) | (mode & 07777) : mode;
}

} // namespace

ZipArchiveReader::ZipArchiveReader(const QString &path)
{
    int code = 0;
    m_archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!m_archive) {
        m_error = zipErrorText(code);
        return;
    }
    const zip_int64_t count = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<std::uint64_t>(i);
        const char *name = zip_get_name(m_archive, index, ZIP_FL_ENC_RAW);
        zip_stat_t st;
        zip_stat_init(&st);
        // Entries without a name or stat are skipped, so positions in m_entries can differ from
        // archive indices; entry.index keeps the real one.
        if (!name || zip_stat_index(m_archive, index, 0, &st) != 0)
            continue;
        Entry entry;
        entry.name = name;
        // Folders are told apart only by the trailing slash of their stored name.
        entry.folder = entry.name.endsWith('/');
        entry.size = (st.valid & ZIP_STAT_SIZE) ? static_cast<std::int64_t>(st.size) : 0;
        entry.mode = storedMode(m_archive, index, entry.folder);
        entry.index = index;
        std::int64_t resolution = 0;
        // An unknown time is left default-constructed.
        if (!entryModified(m_archive, index, entry.modified, resolution))
            entry.modified = {};
        m_entries.push_back(std::move(entry));
    }
}

ZipArchiveReader::~ZipArchiveReader()
{
    if (m_archive)
        zip_discard(m_archive);
}

QByteArray ZipArchiveReader::comment() const
{
    int length = 0;
    const char *text = m_archive ? zip_get_archive_comment(m_archive, &length, ZIP_FL_ENC_RAW) : nullptr;
    return text ? QByteArray(text, length) : QByteArray();
}

QString ZipArchiveReader::read(std::uint64_t index,
                               const std::function<bool(const char *data, std::size_t size)> &sink) const
{
    // An empty string is returned on success and a message otherwise; a sink returning false stops
    // the read with "cancelled".
    zip_file_t *file = zip_fopen_index(m_archive, index, 0);
    if (!file)
        return QString::fromLocal8Bit(zip_strerror(m_archive));
    // The buffer is left uninitialised, since zip_fread overwrites what the sink sees.
    const auto buffer = std::make_unique_for_overwrite<char[]>(ReadChunk);
    QString failure;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.get(), ReadChunk);
        if (n < 0) {
            failure = QString::fromLocal8Bit(zip_file_strerror(file));
            break;
        }
        if (n == 0)
            break;
        if (!sink(buffer.get(), static_cast<std::size_t>(n))) {
            failure = QStringLiteral("cancelled");
            break;
        }
    }
    zip_fclose(file);
    return failure;
}
