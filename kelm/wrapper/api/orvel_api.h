#pragma once

// The host interface: the types and functions of the Orvel host that a plug-in calls.
//
// Everything is declared with C linkage, so the plug-in imports the functions by their plain
// names from the host's API library (OrvelAPI). The declarations live in `qnw::orvel` for the
// C++ side; the linkage names carry no namespace.
//
// The widths follow the host: its integer is 64 bits wide, and 32 bits on 32-bit Windows, where
// the value cell is also packed into 6 bytes. The platform `long` appears where the host takes
// one; it is 32 bits on Windows.

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
#if defined(ORVEL_API_BUILD)
#define ORVEL_API __declspec(dllexport)
#else
#define ORVEL_API __declspec(dllimport)
#endif
#else
#define ORVEL_API __attribute__((visibility("default")))
#endif

namespace qnw::orvel {

#if defined(_WIN32) && !defined(_WIN64)
#define ORVEL_PACKED_ATOMS 1
using t_atom_long = std::int32_t;
using t_atom_float = float;
#else
#define ORVEL_PACKED_ATOMS 0
using t_atom_long = std::int64_t;
using t_atom_float = double;
#endif

using t_ptr_uint = std::uintptr_t; // also the host's date value: only its order means anything
using t_fourcc = std::uint32_t;    // a four-character file type code
using t_orvel_err = std::int64_t;  // 0 is success

// A generic function pointer, the form in which routines are handed to the host. The host
// calls each through the signature its registration implies.
using method = void (*)(void);

struct t_class; // opaque

// The header at the start of every host object, boxes included. Host-owned: a plug-in never
// reads or writes it.
struct t_object {
    t_class* o_class;
    void* o_host;
};

struct t_symbol {
    const char* s_name; // the interned text, owned by the host, never freed
    t_object* s_thing;  // the object currently bound to this name, or null
};

struct t_dictionary; // a host object: freed with object_free
struct t_qelem;      // opaque

struct t_pt {
    double x;
    double y;
};

enum e_atomtype : short {
    atomtype_nothing = 0,
    atomtype_long = 1,
    atomtype_float = 2,
    atomtype_sym = 3,
    atomtype_obj = 4,
};

union t_word {
    t_atom_long w_long;
    t_atom_float w_float;
    t_symbol* w_sym;
    t_object* w_obj;
};

#if ORVEL_PACKED_ATOMS
#pragma pack(push, 2)
#endif
struct t_atom {
    short a_type;
    t_word a_w;
};
#if ORVEL_PACKED_ATOMS
#pragma pack(pop)
#endif

#if ORVEL_PACKED_ATOMS
static_assert(sizeof(t_atom_long) == 4);
static_assert(sizeof(t_atom) == 6 && offsetof(t_atom, a_w) == 2);
#else
static_assert(sizeof(t_atom_long) == 8);
static_assert(sizeof(t_atom) == 16 && offsetof(t_atom, a_w) == 8);
#endif

// Method argument codes for class_addmethod.
enum e_methodtype : short {
    methodtype_none = 0,   // no argument
    methodtype_long = 1,   // one integer
    methodtype_float = 2,  // one float
    methodtype_sym = 3,    // one symbol
    methodtype_gimme = 8,  // selector, count and atoms
    methodtype_direct = 9, // called by the host itself with native arguments
};

// Routine signatures, as the host calls them.
using new_routine = void* (*)(t_symbol* name, long argc, t_atom* argv);
using free_routine = void (*)(t_object* x);
using attr_get_routine = t_orvel_err (*)(t_object* x, t_object* attr, long* argc, t_atom** argv);
using attr_set_routine = t_orvel_err (*)(t_object* x, t_object* attr, long argc, t_atom* argv);
using getname_routine = t_symbol* (*)(t_object* attr);
using qelem_routine = void (*)(void* context);

constexpr long attr_flag_readonly = 0x202; // neither the user nor the patch may set it

extern "C" {

// Symbols and atoms.
ORVEL_API t_symbol* gensym(const char* text);
ORVEL_API t_symbol* gensym_tr(const char* text);
ORVEL_API t_orvel_err atom_setlong(t_atom* a, t_atom_long value);
ORVEL_API t_orvel_err atom_setfloat(t_atom* a, double value);
ORVEL_API t_orvel_err atom_setsym(t_atom* a, t_symbol* value);
ORVEL_API t_orvel_err atom_setobj(t_atom* a, void* value);
ORVEL_API t_atom_long atom_getlong(const t_atom* a);
ORVEL_API t_atom_float atom_getfloat(const t_atom* a);
ORVEL_API t_symbol* atom_getsym(const t_atom* a);

// Classes. class_new takes (name, new, free, record size, menu, type, 0) with type 8: the new
// routine gets the typed name, a count and atoms. class_addmethod takes (class, routine, name,
// type code, 0).
ORVEL_API t_class* class_new(const char* name, method new_fn, method free_fn, long size, method menu_fn, long type,
                             ...);
ORVEL_API t_orvel_err class_addmethod(t_class* c, method fn, const char* name, ...);
ORVEL_API t_orvel_err class_register(t_symbol* name_space, t_class* c);
ORVEL_API t_object* attr_offset_new(const char* name, t_symbol* type, long flags, method getter, method setter,
                                    long offset);
ORVEL_API t_orvel_err class_addattr(t_class* c, t_object* attr);
ORVEL_API t_orvel_err class_time_addattr(t_class* c, const char* name, const char* title, long flags);
// Editor properties of an attribute. The format of _format reads one argument per letter:
// 's' a t_symbol*, 'l' a t_atom_long, 'f' a double.
ORVEL_API t_orvel_err class_attr_addattr_format(t_class* c, const char* attr, const char* property, t_symbol* type,
                                                long flags, const char* format, ...);
ORVEL_API t_orvel_err class_attr_addattr_parse(t_class* c, const char* attr, const char* property, t_symbol* type,
                                               long flags, const char* text);
ORVEL_API t_orvel_err class_attr_addattr_atoms(t_class* c, const char* attr, const char* property, t_symbol* type,
                                               long flags, long argc, t_atom* argv);

// Instances.
ORVEL_API void* object_alloc(t_class* c);
ORVEL_API t_orvel_err object_free(void* x);
ORVEL_API void* proxy_new(void* x, long index, long* stuffloc);
ORVEL_API long proxy_getinlet(t_object* x);
ORVEL_API void* outlet_new(void* x, const char* type);
ORVEL_API void* outlet_int(void* outlet, t_atom_long value);
ORVEL_API long attr_args_offset(long argc, t_atom* argv);
ORVEL_API void attr_args_process(void* x, long argc, t_atom* argv);
ORVEL_API t_orvel_err object_attr_setvalueof(void* x, t_symbol* name, long argc, t_atom* argv);
ORVEL_API method object_getmethod(void* x, t_symbol* name);
ORVEL_API void* object_attach_byptr_register(void* x, void* registered, t_symbol* name_space);
ORVEL_API t_dictionary* object_dictionaryarg(long argc, t_atom* argv);
ORVEL_API t_orvel_err attr_dictionary_process(void* x, t_dictionary* d);
ORVEL_API void jbox_ready(void* x);
ORVEL_API void* sysmem_newptr(long size);
ORVEL_API void sysmem_freeptr(void* p);
ORVEL_API t_dictionary* dictionary_new(void);
ORVEL_API t_dictionary* dictobj_findregistered_retain(t_symbol* name);
ORVEL_API t_orvel_err dictobj_release(t_dictionary* d);

// Console. The text is shown as one line, exactly as given: it is data, not a format.
ORVEL_API void object_post(t_object* x, const char* text);
ORVEL_API void object_error(t_object* x, const char* text);

// Threads.
ORVEL_API long systhread_ismainthread(void);
ORVEL_API long systhread_istimerthread(void);
ORVEL_API t_qelem* qelem_new(void* context, method fn);
ORVEL_API void qelem_set(t_qelem* q);
ORVEL_API void qelem_free(t_qelem* q);

// Paths. The functions that return a short report success with 0.
ORVEL_API short locatefile_extended(char* name, short* path_id, t_fourcc* type, const t_fourcc* types,
                                    short type_count);
ORVEL_API void typelist_make(t_fourcc* types, long include, short* count);
ORVEL_API short path_toabsolutesystempath(short path_id, const char* name, char* out);
ORVEL_API short path_nameconform(const char* in, char* out, long style, long type);
ORVEL_API short path_frompathname(const char* path_name, short* path_id, char* file_name);
ORVEL_API short path_createfolder(short parent_id, const char* name, short* new_id);
ORVEL_API short path_getmoddate(short path_id, t_ptr_uint* date);
ORVEL_API short path_getfilemoddate(const char* name, short path_id, t_ptr_uint* date);

} // extern "C"

constexpr std::size_t max_path_chars = 2048; // path buffers, terminator included

} // namespace qnw::orvel
