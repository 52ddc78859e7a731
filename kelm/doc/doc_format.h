#pragma once

// The inline markup of descriptions, and the digest a reference page shows for each one.
//
// A description is written as plain words; a word can be marked up as an attribute name
// (@name), a message name (#name) or an object name ([name]), and a lone "&" is escaped.
// Nothing else is escaped: a description may carry the host's markup elements as they are.
//
// The digest is the first sentence, looked for among the first 256 characters only, so a
// long description without a full stop gives a bounded digest: its first 256 characters.
// Characters are counted as UTF-8 sequences, so a digest never ends inside one and the page
// stays valid UTF-8.

#include <string>

namespace qnw::kelm {

// `input` with each marked-up word rewritten as its element, and the spaces around the whole
// removed. Runs of spaces between words stay.
std::string doc_format(const std::string& input);

// The first sentence of a formatted text: among its first 256 characters, everything before
// the first ". ", otherwise everything before the first '.', otherwise all of them.
std::string doc_digest(const std::string& formatted);

} // namespace qnw::kelm
