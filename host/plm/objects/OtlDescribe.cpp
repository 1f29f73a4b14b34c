// How messages name an object: "Part P-101 Bracket".
#include <atlbase.h>

#include "host/plm/objects/OtlObjects.h"
#include "host/plm/session/Platform.h"

namespace {

// A message must come out whatever the object lacks, so a missing set, a failed read and a value
// without a text form all give an empty string.
std::wstring TextProperty(IKrPropertySet* info, const wchar_t* name) {
    if (info == nullptr) return {};
    CComVariant value;
    CComBSTR bstrName(name);
    if (FAILED(info->get_property_value(bstrName, &value))) return {};
    // A number such as 101 is turned into its text.
    if (value.vt != VT_BSTR && FAILED(value.ChangeType(VT_BSTR))) return {};
    return value.bstrVal ? std::wstring(value.bstrVal, SysStringLen(value.bstrVal)) : std::wstring();
}

}  // namespace

std::wstring KrDescribeObject(IUnknown* pObject) {
    CComQIPtr<IKrOtlIdentifier> identifier(pObject);
    if (!identifier) return L"object";
    CComBSTR cls;
    ULONG id = 0;
    identifier->get_class_name(&cls);
    identifier->get_id(&id);

    std::wstring text = cls ? std::wstring(cls) : std::wstring(L"object");
    // The class name gives way to a display name where the model has one; without a session the
    // internal name stays.
    if (const kr::store::Model* model = KrCurrentPlatform().Model()) {
        if (const kr::store::ClassDef* def = model->FindClass(text); def && !def->displayName.empty())
            text = def->displayName;
        else if (const kr::store::LinkClassDef* link = model->FindLinkClass(text);
                 link && !link->displayName.empty())
            text = link->displayName;
    }

    CComPtr<IKrPropertySet> info;
    if (CComQIPtr<IKrOtlAttribute> attribute{pObject}) attribute->get_info(&info);
    const std::wstring code = TextProperty(info, L"IdentityNo");
    const std::wstring name = TextProperty(info, L"Name");
    if (!code.empty()) text += L" " + code;
    if (!name.empty()) text += L" " + name;
    // With neither code nor name the identity tells objects apart, as in Part #42; an object that
    // is not stored has identity 0.
    if (code.empty() && name.empty()) text += L" #" + std::to_wstring(id);
    return text;
}
