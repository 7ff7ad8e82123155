#pragma once
// The error types that travel through the core.
//
// MessageError is a statement failure: a plain message that the script
// runner appends to the output; the run stops at that statement.
// PlatformError is what the platform itself reports (floating-point overflow,
// invalid operation, a strict conversion that failed): it is never caught by a
// statement, it ends a script run and the caller shows it.
// Exhausted memory travels as std::bad_alloc and is treated like a
// PlatformError by the callers.
#include <stdexcept>
#include <string>

class MessageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The texts of the two floating-point errors.
inline constexpr const char* kFloatOverflowText = "Floating point overflow";
inline constexpr const char* kFloatInvalidText = "Invalid floating point operation";
