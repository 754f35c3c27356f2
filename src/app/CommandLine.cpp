#include "app/CommandLine.h"

#include <charconv>
#include <optional>
#include <set>
#include <string_view>

#include "app/TextFile.h"

#ifndef FOODWEB_VERSION
#error "FOODWEB_VERSION must be defined by the build"
#endif

namespace foodweb {
namespace {

constexpr int kMaxScale = 16;
constexpr int kMaxRunRate = 1000;

constexpr std::string_view kUsageOptions =
    "Usage: foodweb [OPTION]...\n"
    "The food-web simulator: sunlight feeds Grass, Rabbits eat Grass, Foxes eat\n"
    "Rabbits. It runs in a window, or without one with --headless.\n"
    "\n"
    "  --headless             run without a window: keys come only from the key\n"
    "                         script, frames go only to the files below\n"
    "  --keys SCRIPT          type the keys of SCRIPT first (with a window, the\n"
    "                         keyboard follows)\n"
    "  --keys-file FILE       the same, with the script read from FILE\n"
    "  --screenshot FILE.png  at the end, save the last graphics frame shown\n"
    "  --text-dump FILE.txt   at the end, save the 40x25 text grid as 25 lines\n"
    "  --record-keys FILE     at the end, save every key the program received\n"
    "                         as a key script that --keys-file replays\n"
    "  --csv FILE             write the population series as CSV, one row each\n"
    "                         time the graph plots a point\n"
    "  --record-gif FILE      record the whole run as an animated GIF\n"
    "  --run-rate N           auto-run's speed in generations a second (1 to 1000,\n"
    "                         default 30)\n"
    "  --scale N              window size: N times 320x240, the 4:3 shape (1 to 16)\n"
    "  --fullscreen           start the window full screen\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "\n";

// After the list of key names.
constexpr std::string_view kUsageKeyScripts =
    "{{ types \"{\". Line breaks are ignored, so a script may be wrapped over\n"
    "lines. {wait} waits until the program sits idle (it has asked for a key\n"
    "twice in a row without changing the screen); {shot FILE.png} waits the same\n"
    "way, then saves a screenshot. {repeat N KEY} types KEY N times (1 to\n"
    "1000000), KEY being one character or a key name without braces:\n"
    "{repeat 1000 s}, {repeat 3 Enter}. Keys typed before the program goes idle\n"
    "may be dropped by \"Hit any key\": put {wait} before the key that answers it.\n"
    "\n"
    "Example: the blanks end the two title screens, 1 opens the simulation,\n"
    "s steps one generation, and the screen is saved as text at the end:\n"
    "  foodweb --headless --keys '{wait} {wait} 1{Enter}{wait}s{wait}' \\\n"
    "          --text-dump out.txt\n"
    "\n"
    "In the window, F12 saves a screenshot, F9 starts and stops a GIF recording\n"
    "(foodweb-NNN.gif), F5 toggles auto-run (it types \"s\" at --run-rate while\n"
    "the simulation screen waits for a command; any other key stops it), and\n"
    "Alt+Enter toggles full screen.\n"
    "\n"
    "Exit status: 0 normal end, 1 after a run-time failure, 130 after *Break*,\n"
    "2 bad command line or no display, 3 the key script ran out (--headless).\n";

// The whole help: the options, then the key scripts with every key name.
std::string usageText() {
    std::string text(kUsageOptions);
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

CommandLine usageError(const std::string& problem) {
    CommandLine line;
    line.action = CommandLine::Action::PrintAndExit;
    line.message = "foodweb: " + problem + " (see --help)\n";
    line.exitStatus = 2;
    return line;
}

CommandLine printAndExit(std::string_view text) {
    CommandLine line;
    line.action = CommandLine::Action::PrintAndExit;
    line.message = std::string(text);
    line.exitStatus = 0;
    return line;
}

std::optional<int> parseWholeNumber(std::string_view text, int lowest, int highest) {
    int value = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc{} || end != text.data() + text.size() || value < lowest || value > highest) {
        return std::nullopt;
    }
    return value;
}

bool takesArgument(std::string_view option) {
    return option == "--keys" || option == "--keys-file" || option == "--screenshot" ||
           option == "--text-dump" || option == "--record-keys" || option == "--scale" ||
           option == "--csv" || option == "--record-gif" || option == "--run-rate";
}

bool isFlag(std::string_view option) {
    return option == "--headless" || option == "--fullscreen" || option == "--help" || option == "--version";
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv) {
    CommandLine line;
    HostOptions& options = line.options;
    std::set<std::string_view> seen;
    bool haveScript = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        if (!takesArgument(option) && !isFlag(option)) {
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
                std::optional<std::string> text = readTextFile(argument, error);
                if (!text) {
                    return usageError("cannot read key file " + error);
                }
                source = std::move(*text);
                where = argument;
            }
            std::string error;
            std::optional<KeyScript> script = parseKeyScript(source, error);
            if (!script) {
                return usageError(where + ": " + error);
            }
            options.keys = std::move(*script);
        } else if (option == "--screenshot") {
            options.screenshotPath = argument;
        } else if (option == "--text-dump") {
            options.textDumpPath = argument;
        } else if (option == "--record-keys") {
            options.recordKeysPath = argument;
        } else if (option == "--csv") {
            options.csvPath = argument;
        } else if (option == "--record-gif") {
            options.recordGifPath = argument;
        } else if (option == "--run-rate") {
            const std::optional<int> rate = parseWholeNumber(argument, 1, kMaxRunRate);
            if (!rate) {
                return usageError("--run-rate needs a whole number from 1 to " + std::to_string(kMaxRunRate) +
                                  ", not \"" + argument + "\"");
            }
            options.runRate = *rate;
        } else {
            const std::optional<int> scale = parseWholeNumber(argument, 1, kMaxScale);
            if (!scale) {
                return usageError("--scale needs a whole number from 1 to " + std::to_string(kMaxScale) +
                                  ", not \"" + argument + "\"");
            }
            options.scale = *scale;
        }
    }
    return line;
}

}  // namespace foodweb
