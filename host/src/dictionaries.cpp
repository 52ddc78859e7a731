// Dictionaries: host objects that hold ordered entries (key -> atoms).
//
// dictionary_new makes one; object_free frees it. A dictionary can also be registered under a
// name (control API); dictobj_findregistered_retain finds it by name and raises its retain
// count, dictobj_release lowers it. The count is only bookkeeping that tests read: a named
// dictionary belongs to the host and lives until it is replaced or reset() frees it.
//
// The set of live dictionaries lets object_dictionaryarg tell a dictionary from any other
// object pointer without reading through the pointer. One lock guards the set and the names;
// a dictionary's entries are not guarded (they are set by the control API before use).

#include "dictionaries.h"

#include "classes.h"
#include "lifecycle.h"

#include "orvel_host/patch.h"

#include "orvel_api.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

using namespace qnw::orvel;

namespace orvel_host {
namespace {

struct dictionary_registry {
    std::mutex mutex;
    std::unordered_set<const void*> live;
    std::map<t_symbol*, t_dictionary*> named;
};

dictionary_registry& registry() {
    static auto* r = new dictionary_registry;
    return *r;
}

t_dictionary* make_dictionary() {
    auto* d = new t_dictionary{};
    d->header.o_class = internal_class(class_kind::dictionary);
    d->header.o_host = nullptr;
    d->retains = 0;
    d->registered_name = nullptr;
    dictionary_registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.live.insert(d);
    return d;
}

t_dictionary& require_dictionary(const t_dictionary* d) {
    if (!is_dictionary(d))
        throw std::invalid_argument("not a live dictionary");
    return *const_cast<t_dictionary*>(d);
}

} // namespace

bool is_dictionary(const void* d) {
    if (!d)
        return false;
    dictionary_registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.live.count(d) != 0;
}

t_orvel_err free_dictionary(t_dictionary* d) {
    {
        dictionary_registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        if (!r.live.erase(d))
            return 1;
        if (d->registered_name) {
            auto found = r.named.find(d->registered_name);
            if (found != r.named.end() && found->second == d)
                r.named.erase(found);
        }
    }
    delete d;
    return 0;
}

void lifecycle::free_named_dictionaries() {
    std::vector<t_dictionary*> named;
    {
        dictionary_registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        for (auto& [name, d] : r.named)
            named.push_back(d);
    }
    for (t_dictionary* d : named)
        free_dictionary(d);
}

// ---- Control API ---------------------------------------------------------------------------------

t_dictionary* register_dictionary(const std::string& name) {
    t_symbol* key = gensym(name.c_str());
    t_dictionary* previous = nullptr;
    {
        dictionary_registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        auto found = r.named.find(key);
        if (found != r.named.end())
            previous = found->second;
    }
    if (previous)
        free_dictionary(previous);
    t_dictionary* d = make_dictionary();
    d->registered_name = key;
    dictionary_registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.named[key] = d;
    return d;
}

void dictionary_set(t_dictionary* d, const std::string& key, std::vector<t_atom> values) {
    t_dictionary& dict = require_dictionary(d);
    t_symbol* k = gensym(key.c_str());
    for (auto& entry : dict.entries) {
        if (entry.first == k) {
            entry.second = std::move(values);
            return;
        }
    }
    dict.entries.emplace_back(k, std::move(values));
}

std::vector<std::pair<std::string, std::vector<t_atom>>> dictionary_entries(const t_dictionary* d) {
    std::vector<std::pair<std::string, std::vector<t_atom>>> out;
    for (const auto& [key, atoms] : require_dictionary(d).entries)
        out.emplace_back(key->s_name, atoms);
    return out;
}

long retain_count(const t_dictionary* d) {
    return require_dictionary(d).retains;
}

std::size_t live_dictionaries() {
    dictionary_registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.live.size();
}

} // namespace orvel_host

// ---- Orvel functions -----------------------------------------------------------------------------

t_dictionary* qnw::orvel::dictionary_new(void) {
    return orvel_host::make_dictionary();
}

t_dictionary* qnw::orvel::dictobj_findregistered_retain(t_symbol* name) {
    if (!name)
        return nullptr;
    orvel_host::dictionary_registry& r = orvel_host::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto found = r.named.find(name);
    if (found == r.named.end())
        return nullptr;
    ++found->second->retains;
    return found->second;
}

t_orvel_err qnw::orvel::dictobj_release(t_dictionary* d) {
    orvel_host::dictionary_registry& r = orvel_host::registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (!d || !r.live.count(d) || d->retains <= 0)
        return 1;
    --d->retains;
    return 0;
}

t_dictionary* qnw::orvel::object_dictionaryarg(long argc, t_atom* argv) {
    if (argc <= 0 || !argv)
        return nullptr;
    for (long i = 0; i < argc; ++i)
        if (argv[i].a_type == atomtype_obj && orvel_host::is_dictionary(argv[i].a_w.w_obj))
            return reinterpret_cast<t_dictionary*>(argv[i].a_w.w_obj);
    return nullptr;
}
