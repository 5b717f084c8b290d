#pragma once

// libzip data sources that read files from disk, deflating them here rather than in libzip: one
// compressor and one read buffer serve every file of an archive (libzip's own compressor is set up
// and torn down for each entry, which costs more than the compression of a small file), and the
// observer learns when a file opens, how much of it has been read, and whether to stop. A file that
// was read ahead on another thread (DeflateAhead) is handed out from memory.

#include <QByteArray>

#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <vector>

class DeflateAhead;
struct zip_source;
struct zip_error;

class ZipReadObserver
{
public:
    virtual ~ZipReadObserver() = default;
    virtual void sourceOpened(const QByteArray &name) = 0;
    virtual void sourceRead(std::int64_t bytes) = 0;
    virtual bool cancelRequested() const = 0;
    virtual void sourceFailed(const QByteArray &path) = 0;
};

// What the sources of one archive share. libzip reads its sources one after the other, so one
// compressor and one buffer are enough; the context must outlive zip_close.
class ZipSourceContext
{
public:
    ZipSourceContext(ZipReadObserver &observer, int compressionLevel);
    ~ZipSourceContext();
    ZipSourceContext(const ZipSourceContext &) = delete;
    ZipSourceContext &operator=(const ZipSourceContext &) = delete;

    bool isValid() const { return m_deflateReady; }

    ZipReadObserver &observer;
    z_stream stream{};
    std::vector<unsigned char> buffer;      // file data as read
    std::vector<unsigned char> trialOutput; // deflated start of a file, until it is handed out
    std::vector<unsigned char> block;       // entry data on its way into memory (readZipEntryData)
    DeflateAhead *ahead = nullptr;          // files read ahead, while libzip writes the archive

private:
    bool m_deflateReady = false;
};

// A source for the file at `path`, reported to the observer as `name`. With `deflate` it hands
// libzip raw deflate data (the entry's method must then be set to ZIP_CM_DEFLATE), or the bytes as
// they are when deflating does not make them smaller; without, always the bytes as they are.
zip_source *createZipFileSource(ZipSourceContext &context, const QByteArray &path, const QByteArray &name,
                                std::int64_t size, time_t modified, bool deflate, zip_error *error);

// A file's entry data read whole, as its source would hand it to libzip.
struct ZipEntryData
{
    enum class Outcome
    {
        Ready,
        Failed,   // zipError and systemError say why, as the source would have failed
        TooLarge, // the file grew past the limit while it was read
    };
    Outcome outcome = Outcome::Failed;
    std::vector<unsigned char> bytes; // raw deflate data, or the bytes as they are
    bool deflated = false;
    std::uint32_t crc = 0;
    std::uint64_t size = 0; // bytes read from the file
    int zipError = 0;
    int systemError = 0;
};

// Reads the file at `path` into memory with the same rules as a source (the trial decides between
// deflated and stored), into `buffer` emptied (its memory is reused). Only the context is touched
// besides the file, so each thread may use its own.
ZipEntryData readZipEntryData(ZipSourceContext &context, const QByteArray &path, bool deflate, std::uint64_t limit,
                              std::vector<unsigned char> buffer = {});
