#pragma once

#include <iostream>
#include <string>

// The app tests' checkers print one line per check, "ok:" or "FAIL:", and
// exit 1 when any failed.
namespace CheckReport
{
    inline int failures = 0;

    inline void check (bool ok, const std::string& what)
    {
        std::cout << (ok ? "ok:   " : "FAIL: ") << what << "\n";
        if (! ok)
            ++failures;
    }
}
