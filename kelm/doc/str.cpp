/*
 * Cuts a text into items and strips spaces; the two are independent, so a caller that wants clean
 * items trims each one after splitting.
 */
#include "kelm/doc/str.h"

namespace qnw::kelm::str {

std::vector<std::string> split(const std::string& text, char delimiter) {
    std::vector<std::string> items;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const std::string::size_type end = text.find(delimiter, start);
        if (end == std::string::npos) {
            items.push_back(text.substr(start));
            break;
        }
        items.push_back(text.substr(start, end - start));
        // Steps past the delimiter. For "a,,b," this gives "a", "" and "b"; the start then equals
        // the size, which ends the loop without a fourth item.
        start = end + 1;
    }
    return items;
}

std::string trim(const std::string& text) {
    const std::string::size_type first = text.find_first_not_of(' ');
    // A text of spaces alone has no first character to keep.
    if (first == std::string::npos)
        return {};
    const std::string::size_type last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

} // namespace qnw::kelm::str
