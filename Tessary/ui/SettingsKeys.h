#pragma once

namespace tessary {

// User-defaults keys that views of several folders read or write. A key one component owns stays beside it.

// Whether the studio's composer is collapsed (a boolean). The shell writes false when the person opens a kind of
// creation, so the composer opens expanded.
inline constexpr char kComposerCollapsedKey[] = "vemaris.composer.isCollapsed";

// Whether the creation destinations show the compact single-generation studio instead of the Create screen (a
// boolean, off unless the person turns it on in the View menu).
inline constexpr char kCompactCreateScreenKey[] = "tessary.compactCreateScreen";

} // namespace tessary
