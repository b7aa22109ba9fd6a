// SPDX-License-Identifier: MIT
#pragma once
// Weak references to objects and components. A Ref never dangles: once the thing it
// names has been destroyed (at the end of the frame in which destruction was asked
// for), it compares equal to none and yields nullptr.

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/packed.h"

namespace engine {

namespace detail {
// Shared between an object (or component) and every Ref to it. The owner holds one
// count and clears `alive` when it is destroyed; the last holder frees the token.
struct Life : Packed {
    std::uint32_t refs = 1;
    bool alive = true;
};
inline void retain(Life* life) {
    if (life) ++life->refs;
}
inline void release(Life* life) {
    if (life && --life->refs == 0) delete life;
}
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    Ref(T& target) { reset(&target); }
    Ref(const Ref& other) : ptr_(other.ptr_), life_(other.life_) { detail::retain(life_); }
    Ref(Ref&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)), life_(std::exchange(other.life_, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.ptr_), life_(other.life_) {
        detail::retain(life_);
    }
    ~Ref() { detail::release(life_); }

    Ref& operator=(const Ref& other) {
        if (this != &other) {
            detail::retain(other.life_);
            detail::release(life_);
            ptr_ = other.ptr_;
            life_ = other.life_;
        }
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            detail::release(life_);
            ptr_ = std::exchange(other.ptr_, nullptr);
            life_ = std::exchange(other.life_, nullptr);
        }
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        detail::release(life_);
        ptr_ = nullptr;
        life_ = nullptr;
        return *this;
    }

    T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }

    friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

private:
    template <class U>
    friend class Ref;

    void reset(T* target) {
        detail::Life* life = target ? target->lifeToken() : nullptr;
        detail::retain(life);
        detail::release(life_);
        ptr_ = target;
        life_ = life;
    }

    T* ptr_ = nullptr;
    detail::Life* life_ = nullptr;
};

}  // namespace engine
