// The platform's library loader, and nothing else: dlopen and dlsym here, LoadLibrary and
// GetProcAddress on Windows. A library stays open for the life of the process: the classes it
// registered point into it.

#include "dynlib.h"

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace orvel_host::dynlib {

#if defined(_WIN32)

namespace {
std::string last_error() {
    return "Windows error " + std::to_string(static_cast<unsigned long>(GetLastError()));
}
} // namespace

void* open(const std::string& path, std::string* error) {
    HMODULE library = LoadLibraryA(path.c_str());
    if (!library && error)
        *error = last_error();
    return reinterpret_cast<void*>(library);
}

void* symbol(void* library, const char* name, std::string* error) {
    FARPROC address = GetProcAddress(reinterpret_cast<HMODULE>(library), name);
    if (!address && error)
        *error = last_error();
    return reinterpret_cast<void*>(address);
}

#else

void* open(const std::string& path, std::string* error) {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library && error) {
        const char* message = dlerror();
        *error = message ? message : "dlopen failed";
    }
    return library;
}

void* symbol(void* library, const char* name, std::string* error) {
    dlerror();
    void* address = dlsym(library, name);
    if (!address && error) {
        const char* message = dlerror();
        *error = message ? message : "no such symbol";
    }
    return address;
}

#endif

} // namespace orvel_host::dynlib
