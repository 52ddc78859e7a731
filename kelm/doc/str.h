#pragma once

// Small text helpers of the reference pages: splitting a list written as text, and trimming
// the spaces around an item.
//
// Splitting reads items the way a line reader with that delimiter reads a stream, so the
// items keep their spaces and a trailing delimiter adds no empty item. Trimming removes space
// characters only; tabs and other blanks are part of the text.

#include <string>
#include <vector>

namespace qnw::kelm::str {

// The items of `text` between delimiters: none for an empty text, an empty item for two
// delimiters in a row or one at the start, no empty item for one at the end.
std::vector<std::string> split(const std::string& text, char delimiter);

// `text` without its leading and trailing space characters.
std::string trim(const std::string& text);

} // namespace qnw::kelm::str
