#pragma once

// Writing an object's reference page: an XML file in the host's reference format with the
// class's name, category, digest and description, its author and tags, and one entry for
// each argument, message and attribute of the prototype instance, then the related objects.
//
// The class-level texts come from the object class (class_metadata.h); everything else comes
// from the instance's registries, so the writer itself is not a template. Messages that only
// the host calls are left out. The message and attribute entries follow the registries' own
// order: the writer sorts nothing.
//
// Every text goes onto the page escaped as XML wants it (xml_text.h), the descriptions through
// their markup (doc_format.h), so the page is well-formed whatever the class declares.
//
// A page is never left half written, and a page the user made read-only or linked elsewhere
// is respected (page_output.h). Each line ends with a line feed; the file is opened as text,
// so on Windows that is a carriage return and a line feed.

#include "kelm/doc/class_metadata.h"
#include "kelm/object_base.h"

#include <string>
#include <vector>

namespace qnw::kelm {

// What a page says about the class as a whole; empty where the class declares nothing.
struct refpage_class_texts {
    std::string description;          // formatted
    std::string author;               // formatted
    std::vector<std::string> tags;    // as written between the commas
    std::vector<std::string> related; // as written between the commas
};

template <class T>
refpage_class_texts doc_class_texts() {
    refpage_class_texts texts;
    if constexpr (has_class_description<T>::value)
        doc_get_description<T>(texts.description);
    if constexpr (has_class_author<T>::value)
        doc_get_author<T>(texts.author);
    if constexpr (has_class_tags<T>::value)
        doc_get_tags<T>(texts.tags);
    if constexpr (has_class_related<T>::value)
        doc_get_related<T>(texts.related);
    return texts;
}

// Announces the update on standard output, then writes the page of `instance` to
// `page_file`. Throws std::runtime_error: "failed to open file stream for refpage" when the
// page cannot be opened for writing or the user may not write it, "failed to write refpage"
// when writing it fails, "failed to replace refpage" when the written page cannot take the
// old one's place.
void doc_write_refpage(const object_base& instance, const std::string& page_file, const std::string& class_name,
                       const refpage_class_texts& texts);

// The page of the object class T, of which `instance` is the prototype; the type's name is
// not shown on the page.
template <class T>
void doc_generate(const T& instance, const std::string& page_file, std::string& class_name,
                  const std::string& /*type_name*/) {
    doc_write_refpage(instance, page_file, class_name, doc_class_texts<T>());
}

} // namespace qnw::kelm
