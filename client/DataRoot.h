// The client's data root: every folder the client and its modules write to lies below it.
#pragma once

#include <string>

struct KrDataRoot {
    std::string root;             // native path
    std::string applicationFolder;   // the application's own folder
    std::string configFolder;     // application configuration folder
    std::string userDataFolder;   // application user-data folder
    std::string sysDataFolder;    // system user-data folder
    std::string systemFolder;     // system folder
    std::string systemConfigFolder;  // system configuration folder
    std::string serverFolder;     // the template store's server folder
    std::string databaseFile;
    std::string logFolder;
};

// The default root: $XDG_DATA_HOME/krclient, else ~/.local/share/krclient.
std::string KrDefaultDataRoot();

// Opens the data root, creating it from the sample folder on first use (a root that does not
// exist yet). Throws std::runtime_error with a clear message when that fails.
KrDataRoot KrOpenDataRoot(const std::string& root, const std::string& sampleFolder, bool* created = nullptr);
