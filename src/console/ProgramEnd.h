// How the program ends: `endProgram` and the failure paths throw
// `ProgramEnd`, which unwinds (closing files on the way) to `main`.
#pragma once

namespace foodweb {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;      // run-time failure or loader refusal
inline constexpr int kExitUsage = 2;        // bad command line, no display, display lost
inline constexpr int kExitScriptEnded = 3;  // headless key script ran out
inline constexpr int kExitBreak = 130;      // Ctrl-C / Ctrl-Break in line input

// After a signal that ended the run: 128 + its number, as a shell reports a
// process it ended (SIGINT 130, SIGTERM 143, SIGHUP 129).
constexpr int exitStatusForSignal(int signal) { return 128 + signal; }

struct ProgramEnd {
    int exitStatus = kExitNormal;
};

}  // namespace foodweb
