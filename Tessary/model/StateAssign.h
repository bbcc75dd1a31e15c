#pragma once

#include <utility>

namespace tessary {

// Writes a published value only when it differs; true when it changed (the caller then announces it).
template<typename Value>
bool assignChanged(Value &field, Value value)
{
    if (field == value)
        return false;
    field = std::move(value);
    return true;
}

} // namespace tessary
