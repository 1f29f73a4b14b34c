// A message of the error display (host side): its records and icon, for the reporter.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <vector>

#include "host/com/ComObject.h"

class KrErrorMessage final : public KrComObject<IKrErrorMessage> {
public:
    // 0 while nobody set one.
    UINT IconStyle() const { return m_icon; }
    const std::vector<CComPtr<IKrErrorRecord>>& Records() const { return m_records; }

    HRESULT STDMETHODCALLTYPE put_icon_style(UINT nStyle) override;
    HRESULT STDMETHODCALLTYPE put_records(VARIANT* pRecords) override;
    HRESULT STDMETHODCALLTYPE add_record(IKrErrorRecord* pRecord) override;
    HRESULT STDMETHODCALLTYPE clear() override;

private:
    UINT m_icon = 0;
    std::vector<CComPtr<IKrErrorRecord>> m_records;
};
