// The path tests' folder (a fresh temporary one per test) and current-folder guard. Setting up and
// checking goes through std::filesystem, apart from the calls under test.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "host/win/kernel/PathLayer.h"
#include "support/TestFolder.h"

using TempFolder = KrTestFolder;

// Restores the process's current folder.
class CurrentFolderGuard {
public:
    CurrentFolderGuard() : m_saved(std::filesystem::current_path()) {}
    ~CurrentFolderGuard() {
        std::error_code ec;
        std::filesystem::current_path(m_saved, ec);
    }

private:
    std::filesystem::path m_saved;
};
