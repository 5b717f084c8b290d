#include "archive/ZipFileSource.h"

#include "archive/DeflateAhead.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t ReadBlockSize = 64 * 1024;
// How much of a file is deflated before deciding whether deflating pays; a smaller file is decided
// on its exact compressed size.
constexpr std::size_t TrialSize = 1024 * 1024;
// Raw deflate data, as zip entries hold it: no zlib header or trailer.
constexpr int RawDeflateWindowBits = -15;
// The largest hash table: about the same output as the default one at level 6, in less time.
constexpr int DeflateMemoryLevel = 9;

enum class Mode
{
    Trial,    // nothing handed out yet
    Stored,   // the bytes as they are
    Deflated, // raw deflate data
};

struct FileSource
{
    ZipSourceContext *context = nullptr;
    QByteArray path;
    QByteArray name;
    std::int64_t size = 0;
    time_t modified = 0;
    bool deflate = false;

    int fd = -1;
    Mode mode = Mode::Stored;
    bool endOfFile = false;
    bool finished = false; // the deflate stream is complete
    // Bytes still to hand out before reading on: the trial's input or output, or a stored block.
    const unsigned char *held = nullptr;
    std::size_t heldSize = 0;
    std::uint64_t bytesRead = 0;
    uLong crc = 0;
    zip_error_t error;
    // The whole entry data when the file was read ahead, and how much of its size progress has counted.
    std::vector<unsigned char> ready;
    bool fromReady = false;
    std::uint64_t reportedBytes = 0;
};

zip_int64_t fail(FileSource &source, int zipError, int systemError)
{
    zip_error_set(&source.error, zipError, systemError);
    if (zipError != ZIP_ER_CANCELLED)
        source.context->observer.sourceFailed(source.path);
    return -1;
}

// Reads up to `length` bytes of the file to `into`; 0 at the end, -1 on failure.
ssize_t readBlock(FileSource &source, unsigned char *into, std::size_t length)
{
    ssize_t n;
    do {
        n = ::read(source.fd, into, length);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return fail(source, ZIP_ER_READ, errno);
    if (n == 0)
        source.endOfFile = true;
    source.crc = crc32(source.crc, into, static_cast<uInt>(n));
    source.bytesRead += static_cast<std::uint64_t>(n);
    source.context->observer.sourceRead(n);
    return n;
}

bool deflateStep(FileSource &source, int flush)
{
    const int status = ::deflate(&source.context->stream, flush);
    if (status == Z_STREAM_END)
        source.finished = true;
    else if (status != Z_OK && status != Z_BUF_ERROR)
        return fail(source, ZIP_ER_ZLIB, status), false;
    return true;
}

// Deflates the start of the file and keeps deflating only when that made it smaller; data that does
// not shrink (already compressed or random) is stored, as zip tools do.
bool runTrial(FileSource &source)
{
    ZipSourceContext &context = *source.context;
    z_stream &stream = context.stream;
    stream.next_out = context.trialOutput.data();
    stream.avail_out = static_cast<uInt>(context.trialOutput.size());
    std::size_t consumed = 0;
    while (consumed < TrialSize && !source.endOfFile) {
        const ssize_t n =
            readBlock(source, context.buffer.data() + consumed, std::min(ReadBlockSize, TrialSize - consumed));
        if (n < 0)
            return false;
        stream.next_in = context.buffer.data() + consumed;
        stream.avail_in = static_cast<uInt>(n);
        consumed += static_cast<std::size_t>(n);
        if (!deflateStep(source, Z_NO_FLUSH))
            return false;
    }
    std::uint64_t compressed = 0;
    if (source.endOfFile) {
        while (!source.finished) {
            if (!deflateStep(source, Z_FINISH))
                return false;
        }
        compressed = stream.total_out;
    } else {
        // Ends the current block so that the output so far tells the compressed size.
        unsigned pendingBytes = 0;
        int pendingBits = 0;
        if (!deflateStep(source, Z_BLOCK))
            return false;
        deflatePending(&stream, &pendingBytes, &pendingBits);
        compressed = stream.total_out + pendingBytes + (pendingBits > 0 ? 1 : 0);
    }
    if (compressed >= consumed) {
        source.mode = Mode::Stored;
        source.held = context.buffer.data();
        source.heldSize = consumed;
    } else {
        source.mode = Mode::Deflated;
        source.held = context.trialOutput.data();
        source.heldSize = stream.total_out;
    }
    return true;
}

zip_int64_t handOutHeld(FileSource &source, unsigned char *out, zip_uint64_t length)
{
    const std::size_t n = std::min<std::size_t>(source.heldSize, length);
    std::memcpy(out, source.held, n);
    source.held += n;
    source.heldSize -= n;
    return static_cast<zip_int64_t>(n);
}

zip_int64_t readStored(FileSource &source, unsigned char *out, zip_uint64_t length)
{
    if (source.heldSize == 0 && !source.endOfFile) {
        const ssize_t n = readBlock(source, source.context->buffer.data(), ReadBlockSize);
        if (n < 0)
            return -1;
        source.held = source.context->buffer.data();
        source.heldSize = static_cast<std::size_t>(n);
    }
    return handOutHeld(source, out, length);
}

// Progress counts the file's bytes in proportion to the entry data libzip has taken.
zip_int64_t readReady(FileSource &source, unsigned char *out, zip_uint64_t length)
{
    const zip_int64_t n = handOutHeld(source, out, length);
    const std::uint64_t total = source.ready.size();
    if (n > 0) {
        const std::uint64_t counted = source.bytesRead * (total - source.heldSize) / total;
        source.context->observer.sourceRead(static_cast<std::int64_t>(counted - source.reportedBytes));
        source.reportedBytes = counted;
    }
    return n;
}

zip_int64_t readDeflated(FileSource &source, unsigned char *out, zip_uint64_t length)
{
    if (source.heldSize > 0)
        return readStored(source, out, length);
    z_stream &stream = source.context->stream;
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(std::min<zip_uint64_t>(length, UINT32_MAX));
    while (stream.avail_out > 0 && !source.finished) {
        if (stream.avail_in == 0 && !source.endOfFile) {
            const ssize_t n = readBlock(source, source.context->buffer.data(), ReadBlockSize);
            if (n < 0)
                return -1;
            stream.next_in = source.context->buffer.data();
            stream.avail_in = static_cast<uInt>(n);
        }
        if (!deflateStep(source, source.endOfFile ? Z_FINISH : Z_NO_FLUSH))
            return -1;
    }
    return static_cast<zip_int64_t>(length - stream.avail_out);
}

zip_int64_t read(FileSource &source, unsigned char *out, zip_uint64_t length)
{
    if (source.context->observer.cancelRequested())
        return fail(source, ZIP_ER_CANCELLED, 0);
    if (source.fromReady)
        return readReady(source, out, length);
    if (source.mode == Mode::Trial && !runTrial(source))
        return -1;
    return source.mode == Mode::Stored ? readStored(source, out, length) : readDeflated(source, out, length);
}

zip_int64_t handOutReady(FileSource &source, ZipEntryData &data)
{
    if (data.outcome == ZipEntryData::Outcome::Failed)
        return fail(source, data.zipError, data.systemError);
    source.ready = std::move(data.bytes);
    source.fromReady = true;
    source.mode = data.deflated ? Mode::Deflated : Mode::Stored;
    source.endOfFile = true;
    source.finished = true;
    source.held = source.ready.data();
    source.heldSize = source.ready.size();
    source.bytesRead = data.size;
    source.crc = data.crc;
    return 0;
}

zip_int64_t open(FileSource &source)
{
    source.mode = source.deflate ? Mode::Trial : Mode::Stored;
    source.endOfFile = false;
    source.finished = false;
    source.held = nullptr;
    source.heldSize = 0;
    source.bytesRead = 0;
    source.crc = crc32(0, nullptr, 0);
    source.ready.clear();
    source.fromReady = false;
    source.reportedBytes = 0;
    // Told before anything is read: the read-ahead starts only after the first file was announced.
    source.context->observer.sourceOpened(source.name);
    if (source.context->ahead) {
        if (std::optional<ZipEntryData> data = source.context->ahead->take(source.path))
            return handOutReady(source, *data);
    }
    source.fd = ::open(source.path.constData(), O_RDONLY | O_CLOEXEC);
    if (source.fd < 0)
        return fail(source, ZIP_ER_OPEN, errno);
    if (source.deflate) {
        z_stream &stream = source.context->stream;
        deflateReset(&stream);
        stream.next_in = nullptr;
        stream.avail_in = 0;
    }
    return 0;
}

void closeFile(FileSource &source)
{
    if (source.fd >= 0)
        ::close(source.fd);
    source.fd = -1;
}

zip_int64_t stat(FileSource &source, void *data, zip_uint64_t length)
{
    zip_stat_t *st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &source.error);
    if (!st)
        return -1;
    zip_stat_init(st);
    st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
    st->mtime = source.modified;
    st->size = static_cast<zip_uint64_t>(source.size);
    if (source.deflate) {
        // libzip asks again once the data is written, and takes the method, size and checksum from
        // that answer: by then the trial has chosen the method.
        st->valid |= ZIP_STAT_COMP_METHOD;
        st->comp_method = source.mode == Mode::Stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (source.endOfFile && source.heldSize == 0 && (source.mode == Mode::Stored || source.finished)) {
            st->valid |= ZIP_STAT_CRC;
            st->crc = static_cast<zip_uint32_t>(source.crc);
            st->size = source.bytesRead;
        }
    }
    return sizeof(*st);
}

zip_int64_t handle(FileSource &source, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    switch (command) {
    case ZIP_SOURCE_OPEN:
        return open(source);
    case ZIP_SOURCE_READ:
        return read(source, static_cast<unsigned char *>(data), length);
    case ZIP_SOURCE_CLOSE:
        closeFile(source);
        if (source.context->ahead)
            source.context->ahead->recycle(std::move(source.ready));
        source.ready = {};
        return 0;
    case ZIP_SOURCE_STAT:
        return stat(source, data, length);
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source.error, data, length);
    case ZIP_SOURCE_FREE:
        closeFile(source);
        zip_error_fini(&source.error);
        delete &source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// libzip is C: nothing may unwind through it, not even from the observer.
zip_int64_t callback(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto &source = *static_cast<FileSource *>(state);
    try {
        return handle(source, data, length, command);
    } catch (...) {
        zip_error_set(&source.error, ZIP_ER_INTERNAL, 0);
        return -1;
    }
}

} // namespace

ZipSourceContext::ZipSourceContext(ZipReadObserver &observer, int compressionLevel)
    : observer(observer), buffer(TrialSize)
{
    m_deflateReady = deflateInit2(&stream, compressionLevel, Z_DEFLATED, RawDeflateWindowBits, DeflateMemoryLevel,
                                  Z_DEFAULT_STRATEGY) == Z_OK;
    if (m_deflateReady)
        trialOutput.resize(deflateBound(&stream, TrialSize));
}

ZipSourceContext::~ZipSourceContext()
{
    if (m_deflateReady)
        deflateEnd(&stream);
}

zip_source *createZipFileSource(ZipSourceContext &context, const QByteArray &path, const QByteArray &name,
                                std::int64_t size, time_t modified, bool deflate, zip_error *error)
{
    auto *source = new FileSource;
    source->context = &context;
    source->path = path;
    source->name = name;
    source->size = size;
    source->modified = modified;
    source->deflate = deflate;
    source->mode = deflate ? Mode::Trial : Mode::Stored;
    zip_error_init(&source->error);
    zip_source_t *zs = zip_source_function_create(callback, source, error);
    if (!zs) {
        zip_error_fini(&source->error);
        delete source;
    }
    return zs;
}

ZipEntryData readZipEntryData(ZipSourceContext &context, const QByteArray &path, bool deflate, std::uint64_t limit,
                              std::vector<unsigned char> buffer)
{
    FileSource source;
    source.context = &context;
    source.path = path;
    source.deflate = deflate;
    zip_error_init(&source.error);
    ZipEntryData data;
    data.bytes = std::move(buffer);
    data.bytes.clear();
    // Through a block of its own, so that the data of a small file is held in a buffer of its size.
    context.block.resize(ReadBlockSize);
    zip_int64_t n = open(source);
    while (n >= 0) {
        n = read(source, context.block.data(), ReadBlockSize);
        if (n > 0)
            data.bytes.insert(data.bytes.end(), context.block.data(), context.block.data() + n);
        if (n == 0) {
            data.outcome = ZipEntryData::Outcome::Ready;
            break;
        }
        if (source.bytesRead > limit) {
            data.outcome = ZipEntryData::Outcome::TooLarge;
            break;
        }
    }
    if (data.outcome == ZipEntryData::Outcome::Ready) {
        data.deflated = source.mode == Mode::Deflated;
        data.crc = static_cast<std::uint32_t>(source.crc);
        data.size = source.bytesRead;
    } else {
        data.bytes = {};
        data.zipError = zip_error_code_zip(&source.error);
        data.systemError = zip_error_code_system(&source.error);
    }
    closeFile(source);
    zip_error_fini(&source.error);
    return data;
}
