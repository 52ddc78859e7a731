#pragma once

// The base an object class derives from: `class solokey : public object<solokey>`. It adds the
// object's two console loggers to the framework base and answers the class queries for an
// ordinary object (neither a video-matrix nor a user-interface class).

#include "kelm/logger.h"
#include "kelm/object_base.h"
#include "kelm/this_class.h"

namespace qnw::kelm {

template <class T>
class object : public object_base {
public:
    logger cout{this, logger::type::post};
    logger cerr{this, logger::type::error};

    bool is_glint_class() const override { return false; }
    bool is_ui_class() const override { return false; }
    orvel::t_class* host_class() const override { return this_class<T>; }
};

} // namespace qnw::kelm
