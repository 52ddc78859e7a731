#pragma once

// Attributes: named, typed values of an object that the host reads and writes by name.
//
// An object class declares one as a member with a title, a description and, in any order, an
// optional setter and either the display titles of an enumeration or the range of a number.
// The constructor enters it into its owner's registry and applies the default through `set`,
// so the setter has run once when construction ends. The attribute keeps its own value,
// limited to the enumeration or the range, which is what the host reads back.
//
// Three kinds of value: a 32-bit enumeration (the host's "long", set by number or by title),
// a 32-bit integer and a double (the host's "long" and "float64", set by number). Numbers out
// of the limits are brought to the nearer limit, never refused; a float that is not a number,
// and a symbol that names no title, leave the value as it is.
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

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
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

// The limits of a number attribute, both included: `range{1, 127}`, `range{-1.0, 1.0}`.
template <class T>
struct range {
    T low;
    T high;
};
template <class T>
range(T, T) -> range<T>;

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
    // The lowest and the highest value of a number attribute given a range; empty otherwise.
    virtual const atoms& range_limits() const = 0;
    virtual void create(orvel::t_class* c, orvel::method getter_routine, orvel::method setter_routine, bool glt) = 0;

protected:
    ~attribute_base() = default;
};

// What class registration tells the host about one attribute: the attribute itself, then its
// label, style, category, order, range ("min" and "max"), enumeration titles and, for user-interface classes, that it
// is saved with the patch. An attribute of visibility 2 is left out.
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

// An attribute applied on the main thread: an enumeration, an integer or a double.
template <class T>
class attribute<T, threadsafe::no> final : public attribute_base {
    static constexpr bool is_enumeration = std::is_enum_v<T>;
    static_assert((is_enumeration || std::is_same_v<T, std::int32_t> || std::is_same_v<T, double>)&&sizeof(T) >= 4,
                  "attributes of 32-bit enumerations, 32-bit integers or doubles");

    // Integers and enumerations are limited on the full host integer, before they are narrowed.
    using number = std::conditional_t<std::is_same_v<T, double>, double, orvel::t_atom_long>;

public:
    std::atomic<T> value{};
    const T default_value;
    atoms range_atoms;
    std::vector<T> enum_values;
    std::vector<std::string> enum_titles;
    attribute_threadsafe_helper<T, threadsafe::no> applier{this};

    template <class... Options>
    attribute(object_base* owner, const std::string& name, T default_value, const kelm::title& title,
              const kelm::description& description, Options&&... options)
        : attribute_base{*owner, name}, default_value{default_value} {
        owner->attributes[name] = this;
        datatype = std::is_same_v<T, double> ? k_sym_float64 : k_sym_long;
        style = name == "fontname" ? style::font : style::none;
        this->title = symbol{title.text};
        this->description = description.text;
        (handle_argument(std::forward<Options>(options)), ...);
        for (std::size_t i = 0; i < enum_titles.size(); ++i)
            enum_values.push_back(static_cast<T>(i));
        if (!enum_values.empty())
            highest = static_cast<number>(enum_values.size() - 1);
        set(atoms{as_atom(default_value)}, false, false);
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

    // The value now, on any thread.
    T get() const noexcept { return value.load(); }

    // Puts the declared default back, as if it were set from outside.
    void reset() { *this = atoms{as_atom(default_value)}; }

    operator atoms() const override {
        if (getter)
            return getter();
        return atoms{as_atom(value.load())};
    }

    std::string range_string() override {
        std::string range;
        if constexpr (is_enumeration)
            for (const T v : enum_values)
                range += '"' + range_string_item(*this, v) + "\" ";
        return range;
    }

    const atoms& range_limits() const override { return range_atoms; }

    void create(orvel::t_class* c, orvel::method getter_routine, orvel::method setter_routine, bool glt) override;

    // The value an atom asks for, within the limits; none for a float that is not a number.
    std::optional<T> limited(const orvel::t_atom& a) const noexcept {
        if constexpr (std::is_same_v<T, double>) {
            const double v = orvel::atom_getfloat(&a);
            if (std::isnan(v))
                return std::nullopt;
            return std::clamp(v, lowest, highest);
        } else {
            return static_cast<T>(std::clamp(orvel::atom_getlong(&a), lowest, highest));
        }
    }

private:
    // An enumeration counts from 0; without titles its only upper limit is the 32-bit one.
    using stored = std::conditional_t<is_enumeration, std::int32_t, T>;
    number lowest = is_enumeration ? number{0} : static_cast<number>(std::numeric_limits<stored>::lowest());
    number highest = static_cast<number>(std::numeric_limits<stored>::max());

    static atom as_atom(T v) noexcept {
        if constexpr (is_enumeration)
            return atom{static_cast<std::underlying_type_t<T>>(v)};
        else
            return atom{v};
    }

    void handle_argument(const kelm::setter& s) { setter = s.function; }
    void handle_argument(const std::vector<std::string>& titles) {
        static_assert(is_enumeration, "titles name the values of an enumeration");
        enum_titles = titles;
    }
    template <class Limit>
    void handle_argument(const range<Limit>& limits) {
        static_assert(!is_enumeration && std::is_convertible_v<Limit, T>, "a range limits a number of its type");
        lowest = static_cast<number>(static_cast<T>(limits.low));
        highest = static_cast<number>(static_cast<T>(limits.high));
        if (!(lowest <= highest))
            throw std::invalid_argument("attribute " + name.text() + ": its range ends below where it starts");
        range_atoms = atoms{as_atom(static_cast<T>(limits.low)), as_atom(static_cast<T>(limits.high))};
    }
};

template <class T>
void attribute_threadsafe_helper_do_set(attribute_threadsafe_helper<T, threadsafe::no>& applier, const atoms& args) {
    auto& a = *applier.target;
    if (args.empty())
        return;
    std::optional<T> wanted;
    if (a.setter) {
        const atoms result = a.setter(args);
        if (!result.empty())
            wanted = a.limited(result.front());
    } else if (args.front().type() == orvel::atomtype_sym) {
        const symbol title{args.front()};
        for (std::size_t i = 0; i < a.enum_titles.size() && !wanted; ++i)
            if (symbol{a.enum_titles[i]} == title)
                wanted = static_cast<T>(i);
    } else {
        wanted = a.limited(args.front());
    }
    if (wanted)
        a.value = *wanted;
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
