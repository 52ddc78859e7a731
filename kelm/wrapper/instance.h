#pragma once

// The routines the host calls to make and free an instance.
//
// `wrapper_new` builds the object inside a host record in two phases: construction registers
// the members; then come the object arguments, the proxy inlets, the host outlets, and last the
// attribute arguments. An error anywhere in that is posted to the console and the record goes
// back to the host, with the object destroyed only if it was built: no exception reaches the
// host (host_boundary.h).

#include "kelm/object_base.h"
#include "kelm/symbols.h"
#include "kelm/this_class.h"
#include "kelm/wrapper/host_boundary.h"
#include "kelm/wrapper/kelmwrap.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace qnw::kelm {

// A creation that failed: its error is posted, and the record goes back to the host.
template <class T>
void* give_back(kelmwrap<T>* record, const char* error) noexcept {
    orvel::object_error(nullptr, error);
    if (record)
        orvel::object_free(record);
    return nullptr;
}

template <class T>
void* wrapper_new(orvel::t_symbol* name, long count, orvel::t_atom* args) {
    kelmwrap<T>* record = nullptr;
    try {
        const long object_count = orvel::attr_args_offset(count, args);
        record = static_cast<kelmwrap<T>*>(orvel::object_alloc(this_class<T>));
        if (!record)
            throw std::runtime_error("could not allocate an instance record");
        record->constructed = false; // the host does not promise a zero-filled record
        const atoms object_args(args, args + object_count);

        T* object = nullptr;
        {
            const instance_construction construction{record->record()};
            object = new (record->storage) T;
        }
        record->constructed = true;

        object->process_arguments(object_args);
        object->initialized = true;
        object->initializing = false;
        object->creation_name = symbol{name};
        object->create_inlets();
        object->create_outlets();

        const creation_errors attribute_errors;
        if (object->is_ui_class()) {
            if (orvel::t_dictionary* d = orvel::object_dictionaryarg(count, args)) {
                orvel::attr_dictionary_process(record, d);
                orvel::jbox_ready(record);
            }
        } else {
            orvel::object_attach_byptr_register(record, record, k_sym_box);
            orvel::attr_args_process(record, count, args);
        }
        attribute_errors.rethrow_first();
        return record;
    } catch (const std::exception& error) {
        return give_back(record, error.what());
    } catch (...) {
        return give_back(record, "unknown error");
    }
}

template <class T>
void wrapper_free(orvel::t_object* x) noexcept {
    kelmwrap<T>* record = record_of<T>(x);
    if (record->constructed) {
        record->object().~T();
        record->constructed = false;
    }
}

} // namespace qnw::kelm
