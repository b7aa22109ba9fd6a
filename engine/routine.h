// SPDX-License-Identifier: MIT
#pragma once
// Resumable routines as C++20 coroutines.
//
//   Routine Chamas() { tick(); co_await wait(1.0f); ... }
//   startRoutine(Chamas());
//
// A routine runs at once when started, up to its first co_await. `wait(s)` resumes
// once s seconds of scaled time have passed (never in the same frame; it stands still
// at time scale 0); `nextFrame()` resumes in the next frame's routine pass and
// `endOfFrame()` after this frame is drawn — both regardless of the time scale.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class RoutineScheduler;

enum class WaitKind { None, Seconds, NextFrame, EndOfFrame };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        float seconds = 0.0f;
        RoutineScheduler* scheduler = nullptr;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { std::terminate(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Handle release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    Handle handle_;
};

struct WaitAwaiter {
    WaitKind kind;
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = kind;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};

inline WaitAwaiter wait(float seconds) { return {WaitKind::Seconds, seconds}; }
inline WaitAwaiter nextFrame() { return {WaitKind::NextFrame, 0.0f}; }
inline WaitAwaiter endOfFrame() { return {WaitKind::EndOfFrame, 0.0f}; }

}  // namespace engine
