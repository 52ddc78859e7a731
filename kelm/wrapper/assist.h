#pragma once

// The help text the host shows for an inlet or an outlet: the port's description, cut to the
// host's 256-byte buffer and always terminated.

#include "kelm/outlet.h"
#include "kelm/port.h"
#include "kelm/wrapper/kelmwrap.h"

#include <algorithm>
#include <cstring>

namespace qnw::kelm {

constexpr long assist_outlet = 2;
constexpr std::size_t assist_text_bytes = 256;

template <class T>
void wrapper_method_assist(orvel::t_object* self, void* /*box*/, long kind, long index, char* text) noexcept {
    const object_base& object = record_of<T>(self)->object();
    const port* described = nullptr;
    if (index >= 0 && kind == assist_outlet && static_cast<std::size_t>(index) < object.outlets.size())
        described = object.outlets[static_cast<std::size_t>(index)];
    else if (index >= 0 && kind != assist_outlet && static_cast<std::size_t>(index) < object.inlets.size())
        described = object.inlets[static_cast<std::size_t>(index)];
    if (!described)
        return;
    const std::size_t length = std::min(described->description.size(), assist_text_bytes - 1);
    std::memcpy(text, described->description.data(), length);
    text[length] = '\0';
}

} // namespace qnw::kelm
