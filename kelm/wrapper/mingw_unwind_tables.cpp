// The unwind tables of a 32-bit MinGW plug-in that carries its own copy of the compiler runtime.
//
// The 32-bit runtime unwinds through tables that each module registers when it loads. A module
// linked with the static runtime registers its tables with the shared runtime DLL instead, when
// the process has loaded that DLL already (a host or test program built with the shared
// runtime). The plug-in's own unwinder then finds none of its frames, and the first exception
// it throws, even one it catches itself, ends the process. So when that DLL is there, the
// plug-in registers its tables a second time, with its own unwinder, and takes them back when
// it unloads. On a machine without that DLL, and on 64-bit Windows, whose unwinder reads the
// system's tables, there is nothing to do.
//
// The tables are the image's section that holds the frame description the shared runtime
// finds for a function of the plug-in.

#include <windows.h>

#include <cstdint>

extern "C" {
// The compiler runtime's registry of unwind tables (the copy linked into this plug-in).
void __register_frame_info(const void* tables, void* registration);
void* __deregister_frame_info(const void* tables);
}

extern "C" IMAGE_DOS_HEADER __ImageBase; // the plug-in's own image, as the linker names it

namespace {

constexpr const char* shared_runtime = "libgcc_s_dw2-1.dll";

struct eh_bases {
    void* text;
    void* data;
    void* function;
};
using find_fde_routine = const void* (*)(void* pc, eh_bases* bases);

// The start of the image section that holds `address`, or null when no section does.
const void* section_holding(const void* address) {
    auto* image = reinterpret_cast<const unsigned char*>(&__ImageBase);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + __ImageBase.e_lfanew);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    const auto offset = static_cast<std::uintptr_t>(static_cast<const unsigned char*>(address) - image);
    for (unsigned i = 0; i < headers->FileHeader.NumberOfSections; ++i, ++section) {
        if (offset >= section->VirtualAddress && offset < section->VirtualAddress + section->Misc.VirtualSize)
            return image + section->VirtualAddress;
    }
    return nullptr;
}

class own_unwind_tables {
public:
    own_unwind_tables() {
        HMODULE shared = ::GetModuleHandleA(shared_runtime);
        if (!shared)
            return;
        const auto find_fde = reinterpret_cast<find_fde_routine>(
            reinterpret_cast<void (*)()>(::GetProcAddress(shared, "_Unwind_Find_FDE")));
        if (!find_fde)
            return;
        eh_bases bases{};
        const void* description = find_fde(reinterpret_cast<void*>(&section_holding), &bases);
        if (!description)
            return;
        tables_ = section_holding(description);
        if (tables_)
            __register_frame_info(tables_, registration_);
    }
    ~own_unwind_tables() {
        if (tables_)
            __deregister_frame_info(tables_);
    }
    own_unwind_tables(const own_unwind_tables&) = delete;
    own_unwind_tables& operator=(const own_unwind_tables&) = delete;

private:
    const void* tables_ = nullptr;
    void* registration_[8] = {}; // the runtime's record of one registered table, with room to spare
};

const own_unwind_tables registered;

} // namespace
