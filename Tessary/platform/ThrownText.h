#pragma once

#include <QString>

#include <exception>

namespace tessary {

namespace thrown {

template <typename... Errors>
[[nodiscard]] QString currentText(const QString &otherwise);

template <typename First, typename... Rest>
[[nodiscard]] QString currentTextFrom(const QString &otherwise)
{
    try {
        throw;
    } catch (const First &failure) {
        return failure.message();
    } catch (...) {
        return currentText<Rest...>(otherwise);
    }
}

// Within a catch block: the message of the caught failure when it is one of `Errors` (tried in order), else what a
// standard exception says, else `otherwise`.
template <typename... Errors>
QString currentText(const QString &otherwise)
{
    if constexpr (sizeof...(Errors) > 0) {
        return currentTextFrom<Errors...>(otherwise);
    } else {
        try {
            throw;
        } catch (const std::exception &failure) {
            return QString::fromUtf8(failure.what());
        } catch (...) {
            return otherwise;
        }
    }
}

} // namespace thrown

// The text a failure shows: the message of the first of `Errors` it is, what a standard exception says, or
// `otherwise` for anything else (the order matters where one error type derives from another).
template <typename... Errors>
[[nodiscard]] QString thrownText(const std::exception_ptr &error, const QString &otherwise)
{
    try {
        std::rethrow_exception(error);
    } catch (...) {
        return thrown::currentText<Errors...>(otherwise);
    }
}

} // namespace tessary
