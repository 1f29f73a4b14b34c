/*
 * Sets up a report engine for a root object, runs it and writes the result as an XML or XLS file.
 * PrepareReportEngine binds template, root object, number and filters to a new engine; OutReport
 * takes such an engine, creates the report, lets one script stop it, writes the file and runs a
 * second script. PropagationRuleForReport answers for a pair of propagation nodes and reaches the
 * engine through the current node's context. Two static stores, the expanded reference keys and
 * the kept class answers, carry state from one rule call to the next, so OutReport resets both
 * around create_report.
 */
#include "BomExport.h"

#include <FileSystemAid.h>
#include <MetaModelAccess.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <ScriptHost.h>
#include <StringAid.h>
#include <VariantAid.h>
#include <XmlIo.h>
#include <afxwin.h>
#include <shellapi.h>

#include <set>

#include "BomCommon.h"
#include "BomXml.h"
#include "frame/BehaviorGuard.h"
#include "frame/KrToolsDll.h"
#include "frame/VARIANTArrayAutoClean.h"

namespace {


// EXP_FAIL and EXP_FAIL_HR log at level 1 and differ just in wording. EXP_DIAG logs at level 2 and
// serves the inner helpers, whose callers log the same failure again at level 1, so one error can
// leave two lines.
#define EXP_FAIL(op, step, hr) g_log.Print(1, L"---- CBomExport::%s failed at %s<0x%x>\n", op, step, hr)
#define EXP_FAIL_HR(op, step, hr) g_log.Print(1, L"---- CBomExport::%s failed at %s<hr=0x%x>!\n", op, step, hr)
#define EXP_DIAG(op, step, hr) g_log.Print(2, L"---- CBomExport::%s at %s<hr=0x%x>.\n", op, step, hr)

// Keys have the form class_id, such as part_42, and are written by
// DoPropagationRuleReferenceExpand. PinyinLess also decides which keys are equal: two keys count
// as one when neither sorts before the other. The set lives as long as the process, so a walk that
// does not clear it first sees the keys of the walk before.
std::set<CString, PinyinLess>& ExpandedReferences() {
    static std::set<CString, PinyinLess> g_setExpandedReference;
    return g_setExpandedReference;
}

// Takes the transient property off the root object on every way out.
class CTransientPropertyGuard {
public:
    CTransientPropertyGuard(IKrOtlObject* pObject, LPCWSTR pszName) : m_pObject(pObject), m_strName(pszName) {}
    // Asks whether the property is defined before deleting it, because the guard is set up ahead
    // of the assignment and may run when that assignment failed. Errors here are dropped, as a
    // destructor has no way to report them. A value the object already had under this name is
    // deleted too, not restored.
    ~CTransientPropertyGuard() {
        if (!m_pObject) return;
        CComPtr<IKrPropertySet> pPropSet;
        if (FAILED(COtlObjectRef(m_pObject).GetInfo(&pPropSet)) || !pPropSet) return;
        CComBSTR bstrName(m_strName.GetString());
        VARIANT_BOOL bDefined = VARIANT_FALSE;
        if (SUCCEEDED(pPropSet->is_property_defined(bstrName, &bDefined)) && bDefined != VARIANT_FALSE)
            pPropSet->delete_property(bstrName);
    }
    CTransientPropertyGuard(const CTransientPropertyGuard&) = delete;
    CTransientPropertyGuard& operator=(const CTransientPropertyGuard&) = delete;

private:
    // A counted reference, so the object is still alive when the destructor needs it, whatever the
    // other holders have released by then.
    CComPtr<IKrOtlObject> m_pObject;
    CString m_strName;
};

// Pairs BeginWaitCursor with EndWaitCursor on every return path. MFC counts these calls, so scopes
// may nest: PrepareReportEngine and OutReport can each hold one. Without an application object
// both ends do nothing.
class CWaitCursorScope {
public:
    CWaitCursorScope() : m_pApp(AfxGetApp()) {
        if (m_pApp) m_pApp->BeginWaitCursor();
    }
    ~CWaitCursorScope() {
        if (m_pApp) m_pApp->EndWaitCursor();
    }
    CWaitCursorScope(const CWaitCursorScope&) = delete;
    CWaitCursorScope& operator=(const CWaitCursorScope&) = delete;

private:
    CWinApp* m_pApp;
};

// Runs one report script function with the arguments (element 0 first) and hands back its result.
HRESULT RunReportScript(const wchar_t* pszMethod, const CString& strFile, const wchar_t* pszFunction,
                        IKrCslReportEngine* pEngine, const CString* pText, VARIANT* pResult) {
    // The function is named twice, here for InitFunc and later for Invoke; both must get the same
    // pszFunction.
    ScriptEngineHelper ScriptEngine;
    HRESULT hr = ScriptEngine.InitFunc(strFile, pszFunction);
    if (FAILED(hr)) {
        EXP_DIAG(pszMethod, L"ScriptEngine->InitFunc", hr);
        return hr;
    }
    // The script gets the engine alone, or the engine plus one text when pText is given.
    // DoReportScript uses the first form and DoAfterReportScript the second.
    const int nCount = pText ? 2 : 1;
    VARIANT* pArgs = new VARIANT[nCount];
    // Every element becomes VT_EMPTY before the guard takes the array, so an early return never
    // leaves it uninitialised variants to clean.
    for (int i = 0; i < nCount; ++i) VariantInit(&pArgs[i]);
    CVARIANTArrayAutoClean argsGuard(&pArgs, nCount);
    hr = pEngine->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pArgs[0].pdispVal));
    if (FAILED(hr)) {
        EXP_DIAG(pszMethod, L"_pReportEngine->QueryInterface", hr);
        return hr;
    }
    // The type is set after QueryInterface has succeeded. Until then the element stays VT_EMPTY,
    // so a failed query leaves nothing that looks like an interface to release.
    pArgs[0].vt = VT_DISPATCH;
    if (pText) {
        pArgs[1].vt = VT_BSTR;
        pArgs[1].bstrVal = SysAllocString(pText->GetString());
    }
    DISPPARAMS params = {pArgs, nullptr, static_cast<UINT>(nCount), 0};
    hr = ScriptEngine.Invoke(pszFunction, &params, pResult);
    if (FAILED(hr)) {
        EXP_DIAG(pszMethod, L"ScriptEngine.Invoke", hr);
        return hr;
    }
    // By now pResult is already filled, yet a failing Clear still fails the whole run; callers
    // must not use the result unless the return value is a success.
    hr = ScriptEngine.Clear();
    if (FAILED(hr)) {
        EXP_DIAG(pszMethod, L"ScriptEngine->Clear", hr);
        return hr;
    }
    return S_OK;
}

}  // namespace

// Gives code outside this file's unnamed namespace a way to empty the set. OutReport calls it
// before and after create_report.
void BomClearExpandedReferences() { ExpandedReferences().clear(); }

// One list shared by the whole process. While bOn is false PropagationRuleForReport neither reads
// nor extends it and works out each class anew.
BomRuleClasses& BomKeptRuleClasses() {
    static BomRuleClasses kept;
    return kept;
}

// Starts with an empty list, since answers from an earlier report may rest on another override
// configuration. The old state of bOn is remembered so that scopes can nest.
BomRuleClassesKept::BomRuleClassesKept() : m_bWasOn(BomKeptRuleClasses().bOn) {
    BomKeptRuleClasses().classes.clear();
    BomKeptRuleClasses().bOn = true;
}

// When an inner scope ends, bOn goes back to true for the outer one but the list is empty. The
// outer walk then just finds its answers again: slower, with the same results.
BomRuleClassesKept::~BomRuleClassesKept() {
    BomKeptRuleClasses().classes.clear();
    BomKeptRuleClasses().bOn = m_bWasOn;
}

CBomExport::CBomExport() {}

CBomExport::~CBomExport() {}

// Goes from the node to its context, to the context's initial parameters, to the entry named
// *ReportEngine. Whoever starts the propagation must have put the engine there, or the rule fails.
// On success the caller owns one reference and must release it.
HRESULT CBomExport::GetReportEngine(IKrOtlBehaviorPropagationNode* pNode, IKrCslReportEngine** ppEngine) {
    const wchar_t* op = L"GetReportEngine";
    CComPtr<IKrOtlBehaviorPropagationContext> pContext;
    HRESULT hr = pNode->get_context(&pContext);
    // A call that succeeds but hands back no context is turned into a failure, so that one test
    // covers both cases.
    if (SUCCEEDED(hr) && !pContext) hr = E_POINTER;
    if (FAILED(hr)) {
        EXP_FAIL_HR(op, L"_pNode->get_context", hr);
        return hr;
    }
    CComVariant varParameters;
    hr = pContext->get_initial_parameters(&varParameters);
    if (FAILED(hr)) {
        EXP_FAIL_HR(op, L"pContext->get_initial_parameters", hr);
        return hr;
    }
    CPropertyListHelper helper;
    hr = helper.From(varParameters);
    if (FAILED(hr)) {
        EXP_FAIL_HR(op, L"helper.From", hr);
        return hr;
    }
    CComVariant valEngine;
    hr = helper.GetProperty(L"*ReportEngine", valEngine);
    // A context without an engine object is a failure, not a call through nothing.
    if (SUCCEEDED(hr) && ((valEngine.vt != VT_DISPATCH && valEngine.vt != VT_UNKNOWN) || valEngine.punkVal == nullptr))
        hr = E_POINTER;
    if (FAILED(hr)) {
        EXP_FAIL_HR(op, L"helper.GetProperty", hr);
        return hr;
    }
    // punkVal may be read for both accepted types, because it shares its storage with pdispVal and
    // IDispatch derives from IUnknown. The query adds the caller's own reference; valEngine drops
    // just its own at the end.
    hr = valEngine.punkVal->QueryInterface(__uuidof(IKrCslReportEngine), reinterpret_cast<void**>(ppEngine));
    if (FAILED(hr)) {
        EXP_FAIL_HR(op, L"valEngine.pdispVal->QueryInterface", hr);
        return hr;
    }
    return S_OK;
}

// Expects pResult to be VT_I2 already, with iVal 0, as it writes nothing but iVal. For example, a
// current object part 42 whose link has Reference true gives iVal 2 and stores part_42. If part 42
// later turns up through a link without Reference, the key is found, the next node's execution
// flag is set and iVal stays 0. The outcome thus depends on the order of the walk: the flag is set
// just when the reference link came first.
HRESULT CBomExport::DoPropagationRuleReferenceExpand(IKrOtlBehaviorPropagationNode* pCurNode,
                                                     IKrOtlBehaviorPropagationNode* pNextNode,
                                                     IKrMetaReportOption* pOption, VARIANT* pResult) {
    const wchar_t* op = L"DoPropagationRuleReferenceExpand";
    CComPtr<IKrProperty> pProp;
    HRESULT hr = pOption->get_option_item_by(CComBSTR(L"ReferenceExpand"), &pProp);
    if (FAILED(hr)) return hr;
    // No such option, a value other than yes, or a node without a link all mean the same: S_OK
    // with the result untouched, and the rule carries on to the propagation control.
    if (!pProp) return S_OK;
    CComVariant varValue;
    hr = pProp->get_property_value(&varValue);
    if (FAILED(hr)) {
        EXP_DIAG(op, L"pProp->get_property_value", hr);
        return hr;
    }
    if (CStringHelper::BSTRCompare(CVariantHelper::VariantToString(varValue), L"yes", 1) != 0) return S_OK;
    CComPtr<IKrOtlLink> pLink;
    hr = pCurNode->get_propagating_path(&pLink);
    if (FAILED(hr)) {
        EXP_DIAG(op, L"pCurNode->get_propagating_path", hr);
        return hr;
    }
    if (!pLink) return S_OK;
    CComPtr<IKrOtlObject> pObject;
    hr = pCurNode->get_executing_object(&pObject);
    if (FAILED(hr)) {
        EXP_DIAG(op, L"pCurNode->get_executing_object", hr);
        return hr;
    }
    COtlObjectRef ObjRef(pObject);
    CComBSTR bstrClass;
    hr = ObjRef.GetClassName(bstrClass);
    if (FAILED(hr)) {
        EXP_DIAG(op, L"ObjRef.GetClassName", hr);
        return hr;
    }
    ULONG nId = 0;
    hr = ObjRef.GetID(nId);
    if (FAILED(hr)) {
        EXP_DIAG(op, L"ObjRef.GetID", hr);
        return hr;
    }
    CString strKey;
    // Class and id are joined because an id alone need not be unique across classes. An id above
    // 2147483647 prints as a negative number, 4294967295 as -1, but different ids still give
    // different text.
    strKey.Format(L"%s_%d", bstrClass.m_str ? bstrClass.m_str : L"", static_cast<int>(nId));
    CComVariant varReference;
    hr = COtlLinkRef(pLink).GetPropertyValue(L"Reference", varReference);
    // A link that lacks the property is an ordinary case, not an error. It is treated as an empty
    // value, while any other failure code ends the rule.
    if (hr == E_PLM_NO_PROPERTY) {
        varReference.Clear();
        hr = S_OK;
    }
    if (FAILED(hr)) {
        EXP_FAIL_HR(op, L"LinkRef.GetPropertyValue", hr);
        return hr;
    }
    if (CVariantHelper::VariantToBool(varReference)) {
        pResult->iVal = 2;
        ExpandedReferences().insert(strKey);
        return S_OK;
    }
    if (ExpandedReferences().count(strKey) != 0) {
        hr = pNextNode->put_execution_flag(VARIANT_TRUE);
        if (FAILED(hr)) {
            EXP_DIAG(op, L"pNextNode->put_execution_flag", hr);
            return hr;
        }
    }
    return S_OK;
}

// Works through its tests from the cheapest to the dearest and stops at the first that settles the
// answer: the next node's class, then the reference option, then the template's own procedure. The
// answer is 0 unless one of them changes it, so a template without options or without a procedure
// yields 0.
HRESULT CBomExport::PropagationRuleForReport(IKrOtlBehaviorPropagationNode* pCurNode,
                                             IKrOtlBehaviorPropagationNode* pNextNode, VARIANT* pResult) {
    return CBehaviorGuard::Run(L"CBomExport::PropagationRuleForReport", [&]() -> HRESULT {
        const wchar_t* op = L"PropagationRuleForReport";
        if (pCurNode == nullptr || pNextNode == nullptr || pResult == nullptr) return E_POINTER;
        // Clearing releases what the variant held, so the caller must pass an initialised one.
        // Type and value are set at once, which means later early returns already carry a valid 0.
        VariantClear(pResult);
        pResult->vt = VT_I2;
        pResult->iVal = 0;

        CComBSTR bstrNextClass;
        HRESULT hr = pNextNode->get_executing_class(&bstrNextClass);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pNextNode->get_executing_class", hr);
            return hr;
        }
        // The class's answer as found before in this walk, else found now (and kept for the walk).
        BomRuleClasses& kept = BomKeptRuleClasses();
        // Names are compared by length and then character by character, so two spellings that
        // differ in case get separate entries. The length test also keeps wmemcmp away from a null
        // BSTR, whose Length is 0; a null and an empty name match each other.
        const UINT nClassLength = bstrNextClass.Length();
        const std::pair<CComBSTR, bool>* pKnown = nullptr;
        if (kept.bOn)
            for (const auto& one : kept.classes)
                if (one.first.Length() == nClassLength &&
                    (nClassLength == 0 || wmemcmp(one.first.m_str, bstrNextClass.m_str, nClassLength) == 0))
                    pKnown = &one;
        bool bLeftOut = pKnown != nullptr && pKnown->second;
        // Classes outside the part family are never left out here. Within it just one class
        // passes, the one configured as the override of part for report. If that is class A, a
        // next node of class A goes on to the later tests, and a node of another part class gets
        // the answer 2.
        if (pKnown == nullptr) {
            int bIsPart = 0;
            hr = CMetaClassRef::IsDescendentOrSelfClass(L"part", bstrNextClass, bIsPart);
            if (FAILED(hr)) {
                EXP_FAIL(op, L"CMetaClassRef::IsDescendentOrSelfClass", hr);
                return hr;
            }
            if (bIsPart) {
                CComBSTR bstrAppPart;
                hr = CMetaOverrideCfgMgr::Instance()->GetCurrentAppOverrideMetaClass(L"part", L"report", bstrAppPart);
                if (FAILED(hr)) {
                    EXP_FAIL(op, L"CMetaOverrideCfgMgr::Instance()->GetCurrentAppOverrideMetaClass", hr);
                    return hr;
                }
                bLeftOut = CStringHelper::BSTRCompare(bstrNextClass, bstrAppPart, 1) != 0;
            }
            // An entry is added just when none was found, so a class appears once in the list.
            // Failed lookups return earlier and are not kept, which lets the next call try again.
            if (kept.bOn) kept.classes.emplace_back(bstrNextClass, bLeftOut);
        }
        if (bLeftOut) {
            pResult->iVal = 2;
            return S_OK;
        }
        CComPtr<IKrCslReportEngine> pReportEnginer;
        hr = GetReportEngine(pCurNode, &pReportEnginer);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"GetReportEngine", hr);
            return hr;
        }
        CComPtr<IKrMetaReportTemplate> pTemplate;
        hr = pReportEnginer->get_template(&pTemplate);
        if (SUCCEEDED(hr) && !pTemplate) hr = E_POINTER;
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pReportEnginer->get_template", hr);
            return hr;
        }
        CComPtr<IKrMetaReportOption> pOption;
        hr = pTemplate->get_option(&pOption);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pTemplate->get_option", hr);
            return hr;
        }
        if (!pOption) return S_OK;
        hr = DoPropagationRuleReferenceExpand(pCurNode, pNextNode, pOption, pResult);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"DoPropagationRuleReferenceExpand", hr);
            return hr;
        }
        // A 2 from the reference test is final, and the template's procedure is not asked. When
        // that test merely set the execution flag, iVal is still 0 and the procedure runs and may
        // give another answer.
        if (pResult->iVal == 2) return S_OK;
        CComPtr<IKrProcedureBody> pBody;
        hr = pOption->get_propagation_control(&pBody);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pOption->get_propagation_control", hr);
            return hr;
        }
        if (!pBody) return S_OK;
        CComPtr<IKrProcedureExecutor> pExe;
        hr = pExe.CoCreateInstance(CLSID_KrProcedureExecutor);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pExe.CreateInstance", hr);
            return hr;
        }
        // The three arrays run in parallel: entry i supplies the node, the parameter name and the
        // log text for the same pass. NODE and NEXTNODE are the names under which the nodes reach
        // the procedure, so changing them breaks the procedures stored in templates.
        IKrOtlBehaviorPropagationNode* nodes[2] = {pCurNode, pNextNode};
        const wchar_t* names[2] = {L"NODE", L"NEXTNODE"};
        const wchar_t* querySteps[2] = {L"pCurNode->QueryInterface", L"pNextNode->QueryInterface"};
        for (int i = 0; i < 2; ++i) {
            CComPtr<IKrProperty> pProperty;
            hr = pProperty.CoCreateInstance(CLSID_KrProperty);
            if (FAILED(hr)) {
                EXP_FAIL(op, L"pProperty.CreateInstance", hr);
                return hr;
            }
            CComPtr<IDispatch> pDisp;
            hr = nodes[i]->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pDisp));
            if (FAILED(hr)) {
                EXP_FAIL(op, querySteps[i], hr);
                return hr;
            }
            hr = pProperty->put_property_name(CComBSTR(names[i]));
            if (FAILED(hr)) {
                EXP_FAIL(op, L"pProperty->put_property_name", hr);
                return hr;
            }
            CComVariant varNode(pDisp.p);
            hr = pProperty->put_property_value(&varNode);
            if (FAILED(hr)) {
                EXP_FAIL(op, L"pProperty->put_property_value", hr);
                return hr;
            }
            hr = pExe->add_parameter(pProperty);
            if (FAILED(hr)) {
                EXP_FAIL(op, L"pExe->add_parameter", hr);
                return hr;
            }
        }
        hr = pExe->execute(pBody);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pExe->execute", hr);
            return hr;
        }
        CComVariant varResult;
        hr = pExe->get_result(&varResult);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pExe->get_result", hr);
            return hr;
        }
        // The procedure's answer is taken as a 16-bit integer (true is -1); an answer that is no
        // such number counts as 0.
        CComVariant varNumber;
        // The text "2" becomes 2, while 40000 does not fit into 16 bits, fails the conversion and
        // so ends as 0. A bad answer is logged but does not stop the propagation.
        hr = VariantChangeType(&varNumber, &varResult, 0, VT_I2);
        if (FAILED(hr)) {
            g_log.Print(1, L"---- CBomExport::PropagationRuleForReport: the propagation control's answer \"%s\" is no number<0x%x>\n",
                        CVariantHelper::VariantToString(varResult).GetString(), hr);
            pResult->iVal = 0;
            return S_OK;
        }
        pResult->iVal = varNumber.iVal;
        return S_OK;
    });
}

// Prepares without running: create_report is left to OutReport. The entry object carries the root
// object and the produce number, which OutReport reads back from the engine later. Log lines carry
// the name CreateReportEngier, so search for that when tracing a failure.
HRESULT CBomExport::PrepareReportEngine(IKrOtlObject* pObject, const CBomReportChoice& choice, int bCondition,
                                        IKrCslReportEngine** ppEngine) {
    return CBehaviorGuard::Run(L"CBomExport::CreateReportEngier", [&]() -> HRESULT {
        const wchar_t* op = L"CreateReportEngier";
        if (ppEngine == nullptr) return E_POINTER;
        CWaitCursorScope waitCursor;
        CComPtr<IKrMetaReportTemplate> pKrMetaReportTemplate;
        HRESULT hr = pKrMetaReportTemplate.CoCreateInstance(CLSID_KrMetaReportTemplate);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pKrMetaReportTemplate.CreateInstance", hr);
            return hr;
        }
        hr = pKrMetaReportTemplate->put_type(choice.nOption);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pKrMetaReportTemplate->put_type", hr);
            return hr;
        }
        // The template's name is the file name less its extension; a name without a dot gives none.
        const int nDot = choice.strTemplateFile.ReverseFind(L'.');
        // Cuts at the last dot: plan.v2.xls gives plan.v2, while plan gives an empty name.
        const CString strName = nDot >= 0 ? choice.strTemplateFile.Left(nDot) : CString();
        hr = pKrMetaReportTemplate->put_name(CComBSTR(strName.GetString()));
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pKrMetaReportTemplate->put_name", hr);
            return hr;
        }
        // Type and name must be set before this call, as they tell the template object what to
        // load.
        hr = pKrMetaReportTemplate->load();
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pKrMetaReportTemplate->load", hr);
            return hr;
        }
        CComPtr<IKrCslReportEntryObject> pKrClsReprotEntryObject;
        hr = pKrClsReprotEntryObject.CoCreateInstance(CLSID_KrCslReportEntryObject);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pKrClsReprotEntryObject.CreateInstance", hr);
            return hr;
        }
        hr = pKrClsReprotEntryObject->put_number(choice.nProduceNumber);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pKrClsReprotEntryObject->put_number", hr);
            return hr;
        }
        hr = pKrClsReprotEntryObject->set_contained_object(pObject);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pKrClsReprotEntryObject->set_contained_object", hr);
            return hr;
        }
        CComPtr<IKrCslReportEngine> pReportEngine;
        hr = pReportEngine.CoCreateInstance(CLSID_KrCslReportEngine);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pReportEngine.CreateInstance", hr);
            return hr;
        }
        hr = pReportEngine->set_entry_object(pKrClsReprotEntryObject);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pReportEngine->set_entry_object", hr);
            return hr;
        }
        hr = pReportEngine->set_template(pKrMetaReportTemplate);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pReportEngine->set_template", hr);
            return hr;
        }
        // The clauses count just when bCondition is nonzero; otherwise the list is ignored and the
        // report is unfiltered.
        if (bCondition && !choice.lstWhereClause.empty()) {
            CComPtr<IKrCslReportExpressionFilterItem> pFileterItem;
            hr = pFileterItem.CoCreateInstance(CLSID_KrCslReportExpressionFilterItem);
            if (FAILED(hr)) {
                EXP_FAIL(op, L"pFileterItem.CreateInstance", hr);
                return hr;
            }
            for (const auto& pClause : choice.lstWhereClause) {
                hr = pFileterItem->add_expression_item(pClause);
                if (FAILED(hr)) {
                    EXP_FAIL(op, L"pFileterItem->add_expression_item", hr);
                    return hr;
                }
                CComPtr<IKrCslReportFilterItem> pFilter;
                hr = pFileterItem->QueryInterface(__uuidof(IKrCslReportFilterItem), reinterpret_cast<void**>(&pFilter));
                if (FAILED(hr)) {
                    EXP_FAIL(op, L"pFileterItem->QueryInterface", hr);
                    return hr;
                }
                hr = pReportEngine->add_filter_item(pFilter);
                if (FAILED(hr)) {
                    EXP_FAIL(op, L"pReportEngine->add_filter_item", hr);
                    return hr;
                }
            }
        }
        // Gives the caller its own reference. The smart pointer releases the local one on return,
        // and on a failure path that release is what frees the half-prepared engine.
        return pReportEngine->QueryInterface(__uuidof(IKrCslReportEngine), reinterpret_cast<void**>(ppEngine));
    });
}

// The script may veto the output. With no script file the answer is to go on; a result that reads
// as false sets pGoOn to VARIANT_FALSE, which OutReport turns into S_FALSE before a file is
// written. A script that fails to run is an error, not a veto.
HRESULT CBomExport::DoReportScript(IKrCslReportEngine* pReportEngine, VARIANT_BOOL* pGoOn) {
    *pGoOn = VARIANT_TRUE;
    CString strPath;
    HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strPath);
    if (FAILED(hr)) {
        EXP_DIAG(L"DoReportScript", L"CSystemPathHelper::GetApplicationConfigPath", hr);
        return hr;
    }
    strPath += L"\\Script\\Report\\ReportEngine.txt";
    if (!CFilePathHelper::FilePathExists(strPath)) return S_OK;
    CComVariant varResult;
    hr = RunReportScript(L"DoReportScript", strPath, L"ReportEngine", pReportEngine, nullptr, &varResult);
    if (FAILED(hr)) return hr;
    if (!CVariantHelper::VariantToBool(varResult)) *pGoOn = VARIANT_FALSE;
    return S_OK;
}

// Unlike the script before the output, this one is chosen by template: its folder bears the
// template's title. It also gets the path of the finished file. Its result is discarded, so just a
// failed run matters, and by then the report file is already on disk.
HRESULT CBomExport::DoAfterReportScript(IKrCslReportEngine* pReportEngine, CString strTemplateFile,
                                        CString strOutputFile) {
    CString strPath;
    HRESULT hr = CSystemPathHelper::GetApplicationConfigPath(L"", strPath);
    if (FAILED(hr)) {
        EXP_DIAG(L"DoAfterReportScript", L"CSystemPathHelper::GetApplicationConfigPath", hr);
        return hr;
    }
    CString strTitle, strExt;
    CFilePathHelper::SplitFileName(strTemplateFile, strTitle, strExt);
    strPath += L"\\Script\\Report\\" + strTitle + L"\\AfterReport.txt";
    if (!CFilePathHelper::FilePathExists(strPath)) return S_OK;
    CComVariant varResult;
    return RunReportScript(L"DoAfterReportScript", strPath, L"AfterReport", pReportEngine, &strOutputFile,
                           &varResult);
}

// Copies the template's stylesheet next to the output, then builds the document and saves it.
// S_FALSE means the copy failed and no XML was written; the caller has to test for it, since it
// passes as a success under FAILED.
HRESULT CBomExport::WriteXmlReport(CString& strTemplateFile, CString& strOutputFile, IKrCslReportEngine* pEngine) {
    const wchar_t* op = L"WriteXmlReport";
    CXmlWriter writer;
    CString strOutFolder;
    const int nSlash = strOutputFile.ReverseFind(L'\\');
    if (nSlash >= 0) strOutFolder = strOutputFile.Left(nSlash + 1);
    CString strSource;
    HRESULT hr = CSystemPathHelper::GetApplicationUserDataPath(L"", strSource);
    if (FAILED(hr)) {
        EXP_FAIL(op, L"CSystemPathHelper::GetApplicationUserDataPath", hr);
        return hr;
    }
    strSource += L"\\template\\reports\\xml\\" + strTemplateFile;
    const int nDot = strSource.ReverseFind(L'.');
    if (nDot >= 0) strSource = strSource.Left(nDot);
    strSource += L".xsl";
    CString strTitle, strExt;
    CFilePathHelper::SplitFileName(strTemplateFile, strTitle, strExt);
    bool bStyleSheet = false;
    if (CFilePathHelper::FilePathExists(strSource)) {
        const CString strCopy = strOutFolder + strTitle + L".xsl";
        // FALSE lets the copy replace a stylesheet left by an earlier report.
        if (!CopyFileW(strSource, strCopy, FALSE)) return S_FALSE;
        // CopyFileW carries the attributes over, so a read-only source gives a read-only copy.
        // Unless the attribute is removed, the next report into the same folder could not
        // overwrite it and would stop at the copy. A failure to remove it does not affect this
        // report.
        const DWORD dwAttributes = GetFileAttributesW(strCopy);
        if (dwAttributes != INVALID_FILE_ATTRIBUTES && (dwAttributes & FILE_ATTRIBUTE_READONLY))
            SetFileAttributesW(strCopy, dwAttributes & ~FILE_ATTRIBUTE_READONLY);
        bStyleSheet = true;
    }
    writer.WriteStartDocument();
    // The reference names just the file, without a folder, which is why the stylesheet has to lie
    // beside the XML. If the template has no stylesheet, the document is written without this
    // instruction.
    if (bStyleSheet)
        writer.WriteProcessingInstruction(L"xml-stylesheet", L"type='text/xsl' href='" + strTitle + L".xsl'");
    writer.WriteStartElement(L"report");
    CBomCommon BomComm;
    hr = BomComm.Init(pEngine);
    if (FAILED(hr)) {
        EXP_FAIL(op, L"BomComm.Init", hr);
        return hr;
    }
    CBomXml BomXml;
    // Both are plain pointers to objects owned elsewhere. BomComm is declared before BomXml and so
    // is destroyed after it; keep that order.
    BomXml.m_pBomCommon = &BomComm;
    BomXml.m_pEngier = pEngine;
    hr = BomXml.WriteXmlCell(&writer);
    if (FAILED(hr)) {
        EXP_FAIL(op, L"BomXml.WriteXmlCell", hr);
        return hr;
    }
    hr = BomXml.WriteXmlList(&writer);
    if (FAILED(hr)) {
        EXP_FAIL(op, L"BomXml.WriteXmlList", hr);
        return hr;
    }
    writer.WriteEndElement();
    writer.WriteEndDocument();
    // A file that cannot be written is the report's failure, not a success.
    try {
        // The output path is first used here, so a failure while cells or lists are written leaves
        // an existing file at that path as it was.
        writer.Save(strOutputFile);
    } catch (CXmlException* e) {
        // The description is read before Delete, because MFC exceptions caught by pointer belong
        // to the catcher and are gone afterwards.
        const CString strWhy = e->GetDescription();
        e->Delete();
        hr = E_FAIL;
        g_log.Print(1, L"---- CBomExport::WriteXmlReport failed at writer.Save %s: %s<0x%x>\n",
                    strOutputFile.GetString(), strWhy.GetString(), hr);
        return hr;
    }
    return S_OK;
}

// Expects an engine that already has its entry object and template, as PrepareReportEngine leaves
// it. S_OK means the file was written and the after script did not fail; S_FALSE means the first
// script stopped the report. Callers that test just for success cannot tell these two apart.
HRESULT CBomExport::OutReport(IKrPlmBehaviorParameter* pParam, IKrCslReportEngine* pEnginer, int nOption,
                              CString strTemplateFile, CString strOutputFile, int bOpen) {
    return CBehaviorGuard::Run(L"CBomExport::OutReport", [&]() -> HRESULT {
        const wchar_t* op = L"OutReport";
        CWaitCursorScope waitCursor;
        // Every report walks with an empty set of expanded references, so that the same report
        // made twice gives the same result.
        BomClearExpandedReferences();
        // Only the three output kinds are written; anything else fails before anything is done.
        if (nOption != 0 && nOption != 1 && nOption != 2) {
            EXP_FAIL(op, L"nOption", E_INVALIDARG);
            return E_INVALIDARG;
        }
        // Stays VT_EMPTY when no behavior parameter is given, and create_report then receives that
        // empty variant.
        CComVariant varParam;
        HRESULT hr = S_OK;
        if (pParam != nullptr) {
            CComPtr<IDispatch> pDisp;
            hr = pParam->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pDisp));
            if (FAILED(hr)) {
                EXP_FAIL(op, L"_pParam->QueryInterface", hr);
                return hr;
            }
            varParam = pDisp.p;
        }
        {
            // The braces end the scope right after create_report, so kept class answers last for
            // exactly one walk.
            BomRuleClassesKept kept;
            hr = pEnginer->create_report(&varParam);
        }
        // Placed ahead of the failure test so that the keys also go when create_report fails.
        BomClearExpandedReferences();
        if (FAILED(hr)) {
            EXP_FAIL(op, L"_pEnginer->create_report", hr);
            return hr;
        }
        CComPtr<IKrCslReportEntryObject> pEntryCslObj;
        hr = pEnginer->get_entry_object(&pEntryCslObj);
        if (SUCCEEDED(hr) && !pEntryCslObj) hr = E_POINTER;
        if (FAILED(hr)) {
            EXP_FAIL(op, L"_pEnginer->get_entry_object", hr);
            return hr;
        }
        CComPtr<IKrOtlObject> pRoot;
        hr = pEntryCslObj->get_contained_object(&pRoot);
        if (SUCCEEDED(hr) && !pRoot) hr = E_POINTER;
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pEntryCslObj->get_contained_object", hr);
            return hr;
        }
        ULONG nNumber = 0;
        hr = pEntryCslObj->get_number(&nNumber);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"pEntryCslObj->get_number", hr);
            return hr;
        }
        CComVariant varNumber;
        varNumber.vt = VT_UI4;
        varNumber.ulVal = nNumber;
        COtlObjectRef EntryObjRef(pRoot);
        // Declared before the property is set and alive until the return, so the number is on the
        // root object while both scripts and the writer run, and comes off on success, veto and
        // failure alike.
        CTransientPropertyGuard produceNumberGuard(pRoot, L"*ProduceNumber");
        hr = EntryObjRef.SetPropertyValue(L"*ProduceNumber", varNumber);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"EntryObjRef.SetPropertyValue", hr);
            return hr;
        }
        VARIANT_BOOL bGoOn = VARIANT_TRUE;
        hr = DoReportScript(pEnginer, &bGoOn);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"DoReportScript", hr);
            return hr;
        }
        if (bGoOn == VARIANT_FALSE) return S_FALSE;
        // Option 1 writes XML. Options 0 and 2 both write XLS and differ in the flag passed on: 2
        // gives 1 and 0 gives 0.
        if (nOption == 1) {
            hr = WriteXmlReport(strTemplateFile, strOutputFile, pEnginer);
            if (FAILED(hr)) {
                EXP_FAIL(op, L"WriteXmlReport", hr);
                return hr;
            }
            // A writer that stopped (the stylesheet could not be copied) wrote nothing: the report
            // failed.
            if (hr == S_FALSE) {
                hr = E_ABORT;
                EXP_FAIL(op, L"WriteXmlReport", hr);
                return hr;
            }
        } else {
            hr = WriteXlsReport(strTemplateFile, strOutputFile, nOption == 2 ? 1 : 0, pEnginer);
            if (FAILED(hr)) {
                EXP_FAIL(op, L"WriteXlsReport", hr);
                return hr;
            }
        }
        hr = DoAfterReportScript(pEnginer, strTemplateFile, strOutputFile);
        if (FAILED(hr)) {
            EXP_FAIL(op, L"DoAfterReportScript", hr);
            return hr;
        }
        // The shell's answer is not looked at: a file that cannot be opened is simply not shown.
        if (bOpen) ShellExecuteW(nullptr, L"open", strOutputFile, nullptr, nullptr, SW_SHOW);
        return S_OK;
    });
}
