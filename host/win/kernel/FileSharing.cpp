// Share modes among the process's own opens: a file held without FILE_SHARE_DELETE cannot be
// deleted, moved or replaced, one held without FILE_SHARE_WRITE cannot be opened for writing,
// and so on, as on Windows (where, for example, a workbook open in the spreadsheet program blocks
// its replacement). Other processes are not seen.
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "host/win/kernel/PathInternal.h"

namespace {

struct Open {
    DWORD access;
    DWORD share;
};

struct ShareTable {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::vector<Open>> opens;
};

ShareTable& Table() {
    static ShareTable table;
    return table;
}

bool Conflicts(const Open& held, DWORD access, DWORD share) {
    auto denies = [](DWORD a, DWORD s) {
        return ((a & kKrAccessRead) && !(s & FILE_SHARE_READ)) ||
               ((a & kKrAccessWrite) && !(s & FILE_SHARE_WRITE)) ||
               ((a & kKrAccessDelete) && !(s & FILE_SHARE_DELETE));
    };
    return denies(access, held.share) || denies(held.access, share);
}

bool AllowsLocked(const ShareTable& t, const KrFileId& id, DWORD access, DWORD share) {
    auto it = t.opens.find({id.dev, id.ino});
    if (it == t.opens.end()) return true;
    for (const Open& held : it->second)
        if (Conflicts(held, access, share)) return false;
    return true;
}

}  // namespace

bool KrShareAllows(const KrFileId& id, DWORD access, DWORD share) {
    ShareTable& t = Table();
    std::lock_guard lock(t.mutex);
    return AllowsLocked(t, id, access, share);
}

bool KrShareOpen(const KrFileId& id, DWORD access, DWORD share) {
    ShareTable& t = Table();
    std::lock_guard lock(t.mutex);
    if (!AllowsLocked(t, id, access, share)) return false;
    t.opens[{id.dev, id.ino}].push_back({access, share});
    return true;
}

void KrShareClose(const KrFileId& id, DWORD access, DWORD share) {
    ShareTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.opens.find({id.dev, id.ino});
    if (it == t.opens.end()) return;
    std::vector<Open>& list = it->second;
    for (auto o = list.begin(); o != list.end(); ++o) {
        if (o->access == access && o->share == share) {
            list.erase(o);
            break;
        }
    }
    if (list.empty()) t.opens.erase(it);
}
