#pragma once
// Text helpers: trimming, case-insensitive comparison, printf-style
// formatting of messages.
#include <string>
#include <string_view>

// The digits 0-9 and the white space of the C locale (space, \t \n \v \f
// \r), whatever locale is in force.
constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Removes leading and trailing characters with codes up to 32.
std::string Trim(std::string_view text);

// `text` without a leading UTF-8 byte-order mark (EF BB BF), which some
// editors write at the start of a file.
std::string_view SkipByteOrderMark(std::string_view text);

// Compares two texts without regard to the case of the letters A-Z.
bool SameText(std::string_view a, std::string_view b);

// printf-style formatting for message texts ("%s", "%d", "%i"). Numbers in
// floating point are formatted with the functions of Numbers.h instead.
std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
