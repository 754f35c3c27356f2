// The kept sessions: where they are kept, how their files are named and
// ordered, which one --resume takes, which go when a new one starts, and
// what a window session (here around the fake back end) leaves in its file
// for each way it can end.
#include "app/KeptSession.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/KeptSessionFolder.h"
#include "app/OutputFile.h"
#include "app/Session.h"
#include "app/TextFile.h"
#include "support/FakeBackEnd.h"
#include "support/ScratchDirectory.h"

namespace foodweb {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// 2027-01-02 17:17:27.045 UTC.
const std::chrono::system_clock::time_point kStart =
    std::chrono::sys_days{std::chrono::year{2027} / 1 / 2} + 17h + 17min + 27s + 45ms;

TEST(KeptSessionFolder, IsTheXdgStateHomeOrTheHomesLocalState) {
    const struct {
        const char* stateHome;
        const char* home;
        std::optional<fs::path> folder;
    } cases[] = {
        {"/state", "/home/u", fs::path("/state/foodweb")},
        {nullptr, "/home/u", fs::path("/home/u/.local/state/foodweb")},
        {"", "/home/u", fs::path("/home/u/.local/state/foodweb")},
        {"state", "/home/u", fs::path("/home/u/.local/state/foodweb")},  // relative: not used
        {"state", "home", std::nullopt},
        {nullptr, nullptr, std::nullopt},
        {"/state", nullptr, fs::path("/state/foodweb")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keptSessionFolder(c.stateHome, c.home), c.folder)
            << "XDG_STATE_HOME=" << (c.stateHome ? c.stateHome : "(unset)") << " HOME=" << (c.home ? c.home : "(unset)");
    }
}

TEST(KeptSessionFolder, NamesASessionByItsStartInUtcAndItsProcess) {
    EXPECT_EQ(keptSessionFileName(kStart, 4242), "session-2027-01-02T17-17-27.045Z-4242.keys");
    EXPECT_EQ(keptSessionFileName(kStart + 1h + 955ms, 7), "session-2027-01-02T18-17-28.000Z-7.keys");
    EXPECT_EQ(endedSessionPath("/s/session-2027-01-02T17-17-27.045Z-4242.keys"),
              fs::path("/s/session-2027-01-02T17-17-27.045Z-4242.ended.keys"));
}

// A folder of kept sessions for a test: files written with the last key
// kept a given time ago, and runs that hold a file's lock as a running
// session's run does.
class KeptSessionFiles : public ::testing::Test {
protected:
    ~KeptSessionFiles() override {
        for (const int descriptor : locks_) {
            ::close(descriptor);
        }
    }

    fs::path add(const std::string& name, std::chrono::minutes age, const std::string& keys = "s") {
        const fs::path path = folder_ / name;
        std::string error;
        EXPECT_TRUE(writeFileAtomically(path.string(), keys, error)) << error;
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
        return path;
    }

    // A session named for `minutesAgo` minutes ago, its last key kept then.
    fs::path addSession(int minutesAgo, const std::string& keys = "s", bool ended = false) {
        fs::path path = folder_ / keptSessionFileName(kStart - std::chrono::minutes(minutesAgo), 100 + minutesAgo);
        if (ended) {
            path = endedSessionPath(path);
        }
        return add(path.filename().string(), std::chrono::minutes(minutesAgo), keys);
    }

    void holdAsRunning(const fs::path& path) {
        const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::flock(descriptor, LOCK_EX | LOCK_NB), 0);
        locks_.push_back(descriptor);
    }

    std::vector<std::string> listedNames() {
        std::vector<std::string> names;
        for (const KeptSessionFile& file : listKeptSessions(folder_)) {
            names.push_back(file.path.filename().string());
        }
        return names;
    }

    const test::ScratchDirectory scratch_;
    const fs::path folder_ = scratch_.file("foodweb");
    std::vector<int> locks_;

    void SetUp() override { fs::create_directory(folder_); }
};

TEST_F(KeptSessionFiles, ListsOnlyItsOwnNamesNewestLastKeyFirst) {
    const fs::path older = addSession(30);
    const fs::path newer = addSession(10);
    const fs::path ended = addSession(20, "3{Enter}", true);
    // Started before `older`, but took a key after every other session.
    const fs::path lastKept = add(keptSessionFileName(kStart - 1h, 1), 1min);
    for (const std::string foreign :
         {"notes.txt", "session-1.keys", "session-2027-01-02T17-17-27.045Z-.keys",
          "session-2027-01-02T17-17-27.045Z-9.keys.part", "session-2027-01-02T17-17-27Z-9.keys",
          "session-2027-01-02T17-17-27.045Z-9x.keys", "session-2027-01-02T17-17-27.045Z-.ended.keys",
          "session-2027-01-02T17-17-27.045Z-9.ended.txt"}) {
        add(foreign, 0min);
    }
    fs::create_directory(folder_ / keptSessionFileName(kStart, 2));
    fs::create_symlink(older, folder_ / keptSessionFileName(kStart, 3));

    EXPECT_EQ(listedNames(), (std::vector<std::string>{lastKept.filename(), newer.filename(), ended.filename(),
                                                       older.filename()}));
    const std::vector<KeptSessionFile> files = listKeptSessions(folder_);
    EXPECT_EQ(files[2].state, KeptSessionState::Ended);
    EXPECT_EQ(files[2].size, 8u);
    EXPECT_EQ(files[3].state, KeptSessionState::Interrupted);
    EXPECT_TRUE(listKeptSessions(folder_ / "missing").empty());
}

TEST_F(KeptSessionFiles, PruningKeepsTheNewestFiveAndEverySessionStillRunning) {
    std::vector<fs::path> sessions;
    for (int minutesAgo = 1; minutesAgo <= 8; ++minutesAgo) {
        sessions.push_back(addSession(minutesAgo * 10, "s", minutesAgo == 2));
    }
    holdAsRunning(sessions[6]);
    const fs::path foreign = add("notes.txt", 999min);

    pruneKeptSessions(folder_);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{sessions[0].filename(), sessions[1].filename(),
                                                       sessions[2].filename(), sessions[3].filename(),
                                                       sessions[4].filename(), sessions[6].filename()}));
    EXPECT_TRUE(fs::exists(foreign)) << "a file not named as a session is none of the folder's to remove";
}

// Which session --resume takes, from the newest down: not one still
// running, not one without a key; one the program ended stops the search.
TEST_F(KeptSessionFiles, ResumesTheNewestStoppedSessionThatKeptAKey) {
    EXPECT_EQ(sessionToResume(folder_).nothingBecause, "no session is kept in " + folder_.string());
    EXPECT_EQ(sessionToResume(folder_ / "missing").nothingBecause,
              "no session is kept in " + (folder_ / "missing").string());

    const fs::path older = addSession(40);
    const fs::path ended = addSession(30, "3{Enter}", true);
    EXPECT_FALSE(sessionToResume(folder_).path);
    EXPECT_EQ(sessionToResume(folder_).nothingBecause,
              "the last session was ended by the program itself (menu choice 3, *Break* or a failure report); "
              "its keys are kept in " + ended.string());

    const fs::path stopped = addSession(20);
    addSession(10, "");  // crashed before its first key
    const fs::path running = addSession(5);
    holdAsRunning(running);
    EXPECT_EQ(sessionToResume(folder_).path, stopped);

    fs::remove(stopped);
    fs::remove(ended);
    fs::remove(older);
    EXPECT_EQ(sessionToResume(folder_).nothingBecause,
              "the sessions with keys kept in " + folder_.string() + " are all still running");
}

// A resumed run keeps the replayed keys first: stopped before its replay
// was done, it holds the start of the session it replayed, which --resume
// then takes, for it goes further; one that went on from there differs.
TEST_F(KeptSessionFiles, ASessionStoppedDuringItsReplayResumesToWhereTheReplayedOneWent) {
    const fs::path full = addSession(50, "{wait} {wait} 1{Enter}\nsss");
    addSession(40, "ss");  // another window's, older than the replay
    const fs::path partReplayed = addSession(30, "{wait} {wait} 1{Enter}\ns");
    EXPECT_EQ(sessionToResume(folder_).path, full);

    const fs::path goneOn = addSession(20, "{wait} {wait} 1{Enter}\nsq");
    EXPECT_EQ(sessionToResume(folder_).path, goneOn);
    fs::remove(goneOn);
    addSession(20, "{wait} {wait} 1{Enter}\n", true);
    EXPECT_FALSE(sessionToResume(folder_).path) << "ended: nothing to resume, however far the others went";
}

// A window-like session around the fake back end, keeping its keys in a
// folder of the test's.
class KeptWindowSession : public ::testing::Test {
protected:
    void start(const fs::path& folder) {
        auto fake = std::make_unique<testing::FakeBackEnd>();
        backEnd = fake.get();
        HostOptions options;
        options.keptSessionFolder = folder;
        std::string error;
        session = Session::start(std::move(fake), std::move(options), error);
        ASSERT_TRUE(session) << error;
        session->enterGraphicsMode();
    }

    // Polls until the keys typed are taken, with the program sitting idle
    // before each (one frame, then quiet polls).
    void takeKeysAfterIdle(const std::string& keys) {
        for (const char key : keys) {
            session->pollInput();
            session->pollInput();
            backEnd->typeKeys(std::string(1, key));
            EXPECT_EQ(session->pollInput().text, std::string(1, key));
        }
    }

    // The one session file in the folder, and what it holds.
    std::string keptFile(fs::path* path = nullptr) {
        const std::vector<KeptSessionFile> files = listKeptSessions(folder);
        if (files.size() != 1) {
            return "(" + std::to_string(files.size()) + " files)";
        }
        if (path) {
            *path = files[0].path;
        }
        std::string error;
        return readTextFile(files[0].path.string(), error).value_or(error);
    }

    const test::ScratchDirectory scratch;
    const fs::path folder = fs::path(scratch.file("state")) / "foodweb";
    testing::FakeBackEnd* backEnd = nullptr;
    std::unique_ptr<Session> session;
};

TEST_F(KeptWindowSession, KeepsEachKeyAsItComesInTheRecordingsSyntax) {
    start(folder);
    fs::path path;
    EXPECT_EQ(keptFile(&path), "") << "made with the session, before any key";
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(listKeptSessions(folder)[0].state, KeptSessionState::Running);

    backEnd->typeKeys("ab");
    session->pollInput();
    session->pollInput();
    EXPECT_EQ(keptFile(), "ab") << "on disk before the session ends";
    takeKeysAfterIdle("c\r");
    EXPECT_EQ(keptFile(), "ab{wait}c{wait}{Enter}\n");
    backEnd->queueEvent({InputKind::Quit, {}});
    session->pollInput();
    session->end(0);
    EXPECT_EQ(keptFile(), "ab{wait}c{wait}{Enter}\n");
    EXPECT_EQ(listKeptSessions(folder)[0].state, KeptSessionState::Interrupted);
}

// How the run ends decides what is left: a run stopped from outside stays
// resumable, one the program ended is marked ended, one without a key
// leaves nothing.
TEST_F(KeptWindowSession, WhatIsLeftDependsOnHowTheRunEnds) {
    const struct {
        const char* end;
        std::optional<InputEvent> stop;  // the event that stops the run, if any
        const char* keys;
        std::optional<KeptSessionState> left;
    } cases[] = {
        {"window closed", InputEvent{InputKind::Quit, {}}, "s", KeptSessionState::Interrupted},
        {"display lost", InputEvent{InputKind::DisplayLost, {}}, "s", KeptSessionState::Interrupted},
        {"a signal", InputEvent{InputKind::Signal, {}, {}, SIGTERM}, "s", KeptSessionState::Interrupted},
        {"the program's own end", std::nullopt, "3\r", KeptSessionState::Ended},
        {"closed before a key", InputEvent{InputKind::Quit, {}}, "", std::nullopt},
        {"ended before a key", std::nullopt, "", std::nullopt},
    };
    for (const auto& c : cases) {
        fs::remove_all(folder);
        start(folder);
        backEnd->typeKeys(c.keys);
        if (c.stop && c.stop->kind == InputKind::Signal) {
            session->pollInput();
            session->pollInput();
            std::raise(c.stop->signal);
        } else if (c.stop) {
            backEnd->queueEvent(*c.stop);
        }
        for (int poll = 0; poll < 4; ++poll) {
            session->pollInput();
        }
        session->end(c.stop ? 0 : 1);
        session.reset();
        const std::vector<KeptSessionFile> files = listKeptSessions(folder);
        if (!c.left) {
            EXPECT_TRUE(files.empty()) << c.end;
            continue;
        }
        ASSERT_EQ(files.size(), 1u) << c.end;
        EXPECT_EQ(files[0].state, *c.left) << c.end;
    }
}

TEST_F(KeptWindowSession, AFolderThatCannotBeMadeIsSaidOnceAndTheRunGoesOn) {
    std::string error;
    ASSERT_TRUE(writeFileAtomically(scratch.file("state"), "a file where the folder would be", error)) << error;
    start(folder);
    EXPECT_EQ(backEnd->diagnostics,
              "foodweb: this session is not kept for --resume: " + folder.string() + ": Not a directory\n");
    backEnd->typeKeys("ab");
    EXPECT_EQ(session->pollInput().text, "a");
    EXPECT_EQ(session->pollInput().text, "b");
    EXPECT_EQ(session->end(0), 0) << "nobody asked for the kept session: its failure is no failed output";
}

// A disk that fills up (here a file size limit) cuts no key in half: the
// file keeps the whole keys before the failure, which is said once.
TEST_F(KeptWindowSession, AFailedWriteKeepsTheWholeKeysBeforeItAndIsSaidOnce) {
    start(folder);
    takeKeysAfterIdle("ab");  // "{wait}a{wait}b": 14 bytes
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit limited = before;
    limited.rlim_cur = 24;  // room for "{wait}c", not for "{wait}d"
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    takeKeysAfterIdle("cde");
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousHandler);

    fs::path path;
    EXPECT_EQ(keptFile(&path), "{wait}a{wait}b{wait}c") << "the 3 bytes of {wait}d that fitted taken back";
    EXPECT_EQ(backEnd->diagnostics, "foodweb: " + path.string() +
                                        ": File too large: the keys from here on are not kept for --resume\n");
    EXPECT_EQ(session->end(0), 0);
}

TEST_F(KeptWindowSession, TwoSessionsAtOnceKeepTheirOwnFilesAndTheFolderKeepsTheLastFive) {
    // Each process names its sessions by its own id: the sessions of this
    // one start a few milliseconds apart to have names of their own.
    const auto startAnother = [this] {
        std::this_thread::sleep_for(2ms);
        start(folder);
    };
    start(folder);
    std::unique_ptr<Session> first = std::move(session);
    testing::FakeBackEnd* firstBackEnd = backEnd;
    startAnother();
    firstBackEnd->typeKeys("a");
    backEnd->typeKeys("b");
    first->pollInput();
    session->pollInput();
    std::vector<KeptSessionFile> files = listKeptSessions(folder);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].state, KeptSessionState::Running);
    EXPECT_EQ(files[1].state, KeptSessionState::Running);
    EXPECT_EQ(sessionToResume(folder).nothingBecause,
              "the sessions with keys kept in " + folder.string() + " are all still running");

    for (int more = 0; more < 6; ++more) {
        std::unique_ptr<Session> previous = std::move(session);
        startAnother();  // prunes, while `first` still runs
        backEnd->typeKeys("c");
        session->pollInput();
        previous->end(0);
    }
    files = listKeptSessions(folder);
    EXPECT_EQ(files.size(), kSessionsKept + 1) << "the five newest and the first, still running";
    EXPECT_EQ(files.back().state, KeptSessionState::Running);
    first->end(0);
    session->end(0);
}

}  // namespace
}  // namespace foodweb
