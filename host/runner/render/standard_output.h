#pragma once

// Setting the process's standard output aside for a while.
//
// Plug-ins print to standard output themselves (a reference-page notice, a logger's echo).
// Where the runner's own output must stay clean (a render writing its file to standard output,
// a benchmark table), what is printed meanwhile is sent elsewhere at the level of the file
// descriptor, so it is caught whatever stream or runtime a plug-in prints with.

namespace orvel_runner {

class standard_output_redirect {
public:
    enum class destination { standard_error, nowhere };

    explicit standard_output_redirect(destination to);
    ~standard_output_redirect(); // standard output is what it was before
    standard_output_redirect(const standard_output_redirect&) = delete;
    standard_output_redirect& operator=(const standard_output_redirect&) = delete;

private:
    int saved_ = -1; // the descriptor standard output had, or -1 when it could not be set aside
};

} // namespace orvel_runner
