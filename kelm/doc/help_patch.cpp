#include "kelm/doc/help_patch.h"

#include <fstream>
#include <stdexcept>

namespace qnw::kelm {

// A placeholder until the writer is built: a patch with the object alone.
void write_help_patch(const object_base& /*prototype*/, const std::string& file, const std::string& class_name,
                      const refpage_class_texts& /*texts*/) {
    std::ofstream out{file};
    out << "#N canvas 0 50 450 300 12;\n#X obj 30 30 " << class_name << ";\n";
    out.close();
    if (!out)
        throw std::runtime_error("failed to write the help patch " + file);
}

} // namespace qnw::kelm
