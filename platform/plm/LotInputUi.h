// LotInputUi: the reader of a lot-input result's related results.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <list>

class KR_EXPORT CLotinputResultHelper {
public:
    explicit CLotinputResultHelper(IKrToolLotinputResult* pResult);
    virtual ~CLotinputResultHelper();

    // The related results of class "part" (or a class derived from it), in order; appended.
    HRESULT GetChildParts(std::list<CComPtr<IKrToolLotinputResult>>& lstParts) const;
    // The related results of class "drawing" (or a class derived from it), in order; appended.
    HRESULT GetRelatedDrawings(std::list<CComPtr<IKrToolLotinputResult>>& lstDrawings) const;

private:
    HRESULT Related(const wchar_t* pszBase, std::list<CComPtr<IKrToolLotinputResult>>& lst) const;
    CComPtr<IKrToolLotinputResult> m_pResult;
};
