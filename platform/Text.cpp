/*
 * Byte-wise text helpers and a printf wrapper that measures before it writes. Trim and Format
 * return new strings, while SkipByteOrderMark returns a view into its argument's storage.
 */
#include "platform/Text.h"

#include <cstdarg>
#include <cstdio>

namespace {
bool IsBlank(char c) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and count
    // as blank.
    return static_cast<unsigned char>(c) <= 32;
}
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

std::string Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

std::string Format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    // Measuring uses up the list it reads, so it gets a copy.
    va_list copy;
    va_copy(copy, args);
    int length = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string result;
    // A negative length reports an error and, like 0, gives an empty string.
    if (length > 0) {
        // Room for the terminating zero, cut off below: "abc" takes 4, then 3.
        result.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(result.data(), result.size(), pattern, args);
        result.resize(static_cast<size_t>(length));
    }
    va_end(args);
    return result;
}

std::string_view SkipByteOrderMark(std::string_view text) {
    return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}
