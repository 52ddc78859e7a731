#include "kelm/pd/class_documentation.h"

namespace qnw::kelm::pd {
namespace {

// Set by a program before it registers anything, on its one thread; read at registration.
class_documenter installed = nullptr;

} // namespace

void document_classes_with(class_documenter documenter) {
    installed = documenter;
}

class_documenter documenter() {
    return installed;
}

} // namespace qnw::kelm::pd
