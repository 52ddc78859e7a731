#pragma once

// The texts an object class declares about itself for its reference page: a description, a
// comma-separated list of tags, an author and a comma-separated list of related objects, each
// a static `const char*` member (`class_description`, `class_tags`, `class_author`,
// `class_related`).
//
// Every text is optional. `has_class_description<T>` and its siblings tell whether the class
// declares one, and each `doc_get_*` exists only for a class that does; a page leaves out
// what the class does not declare. A declared null pointer reads as the empty text.

#include "kelm/doc/doc_format.h"
#include "kelm/doc/str.h"

#include <string>
#include <type_traits>
#include <vector>

namespace qnw::kelm {

template <template <class> class Member, class T, class = void>
struct is_class_text : std::false_type {};

// A static member whose address is that of a `const char*`; a member of any other type or a
// non-static member does not count.
template <template <class> class Member, class T>
struct is_class_text<Member, T, std::enable_if_t<std::is_convertible_v<Member<T>, const char* const*>>>
    : std::true_type {};

template <class T>
using class_description_member = decltype(&T::class_description);
template <class T>
using class_tags_member = decltype(&T::class_tags);
template <class T>
using class_author_member = decltype(&T::class_author);
template <class T>
using class_related_member = decltype(&T::class_related);

template <class T>
using has_class_description = is_class_text<class_description_member, T>;
template <class T>
using has_class_tags = is_class_text<class_tags_member, T>;
template <class T>
using has_class_author = is_class_text<class_author_member, T>;
template <class T>
using has_class_related = is_class_text<class_related_member, T>;

inline std::string class_text(const char* declared) {
    return declared ? declared : "";
}

// The formatted description.
template <class T, std::enable_if_t<has_class_description<T>::value, int> = 0>
void doc_get_description(std::string& out) {
    out = doc_format(class_text(T::class_description));
}

// The tags, as written between the commas.
template <class T, std::enable_if_t<has_class_tags<T>::value, int> = 0>
void doc_get_tags(std::vector<std::string>& out) {
    out = str::split(class_text(T::class_tags), ',');
}

// The formatted author.
template <class T, std::enable_if_t<has_class_author<T>::value, int> = 0>
void doc_get_author(std::string& out) {
    out = doc_format(class_text(T::class_author));
}

// The related objects' names, as written between the commas.
template <class T, std::enable_if_t<has_class_related<T>::value, int> = 0>
void doc_get_related(std::vector<std::string>& out) {
    out = str::split(class_text(T::class_related), ',');
}

} // namespace qnw::kelm
