/*
 * Checks which text thrownText picks for a stored exception: the listed types are tried in order,
 * then what() of a standard exception, then the caller's fallback. The local failure types give a
 * different text for each of these routes, so the result shows which one was taken.
 */
#include "Tessary/platform/ThrownText.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessary;

namespace {

struct ServiceFailure : std::runtime_error {
    explicit ServiceFailure(QString text) : std::runtime_error("service"), m_text(std::move(text)) {}
    [[nodiscard]] QString message() const { return m_text; }
    QString m_text;
};

// This message() hides the base's and does not override it, as neither is virtual. The type it is
// caught as therefore decides: "refused: no" as RefusedFailure, plain "no" as ServiceFailure.
struct RefusedFailure : ServiceFailure {
    using ServiceFailure::ServiceFailure;
    [[nodiscard]] QString message() const { return QStringLiteral("refused: ") + m_text; }
};

// Has no std::exception base, so unless it is listed only the fallback is left for it.
struct LocalFailure {
    [[nodiscard]] QString message() const { return QStringLiteral("local"); }
};

// The type is deduced from the argument, so a RefusedFailure is stored as one and not sliced to
// its base.
template <typename Thrown>
std::exception_ptr failed(Thrown thrown)
{
    return std::make_exception_ptr(std::move(thrown));
}

} // namespace

TEST(ThrownText, TheFirstListedTypeSpeaksThenAStandardExceptionThenTheFallback)
{
    const QString otherwise = QStringLiteral("Unknown error");
    struct Case {
        const char *label;
        std::exception_ptr error;
        QString listedBoth;   // <ServiceFailure, LocalFailure>
        QString refusedFirst; // <RefusedFailure, ServiceFailure>
        QString noneListed;   // <>
    };
    const Case cases[] = {
        {"a listed type", failed(ServiceFailure(QStringLiteral("busy"))), QStringLiteral("busy"), QStringLiteral("busy"),
            QStringLiteral("service")},
        {"a derived type, listed before its base", failed(RefusedFailure(QStringLiteral("no"))), QStringLiteral("no"),
            QStringLiteral("refused: no"), QStringLiteral("service")},
        {"a listed type that is no standard exception", failed(LocalFailure()), QStringLiteral("local"), otherwise,
            otherwise},
        {"a standard exception", failed(std::logic_error("bad state")), QStringLiteral("bad state"),
            QStringLiteral("bad state"), QStringLiteral("bad state")},
        {"anything else", failed(42), otherwise, otherwise, otherwise},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments; the empty list below needs none.
        EXPECT_EQ((thrownText<ServiceFailure, LocalFailure>(c.error, otherwise)), c.listedBoth);
        EXPECT_EQ((thrownText<RefusedFailure, ServiceFailure>(c.error, otherwise)), c.refusedFirst);
        EXPECT_EQ(thrownText<>(c.error, otherwise), c.noneListed);
    }
}
