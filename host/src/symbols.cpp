// Symbols: one interned record per text, for the life of the process.
//
// The table is a hash map from text to record behind one mutex. Its nodes never move, so the
// record's address and its text (the map's own key) stay valid while the table grows. Nothing
// is ever removed, and the table itself is never destroyed: plug-ins intern symbols while they
// load and may still hold them while the process exits, after static destructors have run.
//
// gensym takes the lock on every call, from any thread; the host's own hot paths never call
// it (they use the symbols of known(), interned once). s_thing is a plain pointer that the
// host writes from the main thread (start(), bind()); reading it is the plug-in's affair.

#include "symbols.h"

#include "orvel_api.h"

#include <mutex>
#include <string>
#include <unordered_map>

using namespace qnw::orvel;

namespace orvel_host {
namespace {

struct symbol_table {
    std::mutex mutex;
    std::unordered_map<std::string, t_symbol> records;
};

symbol_table& table() {
    static auto* t = new symbol_table; // never destroyed, see above
    return *t;
}

t_symbol* intern(const char* text) {
    if (!text)
        text = "";
    symbol_table& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto [it, inserted] = t.records.try_emplace(text);
    if (inserted)
        it->second = t_symbol{it->first.c_str(), nullptr};
    return &it->second;
}

} // namespace

const known_symbols& known() {
    static const known_symbols k{
        intern(""),        intern("int"),  intern("float"),  intern("list"), intern("anything"),
        intern("getname"), intern("box"),  intern("time"),   intern("long"), intern("float32"),
        intern("float64"), intern("char"), intern("symbol"), intern("atom"), intern("orvel"),
    };
    return k;
}

} // namespace orvel_host

t_symbol* qnw::orvel::gensym(const char* text) {
    return orvel_host::intern(text);
}

// The stand-in has no translations: every text is its own translation.
t_symbol* qnw::orvel::gensym_tr(const char* text) {
    return orvel_host::intern(text);
}
