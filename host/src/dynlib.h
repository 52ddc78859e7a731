#pragma once

// Inside the host: the one place that talks to the platform's library loader.

#include <string>

namespace orvel_host::dynlib {

// The opened library, or null with the loader's message in *error.
void* open(const std::string& path, std::string* error);

// The address of the plain (C) symbol, or null with the loader's message in *error.
void* symbol(void* library, const char* name, std::string* error);

} // namespace orvel_host::dynlib
