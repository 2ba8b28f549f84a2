#pragma once

#include "processor/ParameterTable.h"

#include <array>
#include <cstring>
#include <utility>

// The parameters' IDs (declared with the table, processor/ParameterTable.h),
// how many there are, and where each sits in the table.
namespace ParameterIds
{
inline constexpr int count = parameterCount;

template <std::size_t... index> constexpr std::array<const char*, sizeof...(index)> idsOf (std::index_sequence<index...>)
{
    return { { parameterTable[index].id... } };
}

// Every ID, in the table's order.
inline constexpr std::array<const char*, count> all = idsOf (std::make_index_sequence<count> {});

// The table's index of an ID, -1 for none: the constants are found by
// address (in the list of IDs, a few cache lines, not the table's entries
// of eighty bytes each); any other string that spells an ID, by its text.
inline int indexOf (const char* id) noexcept
{
    for (int i = 0; i < count; ++i)
        if (all[(size_t) i] == id)
            return i;
    for (int i = 0; i < count; ++i)
        if (id != nullptr && std::strcmp (parameterTable[i].id, id) == 0)
            return i;
    return -1;
}

// The table's entry of an ID above.
inline const ParameterEntry& entry (const char* id) noexcept
{
    const int index = indexOf (id);
    return parameterTable[index >= 0 ? index : 0]; // never 0 by default: the code passes the constants above
}
}
