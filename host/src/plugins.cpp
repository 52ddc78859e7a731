// Plug-ins: loading a plug-in by its class name, as a host does the first time a box of that
// class is made.
//
// The file is class_name + the plug-in extension, looked up in the search folders (paths.cpp);
// a class name that would lead out of them is a missing file, so the plug-in code that runs is
// always code the user put in a search folder.
// It is opened, its plain symbol ext_main is looked up and called once with the library handle;
// ext_main registers the class. A plug-in is opened and ext_main called at most once per class
// name for the life of the process (reset() keeps plug-ins), also when its ext_main did not
// register the class: a second load then reports that again without calling ext_main. Only an
// ext_main that throws is entered again by a later load, as its registration did not finish.
// A failure to find, open or enter the plug-in is a plugin_error; one to find it names the
// folders searched.

#include "dynlib.h"
#include "paths.h"

#include "orvel_host/host.h"

#include "orvel_api.h"

#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvel_host {
namespace {

struct loaded_plugin {
    std::string file;
    void* library;
};

struct plugin_table {
    std::mutex mutex; // one load at a time: ext_main runs under it
    std::map<std::string, loaded_plugin> loaded;
};

plugin_table& plugins() {
    static auto* t = new plugin_table; // libraries are never closed
    return *t;
}

using entry_point = void (*)(void*);

// Where a plug-in file was looked for, to end the message that it was not found.
std::string searched() {
    const std::vector<std::string> folders = paths::search_folders();
    if (folders.empty())
        return ": there is no search folder";
    std::string text = folders.size() == 1 ? " in the search folder " : " in the search folders ";
    for (std::size_t i = 0; i < folders.size(); ++i)
        text += (i == 0 ? "" : ", ") + folders[i];
    return text;
}

} // namespace

t_class* load_plugin(const std::string& class_name) {
    if (t_class* c = find_class(class_name, "box"))
        return c;
    plugin_table& t = plugins();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (t.loaded.count(class_name)) {
        if (t_class* c = find_class(class_name, "box"))
            return c;
        throw plugin_error("plug-in " + t.loaded[class_name].file + " registered no box class " + class_name);
    }
    const std::optional<std::string> file = paths::find_plugin_file(class_name);
    if (!file)
        throw plugin_error("no plug-in file " + class_name + paths::plugin_extension() + searched());
    std::string error;
    void* library = dynlib::open(*file, &error);
    if (!library)
        throw plugin_error("cannot open " + *file + ": " + error);
    void* address = dynlib::symbol(library, "ext_main", &error);
    if (!address)
        throw plugin_error("plug-in " + *file + " has no ext_main: " + error);
    t.loaded[class_name] = loaded_plugin{*file, library};
    try {
        reinterpret_cast<entry_point>(address)(library);
    } catch (const std::exception& e) {
        t.loaded.erase(class_name); // a later load enters the plug-in again
        throw plugin_error("ext_main of " + *file + " failed: " + e.what());
    } catch (...) {
        t.loaded.erase(class_name);
        throw;
    }
    if (t_class* c = find_class(class_name, "box"))
        return c;
    throw plugin_error("plug-in " + *file + " registered no box class " + class_name);
}

std::optional<std::string> plugin_file(const std::string& class_name) {
    plugin_table& t = plugins();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto found = t.loaded.find(class_name);
    if (found == t.loaded.end())
        return std::nullopt;
    return found->second.file;
}

} // namespace orvel_host
