// How the program ends: `endProgram` and the failure paths throw
// `ProgramEnd`, which unwinds (closing files on the way) to `main`.
#pragma once

namespace foodweb {

inline constexpr int kExitNormal = 0;
inline constexpr int kExitFailure = 1;      // run-time failure or loader refusal
inline constexpr int kExitUsage = 2;        // bad command line, no display
inline constexpr int kExitScriptEnded = 3;  // headless key script ran out
inline constexpr int kExitBreak = 130;      // Ctrl-C / Ctrl-Break in line input

struct ProgramEnd {
    int exitStatus = kExitNormal;
};

}  // namespace foodweb
