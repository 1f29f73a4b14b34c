// The shell's program starts. The headless host starts no program: it records each request, so that
// tests and the client's report can show what would have been opened, and answers as the shell does
// for a file that is there (42) or not (ERROR_FILE_NOT_FOUND).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct KrShellExecuteCall {
    std::wstring verb;
    std::wstring file;
    std::wstring parameters;
    std::wstring directory;
    int show = 0;
    INT_PTR result = 0;
};

// The requests since the last clear, oldest first.
std::vector<KrShellExecuteCall> KrShellExecuteCalls();
void KrClearShellExecuteCalls();
