#pragma once

#include <cctype>
#include <string>

// A case's description as a GoogleTest name: letters and digits kept, every
// other character an underscore.
inline std::string testNameFrom (std::string description)
{
    for (auto& ch : description)
        if (! std::isalnum ((unsigned char) ch))
            ch = '_';
    return description;
}
