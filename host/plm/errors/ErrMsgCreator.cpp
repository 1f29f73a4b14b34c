// CErrMsgCreator: the refusal texts of the rights checks, naming the user, the operation and the
// object ("User viewer may not Cut the Part P-101 Bracket.").
#include <ObjectModelAccess.h>

#include "host/plm/objects/OtlObjects.h"
#include "host/plm/session/Platform.h"
#include "host/win/resources/ResourceTable.h"

namespace {

// Composes one refusal sentence from the logged-on user, the described object and the operation,
// in Chinese or in English. The CreateSecurityErrMsg overloads end here: the one taking a
// parameter object unpacks its names and object and passes them to the behaviour and method
// overload, which picks the word for the operation. They report bad input through the HRESULT and
// write strMessage only when the call succeeds.
CString Refusal(IKrOtlObject* pObject, LPCWSTR pszOperation) {
    const std::wstring user = KrCurrentPlatform().CurrentUser();
    const std::wstring object = KrDescribeObject(pObject);
    const std::wstring operation = pszOperation && *pszOperation ? pszOperation : L"";
    CString text;
    // The mask keeps the primary language and drops the regional part: 0x0804 and 0x0404 both give
    // 0x04.
    if ((KrGetUILanguage() & 0x3FF) == 0x04) {  // Chinese
        const std::wstring who = user.empty() ? L"未登录的用户" : L"用户 " + user + L" ";
        text.Format(L"%s无权对 %s 执行“%s”。", who.c_str(), object.c_str(),
                    operation.empty() ? L"此操作" : operation.c_str());
    } else {
        // The text ends in "you" so that the formats below still read as a sentence: "Nobody is
        // logged on: you may not Cut the ...".
        const std::wstring who = user.empty() ? L"Nobody is logged on: you" : L"User " + user;
        if (operation.empty())
            text.Format(L"%s may not do this with the %s.", who.c_str(), object.c_str());
        else
            text.Format(L"%s may not %s the %s.", who.c_str(), operation.c_str(), object.c_str());
    }
    return text;
}

}  // namespace

CErrMsgCreator::CErrMsgCreator() = default;
CErrMsgCreator::~CErrMsgCreator() = default;

// The unnamed int has no effect on the text. A null or empty operation is accepted and gives the
// general wording.
HRESULT CErrMsgCreator::CreateSecurityErrMsg(IKrOtlObject* pObject, LPCWSTR pszOperation, int,
                                             CString& strMessage) {
    if (pObject == nullptr) return E_POINTER;
    strMessage = Refusal(pObject, pszOperation);
    return S_OK;
}

HRESULT CErrMsgCreator::CreateSecurityErrMsg(IKrOtlObject* pObject, LPCWSTR pszBehavior, LPCWSTR pszMethod,
                                             CString& strMessage) {
    if (pObject == nullptr) return E_POINTER;
    // Users know the method ("Create", "Report"); the behaviour only groups methods.
    strMessage = Refusal(pObject, pszMethod && *pszMethod ? pszMethod : pszBehavior);
    return S_OK;
}

HRESULT CErrMsgCreator::CreateSecurityErrMsg(IKrPlmBehaviorParameter* pParam, CString& strMessage) {
    if (pParam == nullptr) return E_POINTER;
    CComBSTR behavior, method;
    HRESULT hr = pParam->get_behavior_name(&behavior);
    if (SUCCEEDED(hr)) hr = pParam->get_method_name(&method);
    if (FAILED(hr)) return hr;
    CComPtr<IKrOtlObjectSet> set;
    hr = pParam->get_current_object_set(&set);
    if (FAILED(hr)) return hr;
    CComPtr<IKrOtlObject> object;
    // A null set leaves hr successful and object null, so that case ends in E_INVALIDARG below.
    if (set) hr = set->to_object(&object);
    if (FAILED(hr)) return hr;
    if (!object) return E_INVALIDARG;
    return CreateSecurityErrMsg(object, behavior, method, strMessage);
}
