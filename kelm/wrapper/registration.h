#pragma once

// Registering an object class with the host, once per load of the plug-in.
//
// One prototype of the class is built in zero-filled storage, outside any host record, to read
// what the class declares: its messages become host methods through the dispatchers, its
// attributes host attributes with their editor properties. The reference page is brought up to
// date before the class is registered in the box namespace; the class is offered to an
// "orvelclass_setup" message after. The prototype is destroyed on every way out.

#include "kelm/attribute.h"
#include "kelm/doc/doc_update.h"
#include "kelm/symbols.h"
#include "kelm/this_class.h"
#include "kelm/wrapper/assist.h"
#include "kelm/wrapper/attribute_access.h"
#include "kelm/wrapper/class_name.h"
#include "kelm/wrapper/host_methods.h"
#include "kelm/wrapper/instance.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

// Marks a plug-in's entry point for export: the host finds `ext_main` by its plain name.
#if defined(_WIN32)
#define KELM_EXPORT extern "C" __declspec(dllexport)
#else
#define KELM_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace qnw::kelm {

inline void add_method(orvel::t_class* c, orvel::method routine, const char* name, orvel::e_methodtype type_code) {
    orvel::class_addmethod(c, routine, name, static_cast<int>(type_code), 0);
}

template <class T>
orvel::t_class* wrap_as_orvel_external_common(T& prototype, const char* type_name, const char* source_path,
                                              void* /*host*/) {
    std::string class_name = class_name_from_path(source_path);
    orvel::t_class* c = orvel::class_new(class_name.c_str(), as_method(&wrapper_new<T>), as_method(&wrapper_free<T>),
                                         static_cast<long>(sizeof(kelmwrap<T>)), nullptr, orvel::methodtype_gimme, 0);

    const auto& messages = prototype.messages;
    for (const auto& [key, message] : messages) {
        if (const host_method method = host_method_for<T>(key, *message); method.dispatcher)
            add_method(c, method.dispatcher, key.c_str(), method.type_code);
        // Integers reach a float message when the class has no integer message of its own.
        if (key == wrapper_message_name_float::name && messages.count(wrapper_message_name_int::name) == 0)
            add_method(c, as_method(&wrapper_method_int<T, wrapper_message_name_float>), wrapper_message_name_int::name,
                       orvel::methodtype_long);
    }

    for (const auto& entry : prototype.attributes)
        register_attribute(*entry.second, c, as_method(&kelm_attr_getter<T>), as_method(&kelm_attr_setter<T>));

    doc_update<T>(prototype, class_name, type_name);
    return c;
}

// Deletes a prototype built in zero-filled storage of its own.
template <class T>
struct prototype_deleter {
    void operator()(T* prototype) const {
        prototype->~T();
        ::operator delete(static_cast<void*>(prototype));
    }
};

template <class T>
void wrap_as_orvel_external(const char* type_name, const char* source_path, void* host, T* given_prototype = nullptr) {
    if (this_class<T>)
        return;

    std::unique_ptr<T, prototype_deleter<T>> built;
    if (!given_prototype) {
        void* storage = ::operator new(sizeof(T));
        std::memset(storage, 0, sizeof(T));
        try {
            built.reset(new (storage) T);
        } catch (...) {
            ::operator delete(storage);
            throw;
        }
    }
    T& prototype = given_prototype ? *given_prototype : *built;

    orvel::t_class* c = wrap_as_orvel_external_common<T>(prototype, type_name, source_path, host);
    add_method(c, as_method(&wrapper_method_assist<T>), "assist", orvel::methodtype_direct);
    orvel::class_register(orvel::CLASS_BOX, c);
    this_class<T> = c;
    prototype.try_call(wrapper_message_name_orvelclass_setup::name, atoms{atom{reinterpret_cast<orvel::t_object*>(c)}});
}

} // namespace qnw::kelm
