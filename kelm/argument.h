#pragma once

// Creation arguments: typed values given in the box before any attribute argument.
//
// A declaration names the argument for the reference page and may carry an action that takes
// the atom given at its position. Instance creation hands the object's leading atoms to
// `object_base::process_arguments`.

#include "kelm/message.h"

#include <functional>
#include <string>
#include <utility>

namespace qnw::kelm {

class argument_base {
public:
    using action_function = std::function<void(const atom&)>;

    symbol name;
    std::string description;
    bool required;
    std::string type;
    action_function action;

protected:
    argument_base(object_base* owner, const std::string& name, const kelm::description& description, bool required,
                  std::string type, action_function action)
        : name{name}, description{description.text}, required{required}, type{std::move(type)}, action{
                                                                                                    std::move(action)} {
        owner->arguments.push_back(this);
    }
    ~argument_base() = default;
};

class argument : public argument_base {
public:
    argument(object_base* owner, const std::string& name, const kelm::description& description, bool required = false,
             std::string type = "", action_function action = {})
        : argument_base{owner, name, description, required, std::move(type), std::move(action)} {}
};

} // namespace qnw::kelm
