#pragma once

// The control API of the stand-in host: what a test or the runner does with the host that a
// user or the host itself would do in a real session. Start it, point it at plug-in folders,
// load plug-ins, ask what a class registered, and (patch.h) build a patch of boxes, send them
// messages from the host's threads and watch what comes out; console.h reads the console,
// threads.h runs code on the host's threads and turns its main loop.
//
// These names are the stand-in's own (namespace orvel_host); the plug-in never sees them. The
// plug-in sees only the Orvel functions of orvel_api.h, which the same library exports.

#include "orvel_host/console.h"
#include "orvel_host/export.h"
#include "orvel_host/patch.h"
#include "orvel_host/threads.h"
#include "orvel_host/types.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvel_host {

// ---- Session -----------------------------------------------------------------------------------

// The calling thread becomes the host's main thread; the host's timer thread starts; a host
// application object is bound to the symbol "orvel". Calling it again on the main thread does
// nothing; calling it on another thread while the host runs is a std::logic_error.
ORVEL_HOST_API void start();

// Stops the timer thread and unbinds "orvel"; afterwards no thread is the main or the timer
// thread. Boxes and the rest stay (reset() clears them). Runs also at process exit.
ORVEL_HOST_API void stop();

// Back to an empty patch: frees every box (newest first, through its class's free routine),
// then forgets connections, outlet and console observers, pending qelems, named dictionaries,
// symbol bindings made with bind(), search folders and path faults, the fill pattern of
// new records, and the console lines.
// Loaded plug-ins and registered classes stay: a plug-in registers once per process.
ORVEL_HOST_API void reset();

// Whether start() has run and stop() has not.
ORVEL_HOST_API bool running();

// The host application object bound to "orvel" while the host runs (null before start()).
ORVEL_HOST_API t_object* application();

// ---- Search folders (forwarded to the path side) ----------------------------------------------

ORVEL_HOST_API void add_search_folder(const std::string& folder);
ORVEL_HOST_API std::vector<std::string> search_folders();
// The extension of plug-in files: ".so", on Windows ".qxo64" (".qxo" in 32-bit builds).
ORVEL_HOST_API std::string plugin_extension();
// The first plug-in file class_name + plugin_extension() in the search folders, if any.
ORVEL_HOST_API std::optional<std::string> find_plugin_file(const std::string& class_name);
// The folder a path id names, if any.
ORVEL_HOST_API std::optional<std::string> folder_of(short path_id);
// While set, that path function (path_fault, types.h) reports failure without doing anything.
ORVEL_HOST_API void set_path_fault(path_fault which, bool failing);

// ---- Plug-ins and classes ----------------------------------------------------------------------

// Why a plug-in could not be loaded: no file, a library that does not open, no ext_main, or an
// ext_main that registered no box class of that name.
class plugin_error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The box class named class_name, loading its plug-in first when it is not registered yet:
// finds class_name + plugin_extension() in the search folders, opens it, calls its ext_main
// with the library handle. A plug-in is opened and its ext_main called once per process (only
// an ext_main that threw is entered again by a later load). Throws plugin_error.
ORVEL_HOST_API t_class* load_plugin(const std::string& class_name);

// The absolute path of the file a loaded plug-in came from, if it was loaded.
ORVEL_HOST_API std::optional<std::string> plugin_file(const std::string& class_name);

// The class registered under that name in that namespace, or null.
ORVEL_HOST_API t_class* find_class(const std::string& name, const std::string& name_space = "box");

struct method_info {
    std::string name;
    long type; // the class_addmethod type code
};

struct property_info {
    std::string name;
    std::string type;
    long flags;
    std::vector<t_atom> atoms;
    std::optional<std::string> text; // the raw text, for properties given as text
};

struct attribute_info {
    std::string name;
    std::string type; // "long", "time", ...
    long flags;
    bool has_getter;
    bool has_setter;
    long offset;
    std::string title;                     // time attributes only
    std::vector<property_info> properties; // in the order they were added
};

struct class_info {
    std::string name;
    std::string name_space; // empty while not registered
    long record_size;
    bool has_free;
    std::vector<method_info> methods;       // in the order first added
    std::vector<attribute_info> attributes; // in the order added
};

// What a class registered. Throws std::invalid_argument for a null class.
ORVEL_HOST_API class_info describe(const t_class* c);

// The routine registered under that name in the class, of any type code (type 9 included,
// which a patch cannot reach), with its type code in *type when given; null when none.
ORVEL_HOST_API method find_method(const t_class* c, const std::string& name, long* type = nullptr);

} // namespace orvel_host
