#pragma once

// A handle on one interned host name.
//
// The host keeps one record per text and never frees it, so a symbol is a single pointer that
// never dangles, and two symbols are equal exactly when they point at the same record: a
// pointer compare, not a string compare. The default symbol is the empty text's.

#include "orvel_api.h"

#include <string>

namespace qnw::kelm {

class symbol {
public:
    symbol() noexcept : record_{orvel::gensym("")} {}
    symbol(const char* text) noexcept : record_{orvel::gensym(text)} {}
    symbol(const std::string& text) noexcept : symbol(text.c_str()) {}
    symbol(orvel::t_symbol* record) noexcept : record_{record} {}

    // What the host makes of the atom as a name: the symbol a symbol atom holds, or whatever the
    // host's conversion gives for any other atom.
    explicit symbol(const orvel::t_atom& a) noexcept : record_{orvel::atom_getsym(&a)} {}
    symbol& operator=(const orvel::t_atom& a) noexcept {
        record_ = orvel::atom_getsym(&a);
        return *this;
    }

    const char* c_str() const noexcept { return record_->s_name; }
    std::string text() const { return record_->s_name; }

    // The host object currently bound to this name, or null.
    orvel::t_object* bound_object() const noexcept { return record_->s_thing; }

    operator orvel::t_symbol*() const noexcept { return record_; }

    friend bool operator==(const symbol& lhs, const symbol& rhs) noexcept { return lhs.record_ == rhs.record_; }
    friend bool operator!=(const symbol& lhs, const symbol& rhs) noexcept { return lhs.record_ != rhs.record_; }

private:
    orvel::t_symbol* record_;
};

} // namespace qnw::kelm
