#include "scores/score_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>

#include "runtime/host.h"

namespace vl::scores {

namespace detail {
bool (*beforeRename)(const std::string&) = nullptr;
}

namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A fresh file beside the score, so a second copy of the game storing at the same
// moment never writes into ours.
int createTemp(const std::string& folder, std::string_view file, std::string& path) {
    for (int n = 0; n < 100; ++n) {
        path = folder + "/." + std::string(file) + "." + std::to_string(::getpid()) + "." + std::to_string(n) + ".tmp";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// `whole` is false when the bytes may stop short of the file's end: a number that runs to
// their end could go on, so it is no score.
std::int64_t parseStart(std::string_view bytes, bool whole) {
    std::size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t')) ++i;
    const bool negative = i < bytes.size() && bytes[i] == '-';
    if (negative) ++i;
    const std::size_t digits = i;
    std::int64_t n = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        n = n * 10 + (bytes[i] - '0');
        if (n > kMax + 1) return 0;  // past any 32-bit score; stop before it can overflow
    }
    if (i == digits || (i == bytes.size() && !whole)) return 0;
    if (i < bytes.size() && bytes[i] != ' ' && bytes[i] != ',' && bytes[i] != '\r' && bytes[i] != '\n') return 0;
    if (negative) n = -n;
    return n < kMin || n > kMax ? 0 : n;
}

// A copy of the game killed between writing and renaming leaves its temporary file
// behind; the next store clears those whose writer is gone.
void sweepStale(const std::string& folder, std::string_view file) {
    std::string prefix(1, '.');
    prefix.append(file).push_back('.');
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.size() < prefix.size() + 4 || name.substr(name.size() - 4) != ".tmp")
            continue;
        const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
        if (pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::filesystem::remove(entry.path(), ec);
    }
}

std::string folderOf(Host& host) { return folderFor(host.programDir(), host.userDataDir()); }

void onFileSizeLimit(int) {}

}  // namespace

// Past a file-size limit the kernel sends SIGXFSZ, whose default ends the program. Caught,
// the write fails with EFBIG instead, as on a full disk. A handler, unlike an ignored
// signal, is not handed on to programs started from here.
void surviveFileSizeLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction old {};
        if (::sigaction(SIGXFSZ, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) return;
        struct sigaction sa {};
        sa.sa_handler = onFileSizeLimit;
        sa.sa_flags = SA_RESTART;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGXFSZ, &sa, nullptr);
    });
}

namespace {

// Up to `limit` bytes of a regular file; nullopt for anything else. Opened without blocking,
// so a FIFO or a device in the score's place reads as missing instead of hanging.
std::optional<std::string> readRegular(const std::string& path, std::size_t limit, bool& whole) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes(limit, '\0');
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::read(fd, bytes.data() + done, limit - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    whole = done < limit;
    bytes.resize(done);
    return bytes;
}

}  // namespace

std::string record(std::int64_t score) {
    const std::int64_t n = score < kMin ? kMin : score > kMax ? kMax : score;
    return std::to_string(n) + "\r\n";
}

std::int64_t parse(std::string_view bytes) { return parseStart(bytes, true); }

namespace {
// One line on standard error for a score that could not be stored; the old one stays.
bool failed(const std::string& path, int err, const char* why = nullptr) {
    std::fprintf(stderr, "vorlane2: the score was not stored in %s: %s\n", path.c_str(),
                 why ? why : std::strerror(err ? err : EIO));
    return false;
}
}  // namespace

bool writeRecord(const std::string& path, const std::string& bytes) {
    try {
        surviveFileSizeLimit();
        const std::filesystem::path target(path);
        const std::string folder = target.parent_path().string();
        const std::string file = target.filename().string();
        if (folder.empty() || file.empty()) return failed(path, EINVAL);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);  // the data folder on first use
        std::string temp;
        const int fd = createTemp(folder, file, temp);
        if (fd < 0) return failed(path, errno);
        errno = 0;
        bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
        int err = errno;
        ok = ::close(fd) == 0 && ok;
        if (ok && detail::beforeRename && !detail::beforeRename(temp)) return false;
        ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) {
            err = err ? err : errno;
            ::unlink(temp.c_str());
            return failed(path, err);
        }
        syncFolder(folder);  // the rename itself survives a power cut
        sweepStale(folder, file);
        return true;
    } catch (...) {
        return failed(path, 0, "an unexpected error");
    }
}

bool store(Host& host, std::string_view file, std::int64_t score) {
    try {
        const std::string folder = folderOf(host);
        if (folder.empty())
            return failed(std::string(file), 0, "no folder for it (neither XDG_DATA_HOME nor HOME is set)");
        return host.storeScore(folder + "/" + std::string(file), record(score), writeRecord);
    } catch (...) {
        return false;
    }
}

std::int64_t read(Host& host, std::string_view file) {
    try {
        const std::string folder = folderOf(host);
        // A store still on its way to the disk is the last score.
        if (!folder.empty())
            if (const auto pending = host.pendingScore(folder + "/" + std::string(file))) return parse(*pending);
        const std::string path = readPath(host.programDir(), host.userDataDir(), std::string(file));
        if (path.empty()) return 0;
        // The first number sits at the start; no need to read a huge file to its end.
        bool whole = false;
        const auto bytes = readRegular(path, 64 * 1024, whole);
        return bytes ? parseStart(*bytes, whole) : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace vl::scores
