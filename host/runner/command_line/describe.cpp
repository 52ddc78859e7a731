/*
 * Asks the host to load a class and describe it, then writes the description line by line. The
 * sort changes only the local copy of that description, and the final flush pushes the whole
 * listing out before the function returns.
 */
#include "command_line/describe.h"

#include "script/atom_text.h"

#include "orvel_host/host.h"

#include <algorithm>
#include <string>

namespace orvel_runner {

namespace {

// A code without a case still gets a line, as its number: 99 would print as "type 99" if no
// constant above has that value.
std::string method_kind(long type) {
    using namespace qnw::orvel;
    switch (type) {
    case methodtype_none:
        return "none";
    case methodtype_long:
        return "int";
    case methodtype_float:
        return "float";
    case methodtype_sym:
        return "symbol";
    case methodtype_gimme:
        return "atoms";
    case methodtype_direct:
        return "host";
    default:
        return "type " + std::to_string(type);
    }
}

} // namespace

void describe_class(const std::string& class_name, std::ostream& out) {
    orvel_host::class_info info = orvel_host::describe(orvel_host::load_plugin(class_name));
    std::sort(info.methods.begin(), info.methods.end(),
              [](const orvel_host::method_info& a, const orvel_host::method_info& b) { return a.name < b.name; });
    out << "class " << info.name << '\n';
    for (const orvel_host::method_info& m : info.methods)
        out << "method " << m.name << ' ' << method_kind(m.type) << '\n';
    for (const orvel_host::attribute_info& a : info.attributes) {
        out << "attr " << a.name << ' ' << a.type << '\n';
        // Nothing is written between the property's name and its atoms, so any space there has to
        // come from atoms_text().
        for (const orvel_host::property_info& p : a.properties)
            out << "attr-prop " << a.name << ' ' << p.name << atoms_text(p.atoms) << '\n';
    }
    out.flush();
}

} // namespace orvel_runner
