#pragma once

// What a class's registration does with its documentation in the Pd build, where the Orvel
// build brings its reference page up to date (doc_update.h, whose place this takes).
//
// Pd has no reference pages, and an external writes nothing when Pd loads it. A program that
// runs an object's registration without Pd (the build's help-patch writer) asks to be handed
// each class as it registers instead: its prototype, its name and its texts, which are what
// a reference page is written from.

#include "kelm/doc/doc_generate.h"
#include "kelm/object_base.h"

#include <string>

namespace qnw::kelm {

namespace pd {

using class_documenter = void (*)(const object_base& prototype, const std::string& class_name,
                                  const refpage_class_texts& texts);

// Hands every class registered from now on to `documenter` (null: to nothing, as in an
// external).
void document_classes_with(class_documenter documenter);
class_documenter documenter();

} // namespace pd

template <class T>
void doc_update(const T& instance, std::string& class_name, const std::string& /*type_name*/) {
    if (const pd::class_documenter document = pd::documenter())
        document(instance, class_name, doc_class_texts<T>());
}

} // namespace qnw::kelm
