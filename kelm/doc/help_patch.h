#pragma once

// Writing an object's help patch for Pure Data, `<class name>-help.pd`, from the same
// registration data its reference page is written from.
//
// The patch opens with the class's name, its description, author and related objects. Each
// attribute has a row of message boxes that set it to its values (every title of an
// enumeration, the ends and the default of a range) and read it back with `get`, beside its
// name, title, values, default and description; each message with a name of its own has a
// box and its description. The boxes are wired into a working example: a [loadbang] plays a
// short phrase into the object once when the patch opens, and clicking a message box plays
// it again. A box of two inlets or more takes note numbers on the left and velocities on the
// right, the way a keyboard plays: the phrase is note and velocity pairs, unpacked into the
// two inlets velocity first. A box of one inlet takes the phrase's velocities. Every outlet
// goes into a number box and a [print]; the attribute outlet, one more on the right that the
// Pd binding adds when the class has attributes, into a [print] of its own. Under the
// example, a line for each inlet and outlet and for each message without a box.
//
// The texts go onto the patch as plain words: the markup of a description shows as written
// (@name, [name]), a message name (#name) as the name alone, and every text is escaped as a
// patch file wants it (pd_patch.h). Messages only the host calls are left out, and so are
// attributes kept out of the host class; an attribute or a message whose name is not one
// plain word of Pd gets its description but no box.

#include "kelm/doc/doc_generate.h"
#include "kelm/object_base.h"

#include <string>

namespace qnw::kelm {

// The text of the help patch of `prototype`'s class.
std::string help_patch_text(const object_base& prototype, const std::string& class_name,
                            const refpage_class_texts& texts);

// Writes the help patch to `file`. Throws std::runtime_error "cannot write the help patch
// FILE" when the file cannot be opened or written.
void write_help_patch(const object_base& prototype, const std::string& file, const std::string& class_name,
                      const refpage_class_texts& texts);

} // namespace qnw::kelm
