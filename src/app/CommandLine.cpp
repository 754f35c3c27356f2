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
    "  --scale N              window size: N times 320x240, the 4:3 shape (1 to 16;\n"
    "                         at most the screen); by default the largest that\n"
    "                         fits 90 % of the screen, up to 4\n"
    "  --scaling MODE         sharp (default): fill the window, crisp pixels of\n"
    "                         even size; integer: whole multiples with black\n"
    "                         borders; nearest: fill with nearest neighbour\n"
    "  --aspect 4:3|1:1       the frame's shape: 4:3 as a monitor shows it\n"
    "                         (default), or 1:1 square pixels (320x200)\n"
    "  --fullscreen           start the window full screen\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "\n";

// After the list of key names.
constexpr std::string_view kUsageKeyScripts =
    "{{ types \"{\". Line breaks are ignored, so a script may be wrapped over\n"
    "lines. {wait} waits until the program sits idle (it has asked for a key\n"
    "twice in a row without changing the screen); {shot FILE.png} waits the same\n"
    "way, then saves a screenshot. Keys typed before the program goes idle may be\n"
    "dropped by \"Hit any key\": put {wait} before the key that answers it.\n"
    "\n"
    "Example: the blanks end the two title screens, 1 opens the simulation,\n"
    "s steps one generation, and the screen is saved as text at the end:\n"
    "  foodweb --headless --keys '{wait} {wait} 1{Enter}{wait}s{wait}' \\\n"
    "          --text-dump out.txt\n"
    "\n"
    "In the window, F12 saves a screenshot, and Alt+Enter or F11 toggles full\n"
    "screen; these keys never reach the program (a script's {F11} still does).\n"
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

std::optional<int> parseScale(std::string_view text) {
    int scale = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), scale);
    if (failure != std::errc{} || end != text.data() + text.size() || scale < 1 || scale > kMaxScale) {
        return std::nullopt;
    }
    return scale;
}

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

bool takesArgument(std::string_view option) {
    return option == "--keys" || option == "--keys-file" || option == "--screenshot" ||
           option == "--text-dump" || option == "--record-keys" || option == "--scale" ||
           option == "--scaling" || option == "--aspect";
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
        } else {
            const std::optional<int> scale = parseScale(argument);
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
