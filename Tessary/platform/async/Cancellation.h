#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>

namespace tessary {

// Thrown by an await whose token was cancelled. It is how an abandoned operation ends, never a failure:
// views and error reporting let it pass silently (see isCancellation).
class CancellationError final : public std::exception {
public:
    [[nodiscard]] const char *what() const noexcept override { return "The operation was cancelled."; }
};

// True when `error` holds a CancellationError.
[[nodiscard]] bool isCancellation(const std::exception_ptr &error);

// Keeps a callback registered with a token; dropping it unregisters the callback.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(CancellationRegistration &&) noexcept = default;
    CancellationRegistration &operator=(CancellationRegistration &&) noexcept = default;

    // Unregisters now (a callback running on another thread is waited for).
    void reset() { m_callback.reset(); }

private:
    friend class CancellationToken;
    std::unique_ptr<std::stop_callback<std::function<void()>>> m_callback;
};

// The receiving end of a cancellation: cheap to copy, passed by value into every cancellable operation.
// A default token is never cancelled. Checking it is thread-safe; callbacks run on the thread that cancels,
// which for the program's own objects is the main thread.
class CancellationToken {
public:
    CancellationToken() = default;
    explicit CancellationToken(std::stop_token token) : m_token(std::move(token)) {}

    [[nodiscard]] bool isCancelled() const noexcept { return m_token.stop_requested(); }
    [[nodiscard]] bool canBeCancelled() const noexcept { return m_token.stop_possible(); }
    // Throws CancellationError once cancelled: the check between two steps of a long operation.
    void throwIfCancelled() const;

    // Calls `callback` once when the token is cancelled, or at once (on this thread) when it already is.
    // The callback must not throw; keep the registration as long as the callback may run.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

    // For worker threads and std::jthread-style loops.
    [[nodiscard]] const std::stop_token &stopToken() const noexcept { return m_token; }

private:
    std::stop_token m_token;
};

// The cancelling end. Copies share one state (like std::stop_source), so a source can be handed to the
// code that decides to cancel while the operation keeps the token. Cancelling is idempotent.
class CancellationSource {
public:
    CancellationSource() = default;
    // A source that is also cancelled when `parent` is (an operation inside a larger cancellable one).
    explicit CancellationSource(const CancellationToken &parent);

    [[nodiscard]] CancellationToken token() const { return CancellationToken(m_source.get_token()); }
    void cancel() { m_source.request_stop(); }
    [[nodiscard]] bool isCancelled() const noexcept { return m_source.stop_requested(); }

private:
    std::stop_source m_source;
    std::shared_ptr<CancellationRegistration> m_parentLink;
};

} // namespace tessary
