/*
 * Carries an object from construction to its host inlets and outlets, then feeds it arguments and
 * named calls. The host record waits in a per-thread slot until the next base constructor takes it
 * and clears the slot. Members fill the registries during construction, so inlets and outlets can
 * be created only afterwards.
 */
#include "kelm/object_base.h"

#include "kelm/argument.h"
#include "kelm/message.h"
#include "kelm/outlet.h"
#include "kelm/symbols.h"

#include <algorithm>

namespace qnw::kelm {
namespace {

// Read by constructors only, never on the way of a message (see creation_errors).
thread_local orvel::t_object* record_under_construction = nullptr;

orvel::t_dictionary* saved_state() noexcept {
    return reinterpret_cast<orvel::t_dictionary*>(k_sym__pound_d.bound_object());
}

} // namespace

instance_construction::instance_construction(orvel::t_object* record) noexcept : previous_{record_under_construction} {
    record_under_construction = record;
}

// Restoring the outer record lets creations nest, also when the constructor throws.
instance_construction::~instance_construction() {
    record_under_construction = previous_;
}

// Ownership is settled while a null state still means nothing was bound; a bound dictionary is
// borrowed and never freed here.
object_base::object_base()
    : host_object{record_under_construction}, marker{record_under_construction ? instance_marker : 0},
      state{saved_state()}, owns_state{state == nullptr} {
    record_under_construction = nullptr; // only the outermost object takes the record
    if (owns_state)
        state = orvel::dictionary_new();
}

object_base::~object_base() {
    if (owns_state)
        orvel::object_free(state);
}

void object_base::create_inlets() {
    // Inlet 0 gets no proxy: three inlets create proxies 2, then 1.
    for (std::size_t i = inlets.size(); i-- > 1;)
        inlets[i]->instance = orvel::proxy_new(host_handle(), static_cast<long>(i), nullptr);
}

void object_base::create_outlets() {
    // The host puts each new outlet left of earlier ones, so the last declared goes first.
    std::for_each(outlets.rbegin(), outlets.rend(), [](outlet_base* o) { o->create(); });
}

void object_base::process_arguments(const atoms& args) {
    // Surplus values are ignored, and arguments without a value keep their state.
    const std::size_t n = std::min(arguments.size(), args.size());
    for (std::size_t i = 0; i < n; ++i)
        if (arguments[i]->action)
            arguments[i]->action(args[i]);
}

void object_base::register_message(const std::string& key, message_base* message) {
    messages[key] = message;
    orvel::t_symbol* name = symbol{key};
    // Overwriting in place keeps the index in step with the map, since lookup returns the first
    // match.
    for (auto& entry : message_index_) {
        if (entry.first == name) {
            entry.second = message;
            return;
        }
    }
    message_index_.emplace_back(name, message);
}

atoms object_base::try_call(const std::string& name, const atoms& args) {
    message_base* message = find_message(symbol{name});
    return message ? (*message)(args) : atoms{};
}

} // namespace qnw::kelm
