// Run-time failures: the numbered errors that end the program with a
// report line, and the exception that carries one to `main`.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace foodweb {

enum class FailureNumber : int {
    IllegalFunctionCall = 5,
    Overflow = 6,
    OutOfMemory = 7,
    OutOfStringSpace = 14,
    DeviceIoError = 57,
    TooManyFiles = 67,
    PermissionDenied = 70,
    PathFileAccessError = 75,
    PathNotFound = 76,
};

// The failure's text; an unlisted number gives "Unprintable error".
std::string_view failureText(int number);

class RuntimeFailure : public std::exception {
public:
    explicit RuntimeFailure(FailureNumber number) : number_(static_cast<int>(number)) {}
    explicit RuntimeFailure(int number) : number_(number) {}
    int number() const { return number_; }
    const char* what() const noexcept override;

private:
    int number_;
};

// "Overflow in module ZORV     at address 1234:ABCD": the failure text, the
// module name padded to 8, and a segment:offset place derived from the
// failure number.
std::string runtimeFailureReport(const RuntimeFailure& failure);

}  // namespace foodweb
