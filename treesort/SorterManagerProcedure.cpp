// CSorterManager: the extra comparison procedure configured in "Setting.xml".
#include <FileSystemAid.h>
#include <RuntimeAccess.h>
#include <StringAid.h>
#include <VariantAid.h>
#include <XmlIo.h>

#include <cwchar>

#include "SorterManager.h"
#include "frame/ArrHelper.h"
#include "frame/KrToolsDll.h"
#include "frame/ObjectCreator.h"

// Caches the settings in m_addtionInfo and builds a new procedure body from them for the caller,
// who owns the one reference it gets. S_OK with *ppBody null means that no procedure is
// configured; *pType and *pAscend are then not written, so a caller must test the body before
// using them.
long CSorterManager::GetAddtionCompInfo(IKrProcedureBody** ppBody, int* pType, bool* pAscend) {
    *ppBody = nullptr;
    CAddtionCompInfo& info = m_addtionInfo;
    // While nRead is 0 the file is read. An exception leaves it at 0, so the next call tries the
    // file again.
    if (info.nRead == 0) {
        try {
            CString strPath;
            CSystemPathHelper::GetSystemUserDataPath(strPath);
            strPath += L"\\syscfg\\commAppcfg\\";
            strPath += L"Setting.xml";
            if (CFilePathHelper::FilePathExists(strPath)) {
                CXmlReader reader;
                reader.LoadFile(strPath);
                CXmlNodeList sorts = reader.GetRootNode().GetChilds();
                for (LONG i = 0; i < sorts.GetLength(); ++i) {
                    CXmlNode sort = sorts.GetNode(i);
                    // Several Sort elements write to the same info, so values from a later one
                    // replace those from an earlier one.
                    if (CStringHelper::BSTRCompare(sort.GetNodeName(), L"Sort", 0) != 0) continue;
                    CString strValue;
                    sort.ReadAttributeByNoCase(L"Type", strValue);
                    CComVariant type;
                    CVariantHelper::StringToVariant(strValue, VT_INT, type);
                    // A Type that converts to an empty variant counts as type 0.
                    info.nType = type.vt == VT_EMPTY ? 0 : CVariantHelper::VariantToLong(type);
                    sort.ReadAttributeByNoCase(L"Ascend", strValue);
                    // Only the text FALSE changes the flag; with other text it keeps the value it
                    // had.
                    if (CStringHelper::BSTRCompare(strValue, L"FALSE", 0) == 0) info.bAscend = false;
                    CXmlNodeList bodies = sort.GetChilds();
                    for (LONG j = 0; j < bodies.GetLength(); ++j) {
                        CXmlNode body = bodies.GetNode(j);
                        // strValue is shared by the attributes, so it is parsed only when this one
                        // was read. Text that does not start with a number gives 0: "12" becomes
                        // 12, "abc" becomes 0.
                        if (body.ReadAttributeByNoCase(L"bodytype", strValue))
                            info.nBodyType = static_cast<int>(std::wcstol(strValue, nullptr, 10));
                        body.ReadAttributeByNoCase(L"bodyname", info.strBodyName);
                        if (body.ReadAttributeByNoCase(L"proceduretype", strValue))
                            info.nProcedureType = static_cast<int>(std::wcstol(strValue, nullptr, 10));
                        body.ReadAttributeByNoCase(L"procedurename", info.strProcedureName);
                    }
                }
            }
        } catch (CXmlException* e) {
            // MFC exceptions caught by pointer are freed with Delete.
            e->Delete();
            return E_FAIL;
        } catch (CException* e) {
            e->Delete();
            return E_FAIL;
        }
        // Also reached when the file does not exist, so its absence is remembered and not checked
        // again on each compare.
        info.nRead = 1;
    }
    if (info.strBodyName.IsEmpty()) return S_OK;
    *pType = info.nType;
    *pAscend = info.bAscend;

    CComPtr<IKrProcedureBody> pBody;
    // The smart pointer holds the body until its four properties are set. An early return releases
    // it and leaves *ppBody null; Detach at the end passes the reference on without releasing it.
    HRESULT hr = CObjectCreator::Create(CLSID_KrProcedureBody, pBody);
    if (FAILED(hr)) return hr;
    hr = pBody->put_body_type(info.nBodyType);
    if (FAILED(hr)) return hr;
    hr = pBody->put_body_name(CComBSTR(info.strBodyName));
    if (FAILED(hr)) return hr;
    hr = pBody->put_procedure_type(info.nProcedureType);
    if (FAILED(hr)) return hr;
    hr = pBody->put_procedure_name(CComBSTR(info.strProcedureName));
    if (FAILED(hr)) return hr;
    *ppBody = pBody.Detach();
    return S_OK;
}

// Runs the configured procedure on two nodes. The object sets of both, the type and the direction
// go into one property set, which becomes the value of a single parameter named CompareObjs; the
// procedure's answer is fetched into *pResult after it has run. A failure before that point
// returns without touching *pResult.
long CSorterManager::DoAddtionCompare(IKrProcedureBody* pBody, int nType, bool bAscend,
                                      IKrUITreeViewNode* pNode1, IKrUITreeViewNode* pNode2,
                                      VARIANT* pResult) {
    static const wchar_t* const kCaller = L"CSorterManager::DoAddtionCompare";
    CComPtr<IKrProcedureExecutor> pExecutor;
    HRESULT hr = CObjectCreator::Create(CLSID_KrProcedureExecutor, pExecutor);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at CreateExecutor<0x%x>\n", kCaller, hr);
        return hr;
    }
    // CAdapt hides the overloaded address operator of CComPtr, which would otherwise get in the
    // way of a container's elements.
    std::list<CAdapt<CComPtr<IKrOtlObjectSet>>> lstSets;
    for (IKrUITreeViewNode* pNode : {pNode1, pNode2}) {
        IKrUIWndPtr pWnd(pNode);
        CComPtr<IKrOtlObjectSet> pSet;
        hr = pWnd->get_obj_set(&pSet);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- %s failed at get_obj_set<0x%x>\n", kCaller, hr);
            return hr;
        }
        // The list keeps the argument order, pNode1 before pNode2, and the sign of the answer
        // depends on that order.
        lstSets.push_back(CAdapt<CComPtr<IKrOtlObjectSet>>(pSet));
    }
    CComVariant sets;
    hr = CArrHelper::List2Var(lstSets, &sets);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at List2Var<0x%x>\n", kCaller, hr);
        return hr;
    }
    CComPtr<IKrPropertySet> pPropertySet;
    hr = CObjectCreator::Create(CLSID_KrPropertySet, pPropertySet);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at CreatePropertySet<0x%x>\n", kCaller, hr);
        return hr;
    }
    CComVariant type(static_cast<LONG>(nType));
    type.vt = VT_I4;
    CComVariant ascend;
    ascend.vt = VT_BOOL;
    // An automation boolean is true as -1, not 1, so the C++ bool is translated.
    ascend.boolVal = bAscend ? VARIANT_TRUE : VARIANT_FALSE;
    const struct {
        const wchar_t* pszName;
        VARIANT* pValue;
    } properties[] = {{L"CompareObjSets", &sets}, {L"Type", &type}, {L"Ascend", &ascend}};
    for (const auto& property : properties) {
        hr = pPropertySet->define_property(CComBSTR(property.pszName), property.pValue);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- %s failed at define_property<0x%x>\n", kCaller, hr);
            return hr;
        }
    }
    CComPtr<IDispatch> pDispatch;
    // A variant can carry an object as IDispatch, so the property set is asked for that interface
    // before it becomes a property value.
    hr = pPropertySet->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&pDispatch));
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at QueryInterface<0x%x>\n", kCaller, hr);
        return hr;
    }
    CComPtr<IKrProperty> pProperty;
    hr = CObjectCreator::Create(CLSID_KrProperty, pProperty);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at CreateProperty<0x%x>\n", kCaller, hr);
        return hr;
    }
    pProperty->put_property_name(CComBSTR(L"CompareObjs"));
    CComVariant value(pDispatch.p);
    pProperty->put_property_value(&value);
    pExecutor->add_parameter(pProperty);
    hr = pExecutor->execute(pBody);
    if (FAILED(hr)) {
        g_log.Print(1, L"---- %s failed at execute<0x%x>\n", kCaller, hr);
        return hr;
    }
    pExecutor->get_result(pResult);
    return S_OK;
}
