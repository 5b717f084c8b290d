// Seeded tree generator for the mirroring benchmark: the same seed gives the same tree, byte for byte,
// names, sizes and modification times included.
//
//   gentree create DIR --files N --bytes TOTAL --seed S [--per-folder K]
//   gentree mutate DIR --fraction F --seed S
//
// create writes N files into a tree of folders (K files each, eight sub-folders per folder) whose sizes
// add up to about TOTAL bytes; mutate changes about F of the files (a few bytes longer, a new time).

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each modification time is BaseTime plus an offset: create adds at most 99,999,999 seconds and
// mutate at least 200,000,000, so a mutated file is always newer than any created one.
constexpr std::int64_t BaseTime = 1'650'000'000;
constexpr int SubFolders = 8;

// The whole state is one 64-bit counter, so the seed fixes every later draw; the output depends on
// the order of draws, so adding or moving a call changes every later name, size, time and byte.
struct SplitMix
{
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and scales them by 2^-53, giving a value in [0, 1).
    double uniform() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
    double gaussian()
    {
        // The floor of 1e-12 keeps log away from zero, which bounds the result to about ±7.4; each
        // call uses two draws.
        const double u = std::max(uniform(), 1e-12);
        return std::sqrt(-2.0 * std::log(u)) * std::cos(6.283185307179586 * uniform());
    }
};

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "gentree: %s: %s\n", what.c_str(), std::strerror(errno));
    std::exit(1);
}

// With O_TRUNC the file gets exactly size bytes; with O_APPEND they go after its old content. Both
// times are then set to mtime; size 0 writes nothing and draws nothing.
void writeFile(const std::string &path, std::int64_t size, SplitMix &random, std::int64_t mtime, int flags)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | flags, 0644);
    if (fd < 0)
        fail(path);
    std::vector<std::uint64_t> buffer(8192);
    while (size > 0) {
        for (auto &word : buffer)
            word = random.next();
        // Each round draws a full 64 KiB of words but may write less: 100,000 bytes go out as
        // 65,536 and then 34,464.
        const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(size, buffer.size() * 8));
        if (::write(fd, buffer.data(), chunk) != static_cast<ssize_t>(chunk))
            fail(path);
        size -= static_cast<std::int64_t>(chunk);
    }
    const struct timespec times[2] = {{mtime, 0}, {mtime, 0}};
    ::futimens(fd, times);
    ::close(fd);
}

const char *const Extensions[] = {"txt", "jpg", "dat", "doc", "pdf", "png", "csv", "xml", "mp3", "cpp"};

int create(const std::string &root, std::int64_t files, std::int64_t bytes, std::uint64_t seed, std::int64_t perFolder)
{
    SplitMix random{seed};
    // Rounds up: 120 files at 50 per folder need 3 folders, and zero files still get the root.
    const std::int64_t folderCount = std::max<std::int64_t>(1, (files + perFolder - 1) / perFolder);
    // Folder i hangs below folder (i - 1) / SubFolders; folder 0 is the root itself.
    std::vector<std::string> folders(static_cast<std::size_t>(folderCount));
    folders[0] = root;
    if (::mkdir(root.c_str(), 0755) != 0 && errno != EEXIST)
        fail(root);
    for (std::int64_t i = 1; i < folderCount; ++i) {
        char name[32];
        // Folder 9 hangs below folder (9 - 1) / 8 = 1 and is named "d000" followed by "9", so its
        // path is root/d0001/d0009.
        std::snprintf(name, sizeof name, "/d%03lld", static_cast<long long>((i - 1) % SubFolders));
        folders[static_cast<std::size_t>(i)] =
            folders[static_cast<std::size_t>((i - 1) / SubFolders)] + name + std::to_string(i);
        if (::mkdir(folders[static_cast<std::size_t>(i)].c_str(), 0755) != 0 && errno != EEXIST)
            fail(folders[static_cast<std::size_t>(i)]);
    }
    // With no files there is nothing to divide among.
    const double mean = files > 0 ? static_cast<double>(bytes) / static_cast<double>(files) : 0;
    std::int64_t written = 0;
    for (std::int64_t f = 0; f < files; ++f) {
        // Log-normal sizes with the wanted mean: many small files, a few large ones.
        const double factor = std::exp(1.2 * random.gaussian() - 0.72);
        // Truncation makes the written total land a little under bytes.
        const auto size = static_cast<std::int64_t>(mean * factor);
        char name[64];
        std::snprintf(name, sizeof name, "/f%06lld_%04llx.%s", static_cast<long long>(f),
                      static_cast<unsigned long long>(random.next() & 0xffff), Extensions[random.next() % 10]);
        // Files go round-robin over folders, not K at a time: 120 files over 3 folders gives each
        // 40.
        const std::string path = folders[static_cast<std::size_t>(f % folderCount)] + name;
        // The time is drawn before writeFile draws the contents.
        writeFile(path, size, random, BaseTime + static_cast<std::int64_t>(random.next() % 100'000'000), O_TRUNC);
        written += size;
    }
    std::printf("%lld files, %lld folders, %lld bytes\n", static_cast<long long>(files),
                static_cast<long long>(folderCount), static_cast<long long>(written));
    return 0;
}

int mutate(const std::string &root, double fraction, std::uint64_t seed)
{
    std::vector<std::string> paths;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.is_regular_file())
            paths.push_back(entry.path().string());
    }
    // Sorting makes the choice of files independent of the order in which the folder is listed.
    std::sort(paths.begin(), paths.end());
    SplitMix random{seed};
    // Fraction 0.1 gives 100,000, so about one file in ten; 0 picks none, 1 or more picks all.
    const auto limit = static_cast<std::uint64_t>(fraction * 1'000'000);
    std::int64_t changed = 0;
    for (const std::string &path : paths) {
        if (random.next() % 1'000'000 >= limit)
            continue;
        // Every changed file gets 16 more random bytes and the same time, fixed by the seed.
        writeFile(path, 16, random, BaseTime + 200'000'000 + static_cast<std::int64_t>(seed % 1'000'000), O_APPEND);
        ++changed;
    }
    std::printf("%lld of %zu files changed\n", static_cast<long long>(changed), paths.size());
    return 0;
}

std::string option(int argc, char **argv, const char *name, const char *fallback)
{
    // Starts after the command and folder; a name given last, without a value, counts as missing.
    for (int i = 3; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0)
            return argv[i + 1];
    }
    // No fallback means the option is required, and its absence ends the program with status 2.
    if (!fallback) {
        std::fprintf(stderr, "gentree: %s is missing\n", name);
        std::exit(2);
    }
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: gentree create DIR --files N --bytes TOTAL --seed S [--per-folder K]\n"
                             "       gentree mutate DIR --fraction F --seed S\n");
        return 2;
    }
    const std::string command = argv[1];
    const std::string root = argv[2];
    // Both commands need a seed; it is read before the command is checked.
    const std::uint64_t seed = std::stoull(option(argc, argv, "--seed", nullptr));
    if (command == "create") {
        return create(root, std::stoll(option(argc, argv, "--files", nullptr)),
                      std::stoll(option(argc, argv, "--bytes", nullptr)), seed,
                      std::stoll(option(argc, argv, "--per-folder", "50")));
    }
    if (command == "mutate")
        return mutate(root, std::stod(option(argc, argv, "--fraction", nullptr)), seed);
    std::fprintf(stderr, "gentree: unknown command %s\n", command.c_str());
    return 2;
}
