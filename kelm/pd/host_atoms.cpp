// Symbols, atoms and the host's memory, as the host has them, and the values Pd's messages
// carry turned into atoms and back.
//
// The host's symbols are the adapter's own, not Pd's: one record per text, in a table behind
// one lock, never freed (an object may hold one while the process exits). "orvel" is bound to
// the adapter's application object, as a running host binds it. The conversions of atoms are
// the host's rules: a float read as an integer goes toward zero, NaN gives 0 and values beyond
// the integer's range saturate at its ends; a symbol reads as 0, anything but a symbol as the
// empty symbol.

#include "kelm/pd/host_side.h"

#include "host_rules.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

using namespace qnw::orvel;

namespace qnw::kelm::pd {
namespace {

struct symbol_table {
    std::mutex mutex;
    std::unordered_map<std::string, t_symbol> records; // nodes never move
};

symbol_table& table() {
    static auto* t = new symbol_table; // never destroyed, see above
    return *t;
}

t_object* the_application() {
    static t_object application{internal_class(record_kind::application), nullptr};
    return &application;
}

t_symbol* intern(const char* text) {
    if (!text)
        text = "";
    symbol_table& t = table();
    t_symbol* record = nullptr;
    bool names_the_application = false;
    {
        const std::lock_guard<std::mutex> lock{t.mutex};
        auto [it, inserted] = t.records.try_emplace(text);
        if (inserted)
            it->second = t_symbol{it->first.c_str(), nullptr};
        record = &it->second;
        names_the_application = inserted && it->first == "orvel";
    }
    // Outside the lock: the application's class interns its name too.
    if (names_the_application)
        record->s_thing = the_application();
    return record;
}

} // namespace

const known_symbols& known() {
    static const known_symbols k{
        intern(""),    intern("int"),     intern("float"), intern("list"), intern("anything"),
        intern("get"), intern("getname"), intern("box"),   intern("time"),
    };
    return k;
}

t_atom atom_of(const value& v) {
    t_atom a{};
    if (v.type == value::kind::number) {
        const double whole = std::trunc(v.number);
        const double limit = std::ldexp(1.0, std::numeric_limits<t_atom_long>::digits);
        if (whole == v.number && whole >= -limit && whole < limit)
            atom_setlong(&a, static_cast<t_atom_long>(whole));
        else
            atom_setfloat(&a, v.number);
    } else if (v.type == value::kind::name) {
        atom_setsym(&a, intern(v.name));
    }
    return a;
}

bool value_of(const t_atom& a, value& out) {
    switch (a.a_type) {
    case atomtype_long:
        out = value{value::kind::number, static_cast<double>(a.a_w.w_long), nullptr};
        return true;
    case atomtype_float:
        out = value{value::kind::number, static_cast<double>(a.a_w.w_float), nullptr};
        return true;
    case atomtype_sym:
        out = value{value::kind::name, 0, atom_getsym(&a)->s_name};
        return true;
    default:
        return false;
    }
}

} // namespace qnw::kelm::pd

using qnw::kelm::pd::intern;

t_symbol* qnw::orvel::gensym(const char* text) {
    return intern(text);
}

// No translations: every text is its own.
t_symbol* qnw::orvel::gensym_tr(const char* text) {
    return intern(text);
}

t_orvel_err qnw::orvel::atom_setlong(t_atom* a, t_atom_long value) {
    return host_rules::set_long(a, value);
}

t_orvel_err qnw::orvel::atom_setfloat(t_atom* a, double value) {
    return host_rules::set_float(a, value);
}

t_orvel_err qnw::orvel::atom_setsym(t_atom* a, t_symbol* value) {
    return host_rules::set_symbol(a, value, qnw::kelm::pd::known().empty);
}

t_orvel_err qnw::orvel::atom_setobj(t_atom* a, void* value) {
    return host_rules::set_object(a, value);
}

t_atom_long qnw::orvel::atom_getlong(const t_atom* a) {
    return host_rules::long_of(a);
}

t_atom_float qnw::orvel::atom_getfloat(const t_atom* a) {
    return host_rules::float_of(a);
}

t_symbol* qnw::orvel::atom_getsym(const t_atom* a) {
    return host_rules::symbol_of(a, qnw::kelm::pd::known().empty);
}

void* qnw::orvel::sysmem_newptr(long size) {
    return host_rules::new_memory(size);
}

void qnw::orvel::sysmem_freeptr(void* p) {
    host_rules::free_memory(p);
}
