#pragma once

// Attributes: named, typed values of an object that the host reads and writes by name.
//
// An object class declares one as a member with a title, a description and, in any order, an
// optional setter and the display titles of an enumeration. The constructor enters it into
// its owner's registry and applies the default through `set`, so the setter has run once when
// construction ends. The attribute keeps its own value, limited to the enumeration, which is
// what the host reads back.
//
// A `threadsafe::no` attribute is applied on the main thread only (unless its object is a
// video-matrix class). A value set on any other thread waits in the applier's `pending` and
// the applier's qelem applies it at the host's next main-loop turn; sets before then collapse
// into the most recent one. `pending` is handed over under the applier's lock, so a set that
// arrives while the main thread applies is either applied now or left for the next turn, never
// torn.
//
// A set with an empty list changes nothing, and neither does a setter that returns an empty
// list: both have no first atom to take the value from. An empty set off the main thread
// leaves a value already waiting for the main thread in place.

#include "kelm/atoms.h"
#include "kelm/message.h"
#include "kelm/object_base.h"
#include "kelm/style.h"
#include "kelm/symbols.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qnw::kelm {

struct title {
    std::string text;
    title(const char* value) : text{value} {}
    title(std::string value) : text{std::move(value)} {}
};

// The function that sees every value set; what it returns is what the attribute keeps.
struct setter {
    kelm::function function;
};

class attribute_base {
public:
    object_base* owner;
    symbol name;
    symbol title;
    symbol datatype;
    kelm::function setter;
    std::function<atoms()> getter;
    bool readonly = false;
    std::int32_t visibility = 0; // 2 keeps the attribute out of the host class
    std::string description;
    kelm::style style = style::none;
    symbol category;
    long order = 0;

    attribute_base(object_base& owner, const std::string& name) : owner{&owner}, name{name}, title{name} {}

    virtual attribute_base& operator=(atoms args) = 0;
    virtual void set(const atoms& args, bool notify, bool override_readonly) = 0;
    virtual operator atoms() const = 0;
    virtual std::string range_string() = 0;
    virtual void create(orvel::t_class* c, orvel::method getter_routine, orvel::method setter_routine, bool glt) = 0;

protected:
    ~attribute_base() = default;
};

// What class registration tells the host about one attribute: the attribute itself, then its
// label, style, category, order, enumeration titles and, for user-interface classes, that it is
// saved with the patch. An attribute of visibility 2 is left out.
void register_attribute(attribute_base& attribute, orvel::t_class* c, orvel::method getter_routine,
                        orvel::method setter_routine);

template <class T, threadsafe safety>
class attribute;

template <class T, threadsafe safety>
class attribute_threadsafe_helper;

template <class T>
class attribute_threadsafe_helper<T, threadsafe::no> {
public:
    using target_type = attribute<T, threadsafe::no>;

    target_type* target;
    orvel::t_qelem* qelem;
    atoms pending;
    std::mutex pending_mutex;

    explicit attribute_threadsafe_helper(target_type* attribute)
        : target{attribute}, qelem{orvel::qelem_new(
                                 this, reinterpret_cast<orvel::method>(&attribute_threadsafe_helper_qfn))} {}
    ~attribute_threadsafe_helper() { orvel::qelem_free(qelem); }
    attribute_threadsafe_helper(const attribute_threadsafe_helper&) = delete;
    attribute_threadsafe_helper& operator=(const attribute_threadsafe_helper&) = delete;

    void defer(const atoms& args) {
        if (args.empty())
            return;
        {
            std::lock_guard<std::mutex> lock{pending_mutex};
            pending = args;
        }
        orvel::qelem_set(qelem);
    }

    // Runs on the main thread: applies the most recent deferred value.
    static void attribute_threadsafe_helper_qfn(void* helper) {
        auto& self = *static_cast<attribute_threadsafe_helper*>(helper);
        atoms latest;
        {
            std::lock_guard<std::mutex> lock{self.pending_mutex};
            latest.swap(self.pending);
        }
        if (!latest.empty())
            attribute_threadsafe_helper_do_set(self, latest);
    }
};

// A value that has no title, when there are titles, is a std::out_of_range error.
template <class T>
std::string range_string_item(const attribute<T, threadsafe::no>& attribute, T value) {
    if (attribute.enum_titles.empty())
        return std::to_string(static_cast<std::underlying_type_t<T>>(value));
    return attribute.enum_titles.at(static_cast<std::size_t>(value));
}

// An enumerated attribute applied on the main thread.
template <class T>
class attribute<T, threadsafe::no> final : public attribute_base {
    static_assert(std::is_enum_v<T> && sizeof(T) == 4, "attributes of 32-bit enumerations");

public:
    std::atomic<T> value{};
    atoms range_atoms;
    std::vector<T> enum_values;
    std::vector<std::string> enum_titles;
    attribute_threadsafe_helper<T, threadsafe::no> applier{this};

    template <class... Options>
    attribute(object_base* owner, const std::string& name, T default_value, const kelm::title& title,
              const kelm::description& description, Options&&... options)
        : attribute_base{*owner, name} {
        owner->attributes[name] = this;
        datatype = k_sym_long;
        style = name == "fontname" ? style::font : style::none;
        this->title = symbol{title.text};
        this->description = description.text;
        (handle_argument(std::forward<Options>(options)), ...);
        for (std::size_t i = 0; i < enum_titles.size(); ++i)
            enum_values.push_back(static_cast<T>(i));
        set(atoms{atom{static_cast<std::underlying_type_t<T>>(default_value)}}, false, false);
    }

    attribute& operator=(atoms args) override {
        set(args, true, false);
        return *this;
    }

    void set(const atoms& args, bool notify, bool override_readonly) override {
        if (notify && owner->host_class())
            orvel::object_attr_setvalueof(owner->host_handle(), name, static_cast<long>(args.size()),
                                          const_cast<atom*>(args.data()));
        if (readonly && !override_readonly)
            return;
        if (owner->is_glint_class() || orvel::systhread_ismainthread())
            attribute_threadsafe_helper_do_set(applier, args);
        else
            applier.defer(args);
    }

    operator atoms() const override {
        if (getter)
            return getter();
        return atoms{atom{static_cast<std::underlying_type_t<T>>(value.load())}};
    }

    std::string range_string() override {
        std::string range;
        for (const T v : enum_values)
            range += '"' + range_string_item(*this, v) + "\" ";
        return range;
    }

    void create(orvel::t_class* c, orvel::method getter_routine, orvel::method setter_routine, bool glt) override;

    // Below 0 becomes 0, above the last title's value the last; compared on the full host
    // integer before narrowing. Without titles there is no upper limit but the 32-bit one.
    T limited(orvel::t_atom_long v) const noexcept {
        const orvel::t_atom_long last = enum_values.empty() ? std::numeric_limits<std::int32_t>::max()
                                                            : static_cast<orvel::t_atom_long>(enum_values.size() - 1);
        return static_cast<T>(v < 0 ? 0 : v > last ? last : v);
    }

private:
    void handle_argument(const kelm::setter& s) { setter = s.function; }
    void handle_argument(const std::vector<std::string>& titles) { enum_titles = titles; }
};

template <class T>
void attribute_threadsafe_helper_do_set(attribute_threadsafe_helper<T, threadsafe::no>& applier, const atoms& args) {
    auto& a = *applier.target;
    if (args.empty())
        return;
    if (a.setter) {
        const atoms result = a.setter(args);
        if (!result.empty())
            a.value = a.limited(orvel::atom_getlong(&result.front()));
    } else if (args.front().type() == orvel::atomtype_sym) {
        const symbol wanted{args.front()};
        for (std::size_t i = 0; i < a.enum_titles.size(); ++i) {
            if (symbol{a.enum_titles[i]} == wanted) {
                a.value = static_cast<T>(i);
                break;
            }
        }
    } else {
        a.value = a.limited(orvel::atom_getlong(&args.front()));
    }
}

template <class T>
void attribute<T, threadsafe::no>::create(orvel::t_class* c, orvel::method getter_routine, orvel::method setter_routine,
                                          bool glt) {
    if (style == style::time) {
        orvel::class_time_addattr(c, name.c_str(), title.c_str(), 0);
        return;
    }
    if (glt)
        throw std::logic_error("video-matrix attributes are not built");
    orvel::class_addattr(c, orvel::attr_offset_new(name.c_str(), datatype, readonly ? orvel::attr_flag_readonly : 0,
                                                   getter_routine, setter_routine, 0));
}

} // namespace qnw::kelm
