#pragma once

// A Pd patch file read back, as far as the tests look into one: the boxes of its top canvas in
// the order Pd numbers them for connections (objects, messages, comments, number boxes), each
// with its words, and the connections between them. Escapes are undone: a message's `\,` is
// the word ",".

#include <string>
#include <vector>

namespace zor::testing {

struct pd_box {
    std::string kind;               // "obj", "msg", "text", "floatatom", ...
    std::vector<std::string> words; // after the position
};

struct pd_connection {
    std::size_t from;
    int outlet;
    std::size_t to;
    int inlet;
};

struct pd_file {
    std::vector<pd_box> boxes;
    std::vector<pd_connection> connections;
};

// Throws std::runtime_error for a text that is no patch of one canvas.
pd_file read_pd_file(const std::string& text);

} // namespace zor::testing
