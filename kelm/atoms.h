#pragma once

// The list of atoms that every message handler, attribute setter and getter takes and returns.
//
// A value type with the interface of a vector, but with room for a few atoms inside the list
// itself: the lists a patch sends one object (a number, a note and its velocity, a mode) fit
// there, so making, copying and passing them never touches the heap. Longer lists move to the
// heap as a vector would. The atoms stay contiguous either way, so `data()` is a host atom
// array.
//
// Every message delivery makes, passes and drops such a list, so the list keeps a pointer to
// wherever its atoms are (its own room or the heap): reading them needs no test, and dropping
// a list that never grew is one comparison.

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

    atoms() noexcept : data_{inline_room()} {} // the inline room stays untouched until used
    atoms(std::initializer_list<atom> list) : atoms() { append(list.begin(), list.end()); }

    template <class InputIt, class = decltype(atom(*std::declval<InputIt>()))>
    atoms(InputIt first, InputIt last) : atoms() {
        append(first, last);
    }

    atoms(const atoms& other) : atoms() { append(other.begin(), other.end()); }
    atoms(atoms&& other) noexcept : atoms() { take(other); }
    ~atoms() { release(); }

    atoms& operator=(const atoms& other) {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }

    atoms& operator=(atoms&& other) noexcept {
        if (this != &other) {
            release();
            data_ = inline_room();
            capacity_ = inline_capacity;
            take(other);
        }
        return *this;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t capacity() const noexcept { return capacity_; }

    atom* data() noexcept { return data_; }
    const atom* data() const noexcept { return data_; }
    iterator begin() noexcept { return data_; }
    iterator end() noexcept { return data_ + size_; }
    const_iterator begin() const noexcept { return data_; }
    const_iterator end() const noexcept { return data_ + size_; }

    atom& operator[](std::size_t i) noexcept { return data_[i]; }
    const atom& operator[](std::size_t i) const noexcept { return data_[i]; }
    atom& at(std::size_t i) { return i < size_ ? data_[i] : throw std::out_of_range("atoms: no atom at that index"); }
    const atom& at(std::size_t i) const {
        return i < size_ ? data_[i] : throw std::out_of_range("atoms: no atom at that index");
    }
    atom& front() noexcept { return data_[0]; }
    const atom& front() const noexcept { return data_[0]; }
    atom& back() noexcept { return data_[size_ - 1]; }
    const atom& back() const noexcept { return data_[size_ - 1]; }

    void clear() noexcept { size_ = 0; }

    void reserve(std::size_t wanted) {
        if (wanted <= capacity_)
            return;
        atom* grown = allocate(wanted);
        std::uninitialized_copy(begin(), end(), grown);
        release();
        data_ = grown;
        capacity_ = wanted;
    }

    void push_back(const atom& a) {
        if (size_ == capacity_) {
            // `a` may live in this list, which the growth frees.
            // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
            const atom copy = a;
            reserve(2 * capacity_);
            new (data_ + size_++) atom(copy);
        } else {
            new (data_ + size_++) atom(a);
        }
    }

    // Builds the result aside and takes it, so [first, last) may come from this very list.
    template <class InputIt>
    iterator insert(const_iterator position, InputIt first, InputIt last) {
        const std::size_t at = static_cast<std::size_t>(position - begin());
        atoms result(begin(), begin() + at);
        result.append(first, last);
        result.append(begin() + at, end());
        *this = std::move(result);
        return begin() + at;
    }

    void swap(atoms& other) noexcept {
        atoms held{std::move(other)};
        other = std::move(*this);
        *this = std::move(held);
    }

private:
    atom* inline_room() noexcept { return std::launder(reinterpret_cast<atom*>(inline_)); }
    bool uses_heap() const noexcept { return capacity_ > inline_capacity; }

    // Atoms are trivially destructible: heap room is raw storage too.
    static atom* allocate(std::size_t count) { return static_cast<atom*>(::operator new(count * sizeof(atom))); }

    void release() noexcept {
        if (uses_heap())
            ::operator delete(data_);
    }

    template <class InputIt>
    void append(InputIt first, InputIt last) {
        if constexpr (std::is_base_of_v<std::forward_iterator_tag,
                                        typename std::iterator_traits<InputIt>::iterator_category>) {
            const auto count = static_cast<std::size_t>(std::distance(first, last));
            reserve(size_ + count);
            for (atom* out = data_ + size_; first != last; ++first)
                new (out++) atom(*first);
            size_ += count;
        } else {
            for (; first != last; ++first)
                push_back(atom(*first));
        }
    }

    // Leaves `other` empty, in its own inline room. Expects this list empty and inline.
    void take(atoms& other) noexcept {
        if (other.uses_heap()) {
            data_ = other.data_;
            capacity_ = other.capacity_;
            other.data_ = other.inline_room();
            other.capacity_ = inline_capacity;
        } else {
            std::uninitialized_copy(other.begin(), other.end(), data_);
        }
        size_ = other.size_;
        other.size_ = 0;
    }

    atom* data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = inline_capacity;
    alignas(atom) unsigned char inline_[inline_capacity * sizeof(atom)];
};

static_assert(std::is_trivially_destructible_v<atom>);

} // namespace qnw::kelm
