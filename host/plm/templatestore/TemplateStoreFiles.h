// The file work of the template store, on resolved native paths: copying files in and out (the
// target is replaced whole, so a failed copy leaves the old file), removing and renaming, the CRC
// of a file and one attribute of an XML file. Each answers S_OK or the failure as an HRESULT made
// from its Win32 error.
#pragma once

#include <windows.h>

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/plm/session/Platform.h"

// The client's own folders (the session's system folders, all of them below its data root) as
// native paths, for keeping files fetched from the store inside them. Resolved again when the
// session's folders change.
//
// It also keeps the local folder written to last and the names of the folder looked into last, so that a
// folder of new files is read once rather than once a file to find each name in another letter case: the
// names stay valid while the folder's change times and identity do, and the files written here are added.
class KrStoreLocalFolders {
public:
    // The innermost of the folders that holds the native path (by its text), or null.
    const std::string* Holding(const std::string& native);

    // The native path of an existing local folder (a Windows path) and its stat (stamp), null when
    // it is not a folder. The folder found last is kept while it is the same folder.
    const std::string* LocalFolder(std::wstring_view winFolder, struct stat& stamp);
    // The entry of an existing folder (stamp: its stat) whose name equals name without regard to
    // letter case, the lowest in byte order as the path layer picks it; null when there is none.
    const std::string* FindNoCase(const std::string& folder, const struct stat& stamp,
                                  std::wstring_view name);
    // An entry this side has just written into folder.
    void Added(const std::string& folder, const std::string& nativeName);

private:
    KrSystemFolders m_given;
    std::vector<std::string> m_natives;
    bool m_resolved = false;

    std::wstring m_folderText;  // the local folder found last, as given
    std::string m_folder;       // and as found (empty: none)
    dev_t m_folderDev = 0;
    ino_t m_folderIno = 0;

    std::string m_namesFolder;  // empty: no names kept
    struct stat m_namesStamp {};
    std::unordered_map<std::wstring, std::string> m_names;  // upper-cased name -> entry
};

// A store file to a local Windows path (whose folder must exist). Reading refuses what is not a
// regular file (a pipe would block). A link at the local path is replaced itself, never the file
// it points to; a local path below one of the client's folders whose folder is reached through a
// link that leads out of that client folder is refused (ERROR_ACCESS_DENIED): nothing is written
// outside them.
HRESULT KrStoreCopyOut(const std::string& storeFile, std::wstring_view localPath,
                       KrStoreLocalFolders& folders);
// The same from a store file opened already (taken over and closed).
HRESULT KrStoreCopyOutOpened(int fd, std::wstring_view localPath, KrStoreLocalFolders& folders);
// A local Windows path into a store file (whose folder must exist).
HRESULT KrStoreCopyIn(std::wstring_view localPath, const std::string& storeFile);
// A store file to another store file.
HRESULT KrStoreCopyWithin(const std::string& from, const std::string& to);

HRESULT KrStoreMakeFolder(const std::string& native);
// Removes a folder; with bRecursive everything in it too, else only an empty one.
HRESULT KrStoreRemoveFolder(const std::string& native, bool bRecursive);
HRESULT KrStoreRemoveFile(const std::string& native);
// Renames a folder or file. resolvedTo is the new path as the path layer found it (an existing entry
// of any letter case), spelledTo the same path with the new name as the caller spelt it; the
// folder that is to hold it must exist. Only the entry itself may be at resolvedTo, which then
// changes the letter case of its name.
HRESULT KrStoreRename(const std::string& from, const std::string& resolvedTo, const std::string& spelledTo,
                      bool bFolder);

HRESULT KrStoreFileSize(const std::string& native, ULONGLONG& size);
// CRC-32 as Crc32Aid computes it, of a file by its path or opened already (taken over and closed).
HRESULT KrStoreFileCrc(const std::string& native, ULONG& crc);
HRESULT KrStoreOpenedFileCrc(int fd, ULONG& crc);

// The attribute of the first element of that name, both names matched without regard to letter
// case. ERROR_FILE_NOT_FOUND without the file, ERROR_FILE_CORRUPT for a file that is not XML,
// ERROR_NOT_FOUND when there is no such element or it has no such attribute.
HRESULT KrStoreReadXmlAttribute(const std::string& native, std::wstring_view element,
                                std::wstring_view attribute, std::wstring& value);
// Sets (or adds) the attribute on the first element of that name; the element must exist.
HRESULT KrStoreWriteXmlAttribute(const std::string& native, std::wstring_view element,
                                 std::wstring_view attribute, std::wstring_view value);
