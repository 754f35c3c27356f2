#include "app/CommandLine.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/KeptSessionFolder.h"
#include "app/OutputFile.h"
#include "app/TextFile.h"
#include "gif/PictureLocation.h"

#ifndef FOODWEB_VERSION
#error "FOODWEB_VERSION must be defined by the build"
#endif

namespace foodweb {
namespace {

constexpr int kMaxScale = 16;
// A key file is read whole before the run; anything larger is no script.
constexpr std::size_t kMaxKeyFileBytes = std::size_t{64} << 20;
constexpr int kMaxRunRate = 1000;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// On the page the script comes from the address, which anyone may hand
// out: it only types keys, and a {shot} there saves nothing (it waits).
#ifdef __EMSCRIPTEN__
constexpr ShotSteps kScriptShots = ShotSteps::WaitOnly;
#else
constexpr ShotSteps kScriptShots = ShotSteps::Save;
#endif

// The help opens with what a player needs first: the keys of each screen.
constexpr std::string_view kHowToPlay =
    "foodweb, the food-web simulator: sunlight feeds Grass, Rabbits eat Grass,\n"
    "Foxes eat Rabbits. How to play:\n"
    "  title screens  any key goes on\n"
    "  menu           a number and Enter: 1 Basic Setup starts the simulation,\n"
    "                 2 shows the menu again, 3 quits\n"
    "  simulation     one key, lower case: s one generation, + or - sunlight up\n"
    "                 or down by 10, b the rate editor, g the graph only (for the\n"
    "                 rest of the run), q back to the menu\n"
    "  rate editor    a species number (0 Grass, 1 Rabbit, 2 Fox) and Enter,\n"
    "                 then b (birth rate) or d (death rate) and Enter; + and -\n"
    "                 then change that rate by one, q goes back\n"
    "\n";

constexpr std::string_view kUsageOptions =
    "Usage: foodweb [OPTION]...\n"
    "It runs in a window, or without one with --headless.\n"
    "\n"
    "  --headless             run without a window: keys come only from the key\n"
    "                         script, frames go only to the files below\n"
    "  --keys SCRIPT          type the keys of SCRIPT first (with a window, the\n"
    "                         keyboard follows)\n"
    "  --keys-file FILE       the same, with the script read from FILE (at most\n"
    "                         64 MiB)\n"
    "  --screenshot FILE.png  at the end, save the last graphics frame shown\n"
    "  --text-dump FILE.txt   at the end, save the 40x25 text grid as 25 lines\n"
    "  --record-keys FILE     save every key the program receives, as it comes,\n"
    "                         as a key script that --keys-file replays\n"
    "  --csv FILE             write the population series as CSV, one row each\n"
    "                         time the graph plots a point\n"
    "  --record-gif FILE      record the whole run as an animated GIF\n"
    "  --run-rate N           auto-run's speed in generations a second (1 to 1000,\n"
    "                         default 30)\n"
    "  --scale N              window size: N times 320x240, the 4:3 shape (1 to 16;\n"
    "                         at most the screen); by default the largest that\n"
    "                         fits 90 % of the screen, up to 4\n"
    "  --scaling MODE         sharp (default): fill the window, crisp pixels of\n"
    "                         even size; integer: whole multiples with black\n"
    "                         borders; nearest: fill with nearest neighbour\n"
    "  --aspect 4:3|1:1       the frame's shape: 4:3 as a monitor shows it\n"
    "                         (default), or 1:1 square pixels (320x200)\n"
    "  --fullscreen           start the window full screen\n"
    "  --resume               go back to where the last window session was: type\n"
    "                         its kept keys at full speed, then (with a window)\n"
    "                         hand over the keyboard; see \"Kept sessions\" below\n"
    "  -h, --help             show this help and exit\n"
    "  -V, --version          show the version and exit\n"
    "\n";

// After the list of key names.
constexpr std::string_view kUsageKeyScripts =
    "{{ types \"{\". Line breaks are ignored, so a script may be wrapped over\n"
    "lines. {wait} waits until the program sits idle (it has asked for a key\n"
    "twice in a row without changing the screen); {shot FILE.png} waits the same\n"
    "way, then saves a screenshot. {repeat N KEY} types KEY N times (1 to\n"
    "1000000), KEY being one character, {{, or a key name without braces:\n"
    "{repeat 1000 s}, {repeat 3 Enter}, {repeat 2 {{}. A byte-order mark at the\n"
    "start of a key file is skipped. Keys typed before the program goes idle\n"
    "may be dropped by \"Hit any key\": put {wait} before the key that answers it.\n"
    "\n"
    "Example: the blanks end the two title screens, 1 opens the simulation,\n"
    "s steps one generation, and the screen is saved as text at the end:\n"
    "  foodweb --headless --keys '{wait} {wait} 1{Enter}{wait}s{wait}' \\\n"
    "          --text-dump out.txt\n"
    "\n"
    "Keys in the window (they never reach the program):\n"
    "  F12        save a screenshot under the next free name foodweb-NNN.png\n"
    "  F9         start or stop a GIF recording under the next free name\n"
    "             foodweb-NNN.gif\n"
    "  F5         auto-run on or off: \"s\" typed at --run-rate while the\n"
    "             simulation screen waits for a command; any other key stops it\n"
    "  Alt+Enter, F11  toggle full screen (a script's {F11} still reaches the\n"
    "             program)\n"
    "\n"
    "Kept sessions: a window run keeps the keys the program takes, as they come,\n"
    "in $XDG_STATE_HOME/foodweb (by default ~/.local/state/foodweb), the last 5\n"
    "sessions; a headless run keeps nothing. --resume types the keys of the\n"
    "newest session that is not running in another window: one stopped from\n"
    "outside (the window closed, the program killed, the display lost). One the\n"
    "program ended (menu choice 3, *Break*, a failure report) leaves nothing to\n"
    "resume. With --keys or --keys-file the kept keys come first, then the\n"
    "script; with --headless the run ends when they run out, as a script's does.\n"
    "\n"
    "The title picture is back.gif in the working directory. When there is no\n"
    "back.gif there, the installed one is read (../share/foodweb/back.gif from\n"
    "the program's folder, or the source tree's assets/back.gif from a build\n"
    "tree); when neither exists, an empty back.gif is created in the working\n"
    "directory and refused as \"Not a GIF87a file.\"\n"
    "\n"
    "Output files are checked before the run (a missing folder, a folder, the\n"
    "title picture back.gif or the installed one the run reads, the key file,\n"
    "one file for two options but a device such as /dev/null, a name too long\n"
    "for the temporary NAME.part are refused). Each is written into NAME.part\n"
    "and replaces its target whole at the end, or leaves it as it was. One with\n"
    "nothing to hold (no frame shown, no point plotted, no key received) is\n"
    "reported and not written (a CSV or key recording into a device or pipe\n"
    "just gets nothing).\n"
    "\n"
    "Exit status: 0 normal end; 1 after a run-time failure, a refused picture or\n"
    "an output that could not be written; 130 after *Break* or SIGINT, 143 after\n"
    "SIGTERM, 129 after SIGHUP; 2 bad command line, refused output, nothing to\n"
    "resume, no display or the display lost; 3 the key script ran out\n"
    "(--headless).\n";

// The whole help: how to play, the options, then the key scripts with
// every key name.
std::string usageText() {
    std::string text(kHowToPlay);
    text += kUsageOptions;
    std::string line = "Key scripts: characters are typed as themselves, and these name keys:";
    text += line + "\n";
    line.clear();
    for (const std::string& name : keyScriptNames()) {
        if (line.size() + 1 + name.size() > 78) {
            text += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + name;
    }
    text += line + "\n";
    text += kUsageKeyScripts;
    return text;
}

// Where a usage error sends the user: the help, or on the page, whose only
// option from the user is the address's key script, to that.
#ifdef __EMSCRIPTEN__
constexpr std::string_view kUsageHint = " (the keys= part of the page's address is its --keys)";
#else
constexpr std::string_view kUsageHint = " (see --help)";
#endif

CommandLine usageError(const std::string& problem) {
    CommandLine line;
    line.action = CommandLine::Action::PrintAndExit;
    line.message = "foodweb: " + problem + std::string(kUsageHint) + "\n";
    line.exitStatus = 2;
    return line;
}

// A refused option (an output path, nothing to resume): the option and the
// reason, nothing else to see.
CommandLine refused(std::string_view option, const std::string& reason) {
    CommandLine line;
    line.action = CommandLine::Action::PrintAndExit;
    line.message = "foodweb: " + std::string(option) + ": " + reason + "\n";
    line.exitStatus = 2;
    return line;
}

// The option is a view into the program's arguments or a string literal, both of which outlive the
// list. The path is a copy.
struct NamedOutput {
    std::string_view option;
    std::string path;
};

// A file the run reads besides the title picture: what it is to the run.
struct FileRead {
    std::string path;
    std::string_view what;
};

// Whether the path names a character device (/dev/null, a terminal), which
// every output writing to it writes straight through: one may take many.
bool isCharacterDevice(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISCHR(status.st_mode);
}

// Whether writing `output` would replace the file the run reads at `read`,
// named directly or through links.
bool replacesFileRead(const std::string& output, const std::string& read) {
    std::error_code error;
    // weakly_canonical follows links in the part of the path that exists and accepts a missing
    // rest, so a file not yet there can still be compared. With the error argument a file system
    // failure is reported instead of thrown, and then the direct comparison alone decides.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(read, error);
    return namesSameFile(output, read) || (!error && namesSameFile(output, resolved.string()));
}

// The first output that must not be written, as a refusal: one aimed at
// the title picture or another file read (the key file, the session
// resumed), or at the file of another option.
// The title picture is both the one the run will read, found as the loader
// finds it (the program's own copy when the working directory has none),
// and the name in the working directory, which would be the picture of
// every later run there.
std::optional<CommandLine> refusedAmongOutputs(const std::vector<NamedOutput>& outputs,
                                               const std::vector<FileRead>& filesRead) {
    const std::string pictureRead = locatePicture(kTitlePicture).path;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedOutput& output = outputs[i];
        if (replacesFileRead(output.path, kTitlePicture) || replacesFileRead(output.path, pictureRead)) {
            return refused(output.option, output.path + " is the title picture");
        }
        for (const FileRead& read : filesRead) {
            if (replacesFileRead(output.path, read.path)) {
                return refused(output.option, output.path + " is " + std::string(read.what));
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (outputs[j].option != output.option && namesSameFile(outputs[j].path, output.path) &&
                !isCharacterDevice(output.path)) {
                return refused(output.option, output.path + " is also written by " + std::string(outputs[j].option));
            }
        }
    }
    return std::nullopt;
}

// For text the user asked for, so the status is 0 where the refusals have 2.
CommandLine printAndExit(std::string_view text) {
    CommandLine line;
    line.action = CommandLine::Action::PrintAndExit;
    line.message = std::string(text);
    line.exitStatus = 0;
    return line;
}

// Returns nothing unless the whole text is a number in the range, both ends included. from_chars
// skips no blanks and takes no plus sign, so "", " 30", "+30" and "30x" fail, as does a number too
// large for an int; "007" passes as 7.
std::optional<int> parseWholeNumber(std::string_view text, int lowest, int highest) {
    int value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc{} || end != text.data() + text.size() || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

// The match is exact, capitals included. An unknown word gives an empty result, and the caller
// words the error because it knows the option and the argument.
std::optional<WindowScaling> parseScaling(std::string_view text) {
    if (text == "sharp") {
        return WindowScaling::Sharp;
    }
    if (text == "integer") {
        return WindowScaling::Integer;
    }
    if (text == "nearest") {
        return WindowScaling::Nearest;
    }
    return std::nullopt;
}

std::optional<WindowAspect> parseAspect(std::string_view text) {
    if (text == "4:3") {
        return WindowAspect::FourToThree;
    }
    if (text == "1:1") {
        return WindowAspect::Square;
    }
    return std::nullopt;
}

// Every option, in its long spelling. The five flags come first; every
// other option takes an argument.
constexpr std::string_view kOptionNames[] = {
    "--headless",  "--fullscreen", "--resume",    "--help",       "--version",
    "--keys",      "--keys-file",  "--screenshot", "--text-dump", "--record-keys",
    "--csv",       "--record-gif", "--run-rate",  "--scale",      "--scaling",
    "--aspect",
};

// The options that name a file the run writes, and where each is kept.
struct OutputOption {
    std::string_view name;
    // A pointer to a member, so that one branch in parseCommandLine can store the path of
    // whichever output option was given.
    std::string HostOptions::*path;
};
// A name added here must be added to kOptionNames too, or it is refused as unknown before this
// table is searched.
constexpr OutputOption kOutputOptions[] = {
    {"--screenshot", &HostOptions::screenshotPath}, {"--text-dump", &HostOptions::textDumpPath},
    {"--record-keys", &HostOptions::recordKeysPath}, {"--csv", &HostOptions::csvPath},
    {"--record-gif", &HostOptions::recordGifPath},
};

// Null tells the caller that the option is not an output. Otherwise the pointer refers to the
// constant table and stays valid.
const OutputOption* findOutputOption(std::string_view name) {
    const auto found = std::find_if(std::begin(kOutputOptions), std::end(kOutputOptions),
                                    [name](const OutputOption& option) { return option.name == name; });
    return found == std::end(kOutputOptions) ? nullptr : found;
}

// --resume: puts the keys of the session to resume (KeptSessionFolder.h)
// before those of `keys`, and returns its path; nullopt, with the reason,
// when there is none or it cannot be read.
std::optional<std::filesystem::path> prependSessionToResume(const std::optional<std::filesystem::path>& folder,
                                                           KeyScript& keys, std::string& problem) {
    if (!folder) {
        problem = "nothing to resume: no state folder, as neither XDG_STATE_HOME nor HOME names one";
        return std::nullopt;
    }
    const SessionToResume choice = sessionToResume(*folder);
    if (!choice.path) {
        problem = "nothing to resume: " + choice.nothingBecause;
        return std::nullopt;
    }
    std::string error;
    const std::optional<std::string> text = readTextFile(choice.path->string(), error, kMaxKeyFileBytes);
    if (!text) {
        problem = "cannot resume: " + error;  // which names the file
        return std::nullopt;
    }
    std::optional<KeyScript> kept = parseKeyScript(*text, error);
    if (kept && !kept->shotPaths.empty()) {
        error = "it holds a {shot}, which a kept session never does";
        kept.reset();
    }
    if (!kept) {
        problem = "cannot resume " + choice.path->string() + ": " + error;
        return std::nullopt;
    }
    // Two scripts that read each end on a whole step: one after the other,
    // they read as the steps of the first, then those of the second.
    kept->source += keys.source;
    kept->shots = keys.shots;
    kept->shotPaths = std::move(keys.shotPaths);
    keys = std::move(*kept);
    return choice.path;
}

// The short spellings, taken as the long option they stand for.
std::string_view longOption(std::string_view option) {
    // Only these two exact spellings are translated. Short options joined together, such as -hV,
    // come back unchanged and are then refused as unknown.
    if (option == "-h") {
        return "--help";
    }
    if (option == "-V") {
        return "--version";
    }
    return option;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    HostOptions& options = line.options;
    std::set<std::string_view> seen;
    bool haveScript = false;
    bool resume = false;
    std::vector<FileRead> filesRead;
    std::vector<NamedOutput> outputs;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = longOption(argv[i]);
        if (std::find(std::begin(kOptionNames), std::end(kOptionNames), option) == std::end(kOptionNames)) {
            return usageError(option.starts_with("-") ? "unknown option " + std::string(option)
                                                      : "unexpected argument \"" + std::string(option) + "\"");
        }
        if (!seen.insert(option).second) {
            return usageError(std::string(option) + " given twice");
        }
        if (option == "--help") {
            return printAndExit(usageText());
        }
        if (option == "--version") {
            return printAndExit("foodweb " FOODWEB_VERSION "\n");
        }
        if (option == "--headless") {
            options.headless = true;
            continue;
        }
        if (option == "--fullscreen") {
            options.fullscreen = true;
            continue;
        }
        if (option == "--resume") {
            resume = true;
            continue;
        }
        if (i + 1 == argc) {
            return usageError(std::string(option) + " needs an argument");
        }
        const std::string argument = argv[++i];
        if (option == "--keys" || option == "--keys-file") {
            if (haveScript) {
                return usageError("--keys and --keys-file cannot both be given");
            }
            haveScript = true;
            std::string source = argument;
            std::string where = "--keys";
            if (option == "--keys-file") {
                std::string error;
                std::optional<std::string> text = readTextFile(argument, error, kMaxKeyFileBytes);
                if (!text) {
                    return usageError("cannot read key file " + error);
                }
                source = std::move(*text);
                // Editors that save "UTF-8 with BOM" put one first: it is
                // no key.
                if (source.starts_with(kByteOrderMark)) {
                    source.erase(0, kByteOrderMark.size());
                }
                where = argument;
                filesRead.push_back({argument, "the key file being read"});
            }
            std::string error;
            std::optional<KeyScript> script = parseKeyScript(std::move(source), error, kScriptShots);
            if (!script) {
                return usageError(where + ": " + error);
            }
            options.keys = std::move(*script);
        } else if (const OutputOption* output = findOutputOption(option)) {
            std::string reason;
            if (!checkOutputPath(argument, reason)) {
                return refused(option, reason);
            }
            outputs.push_back({option, argument});
            options.*output->path = argument;
        } else if (option == "--run-rate") {
            const std::optional<int> rate = parseWholeNumber(argument, 1, kMaxRunRate);
            if (!rate) {
                return usageError("--run-rate needs a whole number from 1 to " + std::to_string(kMaxRunRate) +
                                  ", not \"" + argument + "\"");
            }
            options.runRate = *rate;
        } else if (option == "--scaling") {
            const std::optional<WindowScaling> scaling = parseScaling(argument);
            if (!scaling) {
                return usageError("--scaling needs sharp, integer or nearest, not \"" + argument + "\"");
            }
            options.scaling = *scaling;
        } else if (option == "--aspect") {
            const std::optional<WindowAspect> aspect = parseAspect(argument);
            if (!aspect) {
                return usageError("--aspect needs 4:3 or 1:1, not \"" + argument + "\"");
            }
            options.aspect = *aspect;
        } else {  // --scale
            const std::optional<int> scale = parseWholeNumber(argument, 1, kMaxScale);
            if (!scale) {
                return usageError("--scale needs a whole number from 1 to " + std::to_string(kMaxScale) +
                                  ", not \"" + argument + "\"");
            }
            options.scale = *scale;
        }
    }
    const std::optional<std::filesystem::path> keptSessions = keptSessionFolderOfUser();
    if (resume) {
        std::string problem;
        std::optional<std::filesystem::path> resumed = prependSessionToResume(keptSessions, options.keys, problem);
        if (!resumed) {
            return refused("--resume", problem);
        }
        filesRead.push_back({resumed->string(), "the session being resumed"});
    }
    if (!options.headless && keptSessions) {
        options.keptSessionFolder = *keptSessions;
    }
    for (const std::string& shot : options.keys.shotPaths) {
        std::string reason;
        if (!checkOutputPath(shot, reason)) {
            // A script may name many shots: say which.
            return refused("{shot}", shot + ": " + reason);
        }
        outputs.push_back({"{shot}", shot});
    }
    if (std::optional<CommandLine> refusal = refusedAmongOutputs(outputs, filesRead)) {
        return std::move(*refusal);
    }
    return line;
}

}  // namespace foodweb
