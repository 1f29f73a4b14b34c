/*
 * Resolves where the client keeps its data and makes that place usable. A root that does not exist
 * is seeded from the sample's "root" folder, while an existing folder is kept as it is. Either way
 * the standard subfolders are created before their paths are returned, and those paths are
 * absolute because the base is made absolute first.
 */
#include "DataRoot.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

std::string KrDefaultDataRoot() {
    // An empty variable counts as unset: an empty XDG_DATA_HOME falls through to HOME, and an
    // empty HOME gives ./.local/share/krclient.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "krclient").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home && *home ? home : ".") / ".local" / "share" / "krclient").string();
}

KrDataRoot KrOpenDataRoot(const std::string& root, const std::string& sampleFolder, bool* created) {
    fs::path base = fs::absolute(root);
    bool fresh = !fs::exists(base);
    if (fresh) {
        fs::path seed = fs::path(sampleFolder) / "root";
        if (!fs::is_directory(seed))
            throw std::runtime_error("the sample folder " + seed.string() + " does not exist");
        // Copy into a sibling first, then rename, so an interrupted copy never looks like a root.
        fs::path partial = base;
        partial += ".partial";
        std::error_code ec;
        // Clears what an interrupted run left, since fs::copy without an overwrite option fails on
        // a file that already exists.
        fs::remove_all(partial, ec);
        fs::create_directories(partial.parent_path());
        fs::copy(seed, partial, fs::copy_options::recursive);
        for (auto& entry : fs::recursive_directory_iterator(partial))
            if (entry.path().filename() == ".keep") fs::remove(entry.path());
        fs::rename(partial, base);
    } else if (!fs::is_directory(base)) {
        throw std::runtime_error(base.string() + " is not a folder");
    }
    if (created) *created = fresh;

    KrDataRoot r;
    r.root = base.string();
    r.applicationFolder = (base / "application").string();
    r.systemConfigFolder = (base / "system" / "config").string();
    r.configFolder = (base / "config").string();
    r.userDataFolder = (base / "userdata").string();
    r.sysDataFolder = (base / "sysdata").string();
    r.systemFolder = (base / "system").string();
    r.serverFolder = (base / "server").string();
    r.databaseFile = (base / "product.db").string();
    r.logFolder = (base / "log").string();
    // Runs for an existing root too, so a subfolder removed since the last start is made again.
    for (const std::string& f : {r.applicationFolder, r.configFolder, r.userDataFolder, r.sysDataFolder,
                                 r.systemFolder, r.systemConfigFolder, r.serverFolder, r.logFolder})
        fs::create_directories(f);
    return r;
}
