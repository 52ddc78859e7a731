// Console: an object's lines on Pd's console, a post as a post and an error as an error of
// its box, so that Pd can lead to the box that raised it.
//
// A line's text is kept exactly as given: it is data, never a format. As Pd's objects write
// theirs, a line of a box starts with its class's name; so does a line raised while a class's
// new routine runs, whose box Pd has not got yet.

#include "kelm/pd/host_side.h"

#include <string>

using namespace qnw::orvel;

namespace qnw::kelm::pd {
namespace {

std::string line_of(const t_class* c, const char* text) {
    const std::string shown = text ? text : "";
    return c ? std::string(c->name->s_name) + ": " + shown : shown;
}

const t_class* class_of_line(const box_data* b) {
    return b ? b->cls : class_being_made();
}

} // namespace

void box_error(const box_data& b, const std::string& text) {
    post_error(b.made, line_of(b.cls, text.c_str()).c_str());
}

} // namespace qnw::kelm::pd

void qnw::orvel::object_post(t_object* x, const char* text) {
    const qnw::kelm::pd::box_data* b = qnw::kelm::pd::box_of(x);
    qnw::kelm::pd::post_line(qnw::kelm::pd::line_of(qnw::kelm::pd::class_of_line(b), text).c_str());
}

void qnw::orvel::object_error(t_object* x, const char* text) {
    const qnw::kelm::pd::box_data* b = qnw::kelm::pd::box_of(x);
    qnw::kelm::pd::post_error(b ? b->made : nullptr,
                              qnw::kelm::pd::line_of(qnw::kelm::pd::class_of_line(b), text).c_str());
}
