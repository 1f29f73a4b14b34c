// The template store: the tree of folders and files below the session's template server folder.
// The object serves calls only once it is connected as the module connects it: given a
// communication context and told that it talks to the template server (server type 2).
#include <KrPlatform.h>
#include <atlbase.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"
#include "host/plm/templatestore/TemplateStoreFiles.h"
#include "host/plm/templatestore/TemplateStoreListing.h"
#include "host/plm/templatestore/TemplateStorePath.h"
#include "host/win/kernel/PathText.h"

namespace {

constexpr LONG kTemplateServer = 2;

std::wstring_view Text(BSTR text) {
    return text ? std::wstring_view(text, SysStringLen(text)) : std::wstring_view();
}

// get_file_crc of a name that is no file of the folder (a subfolder, or not there).
constexpr HRESULT kNoFileCrc = static_cast<HRESULT>(0x83050004u);

bool IsFileKind(KrStoreKind kind) { return kind == KrStoreKind::File || kind == KrStoreKind::Other; }

std::string ParentOf(const std::string& native) {
    size_t slash = native.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? "/" : native.substr(0, slash);
}

// The entry's path with its last name as the caller spelt it.
std::string AsSpelt(const KrStoreEntry& entry) {
    std::string parent = ParentOf(entry.native);
    return (parent == "/" ? "" : parent) + "/" + KrNameToNative(entry.name);
}

HRESULT SetName(VARIANT* pName, VARIANT* pMore, const std::vector<std::wstring>& names, LONG nIndex) {
    if (pName == nullptr || pMore == nullptr) return E_POINTER;
    VariantClear(pName);
    VariantClear(pMore);
    pMore->vt = VT_BOOL;
    pMore->boolVal = VARIANT_FALSE;
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= names.size())
        return HRESULT_FROM_WIN32(ERROR_NO_MORE_FILES);
    pName->vt = VT_BSTR;
    pName->bstrVal = SysAllocStringLen(names[nIndex].data(), static_cast<UINT>(names[nIndex].size()));
    if (pName->bstrVal == nullptr) {
        pName->vt = VT_EMPTY;
        return E_OUTOFMEMORY;
    }
    pMore->boolVal = static_cast<size_t>(nIndex) + 1 < names.size() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT SetCount(LONG* pCount, size_t n) {
    if (pCount == nullptr) return E_POINTER;
    *pCount = static_cast<LONG>(n);
    return S_OK;
}

class KrTemplateStore final : public KrComObject<IKrTemplateStore, IKrDalStub, IKrAdapterable> {
public:
    // IKrDalStub
    HRESULT STDMETHODCALLTYPE put_server_type(LONG nType) override {
        if (nType != kTemplateServer) return E_INVALIDARG;  // this object only serves templates
        m_serverType = nType;
        return S_OK;
    }

    // IKrAdapterable
    HRESULT STDMETHODCALLTYPE set_communication_context(IKrCommunicationContext* pContext) override {
        if (pContext == nullptr) return E_POINTER;
        m_context = pContext;
        return S_OK;
    }

    // IKrTemplateStore
    HRESULT STDMETHODCALLTYPE create(BSTR bstrParentFolder, BSTR bstrName) override {
        KrStoreEntry parent, folder;
        HRESULT hr = ExistingFolder(bstrParentFolder, parent);
        if (SUCCEEDED(hr)) hr = m_resolver.File(Text(bstrParentFolder), Text(bstrName), folder);
        if (FAILED(hr)) return hr;
        if (folder.kind != KrStoreKind::Missing) return HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
        m_listings.Clear();
        return KrStoreMakeFolder(folder.native);
    }

    HRESULT STDMETHODCALLTYPE remove(BSTR bstrFolder, VARIANT_BOOL bRecursive) override {
        KrStoreEntry folder;
        HRESULT hr = ExistingFolder(bstrFolder, folder);
        if (FAILED(hr)) return hr;
        if (folder.isRoot) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);  // the store itself stays
        m_listings.Clear();
        return KrStoreRemoveFolder(folder.native, bRecursive != VARIANT_FALSE);
    }

    HRESULT STDMETHODCALLTYPE enum_next(BSTR bstrFolder, LONG nIndex, VARIANT* pName,
                                        VARIANT* pMore) override {
        const KrStoreListing* listing = nullptr;
        HRESULT hr = Listing(bstrFolder, listing);
        if (FAILED(hr)) return hr;
        return SetName(pName, pMore, listing->folders, nIndex);
    }

    HRESULT STDMETHODCALLTYPE enum_next_file(BSTR bstrFolder, LONG nIndex, VARIANT* pName,
                                             VARIANT* pMore) override {
        const KrStoreListing* listing = nullptr;
        HRESULT hr = Listing(bstrFolder, listing);
        if (FAILED(hr)) return hr;
        return SetName(pName, pMore, listing->files, nIndex);
    }

    HRESULT STDMETHODCALLTYPE how_many(BSTR bstrFolder, LONG* pCount) override {
        const KrStoreListing* listing = nullptr;
        HRESULT hr = Listing(bstrFolder, listing);
        if (FAILED(hr)) return hr;
        return SetCount(pCount, listing->folders.size());
    }

    HRESULT STDMETHODCALLTYPE how_many_file(BSTR bstrFolder, LONG* pCount) override {
        const KrStoreListing* listing = nullptr;
        HRESULT hr = Listing(bstrFolder, listing);
        if (FAILED(hr)) return hr;
        return SetCount(pCount, listing->files.size());
    }

    HRESULT STDMETHODCALLTYPE exists_file(BSTR bstrFolder, BSTR bstrName, VARIANT_BOOL* pExists) override {
        if (pExists == nullptr) return E_POINTER;
        *pExists = VARIANT_FALSE;
        KrStoreEntry file;
        HRESULT hr = Resolve(bstrFolder, bstrName, file);
        if (FAILED(hr)) return hr;
        // What is neither file nor folder is answered as every read of it answers, so that a caller
        // that asks first and reads then meets the refusal at once.
        if (file.kind == KrStoreKind::Other) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        *pExists = file.kind == KrStoreKind::File ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_file(BSTR bstrLocalPath, BSTR bstrFolder, BSTR bstrName) override {
        int fd = OpenAsSpelt(bstrFolder, bstrName);
        if (fd >= 0) return KrStoreCopyOutOpened(fd, Text(bstrLocalPath), m_localFolders);
        KrStoreEntry file;
        HRESULT hr = ExistingFile(bstrFolder, bstrName, file);
        if (FAILED(hr)) return hr;
        return KrStoreCopyOut(file.native, Text(bstrLocalPath), m_localFolders);
    }

    HRESULT STDMETHODCALLTYPE put_file(BSTR bstrLocalPath, BSTR bstrFolder, BSTR bstrName) override {
        KrStoreEntry folder, file;
        HRESULT hr = ExistingFolder(bstrFolder, folder);
        if (SUCCEEDED(hr)) hr = m_resolver.File(Text(bstrFolder), Text(bstrName), file);
        if (FAILED(hr)) return hr;
        if (file.kind == KrStoreKind::Folder) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        m_listings.Clear();
        return KrStoreCopyIn(Text(bstrLocalPath), file.native);
    }

    HRESULT STDMETHODCALLTYPE delete_file(BSTR bstrFolder, BSTR bstrName) override {
        KrStoreEntry file;
        HRESULT hr = ExistingFile(bstrFolder, bstrName, file);
        if (FAILED(hr)) return hr;
        m_listings.Clear();
        return KrStoreRemoveFile(file.native);
    }

    HRESULT STDMETHODCALLTYPE rename_file(BSTR bstrFolder, BSTR bstrOldName, BSTR bstrNewName) override {
        KrStoreEntry from, to;
        HRESULT hr = ExistingFile(bstrFolder, bstrOldName, from);
        if (SUCCEEDED(hr)) hr = m_resolver.File(Text(bstrFolder), Text(bstrNewName), to);
        if (FAILED(hr)) return hr;
        m_listings.Clear();
        return KrStoreRename(from.native, to.native, AsSpelt(to), false);
    }

    HRESULT STDMETHODCALLTYPE copy_file(BSTR bstrFolder, BSTR bstrName, BSTR bstrTargetFolder) override {
        KrStoreEntry from, target, to;
        HRESULT hr = ExistingFile(bstrFolder, bstrName, from);
        if (SUCCEEDED(hr)) hr = ExistingFolder(bstrTargetFolder, target);
        if (SUCCEEDED(hr)) hr = m_resolver.File(Text(bstrTargetFolder), Text(bstrName), to);
        if (FAILED(hr)) return hr;
        if (to.kind == KrStoreKind::Folder) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        m_listings.Clear();
        return KrStoreCopyWithin(from.native, to.native);
    }

    HRESULT STDMETHODCALLTYPE get_file_size(BSTR bstrFolder, BSTR bstrName, LONG* pSize) override {
        if (pSize == nullptr) return E_POINTER;
        *pSize = 0;
        KrStoreEntry file;
        HRESULT hr = ExistingFile(bstrFolder, bstrName, file);
        ULONGLONG size = 0;
        if (SUCCEEDED(hr)) hr = KrStoreFileSize(file.native, size);
        if (FAILED(hr)) return hr;
        if (size > static_cast<ULONGLONG>(LONG_MAX)) return HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);
        *pSize = static_cast<LONG>(size);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_xml_attribute(BSTR bstrFolder, BSTR bstrName, BSTR bstrElement,
                                                BSTR bstrAttribute, BSTR* pValue) override {
        if (pValue == nullptr) return E_POINTER;
        *pValue = nullptr;
        KrStoreEntry file;
        HRESULT hr = ExistingFile(bstrFolder, bstrName, file);
        std::wstring value;
        if (SUCCEEDED(hr))
            hr = KrStoreReadXmlAttribute(file.native, Text(bstrElement), Text(bstrAttribute), value);
        if (FAILED(hr)) return hr;
        *pValue = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        return *pValue ? S_OK : E_OUTOFMEMORY;
    }

    HRESULT STDMETHODCALLTYPE put_xml_attribute(BSTR bstrFolder, BSTR bstrName, BSTR bstrElement,
                                                BSTR bstrAttribute, BSTR bstrValue) override {
        KrStoreEntry file;
        HRESULT hr = ExistingFile(bstrFolder, bstrName, file);
        if (FAILED(hr)) return hr;
        m_listings.Clear();
        return KrStoreWriteXmlAttribute(file.native, Text(bstrElement), Text(bstrAttribute), Text(bstrValue));
    }

    HRESULT STDMETHODCALLTYPE exists(BSTR bstrFolder, VARIANT_BOOL* pExists) override {
        if (pExists == nullptr) return E_POINTER;
        *pExists = VARIANT_FALSE;
        KrStoreEntry folder;
        HRESULT hr = Resolve(bstrFolder, folder);
        if (FAILED(hr)) return hr;
        *pExists = folder.kind == KrStoreKind::Folder ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE rename(BSTR bstrOldFolder, BSTR bstrNewFolder) override {
        KrStoreEntry from, to;
        HRESULT hr = ExistingFolder(bstrOldFolder, from);
        if (SUCCEEDED(hr)) hr = Resolve(bstrNewFolder, to);
        if (FAILED(hr)) return hr;
        if (from.isRoot || to.isRoot) return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        m_listings.Clear();
        return KrStoreRename(from.native, to.native, AsSpelt(to), true);
    }

    HRESULT STDMETHODCALLTYPE get_file_crc(BSTR bstrName, BSTR bstrFolder, ULONG* pCrc) override {
        if (pCrc == nullptr) return E_POINTER;
        *pCrc = 0;
        int fd = OpenAsSpelt(bstrFolder, bstrName);
        if (fd >= 0) {
            struct stat info {};
            if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
                ::close(fd);
                return kNoFileCrc;
            }
            return KrStoreOpenedFileCrc(fd, *pCrc);
        }
        KrStoreEntry folder, file;
        HRESULT hr = ExistingFolder(bstrFolder, folder);
        if (SUCCEEDED(hr) && !KrIsStoreName(Text(bstrName))) hr = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
        if (FAILED(hr)) return hr;
        hr = m_resolver.Child(folder, Text(bstrName), file);
        // A subfolder, or a name the folder does not hold, has no CRC: a comparison of folders
        // passes over it.
        if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return kNoFileCrc;
        if (FAILED(hr)) return hr;
        if (file.kind == KrStoreKind::Folder || file.kind == KrStoreKind::Missing) return kNoFileCrc;
        return KrStoreFileCrc(file.native, *pCrc);
    }

private:
    HRESULT Ready() const { return m_context && m_serverType == kTemplateServer ? S_OK : RPC_E_DISCONNECTED; }

    HRESULT Resolve(BSTR bstrFolder, KrStoreEntry& entry) {
        HRESULT hr = Ready();
        return FAILED(hr) ? hr : m_resolver.Folder(Text(bstrFolder), entry);
    }
    HRESULT Resolve(BSTR bstrFolder, BSTR bstrName, KrStoreEntry& entry) {
        HRESULT hr = Ready();
        return FAILED(hr) ? hr : m_resolver.File(Text(bstrFolder), Text(bstrName), entry);
    }

    // A file opened for reading by its names as spelt, when that can be done at once (-1 else):
    // a store file that is there as the caller spelt it, with no link on its way.
    int OpenAsSpelt(BSTR bstrFolder, BSTR bstrName) {
        const std::vector<std::wstring>* folder = nullptr;
        if (FAILED(Ready()) || FAILED(SplitFolder(bstrFolder, folder)) || !KrIsStoreName(Text(bstrName)))
            return -1;
        std::vector<std::wstring> names = *folder;
        names.emplace_back(Text(bstrName));
        return m_resolver.OpenAsSpelt(names, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }

    // The names of a folder path, kept for the path asked for last: the module names one folder
    // in every call of a walk.
    HRESULT SplitFolder(BSTR bstrFolder, const std::vector<std::wstring>*& names) {
        names = nullptr;
        if (!m_splitValid || Text(bstrFolder) != m_splitText) {
            m_splitValid = false;
            HRESULT hr = KrSplitStorePath(Text(bstrFolder), m_splitNames);
            if (FAILED(hr)) return hr;
            m_splitText = Text(bstrFolder);
            m_splitValid = true;
        }
        names = &m_splitNames;
        return S_OK;
    }

    HRESULT ExistingFolder(BSTR bstrFolder, KrStoreEntry& entry) {
        HRESULT hr = Resolve(bstrFolder, entry);
        if (FAILED(hr)) return hr;
        return entry.kind == KrStoreKind::Folder ? S_OK : HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    }

    // An entry that is not a folder; what is neither file nor folder is refused when it is opened.
    HRESULT ExistingFile(BSTR bstrFolder, BSTR bstrName, KrStoreEntry& entry) {
        KrStoreEntry folder;
        HRESULT hr = ExistingFolder(bstrFolder, folder);
        if (SUCCEEDED(hr) && !KrIsStoreName(Text(bstrName))) hr = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
        if (SUCCEEDED(hr)) hr = m_resolver.Child(folder, Text(bstrName), entry);
        if (FAILED(hr)) return hr;
        if (IsFileKind(entry.kind)) return S_OK;
        return HRESULT_FROM_WIN32(entry.kind == KrStoreKind::Folder ? ERROR_ACCESS_DENIED
                                                                    : ERROR_FILE_NOT_FOUND);
    }

    HRESULT Listing(BSTR bstrFolder, const KrStoreListing*& listing) {
        // The module counts and then asks for every index: a folder there as spelt is opened at once.
        const std::vector<std::wstring>* names = nullptr;
        std::string native;
        if (SUCCEEDED(Ready()) && SUCCEEDED(SplitFolder(bstrFolder, names))) {
            int fd = m_resolver.OpenAsSpelt(*names, O_PATH | O_DIRECTORY | O_CLOEXEC, &native);
            if (fd >= 0) {
                struct stat stamp {};
                bool known = ::fstat(fd, &stamp) == 0;
                ::close(fd);
                if (known) return m_listings.Get(native, listing, &stamp);
            }
        }
        KrStoreEntry folder;
        HRESULT hr = Resolve(bstrFolder, folder);
        if (FAILED(hr)) return hr;
        return m_listings.Get(folder.native, listing);
    }

    CComPtr<IKrCommunicationContext> m_context;
    LONG m_serverType = 0;
    std::wstring m_splitText;
    std::vector<std::wstring> m_splitNames;
    bool m_splitValid = false;
    KrStoreResolver m_resolver;
    KrStoreListingCache m_listings;
    KrStoreLocalFolders m_localFolders;
};

const KrClassRegistration storeClass(CLSID_KrTemplateStore, [](IUnknown** pp) {
    *pp = static_cast<IKrTemplateStore*>(new KrTemplateStore);
    return S_OK;
});

}  // namespace
