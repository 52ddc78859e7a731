// Fuzzing zor.solokey with whatever a patch can send it, through the stand-in host.
//
// An input is read as a run of messages. Each message is a selector byte, an inlet byte, an
// atom count and the atoms; an atom is a type byte and its value, taken either from the input
// or from a table of edge values (the extreme integers, NaN, the infinities, huge floats, the
// mode names). Selectors are the ones the object answers, its attribute names, names it does
// not know, and any text the input spells. A selector byte with its top bit set is sent from
// the host's timer thread; two selectors are not messages but turn the main loop, or free the
// box and make a new one with the message's atoms as its arguments.
//
// After every message the store must be whole and the modes must read back within their
// ranges; anything else aborts, which the fuzzer reports as a crash with the input that did it.
// The class is compiled into this program and registered as the plug-in registers it, so the
// fuzzer sees the coverage of the object and the framework.

#include "solokey.h"
#include "store_invariants.h"

#include "kelm/wrapper/registration.h"
#include "orvel_host/host.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

namespace {

using orvel_host::t_atom;
using orvel_host::t_atom_long;
using orvel_host::t_object;

// Reads the input front to back; past its end every read gives zeros.
class input_reader {
public:
    input_reader(const std::uint8_t* data, std::size_t size) : data_{data}, size_{size} {}

    bool done() const { return offset_ >= size_; }

    std::uint8_t byte() { return offset_ < size_ ? data_[offset_++] : 0; }

    template <class T>
    T value() {
        unsigned char raw[sizeof(T)] = {};
        for (unsigned char& b : raw)
            b = byte();
        T result;
        std::memcpy(&result, raw, sizeof(T));
        return result;
    }

    std::string text(std::size_t max_length) {
        std::string s(byte() % (max_length + 1), '\0');
        for (char& c : s)
            c = static_cast<char>(byte());
        return s;
    }

    template <class T, std::size_t N>
    const T& pick(const T (&table)[N]) {
        return table[byte() % N];
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

constexpr const char* new_box_op = "<new box>";
constexpr const char* turn_op = "<main loop turn>";

const char* const selectors[] = {
    "int",    "float",   "list",       "clear",  "legatomode", "priority", "anything",         "bang",     "set",   "",
    "number", "integer", "dictionary", "notify", "assist",     "getname",  "orvelclass_setup", new_box_op, turn_op,
};

const std::int64_t edge_integers[] = {
    0,
    1,
    -1,
    2,
    3,
    127,
    128,
    255,
    -128,
    std::numeric_limits<std::int32_t>::min(),
    std::numeric_limits<std::int32_t>::max(),
    std::int64_t{1} << 32,
    (std::int64_t{1} << 32) + 60,
    -(std::int64_t{1} << 32),
    std::numeric_limits<std::int64_t>::min(),
    std::numeric_limits<std::int64_t>::max(),
};

const double edge_floats[] = {
    0.0,
    -0.0,
    0.5,
    -0.5,
    60.7,
    -2.7,
    1e300,
    -1e300,
    9.3e18,
    -9.3e18,
    2147483648.0,
    -2147483649.0,
    std::numeric_limits<double>::quiet_NaN(),
    -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::max(),
};

const char* const edge_symbols[] = {
    "", "Overlap", "Last Note", "High Note", "@legatomode", "@priority", "legatomode", "clear", "1", "-1", "2.5",
};

// An atom of any type; an object atom is null or `self`.
t_atom readAtom(input_reader& in, t_object* self) {
    switch (in.byte() % 10) {
    case 0:
        return orvel_host::make_int(static_cast<std::int8_t>(in.byte()));
    case 1:
        return orvel_host::make_int(in.value<t_atom_long>());
    case 2:
        return orvel_host::make_int(static_cast<t_atom_long>(in.pick(edge_integers)));
    case 3:
        return orvel_host::make_float(in.value<double>());
    case 4:
        return orvel_host::make_float(in.pick(edge_floats));
    case 5:
        return orvel_host::make_symbol(in.pick(edge_symbols));
    case 6:
        return orvel_host::make_symbol(in.text(16));
    case 7:
        return orvel_host::make_object(nullptr);
    case 8:
        return orvel_host::make_object(self);
    default:
        return t_atom{}; // no value at all
    }
}

[[noreturn]] void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz_messages: %s\n", what.c_str());
    std::abort();
}

void checkMode(t_object* box, const char* name) {
    const std::vector<t_atom> value = orvel_host::get_attribute(box, name);
    if (value.size() != 1 || value[0].a_type != qnw::orvel::atomtype_long || value[0].a_w.w_long < 0 ||
        value[0].a_w.w_long > 2)
        fail(std::string(name) + " reads back out of its range");
}

void checkBox(t_object* box) {
    const zor::solokey& object = qnw::kelm::record_of<zor::solokey>(box)->object();
    if (const std::string fault = zor::testing::storeFault(object.voice.note_store); !fault.empty())
        fail(fault);
    checkMode(box, "legatomode");
    checkMode(box, "priority");
}

// A box of the class must be made from any arguments: when they are refused, without them.
t_object* newBox(std::vector<t_atom> args) {
    if (t_object* box = orvel_host::new_box("zor.solokey", std::move(args)))
        return box;
    t_object* box = orvel_host::new_box("zor.solokey");
    if (!box)
        fail("no box without arguments");
    return box;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The object's console lines are echoed to the standard streams; the fuzzer's own output and
    // the sanitizers' reports go to the file descriptors, which stay open.
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
    orvel_host::start();
    qnw::kelm::wrap_as_orvel_external<zor::solokey>("solokey", "source/projects/zor.solokey/zor.solokey.cpp", nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvel_host::reset();
    t_object* box = newBox({});
    input_reader in{data, size};
    while (!in.done()) {
        const std::uint8_t op = in.byte();
        const bool from_timer = (op & 0x80) != 0;
        const long inlet = in.byte() % 3;
        const std::string selector = op % 0x40 < std::size(selectors) ? selectors[op % 0x40] : in.text(12);
        // The arguments of a new box never point at the box it replaces.
        t_object* self = selector == new_box_op ? nullptr : box;
        std::vector<t_atom> atoms(in.byte() % 6);
        for (t_atom& a : atoms)
            a = readAtom(in, self);

        if (selector == new_box_op) {
            orvel_host::free_box(box);
            box = newBox(std::move(atoms));
        } else if (selector == turn_op) {
            orvel_host::run_main_loop_turn();
        } else {
            orvel_host::send(box, inlet, selector, std::move(atoms),
                             from_timer ? orvel_host::thread::timer : orvel_host::thread::main);
        }
        checkBox(box);
    }
    orvel_host::run_main_loop_until_idle();
    checkBox(box);
    return 0;
}
