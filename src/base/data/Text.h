#pragma once

// Text helpers. Texts are UTF-8 in std::string; UTF-16 texts (what Windows peers, REST paths and
// hashes over wide names use) are std::u16string, whatever the width of wchar_t is here.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillo::data {

// Both throw std::range_error("bad conversion") on input that is not valid in its encoding.
std::string wstringToString(std::u16string_view text);
std::u16string stringToWString(std::string_view text);

// Pieces between delimiters: empty pieces inside and at the front are kept, a trailing delimiter
// adds no empty piece, and an empty text gives no pieces.
std::vector<std::string> splitString(std::string_view text, char delimiter);
std::vector<std::u16string> splitWString(std::u16string_view text, char16_t delimiter);

bool startsWith(std::string_view text, std::string_view prefix);
bool startsWith(std::u16string_view text, std::u16string_view prefix);

// The whole file with "\r\n" read as "\n" and a final "\n" whenever the file is not empty;
// an empty text when the file cannot be opened.
std::string readTextFile(const std::string& path);

// The arguments after the program name.
std::vector<std::string> argumentsToVector(int argc, const char* const* argv);
// No value when no argument equals the name; an empty text when the match is the last argument;
// otherwise the argument after the first match.
std::optional<std::string> getArgumentValue(const std::vector<std::string>& arguments, std::string_view name);

// Copies text into a fixed field of `capacity` bytes (terminator included), cut on a UTF-8
// character boundary so the field never ends in half a character. Always terminated.
void copyToFixedField(std::string_view text, char* field, std::size_t capacity);

}  // namespace quillo::data
