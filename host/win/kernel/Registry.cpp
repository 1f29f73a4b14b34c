// The registry: keys and values of the predefined roots, kept in the hive file "registry.hive" of
// the stand-in Windows folder (see WindowsFolder.h). The file is read when a key is opened and
// rewritten (a temporary file renamed over it) after every change, so what one client writes the
// next one reads. A new hive holds the keys that every Windows installation has and this system
// uses. Without a Windows folder no key can be opened.
//
// Hive file: UTF-8 lines "K<TAB>key path" for a key and "V<TAB>key path<TAB>name<TAB>type<TAB>hex
// data" for a value; a key path is the root's name and the sub-keys, separated by '\'.
#include <cwchar>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "host/win/kernel/Utf.h"
#include "host/win/kernel/WindowsFolder.h"

namespace {

// Orders key paths and value names without regard to case, so two spellings of a name meet in one
// entry. The set and maps keep the spelling that was inserted first.
struct NoCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
        return ::wcscasecmp(a.c_str(), b.c_str()) < 0;
    }
};

struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Every path in values is also in keys: Load adds the key for each value line, and RegSetValueExW
// refuses a path that keys lacks. A key without values appears in keys alone.
struct Hive {
    std::set<std::wstring, NoCase> keys;
    std::map<std::wstring, std::map<std::wstring, Value, NoCase>, NoCase> values;  // by key path
};

// The mutex guards both the counter and the map. A handle stands for a path and nothing more, so
// each call has to look the key up again in a freshly loaded hive.
struct Handles {
    std::mutex mutex;
    std::uintptr_t next = 0x4B000000;
    std::map<HKEY, std::wstring> open;  // key path
};

Handles& TheHandles() {
    static Handles handles;
    return handles;
}

std::wstring HivePath() {
    const std::wstring folder = KrWindowsFolder();
    return folder.empty() ? std::wstring() : folder + L"\\registry.hive";
}

// An empty result means that the handle is not a predefined root, and callers use it as that test.
std::wstring RootName(HKEY root) {
    if (root == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
    if (root == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
    if (root == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
    if (root == HKEY_USERS) return L"HKEY_USERS";
    return {};
}

// Writes two lower-case digits for each byte, high half first: 0A FF becomes "0aff".
std::string Hex(const std::vector<BYTE>& data) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (BYTE b : data) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Reads the lower-case digits that Hex writes; "0a" gives 0 * 16 + 10 = 10. The loop condition
// leaves out an odd digit at the end.
std::vector<BYTE> Unhex(const std::string& text) {
    std::vector<BYTE> out;
    auto digit = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        out.push_back(static_cast<BYTE>(digit(text[i]) * 16 + digit(text[i + 1])));
    return out;
}

// Paths are stored in full, so each prefix that ends before a backslash becomes an entry of its
// own. For HKEY_CURRENT_USER\Software the loop adds HKEY_CURRENT_USER and the last line adds the
// whole path. Keys that are already there are left as they are.
void AddKey(Hive& hive, const std::wstring& path) {
    // Every key above it exists too.
    for (size_t at = path.find(L'\\'); at != std::wstring::npos; at = path.find(L'\\', at + 1))
        hive.keys.insert(path.substr(0, at));
    hive.keys.insert(path);
}

Hive NewHive() {
    Hive hive;
    AddKey(hive, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts");
    AddKey(hive, L"HKEY_CURRENT_USER\\Software");
    return hive;
}

bool ReadAll(const std::wstring& path, std::string& bytes) {
    HANDLE file =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) bytes.append(buffer, read);
    CloseHandle(file);
    return true;
}

// The hive as the file holds it; a new one when there is no file yet.
Hive Load(const std::wstring& path) {
    std::string bytes;
    if (!ReadAll(path, bytes)) return NewHive();
    Hive hive;
    std::istringstream in(bytes);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        std::string field;
        while (std::getline(parts, field, '\t')) fields.push_back(field);
        if (fields.size() == 2 && fields[0] == "K") AddKey(hive, KrFromUtf8(fields[1]));
        // Save ends the line of a value without data with a tab, and getline yields no field after
        // a final tab. Such a line therefore has four fields, and a fifth is present only when
        // there are hex digits.
        if (fields.size() >= 4 && fields[0] == "V") {
            Value value;
            value.type = static_cast<DWORD>(std::stoul(fields[3]));
            if (fields.size() > 4) value.data = Unhex(fields[4]);
            // A value line is enough to bring its key and the keys above it into being, whether or
            // not a K line came before.
            AddKey(hive, KrFromUtf8(fields[1]));
            hive.values[KrFromUtf8(fields[1])][KrFromUtf8(fields[2])] = std::move(value);
        }
    }
    return hive;
}

LSTATUS Save(const std::wstring& path, const Hive& hive) {
    std::string out;
    for (const std::wstring& key : hive.keys) out += "K\t" + KrToUtf8(key) + "\n";
    for (const auto& [key, values] : hive.values)
        for (const auto& [name, value] : values)
            out += "V\t" + KrToUtf8(key) + "\t" + KrToUtf8(name) + "\t" + std::to_string(value.type) + "\t" +
                   Hex(value.data) + "\n";
    CreateDirectoryW(KrWindowsFolder().c_str(), nullptr);  // a Windows folder is always there
    // The new text goes to a file beside the hive, so the old hive stays whole until the rename
    // replaces it.
    const std::wstring temp = path + L".tmp";
    HANDLE file =
        CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<LSTATUS>(GetLastError());
    DWORD written = 0;
    BOOL ok = WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
    // Closed before the rename, because the file was opened with share mode 0 and Windows does not
    // rename a file that is held open that way.
    CloseHandle(file);
    // A short write counts as a failure like the others: the temporary file is deleted, the hive
    // is not replaced and the caller gets ERROR_WRITE_FAULT.
    if (!ok || written != out.size() || !MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temp.c_str());
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}

// The path of an open key or a root.
bool KeyPath(HKEY key, std::wstring& path) {
    path = RootName(key);
    if (!path.empty()) return true;
    std::lock_guard lock(TheHandles().mutex);
    auto it = TheHandles().open.find(key);
    if (it == TheHandles().open.end()) return false;
    path = it->second;
    return true;
}

// Backslashes at either end of the sub-key are dropped, so "\Software\" and "Software" name the
// same key. A null sub-key, or one of backslashes alone, gives the base path itself, which lets a
// caller open a second handle to the same key.
std::wstring Join(std::wstring path, LPCWSTR sub) {
    if (!sub) return path;
    std::wstring rest = sub;
    while (!rest.empty() && rest.front() == L'\\') rest.erase(0, 1);
    while (!rest.empty() && rest.back() == L'\\') rest.pop_back();
    return rest.empty() ? path : path + L"\\" + rest;
}

// Each call gives a new handle, even for a path that is already open, and each one is closed
// separately. The counter moves up before use, so the first handle is 0x4B000010.
HKEY NewHandle(const std::wstring& path) {
    std::lock_guard lock(TheHandles().mutex);
    TheHandles().next += 16;
    HKEY key = reinterpret_cast<HKEY>(TheHandles().next);
    TheHandles().open.emplace(key, path);
    return key;
}

// Held from Load to Save, so that two threads cannot load the same hive and the later Save drop
// the earlier change. Open takes the handle mutex through NewHandle while holding this one; keep
// that order, and do not take this mutex while holding the handle mutex.
std::mutex& HiveMutex() {
    static std::mutex mutex;
    return mutex;
}

LSTATUS Open(HKEY hKey, LPCWSTR lpSubKey, HKEY* phkResult, bool create, DWORD* disposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::wstring base;
    if (!KeyPath(hKey, base)) return ERROR_INVALID_HANDLE;
    const std::wstring hivePath = HivePath();
    if (hivePath.empty()) return ERROR_FILE_NOT_FOUND;
    const std::wstring path = Join(base, lpSubKey);
    std::lock_guard lock(HiveMutex());
    Hive hive = Load(hivePath);
    // A root can be opened even if the hive has no line for it, as with HKEY_USERS in a new hive.
    // The path equals the base only when the sub-key adds nothing.
    const bool there = hive.keys.count(path) != 0 || (!RootName(hKey).empty() && path == base);
    if (!there) {
        if (!create) return ERROR_FILE_NOT_FOUND;
        AddKey(hive, path);
        // When the hive cannot be written the call ends before NewHandle, so the caller's result
        // stays null and there is no handle to close.
        if (LSTATUS saved = Save(hivePath, hive); saved != ERROR_SUCCESS) return saved;
    }
    if (disposition) *disposition = there ? 2 : 1;  // REG_OPENED_EXISTING_KEY, REG_CREATED_NEW_KEY
    *phkResult = NewHandle(path);
    return ERROR_SUCCESS;
}

}  // namespace

extern "C" {

LSTATUS WINAPI RegOpenKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, REGSAM, HKEY* phkResult) {
    return Open(hKey, lpSubKey, phkResult, false, nullptr);
}

LSTATUS WINAPI RegCreateKeyExW(HKEY hKey, LPCWSTR lpSubKey, DWORD, LPWSTR, DWORD, REGSAM, void*,
                               HKEY* phkResult, DWORD* lpdwDisposition) {
    return Open(hKey, lpSubKey, phkResult, true, lpdwDisposition);
}

LSTATUS WINAPI RegSetValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData,
                              DWORD cbData) {
    std::wstring path;
    // Values are set through an opened handle; a predefined root passed directly gives
    // ERROR_INVALID_HANDLE.
    if (!KeyPath(hKey, path) || !RootName(hKey).empty()) return ERROR_INVALID_HANDLE;
    if (cbData > 0 && !lpData) return ERROR_INVALID_PARAMETER;
    const std::wstring hivePath = HivePath();
    if (hivePath.empty()) return ERROR_FILE_NOT_FOUND;
    std::lock_guard lock(HiveMutex());
    Hive hive = Load(hivePath);
    // The open handle does not prove that the key is still in the file, so the loaded hive is
    // asked again before values[path] would create an entry.
    if (!hive.keys.count(path)) return ERROR_KEY_DELETED;
    Value value;
    value.type = dwType;
    value.data.assign(lpData, lpData + cbData);
    hive.values[path][lpValueName ? lpValueName : L""] = std::move(value);
    return Save(hivePath, hive);
}

LSTATUS WINAPI RegQueryValueExW(HKEY hKey, LPCWSTR lpValueName, DWORD*, DWORD* lpType, BYTE* lpData,
                                DWORD* lpcbData) {
    std::wstring path;
    if (!KeyPath(hKey, path)) return ERROR_INVALID_HANDLE;
    const std::wstring hivePath = HivePath();
    if (hivePath.empty()) return ERROR_FILE_NOT_FOUND;
    std::lock_guard lock(HiveMutex());
    Hive hive = Load(hivePath);
    auto key = hive.values.find(path);
    if (key == hive.values.end()) return ERROR_FILE_NOT_FOUND;
    auto value = key->second.find(lpValueName ? lpValueName : L"");
    if (value == key->second.end()) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = value->second.type;
    const DWORD size = static_cast<DWORD>(value->second.data.size());
    if (lpcbData) {
        // The caller's size has to be read before it is overwritten with the size of the data. For
        // 10 bytes of data and room for 4, the caller gets 10 and ERROR_MORE_DATA, and the buffer
        // is untouched. With a null buffer the call just reports the size.
        const DWORD room = *lpcbData;
        *lpcbData = size;
        if (lpData) {
            if (room < size) return ERROR_MORE_DATA;
            std::copy(value->second.data.begin(), value->second.data.end(), lpData);
        }
    }
    return ERROR_SUCCESS;
}

LSTATUS WINAPI RegDeleteValueW(HKEY hKey, LPCWSTR lpValueName) {
    std::wstring path;
    if (!KeyPath(hKey, path)) return ERROR_INVALID_HANDLE;
    const std::wstring hivePath = HivePath();
    if (hivePath.empty()) return ERROR_FILE_NOT_FOUND;
    std::lock_guard lock(HiveMutex());
    Hive hive = Load(hivePath);
    auto key = hive.values.find(path);
    // Erasing the last value leaves an empty inner map, for which Save writes no V line; the key
    // itself lives on through its K line.
    if (key == hive.values.end() || !key->second.erase(lpValueName ? lpValueName : L""))
        return ERROR_FILE_NOT_FOUND;
    return Save(hivePath, hive);
}

LSTATUS WINAPI RegCloseKey(HKEY hKey) {
    // Roots are not in the map, so closing one succeeds without effect. Closing another handle
    // twice gives ERROR_INVALID_HANDLE the second time.
    if (!RootName(hKey).empty()) return ERROR_SUCCESS;
    std::lock_guard lock(TheHandles().mutex);
    return TheHandles().open.erase(hKey) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // extern "C"
