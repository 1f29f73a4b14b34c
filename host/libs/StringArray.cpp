// The platform's string array object (IKrStringArray): an ordered list of strings, used where a
// list of texts travels between the platform's objects (the parameters of an error record, lists
// of paths).
#include <KrPlm.h>

#include <string>
#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"

namespace {

class KrStringArray final : public KrComObject<IKrStringArray> {
public:
    HRESULT STDMETHODCALLTYPE add_string(BSTR bstrText) override {
        m_strings.emplace_back(bstrText ? std::wstring(bstrText, SysStringLen(bstrText)) : std::wstring());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_string_count(LONG* pCount) override {
        if (pCount == nullptr) return E_POINTER;
        *pCount = static_cast<LONG>(m_strings.size());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_string(LONG nIndex, BSTR* pText) override {
        if (pText == nullptr) return E_POINTER;
        *pText = nullptr;
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_strings.size()) return DISP_E_BADINDEX;
        const std::wstring& s = m_strings[static_cast<size_t>(nIndex)];
        *pText = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        return *pText ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::vector<std::wstring> m_strings;
};

const KrClassRegistration registration(CLSID_KrStringArray, [](IUnknown** ppObject) {
    *ppObject = static_cast<IKrStringArray*>(new KrStringArray);
    return S_OK;
});

}  // namespace
