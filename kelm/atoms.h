#pragma once

// The list of atoms that every message handler, attribute setter and getter takes and returns.
//
// A value type with the interface of a vector, but with room for a few atoms inside the list
// itself: the lists a patch sends one object (a number, a note and its velocity, a mode) fit
// there, so making, copying and passing them never touches the heap. Longer lists move to the
// heap as a vector would. The atoms stay contiguous either way, so `data()` is a host atom
// array.

#include "kelm/atom.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace qnw::kelm {

class atoms {
public:
    static constexpr std::size_t inline_capacity = 4;

    using value_type = atom;
    using iterator = atom*;
    using const_iterator = const atom*;
    using size_type = std::size_t;

    atoms() noexcept {} // user-provided, so an empty list leaves its inline room untouched
    atoms(std::initializer_list<atom> list) { assign(list.begin(), list.end()); }

    template <class InputIt, class = decltype(atom(*std::declval<InputIt>()))>
    atoms(InputIt first, InputIt last) {
        assign(first, last);
    }

    atoms(const atoms& other) { assign(other.begin(), other.end()); }

    atoms(atoms&& other) noexcept { take(std::move(other)); }

    atoms& operator=(const atoms& other) {
        if (this != &other) {
            clear();
            assign(other.begin(), other.end());
        }
        return *this;
    }

    atoms& operator=(atoms&& other) noexcept {
        if (this != &other) {
            heap_.reset();
            take(std::move(other));
        }
        return *this;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t capacity() const noexcept { return heap_ ? heap_capacity_ : inline_capacity; }

    atom* data() noexcept { return heap_ ? heap_.get() : std::launder(reinterpret_cast<atom*>(inline_)); }
    const atom* data() const noexcept {
        return heap_ ? heap_.get() : std::launder(reinterpret_cast<const atom*>(inline_));
    }
    iterator begin() noexcept { return data(); }
    iterator end() noexcept { return data() + size_; }
    const_iterator begin() const noexcept { return data(); }
    const_iterator end() const noexcept { return data() + size_; }

    atom& operator[](std::size_t i) noexcept { return data()[i]; }
    const atom& operator[](std::size_t i) const noexcept { return data()[i]; }
    atom& at(std::size_t i) { return i < size_ ? data()[i] : throw std::out_of_range("atoms: no atom at that index"); }
    const atom& at(std::size_t i) const {
        return i < size_ ? data()[i] : throw std::out_of_range("atoms: no atom at that index");
    }
    atom& front() noexcept { return data()[0]; }
    const atom& front() const noexcept { return data()[0]; }
    atom& back() noexcept { return data()[size_ - 1]; }
    const atom& back() const noexcept { return data()[size_ - 1]; }

    void clear() noexcept { size_ = 0; }

    void reserve(std::size_t wanted) {
        if (wanted <= capacity())
            return;
        auto grown = std::make_unique<atom[]>(wanted);
        std::copy(begin(), end(), grown.get());
        heap_ = std::move(grown);
        heap_capacity_ = wanted;
    }

    void push_back(const atom& a) {
        if (size_ == capacity()) {
            const atom copy = a; // `a` may live in this list
            reserve(2 * capacity());
            new (data() + size_++) atom(copy);
        } else {
            new (data() + size_++) atom(a);
        }
    }

    template <class InputIt>
    iterator insert(const_iterator position, InputIt first, InputIt last) {
        const std::size_t at = static_cast<std::size_t>(position - begin());
        atoms tail(begin() + at, end());
        size_ = at;
        for (; first != last; ++first)
            push_back(atom(*first));
        for (const atom& a : tail)
            push_back(a);
        return begin() + at;
    }

    void swap(atoms& other) noexcept {
        atoms held{std::move(other)};
        other = std::move(*this);
        *this = std::move(held);
    }

private:
    template <class InputIt>
    void assign(InputIt first, InputIt last) {
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<InputIt>::iterator_category>)
            reserve(static_cast<std::size_t>(std::distance(first, last)));
        for (; first != last; ++first)
            push_back(atom(*first));
    }

    void take(atoms&& other) noexcept {
        size_ = other.size_;
        if (other.heap_) {
            heap_ = std::move(other.heap_);
            heap_capacity_ = other.heap_capacity_;
        } else {
            std::uninitialized_copy(other.begin(), other.end(), reinterpret_cast<atom*>(inline_));
        }
        other.size_ = 0;
    }

    // Atoms are trivially destructible: the inline room is raw storage, so an empty list costs
    // no initialisation.
    alignas(atom) unsigned char inline_[inline_capacity * sizeof(atom)];
    std::unique_ptr<atom[]> heap_;
    std::size_t heap_capacity_ = 0;
    std::size_t size_ = 0;
};

static_assert(std::is_trivially_destructible_v<atom>);

} // namespace qnw::kelm
