/*
 * Implements the data object of a file drop, the enumerator over its formats, and the release of
 * the media it hands out. The object keeps its own copies of the paths and the format list, and
 * one lookup by clipboard format decides both what GetData delivers and what QueryGetData accepts.
 * Each request for global memory gets a new block, which passes to the receiver and is freed
 * through ReleaseStgMedium. The enumerator works on a snapshot of the formats with its own
 * position, so it can outlive the data object.
 */
#include "host/com/DataObject.h"

#include "host/com/ComObject.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>

namespace {

class KrFormatEnum final : public KrUnknownObject<IEnumFORMATETC> {
public:
    explicit KrFormatEnum(std::vector<FORMATETC> formats) : m_formats(std::move(formats)) {}

    HRESULT STDMETHODCALLTYPE Next(ULONG celt, FORMATETC* rgelt, ULONG* pceltFetched) override {
        // The count may be left out only when at most one element is asked for, since the result
        // code then says it all. With 2 formats left, Next(5) delivers 2, reports 2 and answers
        // S_FALSE.
        if (rgelt == nullptr || (celt > 1 && pceltFetched == nullptr)) return E_POINTER;
        ULONG fetched = 0;
        while (fetched < celt && m_next < m_formats.size()) rgelt[fetched++] = m_formats[m_next++];
        if (pceltFetched) *pceltFetched = fetched;
        return fetched == celt ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override {
        m_next = std::min(m_formats.size(), m_next + celt);
        return m_next < m_formats.size() ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        m_next = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFORMATETC** ppEnum) override {
        if (ppEnum == nullptr) return E_POINTER;
        auto* copy = new KrFormatEnum(m_formats);
        // The clone goes on from the same position; the constructor alone would start it at 0.
        copy->m_next = m_next;
        *ppEnum = copy;
        return S_OK;
    }

private:
    // Private, so that the object ends only through Release(), which gets here by way of the
    // base's virtual destructor.
    ~KrFormatEnum() = default;
    std::vector<FORMATETC> m_formats;
    size_t m_next = 0;
};

class KrFileDropDataObject final : public KrUnknownObject<IDataObject> {
public:
    KrFileDropDataObject(std::vector<std::wstring> paths, std::vector<KrDropFormat> formats)
        : m_paths(std::move(paths)), m_formats(std::move(formats)) {}

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* pFormat, STGMEDIUM* pMedium) override {
        if (pFormat == nullptr || pMedium == nullptr) return E_POINTER;
        // Cleared before the lookup, so a refused format leaves an empty medium. The null
        // pUnkForRelease also tells ReleaseStgMedium to free the block itself.
        std::memset(pMedium, 0, sizeof *pMedium);
        const KrDropFormat* offered = Find(pFormat->cfFormat);
        if (offered == nullptr) return DV_E_FORMATETC;
        if (offered->tymed != TYMED_HGLOBAL) {
            // A medium of another kind: what a program that hands out streams gives. The host
            // has no streams, so the medium is marked and carries nothing to free.
            pMedium->tymed = offered->tymed;
            return S_OK;
        }
        HGLOBAL hMem = nullptr;
        if (offered->format == CF_HDROP) {
            hMem = KrNewDropFilesBlock(m_paths);
        } else {
            // GHND zeroes the memory, so the single wchar_t is already the closing zero of an
            // empty text.
            hMem = GlobalAlloc(GHND, sizeof(wchar_t));
        }
        if (hMem == nullptr) return E_OUTOFMEMORY;
        pMedium->tymed = TYMED_HGLOBAL;
        pMedium->hGlobal = hMem;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* pFormat) override {
        if (pFormat == nullptr) return E_POINTER;
        return Find(pFormat->cfFormat) != nullptr ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* pOut) override {
        if (pOut) pOut->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD dwDirection, IEnumFORMATETC** ppEnum) override {
        if (ppEnum == nullptr) return E_POINTER;
        *ppEnum = nullptr;
        if (dwDirection != DATADIR_GET) return E_NOTIMPL;
        std::vector<FORMATETC> entries;
        for (const KrDropFormat& f : m_formats)
            entries.push_back(FORMATETC{f.format, nullptr, DVASPECT_CONTENT, -1, f.tymed});
        *ppEnum = new KrFormatEnum(std::move(entries));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    ~KrFileDropDataObject() = default;
    // If a format is listed twice the first entry wins, and its tymed is the one GetData acts on.
    const KrDropFormat* Find(CLIPFORMAT format) const {
        for (const KrDropFormat& f : m_formats)
            if (f.format == format) return &f;
        return nullptr;
    }

    std::vector<std::wstring> m_paths;
    std::vector<KrDropFormat> m_formats;
};

}  // namespace

HGLOBAL KrNewDropFilesBlock(std::span<const std::wstring> paths) {
    size_t chars = 1;  // the list's closing zero
    // Each path brings its own closing zero: paths of 4 and 5 characters give 1 + 5 + 6 = 12.
    for (const std::wstring& path : paths) chars += path.size() + 1;
    HGLOBAL hMem = GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* base = static_cast<unsigned char*>(GlobalLock(hMem));
    if (base == nullptr) return nullptr;
    DROPFILES header{};
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(base, &header, sizeof header);
    unsigned char* at = base + sizeof(DROPFILES);
    const wchar_t zero = 0;
    for (const std::wstring& path : paths) {
        std::memcpy(at, path.data(), path.size() * sizeof(wchar_t));
        at += path.size() * sizeof(wchar_t);
        std::memcpy(at, &zero, sizeof zero);
        at += sizeof zero;
    }
    // The zero that closes the list is not written by the loop; it is there because GHND zeroed
    // the block. Without paths the list is that zero alone.
    GlobalUnlock(hMem);
    return hMem;
}

HRESULT KrNewFileDropDataObject(std::span<const std::wstring> paths, IDataObject** ppData,
                                std::vector<KrDropFormat> formats) {
    if (ppData == nullptr) return E_POINTER;
    *ppData =
        new KrFileDropDataObject(std::vector<std::wstring>(paths.begin(), paths.end()), std::move(formats));
    return S_OK;
}

STDAPI_(void) ReleaseStgMedium(LPSTGMEDIUM pMedium) {
    if (pMedium == nullptr) return;
    // A set pUnkForRelease means the provider still owns the storage, so only that object is
    // released and the handle is left alone. A stream medium that GetData merely marked has a null
    // pstm and passes through all branches.
    if (pMedium->pUnkForRelease != nullptr) {
        pMedium->pUnkForRelease->Release();
    } else if (pMedium->tymed == TYMED_HGLOBAL && pMedium->hGlobal != nullptr) {
        GlobalFree(pMedium->hGlobal);
    } else if ((pMedium->tymed == TYMED_ISTREAM || pMedium->tymed == TYMED_ISTORAGE) &&
               pMedium->pstm != nullptr) {
        // Serves storages too: pstm and pstg share the union, and Release sits in the same place
        // in both interfaces.
        pMedium->pstm->Release();
    } else if (pMedium->tymed == TYMED_FILE && pMedium->lpszFileName != nullptr) {
        CoTaskMemFree(pMedium->lpszFileName);
    }
    // A second call on the same medium finds TYMED_NULL and frees nothing.
    pMedium->tymed = TYMED_NULL;
    pMedium->hGlobal = nullptr;
    pMedium->pUnkForRelease = nullptr;
}
