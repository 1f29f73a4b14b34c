// The handle table: what a HANDLE of an opened path (a file or a file search) stands for. Handles
// are table keys, never raw descriptors or pointers, so a stale or forged handle is refused with
// ERROR_INVALID_HANDLE. Other kinds of kernel objects can live here too: derive from
// KrHandleObject, insert, and CloseHandle releases them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <windef.h>

#include "host/win/kernel/PathInternal.h"
#include "host/win/kernel/PathLayer.h"

class KrHandleObject {
public:
    virtual ~KrHandleObject() = default;
};

HANDLE KrInsertHandle(std::shared_ptr<KrHandleObject> object);
std::shared_ptr<KrHandleObject> KrFindHandle(HANDLE handle);
// Removes the handle; the object dies when the last user lets go of it.
std::shared_ptr<KrHandleObject> KrRemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> KrFindHandleAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(KrFindHandle(handle));
}

// An open file (or, with FILE_FLAG_BACKUP_SEMANTICS, folder) of CreateFileW.
class KrFileObject : public KrHandleObject {
public:
    KrFileObject(int fd, std::string native) : fd(fd), native(std::move(native)) {}
    ~KrFileObject() override;
    KrFileObject(const KrFileObject&) = delete;
    KrFileObject& operator=(const KrFileObject&) = delete;

    int fd;
    std::string native;
    // Its entry in the share table, released when the handle closes.
    bool shared = false;
    KrFileId id;
    DWORD access = 0;
    DWORD share = 0;
    bool canRead = false;
    bool canWrite = false;
    bool deleteOnClose = false;
};

// A file search of FindFirstFileW: the entries found, handed out one by one.
class KrFindObject : public KrHandleObject {
public:
    std::vector<KrDirEntry> entries;
    size_t next = 0;
};
