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
#include "kelm/wrapper/dispatch.h"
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

template <class Routine>
orvel::method as_method(Routine routine) noexcept {
    return reinterpret_cast<orvel::method>(routine);
}

template <class T>
void bind_message(orvel::t_class* c, const std::string& key, const message_base& message) {
    const auto bind = [c, &key](orvel::method dispatcher, short type_code) {
        orvel::class_addmethod(c, dispatcher, key.c_str(), static_cast<int>(type_code), 0);
    };
    if (key == "bang")
        bind(as_method(&wrapper_method_zero<T, wrapper_message_name_bang>), 0);
    else if (key == "dblclick")
        bind(as_method(&wrapper_method_zero<T, wrapper_message_name_dblclick>), 9);
    else if (key == "okclose")
        bind(as_method(&wrapper_method_zero<T, wrapper_message_name_okclose>), 9);
    else if (key == "edclose")
        bind(as_method(&wrapper_method_zero<T, wrapper_message_name_edclose>), 9);
    else if (key == "loadbang")
        bind(as_method(&wrapper_method_zero<T, wrapper_message_name_loadbang>), 9);
    else if (key == "anything")
        bind(as_method(&wrapper_method_anything<T, wrapper_message_name_anything>), 8);
    else if (key == "int")
        bind(as_method(&wrapper_method_int<T, wrapper_message_name_int>), 1);
    else if (key == "float")
        bind(as_method(&wrapper_method_float<T, wrapper_message_name_float>), 2);
    else if (key == "dictionary")
        bind(as_method(&wrapper_method_dictionary<T, wrapper_message_name_dictionary>), 3);
    else if (key == "appendtodictionary")
        bind(as_method(&wrapper_method_ptr<T, wrapper_message_name_appendtodictionary>), 9);
    else if (key == "notify")
        bind(as_method(&wrapper_method_self_sym_sym_ptr_ptr___err<T, wrapper_message_name_notify>), 9);
    else if (key == "patchlineupdate")
        bind(as_method(&wrapper_method_self_ptr_long_ptr_long_ptr_long<T, wrapper_message_name_patchlineupdate>), 9);
    else if (key == "fileusage")
        bind(as_method(&wrapper_method_ptr<T, wrapper_message_name_fileusage>), 9);
    else if (key == "paint")
        bind(as_method(&wrapper_method_self_ptr<T, wrapper_message_name_paint>), 9);
    else if (key == "mouseenter")
        bind(as_method(&wrapper_method_self_ptr_pt_long<T, wrapper_message_name_mouseenter>), 9);
    else if (key == "mouseleave")
        bind(as_method(&wrapper_method_self_ptr_pt_long<T, wrapper_message_name_mouseleave>), 9);
    else if (key == "mousedown")
        bind(as_method(&wrapper_method_self_ptr_pt_long<T, wrapper_message_name_mousedown>), 9);
    else if (key == "mouseup")
        bind(as_method(&wrapper_method_self_ptr<T, wrapper_message_name_mouseup>), 9);
    else if (key == "mousedragdelta")
        bind(as_method(&wrapper_method_self_ptr_pt_long<T, wrapper_message_name_mousedragdelta>), 9);
    else if (key == "mousedoubleclick")
        bind(as_method(&wrapper_method_self_ptr_pt_long<T, wrapper_message_name_mousedoubleclick>), 9);
    else if (key == "dspsetup" || key == "orvelclass_setup")
        return; // the host calls these itself, at setup; never methods
    else
        bind(as_method(&wrapper_method_generic<T>), static_cast<short>(message.type));
}

template <class T>
orvel::t_class* wrap_as_orvel_external_common(T& prototype, const char* type_name, const char* source_path,
                                              void* /*host*/) {
    std::string class_name = class_name_from_path(source_path);
    orvel::t_class* c = orvel::class_new(class_name.c_str(), as_method(&wrapper_new<T>), as_method(&wrapper_free<T>),
                                         static_cast<long>(sizeof(kelmwrap<T>)), nullptr, 8, 0);

    const auto& messages = prototype.messages;
    for (const auto& [key, message] : messages) {
        bind_message<T>(c, key, *message);
        if (key == "float" && messages.count("int") == 0)
            orvel::class_addmethod(c, as_method(&wrapper_method_int<T, wrapper_message_name_float>), "int", 1, 0);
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
    orvel::class_addmethod(c, as_method(&wrapper_method_assist<T>), "assist", 9, 0);
    orvel::class_register(orvel::CLASS_BOX, c);
    this_class<T> = c;
    prototype.try_call("orvelclass_setup", atoms{atom{reinterpret_cast<orvel::t_object*>(c)}});
}

} // namespace qnw::kelm
