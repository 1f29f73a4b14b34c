// What the wait-progress windows showed, for tests and the client's report: one record per window,
// taken when the window closed (its object was released).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct KrProgressRecord {
    std::wstring text;
    LONG lower = 0, upper = 0;
    LONG steps = 0;
    bool created = false, begun = false;
};

// The records since the last call, oldest first; they are forgotten.
std::vector<KrProgressRecord> KrTakeProgressRecords();
