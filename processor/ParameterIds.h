#pragma once

#include "processor/ParameterTable.h"

#include <array>
#include <utility>

// The parameters' IDs, as the code reads them: each the table's own string
// (processor/ParameterTable.h), in the table's order.
namespace ParameterIds
{
// A table, aligned by hand.
// clang-format off
    inline constexpr const char* tempo               = parameterTable[0].id;
    inline constexpr const char* feel                = parameterTable[1].id;
    inline constexpr const char* timeSignatureTop    = parameterTable[2].id;
    inline constexpr const char* timeSignatureBottom = parameterTable[3].id;
    inline constexpr const char* rudiment            = parameterTable[4].id;
    inline constexpr const char* delay               = parameterTable[5].id;
    inline constexpr const char* reps                = parameterTable[6].id;
    inline constexpr const char* root                = parameterTable[7].id;
    inline constexpr const char* octave              = parameterTable[8].id;
    inline constexpr const char* scale               = parameterTable[9].id;
    inline constexpr const char* chaos               = parameterTable[10].id;
    inline constexpr const char* range               = parameterTable[11].id;
    inline constexpr const char* voices              = parameterTable[12].id;
    inline constexpr const char* offset              = parameterTable[13].id;
    inline constexpr const char* attack              = parameterTable[14].id;
    inline constexpr const char* decay               = parameterTable[15].id;
    inline constexpr const char* sustain             = parameterTable[16].id;
    inline constexpr const char* release             = parameterTable[17].id;
    inline constexpr const char* pregain             = parameterTable[18].id;
    inline constexpr const char* separation          = parameterTable[19].id;
    inline constexpr const char* mix                 = parameterTable[20].id;
    inline constexpr const char* volume              = parameterTable[21].id;
// clang-format on

inline constexpr int count = parameterCount;

template <std::size_t... index> constexpr std::array<const char*, sizeof...(index)> idsOf (std::index_sequence<index...>)
{
    return { { parameterTable[index].id... } };
}

// Every ID, in the table's order.
inline constexpr std::array<const char*, count> all = idsOf (std::make_index_sequence<count> {});

// The table's entry of an ID above.
inline const ParameterSpec& spec (const char* id)
{
    for (const auto& entry : parameterTable)
        if (entry.id == id)
            return entry;
    return parameterTable[0]; // never: the code passes the constants above
}
}
