// A shell command run for a test, its output read back.
#pragma once

#include <string>

// What the command writes to its output ("popen failed" when it could not be started); its wait
// status as pclose answers it (-1 when it did not start) in *status.
std::string KrShellOutput(const std::string& command, int* status = nullptr);
