#pragma once

// The framework half of every instance.
//
// An object class derives from `object<T>`, which derives from `object_base`. While the object
// class's members are constructed, each inlet, outlet, argument, message and attribute enters
// itself into one of the registries here; nothing talks to the host yet. Instance creation then
// asks the base for the host inlets and outlets. The registries only point at the members,
// which the object class owns.
//
// The instance's host record reaches the host only through `host_handle()`, which gives the
// record when `marker` holds the marker value and null otherwise. Instance creation provides
// both before the object is constructed, through `instance_construction`; an object built any
// other way (the prototype that registration builds) never hands a record to the host.

#include "kelm/atoms.h"
#include "kelm/symbol.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace qnw::kelm {

class port;
class inlet_base;
class outlet_base;
class argument_base;
class message_base;
class attribute_base;

// Any fixed value of the platform long's width; the same in creation and in every check.
constexpr long instance_marker = 0x6B656C6D; // "kelm"

class object_base {
public:
    orvel::t_object* host_object;
    long marker;
    bool initializing = true;
    bool initialized = false;
    std::vector<inlet_base*> inlets;
    std::vector<outlet_base*> outlets;
    std::vector<argument_base*> arguments;
    std::map<std::string, message_base*> messages;
    std::map<std::string, attribute_base*> attributes;
    orvel::t_dictionary* state;
    bool owns_state;
    symbol creation_name;

    object_base();
    object_base(const object_base&) = delete;
    object_base& operator=(const object_base&) = delete;
    virtual ~object_base();

    // A video-matrix class applies attribute values on whatever thread sets them.
    virtual bool is_glint_class() const = 0;
    // A user-interface class draws in its box and saves its attributes with the patch.
    virtual bool is_ui_class() const = 0;
    // The host class registered for this object's class; null before registration.
    virtual orvel::t_class* host_class() const = 0;

    orvel::t_object* host_handle() const noexcept { return marker == instance_marker ? host_object : nullptr; }

    void create_inlets();
    void create_outlets();
    void process_arguments(const atoms& args);

    // Enters a message under its key, replacing one entered before under the same key.
    void register_message(const std::string& key, message_base* message);

    // The message registered under this interned name, or null: a scan of a short contiguous
    // list comparing pointers, cheap enough for every delivery.
    message_base* find_message(orvel::t_symbol* name) const noexcept {
        for (const auto& [key, message] : message_index_)
            if (key == name)
                return message;
        return nullptr;
    }

    // Calls the message registered under exactly this name; an empty list when there is none.
    atoms try_call(const std::string& name, const atoms& args);

private:
    std::vector<std::pair<orvel::t_symbol*, message_base*>> message_index_; // `messages`, by symbol
};

// Hands the host record to the next object_base constructed on this thread. Instance creation
// holds one around constructing the object inside its record; without one, an object's host
// record is null and its marker 0.
class instance_construction {
public:
    explicit instance_construction(orvel::t_object* record) noexcept;
    ~instance_construction();
    instance_construction(const instance_construction&) = delete;
    instance_construction& operator=(const instance_construction&) = delete;

private:
    orvel::t_object* previous_;
};

} // namespace qnw::kelm
