#pragma once

// Text as an XML page can carry it.
//
// A reference page is made of the texts an object declares, and a page is only of use when
// every XML reader accepts it, whatever those texts hold. So each text goes onto the page as
// the text that reads back as the declared one: '&', '<' and '>' become entities, and so does
// the apostrophe that quotes an attribute value. A character XML has no place for at all (a
// control character other than tab, line feed and carriage return, a byte that is no part of a
// well-formed UTF-8 sequence, U+FFFE or U+FFFF) becomes U+FFFD, the replacement character, one
// for each broken sequence: the page stays readable and shows where the text was broken.
//
// Everything else passes byte for byte, so a text with nothing to escape is its own page text.

#include <string>
#include <string_view>

namespace qnw::kelm {

// `text` as the content of an element.
std::string xml_text(std::string_view text);

// `text` as an attribute value quoted with apostrophes: `name='...'`.
std::string xml_attribute_value(std::string_view text);

} // namespace qnw::kelm
