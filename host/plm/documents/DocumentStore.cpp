// The document store (CQuarnHelper) and the copying of a document's file into it.
#include "host/plm/documents/DocumentStore.h"

#include <ObjectModelAccess.h>
#include <windows.h>

#include "host/com/ComObject.h"
#include "host/plm/session/Platform.h"

namespace {

// The host's own question for a store object's folder.
constexpr IID kHostQuarnIid = KrParseGuid("5CA1F183-96FA-4246-865D-681C0000000C");

// The store object given to clients. It carries its folder, which the host reads back through the
// private interface id.
class KrQuarn final : public KrComObject<IKrOtlQuarn> {
public:
    explicit KrQuarn(std::wstring folder) : m_folder(std::move(folder)) {}
    const std::wstring& Folder() const { return m_folder; }

private:
    // Answering the host's id is what lets KrQuarnFolder tell this class from another
    // implementation of IKrOtlQuarn before it casts.
    void* ExtraInterface(REFIID riid) override { return riid == kHostQuarnIid ? this : nullptr; }
    std::wstring m_folder;
};

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Call it directly after the failed call, before another one changes the error. Code 0 becomes
// E_FAIL because HRESULT_FROM_WIN32(0) is S_OK and would report success.
HRESULT LastError() {
    const DWORD error = GetLastError();
    return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

// Needs an open platform. A system folder "C:\sys" gives the store folder "C:\sys\vault"; the
// folder is not created here but at the first file stored.
HRESULT CQuarnHelper::GetAvailableQuarn(IKrOtlQuarn** ppQuarn, int /*nReserved*/) {
    if (ppQuarn == nullptr) return E_POINTER;
    *ppQuarn = nullptr;
    KrPlatform& platform = KrCurrentPlatform();
    if (!platform.IsOpen()) return E_UNEXPECTED;
    // Without a system folder the store takes no files (KrStoreDocumentFile refuses them).
    const std::wstring& system = platform.Folders().system;
    *ppQuarn = new KrQuarn(system.empty() ? std::wstring() : system + L"\\vault");
    return S_OK;
}

std::wstring KrQuarnFolder(IUnknown* pQuarn) {
    if (pQuarn == nullptr) return {};
    void* p = nullptr;
    if (FAILED(pQuarn->QueryInterface(kHostQuarnIid, &p)) || p == nullptr) return {};
    auto* quarn = static_cast<KrQuarn*>(static_cast<IKrOtlQuarn*>(p));
    std::wstring folder = quarn->Folder();
    // Gives back the reference from QueryInterface, after the folder has been copied out of the
    // object.
    quarn->Release();
    return folder;
}

// "C:\in\a.dwg" gives "a.dwg", a path without separators is returned whole, and one that ends in a
// separator gives an empty name.
std::wstring KrDocumentFileName(std::wstring_view path) {
    size_t last = path.size();
    while (last > 0 && !IsSeparator(path[last - 1])) --last;
    return std::wstring(path.substr(last));
}

// "a.tar.gz" gives "gz", and "name." gives an empty type just as "name" does.
std::wstring KrDocumentFileType(std::wstring_view path) {
    const std::wstring name = KrDocumentFileName(path);
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

// Undoes the copies, newest first. The file has to go before its folder, since RemoveDirectoryW
// refuses a folder that still has something in it.
KrStoredFiles::~KrStoredFiles() {
    if (m_keep) return;
    for (auto it = m_files.rbegin(); it != m_files.rend(); ++it) {
        DeleteFileW(it->first.c_str());
        RemoveDirectoryW(it->second.c_str());  // only when it is empty
    }
}

void KrStoredFiles::Add(std::wstring file, std::wstring folder) { m_files.emplace_back(std::move(file), std::move(folder)); }

HRESULT KrStoreDocumentFile(const std::wstring& storeFolder, kr::store::Id document, const std::wstring& sourcePath,
                            KrStoredFiles& copied) {
    const std::wstring name = KrDocumentFileName(sourcePath);
    if (name.empty() || name == L"." || name == L"..") return E_INVALIDARG;
    if (storeFolder.empty()) return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    // The result is not looked at because the folder usually exists already; if it could not be
    // made, creating the document's folder below it fails and reports the error.
    CreateDirectoryW(storeFolder.c_str(), nullptr);
    const std::wstring folder = storeFolder + L"\\" + std::to_wstring(document);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return LastError();
    const std::wstring target = folder + L"\\" + name;
    // FALSE lets the copy replace a file of the same name in the document's folder.
    if (!CopyFileW(sourcePath.c_str(), target.c_str(), FALSE)) {
        // The error is taken before RemoveDirectoryW, which may set another one.
        const HRESULT hr = LastError();
        RemoveDirectoryW(folder.c_str());
        return hr;
    }
    copied.Add(target, folder);
    return S_OK;
}
