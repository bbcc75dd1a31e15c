#pragma once

namespace tessary {

inline constexpr char kApplicationName[] = "Tessary";

} // namespace tessary
