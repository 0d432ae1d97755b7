// A passthrough file system that can hang or fail on command, as a slow network home or a
// dying USB stick does, for the suites that prove the game never waits for its folder.
//
//   vl_stallfs SOURCE MOUNTPOINT CONTROL [fuse options, e.g. -f]
//
// Commands, one a line, written to the FIFO CONTROL (made here):
//   hang          every later operation waits (reads of files already open go on, so a
//                 program run from the folder keeps its code), until "go"
//   hang OP       only the operation OP waits (e.g. "hang rename")
//   go            the waiting operations and every later one go on
//   fail ERRNO    every operation that changes something (create, write, fsync, rename...)
//                 fails with ENOSPC, EIO or EROFS from now on
//   ok            no more failures
// Once a command holds, CONTROL.state says it (e.g. "hang\n"). A waiting operation whose
// caller gets a signal ends with EINTR, so a killed program is not held by the file system.
#define FUSE_USE_VERSION 35
#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace {

int source = -1;  // the folder passed through
std::string control;

std::mutex m;
std::condition_variable changed;
bool hung = false;
std::string hungOp;  // empty: all of them
int failWith = 0;

// Every operation passes here first: it waits while the folder hangs, and one that changes
// something fails while failures are on.
int gate(bool changes, const char* op) {
    std::unique_lock lock(m);
    while (hung && (hungOp.empty() || hungOp == op)) {
        if (fuse_interrupted()) return -EINTR;
        changed.wait_for(lock, std::chrono::milliseconds(20));
    }
    return changes && failWith ? -failWith : 0;
}

std::string rel(const char* path) { return path[1] ? std::string(path + 1) : std::string("."); }

int result(int r) { return r < 0 ? -errno : r; }

int errnoNamed(const std::string& name) {
    if (name == "ENOSPC") return ENOSPC;
    if (name == "EIO") return EIO;
    if (name == "EROFS") return EROFS;
    return 0;
}

void listen() {
    std::ifstream in(control);  // blocks until the first writer; reopened after each
    for (;;) {
        std::string line;
        while (std::getline(in, line)) {
            {
                std::lock_guard lock(m);
                if (line == "hang" || line.rfind("hang ", 0) == 0) {
                    hung = true;
                    hungOp = line.size() > 5 ? line.substr(5) : "";
                } else if (line == "go")
                    hung = false;
                else if (line.rfind("fail ", 0) == 0)
                    failWith = errnoNamed(line.substr(5));
                else if (line == "ok")
                    failWith = 0;
                else
                    continue;
            }
            changed.notify_all();
            const std::string temp = control + ".state.new";
            std::ofstream(temp) << line << "\n";
            std::rename(temp.c_str(), (control + ".state").c_str());
        }
        in.close();
        in.clear();
        in.open(control);
    }
}

void* init(fuse_conn_info*, fuse_config* cfg) {
    // Every look reaches us: nothing the kernel remembers answers for a hung folder.
    cfg->entry_timeout = cfg->attr_timeout = cfg->negative_timeout = 0;
    cfg->use_ino = 1;
    cfg->intr = 1;  // a waiting operation hears of its caller's signal (fuse_interrupted)
    return nullptr;
}

int do_getattr(const char* path, struct stat* st, fuse_file_info* fi) {
    if (int g = gate(false, "getattr")) return g;
    return result(fi ? ::fstat(static_cast<int>(fi->fh), st)
                     : ::fstatat(source, rel(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
}

int do_access(const char* path, int mask) {
    if (int g = gate(false, "access")) return g;
    return result(::faccessat(source, rel(path).c_str(), mask, 0));
}

int do_readlink(const char* path, char* buf, size_t size) {
    if (int g = gate(false, "readlink")) return g;
    const ssize_t n = ::readlinkat(source, rel(path).c_str(), buf, size - 1);
    if (n < 0) return -errno;
    buf[n] = 0;
    return 0;
}

int do_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags) {
    if (int g = gate(false, "readdir")) return g;
    const int fd = ::openat(source, rel(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return -errno;
    }
    while (dirent* e = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = e->d_ino;
        st.st_mode = static_cast<mode_t>(e->d_type) << 12;
        if (fill(buf, e->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
    }
    ::closedir(dir);
    return 0;
}

int do_mkdir(const char* path, mode_t mode) {
    if (int g = gate(true, "mkdir")) return g;
    return result(::mkdirat(source, rel(path).c_str(), mode));
}

int do_unlink(const char* path) {
    if (int g = gate(true, "unlink")) return g;
    return result(::unlinkat(source, rel(path).c_str(), 0));
}

int do_rmdir(const char* path) {
    if (int g = gate(true, "rmdir")) return g;
    return result(::unlinkat(source, rel(path).c_str(), AT_REMOVEDIR));
}

int do_rename(const char* from, const char* to, unsigned int flags) {
    if (int g = gate(true, "rename")) return g;
    if (flags) return -EINVAL;
    return result(::renameat(source, rel(from).c_str(), source, rel(to).c_str()));
}

int do_chmod(const char* path, mode_t mode, fuse_file_info*) {
    if (int g = gate(true, "chmod")) return g;
    return result(::fchmodat(source, rel(path).c_str(), mode, 0));
}

int do_truncate(const char* path, off_t size, fuse_file_info* fi) {
    if (int g = gate(true, "truncate")) return g;
    if (fi) return result(::ftruncate(static_cast<int>(fi->fh), size));
    const int fd = ::openat(source, rel(path).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return -errno;
    const int r = result(::ftruncate(fd, size));
    ::close(fd);
    return r;
}

int do_utimens(const char* path, const timespec tv[2], fuse_file_info*) {
    if (int g = gate(true, "utimens")) return g;
    return result(::utimensat(source, rel(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int do_open(const char* path, fuse_file_info* fi) {
    if (int g = gate((fi->flags & O_ACCMODE) != O_RDONLY || (fi->flags & O_TRUNC), "open")) return g;
    const int fd = ::openat(source, rel(path).c_str(), fi->flags & ~O_NOFOLLOW);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

int do_create(const char* path, mode_t mode, fuse_file_info* fi) {
    if (int g = gate(true, "create")) return g;
    const int fd = ::openat(source, rel(path).c_str(), fi->flags, mode);
    if (fd < 0) return -errno;
    fi->fh = static_cast<uint64_t>(fd);
    return 0;
}

// Not gated: the pages of a program run from the folder come through here.
int do_read(const char*, char* buf, size_t size, off_t at, fuse_file_info* fi) {
    const ssize_t n = ::pread(static_cast<int>(fi->fh), buf, size, at);
    return n < 0 ? -errno : static_cast<int>(n);
}

int do_write(const char*, const char* buf, size_t size, off_t at, fuse_file_info* fi) {
    if (int g = gate(true, "write")) return g;
    const ssize_t n = ::pwrite(static_cast<int>(fi->fh), buf, size, at);
    return n < 0 ? -errno : static_cast<int>(n);
}

int do_statfs(const char*, struct statvfs* st) {
    if (int g = gate(false, "statfs")) return g;
    return result(::fstatvfs(source, st));
}

int do_release(const char*, fuse_file_info* fi) {
    ::close(static_cast<int>(fi->fh));  // never held: the caller has let go of it already
    return 0;
}

int do_fsync(const char*, int dataOnly, fuse_file_info* fi) {
    if (int g = gate(true, "fsync")) return g;
    return result(dataOnly ? ::fdatasync(static_cast<int>(fi->fh)) : ::fsync(static_cast<int>(fi->fh)));
}

int do_fsyncdir(const char*, int, fuse_file_info*) { return gate(true, "fsyncdir"); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s SOURCE MOUNTPOINT CONTROL [fuse options]\n", argv[0]);
        return 2;
    }
    source = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (source < 0) {
        std::perror(argv[1]);
        return 1;
    }
    control = argv[3];
    if (control.front() != '/') {  // FUSE leaves for "/" once it runs
        char here[4096];
        if (::getcwd(here, sizeof here)) control = std::string(here) + "/" + control;
    }
    ::unlink(control.c_str());
    if (::mkfifo(control.c_str(), 0600) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    std::thread(listen).detach();

    fuse_operations ops{};
    ops.init = init;
    ops.getattr = do_getattr;
    ops.access = do_access;
    ops.readlink = do_readlink;
    ops.readdir = do_readdir;
    ops.mkdir = do_mkdir;
    ops.unlink = do_unlink;
    ops.rmdir = do_rmdir;
    ops.rename = do_rename;
    ops.chmod = do_chmod;
    ops.truncate = do_truncate;
    ops.utimens = do_utimens;
    ops.open = do_open;
    ops.create = do_create;
    ops.read = do_read;
    ops.write = do_write;
    ops.statfs = do_statfs;
    ops.release = do_release;
    ops.fsync = do_fsync;
    ops.fsyncdir = do_fsyncdir;

    // The signal the library wakes an interrupted operation's thread with: ours does nothing
    // (the wait looks at fuse_interrupted), so it never ends the file system.
    struct sigaction wake {};
    wake.sa_handler = [](int) {};
    sigemptyset(&wake.sa_mask);
    ::sigaction(SIGUSR1, &wake, nullptr);

    // fuse_main takes the program name and the mount point, then the options.
    std::string name = argv[0], threads = "-omax_threads=16";  // 3.14 warns of its own default
    char* args[64] = {name.data(), argv[2], threads.data()};
    int n = 3;
    for (int i = 4; i < argc && n < 63; ++i) args[n++] = argv[i];
    return fuse_main(n, args, &ops, nullptr);
}
