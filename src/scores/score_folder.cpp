/*
 * Picks the folder that holds the score files: stores go to the folder folderFor chooses, and
 * reads use that folder's file, else the other folder's. Both are built from the program's folder
 * and a data folder that dataFolder derives from environment values.
 */
#include "scores/score_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace vl::scores {

namespace {

// Needs a directory that this process may both write in and search, because a store creates and
// renames files inside it.
bool writableFolder(const std::string& dir) {
    struct stat st {};
    return !dir.empty() && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(dir.c_str(), W_OK | X_OK) == 0;
}

bool absolute(const char* path) { return path && path[0] == '/'; }

std::string withoutTrailingSlashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

bool installed(const std::string& programDir) {
    std::string_view dir = programDir, layout = VL_INSTALLED_PROGRAMDIR;
    while (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
    while (!layout.empty() && layout.back() == '/') layout.remove_suffix(1);
    while (!layout.empty() && layout.front() == '/') layout.remove_prefix(1);  // an absolute setting
    // The character before the layout's suffix must be a slash, so a folder that only ends in the
    // same letters does not count as installed.
    return dir.size() > layout.size() && dir.ends_with(layout) && dir[dir.size() - layout.size() - 1] == '/';
}

std::string folderFor(const std::string& programDir, const std::string& dataDir) {
    return !installed(programDir) && writableFolder(programDir) ? programDir : dataDir;
}

std::string readPath(const std::string& programDir, const std::string& dataDir, const std::string& file) {
    const std::string first = folderFor(programDir, dataDir);
    const std::string other = first == programDir ? dataDir : programDir;
    const std::string path = first + "/" + file;
    struct stat st {};
    // Either folder's file may come back when it does not exist; read treats a missing file as
    // score 0.
    if (first.empty() || (::stat(path.c_str(), &st) != 0 && !other.empty())) return other + "/" + file;
    return path;
}

std::string dataFolder(const char* xdgDataHome, const char* home) {
    if (absolute(xdgDataHome)) return withoutTrailingSlashes(xdgDataHome) + "/vorlane2";
    if (absolute(home)) return withoutTrailingSlashes(home) + "/.local/share/vorlane2";
    return {};
}

}  // namespace vl::scores
