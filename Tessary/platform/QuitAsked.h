#pragma once

#include <QCoreApplication>
#include <QVariant>

namespace tessary {

// Whether the program's quit is asking its windows to close in this turn. A window that refuses, to ask about unsaved
// work, carries the quit on once the person lets that work go. The quit sets it around its request; main thread only.
inline constexpr char kQuitAskedProperty[] = "tessary.quitAskedOfWindows";

[[nodiscard]] inline bool quitAskedOfWindows()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && application->property(kQuitAskedProperty).toBool();
}

inline void setQuitAskedOfWindows(bool asked)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->setProperty(kQuitAskedProperty, asked);
}

} // namespace tessary
