/*
 * Binds a declared message to its owner under the name the host knows it by. The constructor
 * passes the name and type through translate, stores the result and registers itself with the
 * owner, so the declared name is not kept when it differs.
 */
#include "kelm/message.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qnw::kelm {
namespace {

// Names the host calls by itself, with native arguments; never methods a patch can reach.
constexpr std::array<std::string_view, 20> direct_call_names = {
    "dblclick",      "dsp64",      "dspsetup",  "edclose", "fileusage",       "gltclass_setup",   "orvelclass_setup",
    "orvelob_setup", "mop_setup",  "notify",    "okclose", "patchlineupdate", "savestate",        "setup",
    "mouseenter",    "mouseleave", "mousedown", "mouseup", "mousedragdelta",  "mousedoubleclick",
};

struct host_name {
    std::string key;
    message_type type;
};

// The name decides before the declared type does: "integer" becomes "int" with int_value whatever
// type was declared, while a name not listed here keeps both.
host_name translate(const std::string& name, message_type declared) {
    if (name == "integer")
        return {"int", message_type::int_value};
    if (name == "number")
        return {"float", message_type::float_value};
    if (std::find(direct_call_names.begin(), direct_call_names.end(), name) != direct_call_names.end())
        return {name, message_type::direct_call};
    return {name, declared};
}

} // namespace

message_base::message_base(object_base* owner, const std::string& name, const kelm::function& handler,
                           const kelm::description& description, message_type type)
    : owner{owner}, function{handler}, type{type}, description{description.text} {
    host_name translated = translate(name, type);
    // The parameter hides the member of the same name, hence this->; the translated type replaces
    // the declared one.
    this->type = translated.type;
    this->name = symbol{translated.key};
    // Comes last, since the owner is handed this very object, which by now has its final name and
    // type.
    owner->register_message(translated.key, this);
}

} // namespace qnw::kelm
