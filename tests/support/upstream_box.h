#pragma once

// A box upstream of the one under test, made by hand with the host's own functions: two
// untyped outlets, velocity (left) and note (right), that a test or a benchmark sends through
// with outlet_int, so values reach the box under test along the host's real delivery path.
// One upstream box at a time.

#include "orvel_host/host.h"

namespace zor::testing {

class upstream_box {
public:
    // Registers the class on first use and makes the box.
    static qnw::orvel::t_object* make() {
        using namespace qnw::orvel;
        static t_class* const cls = [] {
            t_class* c = class_new("zor.support.upstream", reinterpret_cast<method>(&construct), nullptr,
                                   sizeof(t_object), nullptr, 8, 0);
            class_register(gensym("box"), c);
            return c;
        }();
        class_of_box() = cls;
        return orvel_host::new_box("zor.support.upstream");
    }

    // Sends one note event the way a keyboard box would: velocity first, then the note.
    static void play(qnw::orvel::t_atom_long note, qnw::orvel::t_atom_long velocity) {
        qnw::orvel::outlet_int(velocity_outlet, velocity);
        qnw::orvel::outlet_int(note_outlet, note);
    }

private:
    static void* construct(qnw::orvel::t_symbol*, long, qnw::orvel::t_atom*) {
        void* x = qnw::orvel::object_alloc(class_of_box());
        note_outlet = qnw::orvel::outlet_new(x, nullptr);
        velocity_outlet = qnw::orvel::outlet_new(x, nullptr); // left of the note outlet
        return x;
    }

    static qnw::orvel::t_class*& class_of_box() {
        static qnw::orvel::t_class* c = nullptr;
        return c;
    }

    static inline void* velocity_outlet = nullptr;
    static inline void* note_outlet = nullptr;
};

} // namespace zor::testing
