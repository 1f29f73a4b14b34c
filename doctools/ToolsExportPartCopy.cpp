// The part-copy callback and the arrays it exchanges with the platform.
#include <ObjectModelAccess.h>
#include <MetaModelAccess.h>
#include <StringAid.h>
#include <VariantAid.h>
#include <comdef.h>

#include "PartIdentityNoCopy.h"
#include "ToolsExport.h"
#include "frame/ArrHelper.h"
#include "frame/FailedLog.h"
#include "frame/ObjectCreator.h"
#include "frame/ResourceHandleSwitch.h"

namespace {

const CFailedLog LogFailed(L"CToolsExport");

// A property the object has no value of.
constexpr HRESULT E_PLM_NO_PROPERTY_VALUE = static_cast<HRESULT>(0x83060100);

// The value as VT_DISPATCH, or VT_EMPTY for none.
HRESULT DispatchValue(IUnknown* pUnknown, CComVariant& value) {
    value.Clear();
    if (pUnknown == nullptr) return S_OK;
    // Assigning the IUnknown pointer directly would give a VT_UNKNOWN variant, so IDispatch is
    // asked for first.
    CComPtr<IDispatch> pDispatch;
    HRESULT hr = pUnknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDispatch));
    if (FAILED(hr)) return hr;
    // The variant takes a reference of its own; the local pointer releases the one from the query.
    value = pDispatch;
    return S_OK;
}

}  // namespace

// Reads the object and the link from the input properties, writes them to the output, and then
// gives the object a new number if it is a part and not a standard part. The steps sit in a lambda
// so that their many early returns share the one try block at the end.
HRESULT CToolsExport::PartCopy(VARIANT* pInput, VARIANT* pOutput) {
    auto body = [&]() -> HRESULT {
        CResourceHandleSwitch resourceSwitch;

        CComVariant varInput;
        // A null input leaves the variant empty; otherwise the code works on a copy, which is
        // freed on return.
        if (pInput != nullptr) varInput.Copy(pInput);
        std::list<CAdapt<CComPtr<IKrProperty>>> lstProperty;
        HRESULT hr = CArrHelper::Var2List(varInput, lstProperty);
        if (FAILED(hr)) return LogFailed(L"PartCopy", L"CArrHelper::Var2List", hr);

        CComPtr<IKrOtlObject> pObject;
        CComPtr<IKrOtlLink> pLink;
        for (auto& item : lstProperty) {
            IKrProperty* pProperty = item.m_T;
            CComBSTR bstrName;
            hr = pProperty->get_property_name(&bstrName);
            if (FAILED(hr)) return LogFailed(L"PartCopy", L"get_property_name", hr);
            CComVariant value;
            hr = pProperty->get_property_value(&value);
            if (FAILED(hr)) return LogFailed(L"PartCopy", L"get_property_value", hr);
            // An empty value is skipped and does not reset what was found before. If "*COPYOBJ"
            // comes twice and the second is empty, the first object stays; if the second holds
            // text, pValue is null and the object is cleared.
            if (value.vt == VT_EMPTY) continue;
            bool bObject = CStringHelper::BSTRCompare(bstrName, L"*COPYOBJ", 0) == 0;
            bool bLink = CStringHelper::BSTRCompare(bstrName, L"*COPYLINK", 0) == 0;
            if (!bObject && !bLink) continue;
            // Borrowed pointer without a reference of its own: it is valid only as long as value
            // lives, which is until the end of this pass.
            IUnknown* pValue = value.vt == VT_DISPATCH  ? value.pdispVal
                               : value.vt == VT_UNKNOWN ? value.punkVal
                                                        : nullptr;
            if (bObject) {
                // The pointer must be empty before its address is passed to QueryInterface, which
                // would overwrite it without releasing the old object. This also lets a later
                // entry replace an earlier one.
                pObject.Release();
                if (pValue != nullptr) {
                    hr = pValue->QueryInterface(__uuidof(IKrOtlObject), reinterpret_cast<void**>(&pObject));
                    // A value of another kind is not an error: the object simply stays null, and
                    // other failures end the callback.
                    if (FAILED(hr) && hr != E_NOINTERFACE)
                        return LogFailed(L"PartCopy", L"QueryInterface", hr);
                }
            } else {
                pLink.Release();
                if (pValue != nullptr) {
                    hr = pValue->QueryInterface(__uuidof(IKrOtlLink), reinterpret_cast<void**>(&pLink));
                    if (FAILED(hr) && hr != E_NOINTERFACE)
                        return LogFailed(L"PartCopy", L"QueryInterface", hr);
                }
            }
        }

        // The platform reads the object and the link back whether or not the copy is renumbered.
        hr = CToolsExport::SetCopyObjLinkToResult(pObject, pLink, pOutput);
        if (FAILED(hr)) return LogFailed(L"PartCopy", L"SetCopyObjLinkToResult", hr);

        COtlObjectRef object(pObject);
        CComBSTR bstrClass;
        hr = object.GetClassName(bstrClass);
        if (FAILED(hr)) return LogFailed(L"PartCopy", L"GetClassName", hr);
        int bPart = 0;
        hr = CMetaClassRef::IsDescendentOrSelfClass(L"Part", bstrClass, bPart);
        if (FAILED(hr)) return LogFailed(L"PartCopy", L"CMetaClassRef::IsDescendentOrSelfClass", hr);
        // Other copied objects, such as documents, end here with their result already written and
        // their number unchanged.
        if (!bPart) return S_OK;

        CComVariant varSource;
        hr = object.GetPropertyValue(L"SourceType", varSource);
        if (hr == E_PLM_NO_PROPERTY_VALUE) hr = S_OK;  // never set: no source type
        if (FAILED(hr)) return LogFailed(L"PartCopy", L"GetPropertyValue", hr);
        if (varSource.vt != VT_EMPTY) {
            CComVariant varLookup;
            // The source type may be a lookup object or a plain value. Both are brought into
            // varLookup so that one comparison below serves them both.
            if (varSource.vt == VT_DISPATCH) {
                CComPtr<IKrOtlLookup> pLookup;
                if (varSource.pdispVal != nullptr)
                    hr = varSource.pdispVal->QueryInterface(__uuidof(IKrOtlLookup),
                                                            reinterpret_cast<void**>(&pLookup));
                if (FAILED(hr)) return LogFailed(L"PartCopy", L"QueryInterface", hr);
                hr = COtlLookupRef(pLookup).ToVariant(varLookup);
                if (FAILED(hr)) return LogFailed(L"PartCopy", L"COtlLookupRef::ToVariant", hr);
            } else {
                varLookup = varSource;  // a source type kept as its plain text
            }
            CString strSource = CVariantHelper::VariantToString(varLookup);
            // The name to compare with comes from the glossary, not from a literal here, so the
            // test follows the term in use.
            CString strStandard = CGlossaryTable::GetTerm(97, L"");
            if (CStringHelper::BSTRCompare(strStandard, strSource, 1) == 0) return S_OK;  // a standard part
        }

        // Reached by a part without a source type or with one that differs from the standard term.
        // If the renumbering fails, its error is returned although pOutput is already filled.
        hr = CPartIdentityNoCopy::Instance()->ExeCopy(pObject);
        if (FAILED(hr)) return LogFailed(L"PartCopy", L"CPartIdentityNoCopy::ExeCopy", hr);
        return S_OK;
    };
    try {
        return body();
    } catch (const _com_error& e) {
        return LogFailed(L"PartCopy", L"_com_error", e.Error());
    } catch (...) {
        return LogFailed(L"PartCopy", L"exception", E_FAIL);
    }
}

// Wraps a name and a value in a property object and puts it into slot nIndex. The caller must have
// created the array large enough: two slots for the copy result, three for the match result.
HRESULT CToolsExport::CreateDispatchArrayVal(IKrIDispatchArray* pArray, int nIndex, wchar_t* pszName,
                                             VARIANT* pValue) {
    CComPtr<IKrProperty> pProperty;
    HRESULT hr = CObjectCreator::Create(CLSID_KrProperty, pProperty);
    if (FAILED(hr)) return LogFailed(L"CreateDispatchArrayVal", L"CoCreateInstance", hr);
    hr = pProperty->put_property_name(CComBSTR(pszName));
    if (FAILED(hr)) return LogFailed(L"CreateDispatchArrayVal", L"put_property_name", hr);
    hr = pProperty->put_property_value(pValue);
    if (FAILED(hr)) return LogFailed(L"CreateDispatchArrayVal", L"put_property_value", hr);
    hr = pArray->put_element(nIndex, pProperty);
    if (FAILED(hr)) return LogFailed(L"CreateDispatchArrayVal", L"put_element", hr);
    return S_OK;
}

// Both slots are filled in every case. For a copy without a link, slot 0 holds the object and slot
// 1 is "*COPYLink" with an empty value, so the positions do not shift.
HRESULT CToolsExport::SetCopyObjLinkToResult(IKrOtlObject* pObject, IKrOtlLink* pLink, VARIANT* pOutput) {
    CComPtr<IKrIDispatchArray> pArray;
    HRESULT hr = CObjectCreator::Create(CLSID_KrIDispatchArray, pArray);
    if (FAILED(hr)) return LogFailed(L"SetCopyObjLinkToResult", L"CoCreateInstance", hr);
    hr = pArray->create_new(2);
    if (FAILED(hr)) return LogFailed(L"SetCopyObjLinkToResult", L"create_new", hr);
    CComVariant value;
    hr = DispatchValue(pObject, value);
    if (FAILED(hr)) return LogFailed(L"SetCopyObjLinkToResult", L"QueryInterface", hr);
    hr = CreateDispatchArrayVal(pArray, 0, const_cast<wchar_t*>(L"*COPYOBJ"), &value);
    if (FAILED(hr)) return hr;
    value.Clear();
    hr = DispatchValue(pLink, value);
    if (FAILED(hr)) return LogFailed(L"SetCopyObjLinkToResult", L"QueryInterface", hr);
    // The last three letters differ in case from the name in the input, so the two strings cannot
    // share one constant.
    hr = CreateDispatchArrayVal(pArray, 1, const_cast<wchar_t*>(L"*COPYLink"), &value);
    if (FAILED(hr)) return hr;
    if (pOutput == nullptr) return S_OK;
    // Frees what the caller's variant held, so it must be initialised on entry. Failures before
    // this line leave it untouched.
    VariantClear(pOutput);
    hr = pArray->to_variant(pOutput);
    if (FAILED(hr)) return LogFailed(L"SetCopyObjLinkToResult", L"to_variant", hr);
    return S_OK;
}

// Builds its answer as SetCopyObjLinkToResult does, but with three slots and a string array as the
// third value.
HRESULT CToolsExport::SetMatchResult(IKrOtlObject* pObject, IKrOtlLink* pLink, IKrStringArray* pUniqueIndexes,
                                     VARIANT* pOutput) {
    CComPtr<IKrIDispatchArray> pArray;
    HRESULT hr = CObjectCreator::Create(CLSID_KrIDispatchArray, pArray);
    if (FAILED(hr)) return LogFailed(L"SetMatchResult", L"CoCreateInstance", hr);
    hr = pArray->create_new(3);
    if (FAILED(hr)) return LogFailed(L"SetMatchResult", L"create_new", hr);
    // Values and names are paired by index, so both arrays must keep the same order. IUnknown is
    // the common base that lets one loop handle three interface types.
    IUnknown* values[] = {pObject, pLink, pUniqueIndexes};
    const wchar_t* names[] = {L"EXIST_OBJ", L"EXIST_LINK", L"UNIQUE_INDEX_ARR"};
    for (int i = 0; i < 3; ++i) {
        CComVariant value;
        hr = DispatchValue(values[i], value);
        if (FAILED(hr)) return LogFailed(L"SetMatchResult", L"QueryInterface", hr);
        hr = CreateDispatchArrayVal(pArray, i, const_cast<wchar_t*>(names[i]), &value);
        if (FAILED(hr)) return hr;
    }
    // A caller that passes no output gets S_OK, and the array is dropped.
    if (pOutput == nullptr) return S_OK;
    VariantClear(pOutput);
    hr = pArray->to_variant(pOutput);
    if (FAILED(hr)) return LogFailed(L"SetMatchResult", L"to_variant", hr);
    return S_OK;
}
