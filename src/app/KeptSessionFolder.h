// The kept sessions' folder: where each window run keeps the keys the
// program took (KeptSession.h), how their files are named, which one
// --resume takes, and which go when a new one starts.
//
// A session's file is session-2027-01-02T17-17-27.123Z-4242.keys (when it
// started, in UTC, and the process) and holds key-script text. The run that
// writes it holds a lock on it (flock) for as long as it runs, taken before
// anything else can see the file, so every other run knows which sessions
// are still running (two windows at once) and neither resumes nor removes
// one of those. A session that the program ended itself (menu choice 3,
// *Break*, after a failure report) is renamed SESSION.ended.keys when it
// ends: there is nothing to go back to, but its keys stay for a
// --keys-file replay until it is pruned. Only names of these two shapes
// are ever read or removed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace foodweb {

// How many sessions the folder keeps: the newest, running ones included.
inline constexpr std::size_t kSessionsKept = 5;

// $XDG_STATE_HOME/foodweb, else $HOME/.local/state/foodweb, from those two
// variables' values (null when unset). As the XDG base directory rules
// say, a value that is empty or not an absolute path is not used; nullopt
// when neither gives a folder.
std::optional<std::filesystem::path> keptSessionFolder(const char* stateHome, const char* home);

// The same from this process's environment. None in the web build
// (NoKeptSessions.cpp): the page keeps its session in the browser's
// storage instead.
std::optional<std::filesystem::path> keptSessionFolderOfUser();

// The file name of the session that process `pid` starts at `start`.
std::string keptSessionFileName(std::chrono::system_clock::time_point start, long pid);

enum class KeptSessionState {
    Running,      // its run still holds the lock
    Interrupted,  // its run stopped before the program ended (window closed, killed, signal, display lost)
    Ended,        // the program ended it
};

struct KeptSessionFile {
    std::filesystem::path path;
    KeptSessionState state = KeptSessionState::Interrupted;
    std::uintmax_t size = 0;  // bytes of key-script text: 0 when it kept no key
};

// The sessions kept in the folder, newest first: the one that kept its
// last key last (for the same time, the one started later). A folder that
// does not exist holds none.
std::vector<KeptSessionFile> listKeptSessions(const std::filesystem::path& folder);

// Removes every session past the kSessionsKept newest, except those still
// running.
void pruneKeptSessions(const std::filesystem::path& folder);

// What --resume replays: the newest session that is not running and kept a
// key, when the program did not end it (or an older stopped one whose keys
// start with all of its keys, and go on: the session a resumed run was
// replaying when it stopped); otherwise why there is nothing to resume, as
// a plain sentence.
struct SessionToResume {
    std::optional<std::filesystem::path> path;
    std::string nothingBecause;
};
SessionToResume sessionToResume(const std::filesystem::path& folder);

// A new session's file in the folder (made first where missing, readable
// by its owner only, as the XDG rules ask), open for adding to and locked
// for as long as the descriptor is open; -1 with a one-line reason when it
// cannot be made.
struct NewKeptSessionFile {
    int descriptor = -1;
    std::filesystem::path path;
};
NewKeptSessionFile createKeptSessionFile(const std::filesystem::path& folder, std::string& error);

// The name a session the program ended takes (see above).
std::filesystem::path endedSessionPath(const std::filesystem::path& path);

}  // namespace foodweb
