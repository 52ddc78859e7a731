#include "command_line/describe.h"

#include "script/atom_text.h"

#include "orvel_host/host.h"

#include <algorithm>

namespace orvel_runner {

void describe_class(const std::string& class_name, std::ostream& out) {
    orvel_host::class_info info = orvel_host::describe(orvel_host::load_plugin(class_name));
    std::sort(info.methods.begin(), info.methods.end(),
              [](const orvel_host::method_info& a, const orvel_host::method_info& b) { return a.name < b.name; });
    out << "class " << info.name << '\n';
    for (const orvel_host::method_info& m : info.methods)
        out << "method " << m.name << ' ' << m.type << '\n';
    for (const orvel_host::attribute_info& a : info.attributes) {
        out << "attr " << a.name << ' ' << a.type << '\n';
        for (const orvel_host::property_info& p : a.properties)
            out << "attr-prop " << a.name << ' ' << p.name << atoms_text(p.atoms) << '\n';
    }
    out.flush();
}

} // namespace orvel_runner
