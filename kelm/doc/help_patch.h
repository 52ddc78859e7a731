#pragma once

// Writing an object's help patch for Pd: the patch Pd opens from a box's Help, made from the
// registration data its reference page is written from.

#include "kelm/doc/doc_generate.h"
#include "kelm/object_base.h"

#include <string>

namespace qnw::kelm {

// Writes the help patch of `prototype`, the class `class_name` with the texts `texts`, to
// `file`.
void write_help_patch(const object_base& prototype, const std::string& file, const std::string& class_name,
                      const refpage_class_texts& texts);

} // namespace qnw::kelm
