#pragma once

// The inline markup of descriptions, and the digest a reference page shows for each one.
//
// A description is written as plain words; a word can be marked up as an attribute name
// (@name), a message name (#name) or an object name ([name]). The name after '@' or '#' is
// made of letters, digits and '_', and an object's name ends at the word's last ']', so
// punctuation written right after a name ("by @semitones.", "see [zor.solokey].") stays text
// after the element. Everything else is text: '&', '<' and '>' are escaped and a
// character XML cannot hold is replaced (xml_text.h), so a formatted description is always a
// well-formed piece of a page, whatever it was written with.
//
// The digest is the first sentence, looked for among the first 256 characters only, so a
// long description without a full stop gives a bounded digest: its first 256 characters.
// Characters are counted as UTF-8 sequences, so a digest never ends inside one, nor inside an
// element or an entity of the markup: it stays as well-formed as the text it comes from.

#include <string>

namespace qnw::kelm {

// `input` with each marked-up word rewritten as its element, every other character as page
// text, and the spaces around the whole removed. Runs of spaces between words stay.
std::string doc_format(const std::string& input);

// The first sentence of a formatted text: among its first 256 characters, everything before
// the first ". ", otherwise everything before the first '.', otherwise all of them. A full
// stop inside an element ("[zor.solokey]") ends no sentence, and an element or entity that
// does not end within those characters is left out whole.
std::string doc_digest(const std::string& formatted);

} // namespace qnw::kelm
