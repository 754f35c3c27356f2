/*
 * Turns a failure number into its message and into the full report line. The exception holds just
 * the number, and both what() and the report look the text up through failureText, so the two
 * agree.
 */
#include "console/RuntimeFailure.h"

#include <cstdio>

namespace foodweb {

namespace {

constexpr std::string_view kModuleName = "ZORV";
constexpr int kModuleNameWidth = 8;

// The report names a code place; ours is a fixed segment and an offset
// that tells the failures apart.
constexpr unsigned kReportSegment = 0x1A3F;
constexpr unsigned kReportOffsetBase = 0x0040;

}  // namespace

std::string_view failureText(int number) {
    // Numbers without an enumerator can be cast too, because the enum has a fixed underlying type;
    // they match no case and reach the fallback.
    switch (static_cast<FailureNumber>(number)) {
        case FailureNumber::IllegalFunctionCall: return "Illegal function call";
        case FailureNumber::Overflow: return "Overflow";
        case FailureNumber::OutOfMemory: return "Out of memory";
        case FailureNumber::OutOfStringSpace: return "Out of string space";
        case FailureNumber::DeviceIoError: return "Device I/O error";
        case FailureNumber::TooManyFiles: return "Too many files";
        case FailureNumber::PermissionDenied: return "Permission denied";
        case FailureNumber::PathFileAccessError: return "Path/File access error";
        case FailureNumber::PathNotFound: return "Path not found";
    }
    return "Unprintable error";
}

// data() works as a C string because failureText returns views of whole string literals, which end
// in a null and outlive the exception.
const char* RuntimeFailure::what() const noexcept { return failureText(number_).data(); }

std::string runtimeFailureReport(const RuntimeFailure& failure) {
    std::string module(kModuleName);
    module.resize(kModuleNameWidth, ' ');
    char address[16];
    // Overflow, number 6, gives 0x40 + 24 = 0x58, printed as 1A3F:0058. The mask keeps the offset
    // to four hex digits.
    std::snprintf(address, sizeof address, "%04X:%04X", kReportSegment,
                  (kReportOffsetBase + 4u * static_cast<unsigned>(failure.number())) & 0xFFFFu);
    std::string report(failureText(failure.number()));
    report += " in module ";
    report += module;
    report += " at address ";
    report += address;
    return report;
}

}  // namespace foodweb
