#include "scores/score_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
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

// This boot and this PID namespace: where a process id means the same process as here.
// A copy elsewhere (another boot, a container, a sandbox) cannot see whether our writer
// lives, so it judges our temporary files by their age alone.
const std::string& whereTag() {
    static const std::string tag = [] {
        std::string boot = "0";
        if (FILE* f = std::fopen("/proc/sys/kernel/random/boot_id", "re")) {
            char id[9] = {};
            if (std::fscanf(f, "%8[0-9a-f]", id) == 1) boot = id;
            std::fclose(f);
        }
        struct stat ns {};
        const auto inode = ::stat("/proc/self/ns/pid", &ns) == 0 ? static_cast<unsigned long long>(ns.st_ino) : 0ULL;
        return boot + "-" + std::to_string(inode);
    }();
    return tag;
}

std::string randomHex() {
    std::uint64_t r = 0;
    if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof r))
        r = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ULL;
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(r));
    return hex;
}

std::string tempPrefix(std::string_view file) { return "." + std::string(file) + "."; }

// When a process of this namespace started, in clock ticks since boot; 0 when it is gone or
// cannot be seen. With its id it names that process alone: an id is used again, a start is not.
unsigned long long startOf(long pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f) return 0;
    char buf[1024];
    const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    const char* at = std::strrchr(buf, ')');  // the name before it may hold anything
    for (int field = 2; at && field < 22; ++field) at = std::strchr(at + 1, ' ');
    return at ? std::strtoull(at + 1, nullptr, 10) : 0;
}

// A fresh file beside the score, with a random part no other copy can take: "."FILE".
// BOOT-NAMESPACE-PID-START-RANDOM.tmp".
int createTemp(const std::string& folder, std::string_view file, std::string& path) {
    for (int n = 0; n < 100; ++n) {
        static const unsigned long long started = startOf(::getpid());
        path = folder + "/" + tempPrefix(file) + whereTag() + "-" + std::to_string(::getpid()) + "-" +
               std::to_string(started) + "-" + randomHex() + ".tmp";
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

// A temporary file some store may still own: one of a live process of this boot and
// namespace (the same process: its id and, where the name has it, its start), or one younger
// than staleAge whose writer cannot be seen from here.
bool mayBeOwned(const std::string& name, std::string_view prefix, std::filesystem::file_time_type written,
                std::filesystem::file_time_type now) {
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    const std::string& here = whereTag();
    if (rest.size() > here.size() + 1 && rest.substr(0, here.size()) == here && rest[here.size()] == '-') {
        char* end = nullptr;
        const long pid = std::strtol(rest.data() + here.size() + 1, &end, 10);
        // "PID-START-RANDOM"; a name of before had no start ("PID-RANDOM").
        unsigned long long start = 0;
        if (end && *end == '-') {
            char* after = nullptr;
            const unsigned long long n = std::strtoull(end + 1, &after, 10);
            if (after && *after == '-') start = n;
        }
        if (pid <= 0) return now - written < staleAge;
        if (pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;  // gone
        const unsigned long long seen = start ? startOf(pid) : 0;
        return !(start && seen && seen != start);  // a later process with the same id: its writer is gone
    }
    return now - written < staleAge;
}

}  // namespace

// A copy of the game killed between writing and renaming leaves its temporary file
// behind; a store clears those no store can still own.
void sweepTemporaries(const std::string& folder, std::string_view file) {
    const std::string prefix = tempPrefix(file);
    std::error_code ec;
    const auto now = std::filesystem::file_time_type::clock::now();
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(prefix) || !name.ends_with(".tmp") || name.size() < prefix.size() + 5) continue;
        std::error_code timeError;
        const auto written = entry.last_write_time(timeError);
        if (!timeError && !mayBeOwned(name, prefix, written, now)) std::filesystem::remove(entry.path(), ec);
    }
}

void sweepLeftovers(const std::string& programDir, const std::string& dataDir) {
    for (const std::string& folder : {installed(programDir) ? std::string() : programDir, dataDir})
        for (std::string_view file : {lanesFile, sprintFile})
            if (!folder.empty()) sweepTemporaries(folder, file);
}

namespace {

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

std::string printable(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A whole UTF-8 character past the C1 controls stays as it is, so a player's own
        // script reads; control bytes and broken sequences show as escapes.
        const std::size_t len = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
        bool whole = len > 1 && i + len <= text.size();
        for (std::size_t k = 1; whole && k < len; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        if (whole && !(c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0)) {
            out.append(text.substr(i, len));
            i += len - 1;
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
        }
    }
    return out;
}

namespace {
// One line on standard error for a score that could not be stored; the old one stays.
bool failed(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "vorlane2: the score was not stored in %s: %s\n", printable(path).c_str(), reason.c_str());
    return false;
}
bool failed(const std::string& path, int err) { return failed(path, std::strerror(err ? err : EIO)); }
}  // namespace

bool writeRecord(const std::string& path, const std::string& bytes, Host::StoreProgress* progress) {
    auto at = [&](Host::StoreProgress::Stage stage) {
        if (progress) progress->at(stage, path);
    };
    try {
        at(Host::StoreProgress::Writing);
        surviveFileSizeLimit();
        const std::filesystem::path target(path);
        const std::string folder = target.parent_path().string();
        const std::string file = target.filename().string();
        if (folder.empty() || file.empty()) return failed(path, EINVAL);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);  // the data folder on first use
        if (ec) return failed(path, "its folder " + printable(folder) + " cannot be made: " + std::strerror(ec.value()));
        std::string temp;
        const int fd = createTemp(folder, file, temp);
        if (fd < 0) return failed(path, errno);
        errno = 0;
        bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
        int err = errno;
        ok = ::close(fd) == 0 && ok;
        if (ok && detail::beforeRename && !detail::beforeRename(temp)) return false;
        if (ok) at(Host::StoreProgress::Renaming);  // from here on the disk may have it
        ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
        at(ok ? Host::StoreProgress::Stored : Host::StoreProgress::Failed);
        if (!ok) {
            err = err ? err : errno;
            ::unlink(temp.c_str());
            return failed(path, err);
        }
        syncFolder(folder);  // the rename itself survives a power cut
        sweepTemporaries(folder, file);
        return true;
    } catch (...) {
        return failed(path, "an unexpected error");
    }
}

bool store(Host& host, std::string_view file, std::int64_t score) {
    try {
        // The folder rule looks at the disk: it runs wherever the host writes, never here.
        auto write = [program = host.programDir(), data = host.userDataDir(), name = std::string(file)](
                         const std::string& bytes, Host::StoreProgress& progress) {
            try {
                // What the line names should the rule's look at the folder never answer.
                progress.at(Host::StoreProgress::Looking, (installed(program) ? data : program) + "/" + name);
                const std::string folder = folderFor(program, data);
                if (folder.empty()) {
                    progress.at(Host::StoreProgress::Failed);
                    return failed(name, "no folder for it (neither XDG_DATA_HOME nor HOME is set)");
                }
                return writeRecord(folder + "/" + name, bytes, &progress);
            } catch (...) {
                progress.at(Host::StoreProgress::Failed);
                return false;
            }
        };
        return host.storeScore(std::string(file), record(score), write);
    } catch (...) {
        return false;
    }
}

namespace {
// The score in the file as the folder rule finds it; may wait for the disk.
std::int64_t readStored(const std::string& programDir, const std::string& dataDir, const std::string& file) {
    const std::string path = readPath(programDir, dataDir, file);
    if (path.empty()) return 0;
    // The first number sits at the start; no need to read a huge file to its end.
    bool whole = false;
    const auto bytes = readRegular(path, 64 * 1024, whole);
    return bytes ? parseStart(*bytes, whole) : 0;
}

// A store still on its way to the disk is the last score.
std::optional<std::int64_t> pendingOf(Host& host, std::string_view file) {
    const auto bytes = host.pendingScore(std::string(file));
    return bytes ? std::optional(parse(*bytes)) : std::nullopt;
}
}  // namespace

std::int64_t read(Host& host, std::string_view file) {
    try {
        if (const auto pending = pendingOf(host, file)) return *pending;
        return readStored(host.programDir(), host.userDataDir(), std::string(file));
    } catch (...) {
        return 0;
    }
}

void readLater(Host& host, std::string_view file, std::function<void(std::int64_t)> answer) {
    try {
        if (const auto pending = pendingOf(host, file)) return answer(*pending);
        auto score = std::make_shared<std::int64_t>(0);
        host.readFile(
            [score, program = host.programDir(), data = host.userDataDir(), name = std::string(file)] {
                try {
                    *score = readStored(program, data, name);
                } catch (...) {
                }
            },
            [score, answer = std::move(answer)] { answer(*score); });
    } catch (...) {
    }
}

}  // namespace vl::scores
