#include "app/KeptSessionFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace foodweb {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSuffix = ".keys";
constexpr std::string_view kEndedSuffix = ".ended.keys";

// Whether `name` is a kept session's; `ended` tells whether it is marked
// as ended.
bool isKeptSessionName(std::string_view name, bool& ended) {
    constexpr std::string_view kStart = "session-####-##-##T##-##-##.###Z-";  // # a digit
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (name.size() < kStart.size()) {
        return false;
    }
    for (std::size_t i = 0; i < kStart.size(); ++i) {
        if (kStart[i] == '#' ? !isDigit(name[i]) : name[i] != kStart[i]) {
            return false;
        }
    }
    name.remove_prefix(kStart.size());
    ended = name.ends_with(kEndedSuffix);
    const std::string_view suffix = ended ? kEndedSuffix : kSuffix;
    if (!name.ends_with(suffix)) {
        return false;
    }
    name.remove_suffix(suffix.size());
    return !name.empty() && std::all_of(name.begin(), name.end(), isDigit);  // the process
}

std::string reasonFor(const fs::path& path, int errorNumber) {
    return path.string() + ": " + std::strerror(errorNumber);
}

// Whether another run holds the file's lock: it is still writing to it.
bool heldByARun(const fs::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return false;
    }
    const bool held = ::flock(descriptor, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(descriptor);
    return held;
}

// Makes the folder and those above it that are missing, each readable by
// its owner only; a folder that exists is left as it is.
bool makeFolder(const fs::path& folder, std::string& error) {
    fs::path made;
    for (const fs::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            error = reasonFor(made, errno);
            return false;
        }
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        error = folder.string() + " is not a folder";
        return false;
    }
    return true;
}

// The bytes of a kept session, empty when it cannot be read.
std::string keptKeys(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The session at `chosen`, or an older one that goes further the same way.
// A resumed run keeps the replayed keys first, so one stopped before its
// replay was done holds only the start of the session it replayed, and is
// newer: resuming it would go back less far than that session went.
fs::path furthestResumeOf(const std::vector<KeptSessionFile>& files, std::size_t chosen) {
    std::string keys = keptKeys(files[chosen].path);
    for (std::size_t older = chosen + 1; older < files.size(); ++older) {
        if (files[older].state != KeptSessionState::Interrupted || files[older].size <= keys.size()) {
            continue;
        }
        std::string olderKeys = keptKeys(files[older].path);
        if (olderKeys.starts_with(keys)) {
            chosen = older;
            keys = std::move(olderKeys);
        }
    }
    return files[chosen].path;
}

}  // namespace

std::optional<fs::path> keptSessionFolder(const char* stateHome, const char* home) {
    const auto absolute = [](const char* value) { return value != nullptr && value[0] == '/'; };
    if (absolute(stateHome)) {
        return fs::path(stateHome) / "foodweb";
    }
    if (absolute(home)) {
        return fs::path(home) / ".local" / "state" / "foodweb";
    }
    return std::nullopt;
}

std::optional<fs::path> keptSessionFolderOfUser() {
    return keptSessionFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

std::string keptSessionFileName(std::chrono::system_clock::time_point start, long pid) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(start);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(start - seconds).count();
    const std::time_t time = std::chrono::system_clock::to_time_t(seconds);
    std::tm utc{};
    ::gmtime_r(&time, &utc);
    char name[80];
    std::snprintf(name, sizeof name, "session-%04d-%02d-%02dT%02d-%02d-%02d.%03dZ-%ld.keys", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(milliseconds),
                  pid);
    return name;
}

std::vector<KeptSessionFile> listKeptSessions(const fs::path& folder) {
    struct Listed {
        KeptSessionFile file;
        timespec lastKept;
    };
    std::vector<Listed> listed;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        bool ended = false;
        struct stat status {};
        // A link of that name is none of ours: only regular files count.
        if (!isKeptSessionName(entry->path().filename().string(), ended) ||
            ::lstat(entry->path().c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            continue;
        }
        KeptSessionState state = ended ? KeptSessionState::Ended : KeptSessionState::Interrupted;
        if (heldByARun(entry->path())) {
            state = KeptSessionState::Running;
        }
        listed.push_back({{entry->path(), state, static_cast<std::uintmax_t>(status.st_size)}, status.st_mtim});
    }
    // Newest first; names start with the start time, so for the same last
    // key the later start comes first.
    std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        if (a.lastKept.tv_sec != b.lastKept.tv_sec) {
            return a.lastKept.tv_sec > b.lastKept.tv_sec;
        }
        if (a.lastKept.tv_nsec != b.lastKept.tv_nsec) {
            return a.lastKept.tv_nsec > b.lastKept.tv_nsec;
        }
        return a.file.path.filename() > b.file.path.filename();
    });
    std::vector<KeptSessionFile> files;
    for (Listed& one : listed) {
        files.push_back(std::move(one.file));
    }
    return files;
}

void pruneKeptSessions(const fs::path& folder) {
    const std::vector<KeptSessionFile> files = listKeptSessions(folder);
    for (std::size_t i = kSessionsKept; i < files.size(); ++i) {
        if (files[i].state != KeptSessionState::Running) {
            std::error_code ignored;  // one that cannot go is pruned next time
            fs::remove(files[i].path, ignored);
        }
    }
}

SessionToResume sessionToResume(const fs::path& folder) {
    const std::vector<KeptSessionFile> files = listKeptSessions(folder);
    bool anyRunning = false;
    for (std::size_t newest = 0; newest < files.size(); ++newest) {
        const KeptSessionFile& file = files[newest];
        if (file.state == KeptSessionState::Running) {
            anyRunning = true;
        } else if (file.size != 0) {
            if (file.state == KeptSessionState::Ended) {
                return {std::nullopt, "the last session was ended by the program itself (menu choice 3, *Break* "
                                      "or a failure report); its keys are kept in " + file.path.string()};
            }
            return {furthestResumeOf(files, newest), {}};
        }
    }
    if (anyRunning) {
        return {std::nullopt, "the sessions with keys kept in " + folder.string() + " are all still running"};
    }
    return {std::nullopt, "no session is kept in " + folder.string()};
}

NewKeptSessionFile createKeptSessionFile(const fs::path& folder, std::string& error) {
    if (!makeFolder(folder, error)) {
        return {};
    }
    const fs::path path = folder / keptSessionFileName(std::chrono::system_clock::now(), static_cast<long>(::getpid()));
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        error = reasonFor(path, errno);
        return {};
    }
    // Taken before the first key, so that the new file is never seen as a
    // stopped session's. A file system without locks keeps the keys all
    // the same; other runs then take the file for a stopped session's, and
    // it is the newest, which pruning never reaches.
    ::flock(descriptor, LOCK_EX | LOCK_NB);
    return {descriptor, path};
}

fs::path endedSessionPath(const fs::path& path) {
    std::string name = path.filename().string();
    if (name.ends_with(kSuffix) && !name.ends_with(kEndedSuffix)) {
        name.replace(name.size() - kSuffix.size(), kSuffix.size(), kEndedSuffix);
    }
    return path.parent_path() / name;
}

}  // namespace foodweb
