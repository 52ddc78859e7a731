#include "render/standard_output.h"

#include <cstdio>
#include <iostream>

#include <fcntl.h>
#if defined(_WIN32)
#include <io.h> // dup, dup2, open and close under their usual names
constexpr const char* null_device = "NUL";
#else
#include <unistd.h>
constexpr const char* null_device = "/dev/null";
#endif

namespace orvel_runner {
namespace {

// Whatever the streams hold goes where it was meant to before the descriptor changes.
void flush_standard_output() {
    std::cout.flush();
    std::fflush(stdout);
}

} // namespace

standard_output_redirect::standard_output_redirect(destination to) {
    flush_standard_output();
    const int out = fileno(stdout);
    const int target = to == destination::standard_error ? fileno(stderr) : open(null_device, O_WRONLY);
    if (target < 0)
        return;
    saved_ = dup(out);
    if (saved_ >= 0 && dup2(target, out) < 0) {
        close(saved_);
        saved_ = -1;
    }
    if (to == destination::nowhere)
        close(target);
}

standard_output_redirect::~standard_output_redirect() {
    if (saved_ < 0)
        return;
    flush_standard_output();
    dup2(saved_, fileno(stdout));
    close(saved_);
}

} // namespace orvel_runner
