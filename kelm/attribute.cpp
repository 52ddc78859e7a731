/*
 * Creates one attribute in a host class, then attaches its properties by name, so `create` has to
 * run before the calls that follow it.
 */
#include "kelm/attribute.h"

namespace qnw::kelm {

void register_attribute(attribute_base& attribute, orvel::t_class* c, orvel::method getter_routine,
                        orvel::method setter_routine) {
    if (attribute.visibility == 2)
        return;
    // The last argument stays false because `create` throws a std::logic_error when it is true,
    // unless the style is `style::time`.
    attribute.create(c, getter_routine, setter_routine, false);

    const char* name = attribute.name.c_str();
    orvel::class_attr_addattr_format(c, name, "label", k_sym_symbol, 0, "s", orvel::gensym_tr(attribute.title.c_str()));
    if (attribute.style != style::none)
        orvel::class_attr_addattr_parse(c, name, "style", k_sym_symbol, 0, style_symbols[attribute.style].c_str());
    if (attribute.category != k_sym__empty) {
        atom category{attribute.category};
        orvel::class_attr_addattr_atoms(c, name, "category", k_sym_symbol, 0, 1, &category);
    }
    atom order{attribute.order};
    orvel::class_attr_addattr_atoms(c, name, "order", k_sym_long, 0, 1, &order);

    // Holds two atoms once a number attribute was given a range, and is empty for an enumeration,
    // which therefore gets no "min" or "max".
    if (const atoms& limits = attribute.range_limits(); limits.size() == 2) {
        atom low = limits[0];
        atom high = limits[1];
        orvel::class_attr_addattr_atoms(c, name, "min", attribute.datatype, 0, 1, &low);
        orvel::class_attr_addattr_atoms(c, name, "max", attribute.datatype, 0, 1, &high);
    }

    // Titles Off and On give `"Off" "On" `, quoted so that a title with spaces stays one item; a
    // number attribute gives an empty text.
    const std::string range = attribute.range_string();
    if (!range.empty() && (attribute.datatype == k_sym_symbol || attribute.datatype == k_sym_long)) {
        // An enumeration declares itself as a long, so it takes "enumindex": its value is the
        // title's position, counted from 0.
        const char* enum_style = attribute.datatype == k_sym_symbol ? "enum" : "enumindex";
        orvel::class_attr_addattr_parse(c, name, "style", k_sym_symbol, 0, enum_style);
        orvel::class_attr_addattr_parse(c, name, "enumvals", symbol{"atom"}, 0, range.c_str());
    }
    if (attribute.owner->is_ui_class())
        orvel::class_attr_addattr_parse(c, name, "save", k_sym_long, 0, "1");
}

} // namespace qnw::kelm
