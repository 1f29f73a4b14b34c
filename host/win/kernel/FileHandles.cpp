// The handle table and CloseHandle.
#include <unistd.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include <winbase.h>

#include "host/win/kernel/PathHandleTable.h"

namespace {

// Maps handle values to shared objects under one mutex, which makes insertion, lookup and removal
// atomic. Lookups return a shared pointer, so closing a handle only drops the table's reference,
// and an object still in use elsewhere lives on until that use ends.
struct HandleTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<KrHandleObject>> objects;
    // Values are never reused, so a handle closed twice cannot hit a newer object.
    uintptr_t nextValue = 0x1000;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

// Values rise in steps of four from 0x1000: the first handle is 0x1000, the second 0x1004. Null is
// therefore not issued as the first value.
HANDLE KrInsertHandle(std::shared_ptr<KrHandleObject> object) {
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    uintptr_t value = t.nextValue;
    t.nextValue += 4;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KrHandleObject> KrFindHandle(HANDLE handle) {
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == t.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KrHandleObject> KrRemoveHandle(HANDLE handle) {
    HandleTable& t = Table();
    std::lock_guard lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end()) return nullptr;
    // The object is moved out to the caller, so its destructor, with its system calls, runs after
    // the table's lock is released.
    std::shared_ptr<KrHandleObject> object = std::move(it->second);
    t.objects.erase(it);
    return object;
}

KrFileObject::~KrFileObject() {
    if (shared) KrShareClose(id, access, share);
    // Unlinking while the descriptor is still open removes the name at once; the data goes when
    // the last descriptor on the file is closed.
    if (deleteOnClose) unlink(native.c_str());
    if (fd >= 0) close(fd);
}

extern "C" BOOL WINAPI CloseHandle(HANDLE hObject) {
    if (!KrRemoveHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
