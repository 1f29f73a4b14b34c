// The process's error collector: every instance made by class id shares one list of records, which
// failing platform calls and the module's error push fill and the error display takes out.
#include <IKrIDispatchArray.h>
#include <atlbase.h>

#include <vector>

#include "host/com/ClassRegistry.h"
#include "host/com/ComObject.h"
#include "host/plm/errors/ErrorService.h"
#include "host/plm/objects/PlatformArray.h"

namespace {

std::vector<CComPtr<IKrErrorRecord>>& Records() {
    static std::vector<CComPtr<IKrErrorRecord>> records;
    return records;
}

class KrErrorCollector final : public KrComObject<IKrErrorCollector> {
public:
    HRESULT STDMETHODCALLTYPE get_records(VARIANT* pRecords) override {
        if (pRecords == nullptr) return E_POINTER;
        VariantClear(pRecords);
        const auto& records = Records();
        if (records.empty()) return S_OK;  // VT_EMPTY: nothing collected
        std::vector<IDispatch*> elements(records.begin(), records.end());
        return KrMakeArrayVariant(elements, pRecords);
    }

    HRESULT STDMETHODCALLTYPE clear_records() override {
        // Records release their objects, which may report again: take the list out first.
        std::vector<CComPtr<IKrErrorRecord>> old;
        old.swap(Records());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE add_record(IKrErrorRecord* pRecord) override {
        if (pRecord == nullptr) return E_POINTER;
        Records().emplace_back(pRecord);
        return S_OK;
    }
};

const KrClassRegistration collectorClass(CLSID_KrErrorCollector, [](IUnknown** pp) {
    *pp = static_cast<IKrErrorCollector*>(new KrErrorCollector);
    return S_OK;
});

}  // namespace
