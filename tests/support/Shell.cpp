/*
 * Runs a command through popen, gathers its standard output by byte count so zero bytes survive,
 * and takes the wait status from pclose.
 */
#include "support/Shell.h"

#include <cstdio>

std::string KrShellOutput(const std::string& command, int* status) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status) *status = -1;
        return "popen failed";
    }
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int rc = pclose(pipe);
    if (status) *status = rc;
    return out;
}
