// The report behaviours of CBomExport: the kinds that Report dispatches to, the rights check, the
// wizard-driven engine set-up and the report designer's start.
#include <FileSystemAid.h>
#include <ObjectModelAccess.h>
#include <RuntimeAccess.h>
#include <afxwin.h>
#include <shellapi.h>

#include <optional>

#include "BomExport.h"
#include "bomwizard/BOMOutputSheet.h"
#include "frame/BehaviorGuard.h"
#include "frame/KrToolsDll.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

namespace {

// Turns a chosen report kind into one run: Report picks a kind method, and each of those only
// calls RunKind with its own set of flags. RunKind checks the rights, resolves the current object,
// lets the wizard set up the engine, adds the kind's own filter and passes the engine to an output
// driver. The filter has to be in place before that driver, because the driver is what makes the
// engine build the result set. S_FALSE from a helper means a quiet end, refused, cancelled or
// stopped, and leaves RunKind as S_OK; failures are logged and passed up. Marks put on the root
// object are tied to scopes, so that they go on every way out.
#define KIND_FAIL(op, step, hr) g_log.Print(1, L"---- CBomExport::%s failed at %s<0x%x>\n", op, step, hr)
#define KIND_FAIL_HR(op, step, hr) g_log.Print(1, L"---- CBomExport::%s failed at %s<hr=0x%x>!\n", op, step, hr)

// The values of RunKind's nFilter; nTerm counts only with FILTER_SOURCE_TYPE. Part and drawing
// share AddProcedureFilter, but end up in different places: the drawing rule becomes a filter item
// of the engine, the part rule the propagation control of the template's option.
enum { FILTER_NONE = 0, FILTER_PART = 1, FILTER_DRAWING = 2, FILTER_SOURCE_TYPE = 3 };

// Deletes a transient property of the object when the scope ends, whichever way it ends.
class CTransientProperty {
public:
    // Sets nothing on the object, it only notes what to delete later, so a guard can be made
    // before the property exists. The name is kept as a bare pointer and must outlive the guard,
    // which the string literals passed here do.
    CTransientProperty(IKrOtlObject* pObject, LPCWSTR pszName) : m_pObject(pObject), m_pszName(pszName) {}
    // A failed removal is neither logged nor reported from here, as a destructor has nobody to
    // answer to.
    ~CTransientProperty() { Remove(m_pObject, m_pszName); }
    CTransientProperty(const CTransientProperty&) = delete;
    CTransientProperty& operator=(const CTransientProperty&) = delete;

    // A property that is not there counts as removed, so guards for the same name may overlap:
    // RunKind and OutReportByLevel both hold one for "*IsLevelReport", and the later one finds
    // nothing and ends with S_OK. Failures are logged only when pszMethod gives a name to log them
    // under.
    static HRESULT Remove(IKrOtlObject* pObject, LPCWSTR pszName, const wchar_t* pszMethod = nullptr) {
        if (pObject == nullptr) return S_OK;
        CComPtr<IKrPropertySet> pPropSet;
        HRESULT hr = COtlObjectRef(pObject).GetInfo(&pPropSet);
        // Success without an object is turned into a failure, so that the next call does not go
        // through a null pointer. The getters further down are tested in the same way.
        if (SUCCEEDED(hr) && !pPropSet) hr = E_POINTER;
        if (FAILED(hr)) {
            if (pszMethod) KIND_FAIL_HR(pszMethod, L"ObjRef.GetInfo", hr);
            return hr;
        }
        CComBSTR bstrName(pszName);
        VARIANT_BOOL bDefined = VARIANT_FALSE;
        hr = pPropSet->is_property_defined(bstrName, &bDefined);
        if (FAILED(hr)) {
            if (pszMethod) KIND_FAIL_HR(pszMethod, L"pPropSet->is_property_defined", hr);
            return hr;
        }
        if (bDefined == VARIANT_FALSE) return S_OK;
        hr = pPropSet->delete_property(bstrName);
        if (FAILED(hr) && pszMethod) KIND_FAIL_HR(pszMethod, L"pPropSet->delete_property", hr);
        return hr;
    }

private:
    // A reference of its own keeps the object alive until the destructor has used it.
    CComPtr<IKrOtlObject> m_pObject;
    LPCWSTR m_pszName;
};

// Hands a filled filter item to the engine, as the filter of the report.
HRESULT AddFilterItem(const wchar_t* pszKind, IKrCslReportEngine* pEngine, IUnknown* pFileterItem) {
    // The callers hold an expression or a procedure item, while the engine takes the filter
    // interface common to both, hence the query.
    CComPtr<IKrCslReportFilterItem> pFilter;
    HRESULT hr =
        pFileterItem->QueryInterface(__uuidof(IKrCslReportFilterItem), reinterpret_cast<void**>(&pFilter));
    if (FAILED(hr)) {
        KIND_FAIL(pszKind, L"pFileterItem->QueryInterface", hr);
        return hr;
    }
    if (FAILED(hr = pEngine->add_filter_item(pFilter))) {
        KIND_FAIL(pszKind, L"pReportEngine->add_filter_item", hr);
        return hr;
    }
    return S_OK;
}

}  // namespace

// One value for the whole process, not one per CBomExport: a kind once written stays in force for
// later runs until another is written, and the product report is what runs before that.
REPORT_TYPE CBomExport::m_sReportType = REPORT_TYPE_PRODUCT;

HRESULT CBomExport::Report(IKrPlmBehaviorParameter* pParam) {
    return CBehaviorGuard::Run(L"CBomExport::Report", [&]() -> HRESULT {
        HRESULT hr = S_OK;
        const wchar_t* pszKind = nullptr;
        switch (m_sReportType) {
            case REPORT_TYPE_PRODUCT:
                // The comma expression stores the name first and then runs the kind; hr takes the
                // result of the call. The name serves only the failure log after the switch.
                pszKind = L"ProductReport", hr = ProductReport(pParam);
                break;
            case REPORT_TYPE_PART:
                pszKind = L"PartReport", hr = PartReport(pParam);
                break;
            case REPORT_TYPE_SELFMADE:
                pszKind = L"SelfMadeReport", hr = SelfMadeReport(pParam);
                break;
            case REPORT_TYPE_BUY:
                pszKind = L"BuyReport", hr = BuyReport(pParam);
                break;
            case REPORT_TYPE_STAND:
                pszKind = L"StandReport", hr = StandReport(pParam);
                break;
            case REPORT_TYPE_COOPERATION:
                pszKind = L"CooperationReport", hr = CooperationReport(pParam);
                break;
            case REPORT_TYPE_CLASSIFY:
                pszKind = L"ClassifyReport", hr = ClassifyReport(pParam);
                break;
            case REPORT_TYPE_DRAWING:
                pszKind = L"DrawingReport", hr = DrawingReport(pParam);
                break;
            case REPORT_TYPE_PRODUCT_LEVEL:
                pszKind = L"ProductLevelReport", hr = ProductLevelReport(pParam);
                break;
            default:
                return S_OK;
        }
        if (FAILED(hr)) {
            KIND_FAIL(L"Report", pszKind, hr);
            return hr;
        }
        return S_OK;
    });
}

// The arguments after the name are bCondition, bNoXml, nFilter, nTerm and bByLevel. This is the
// plain case: no conditions, XML not excluded, no filter and the ordinary output driver.
HRESULT CBomExport::ProductReport(IKrPlmBehaviorParameter* pParam) {
    return RunKind(pParam, L"ProductReport", 0, 0, FILTER_NONE, 0, false);
}
HRESULT CBomExport::PartReport(IKrPlmBehaviorParameter* pParam) {
    return RunKind(pParam, L"PartReport", 0, 0, FILTER_PART, 0, false);
}
// 50 is a glossary term number, whose text AddSourceTypeFilter compares with SourceType. The
// bought, standard and cooperation kinds differ from this one only in the number: 51, 97 and 52.
HRESULT CBomExport::SelfMadeReport(IKrPlmBehaviorParameter* pParam) {
    return RunKind(pParam, L"SelfMadeReport", 0, 0, FILTER_SOURCE_TYPE, 50, false);
}
HRESULT CBomExport::BuyReport(IKrPlmBehaviorParameter* pParam) {
    return RunKind(pParam, L"BuyReport", 0, 0, FILTER_SOURCE_TYPE, 51, false);
}
HRESULT CBomExport::StandReport(IKrPlmBehaviorParameter* pParam) {
    return RunKind(pParam, L"StandReport", 0, 0, FILTER_SOURCE_TYPE, 97, false);
}
HRESULT CBomExport::CooperationReport(IKrPlmBehaviorParameter* pParam) {
    return RunKind(pParam, L"CooperationReport", 0, 0, FILTER_SOURCE_TYPE, 52, false);
}
// The one kind with bCondition set. Its restriction comes from the conditions built in the wizard,
// which PrepareReportEngine puts on the engine, so no filter is added by RunKind.
HRESULT CBomExport::ClassifyReport(IKrPlmBehaviorParameter* pParam) {
    return RunKind(pParam, L"ClassifyReport", 1, 0, FILTER_NONE, 0, false);
}
HRESULT CBomExport::DrawingReport(IKrPlmBehaviorParameter* pParam) {
    return RunKind(pParam, L"DrawingReport", 0, 0, FILTER_DRAWING, 0, false);
}
// bNoXml goes together with bByLevel: OutReportByLevel refuses output kind 1, so the wizard is
// told to leave XML out. Change the two flags together.
HRESULT CBomExport::ProductLevelReport(IKrPlmBehaviorParameter* pParam) {
    return RunKind(pParam, L"ProductLevelReport", 0, 1, FILTER_NONE, 0, true);
}

HRESULT CBomExport::RunKind(IKrPlmBehaviorParameter* pParam, const wchar_t* pszKind, int bCondition, int bNoXml,
                            int nFilter, int nTerm, bool bByLevel) {
    CResourceHandleSwitch resourceSwitch;
    if (pParam == nullptr) return E_POINTER;
    // The rights come first, so a refused user never gets to the wizard.
    HRESULT hr = CheckSecurity(pParam);
    if (FAILED(hr)) {
        KIND_FAIL(pszKind, L"CheckSecurity", hr);
        return hr;
    }
    // Refused: CheckSecurity has already shown the message and stopped the behaviour chain, so
    // nothing is left to report as an error.
    if (hr == S_FALSE) return S_OK;
    CComPtr<IKrOtlObject> pObject;
    hr = GetObject(pParam, &pObject);
    if (FAILED(hr)) {
        KIND_FAIL(pszKind, L"GetObject", hr);
        return hr;
    }
    // The report's transient properties never outlive the behaviour, whichever way it ends.
    CTransientProperty produceNumber(pObject, L"*ProduceNumber");
    // Made for every kind. Where the property was never set, the removal finds nothing and ends
    // quietly.
    CTransientProperty levelReport(pObject, L"*IsLevelReport");
    CComPtr<IKrCslReportEngine> pEngine;
    int nOption = 0, bAutoOpen = 0;
    CString strTemplateFile, strOutput;
    hr = CreateReportEngier(pObject, &pEngine, nOption, strTemplateFile, strOutput, bAutoOpen, bCondition, bNoXml);
    if (FAILED(hr)) {
        KIND_FAIL(pszKind, L"CreateReportEngier", hr);
        return hr;
    }
    // A cancelled wizard passes the FAILED test above, so it needs this test of its own before
    // pEngine, still null in that case, is used.
    if (hr == S_FALSE) return S_OK;
    // The kinds with a filter of their own show the wait cursor from here to their end.
    std::optional<CWaitCursor> waitCursor;
    if (nFilter != FILTER_NONE) {
        // The optional is declared outside this block so that the cursor lasts until RunKind
        // returns; a plain local in here would give it back at the closing brace.
        waitCursor.emplace();
        hr = nFilter == FILTER_SOURCE_TYPE ? AddSourceTypeFilter(pszKind, pEngine, nTerm)
                                           : AddProcedureFilter(pszKind, pEngine, nFilter == FILTER_DRAWING);
        // Not logged again here: the filter methods have already logged the failing step under
        // pszKind.
        if (FAILED(hr)) return hr;
    }
    if (bByLevel) {
        hr = OutReportByLevel(pParam, pEngine, nOption, strTemplateFile, strOutput, bAutoOpen);
        if (FAILED(hr)) {
            KIND_FAIL(pszKind, L"OutReportByLevel", hr);
            return hr;
        }
    } else {
        hr = OutReport(pParam, pEngine, nOption, strTemplateFile, strOutput, bAutoOpen);
        if (FAILED(hr)) {
            KIND_FAIL(pszKind, L"OutReport", hr);
            return hr;
        }
    }
    // A driver's S_FALSE, a report stopped by its script, also ends here as S_OK.
    return S_OK;
}

// Builds a condition of one clause, SourceType against a glossary text, and wraps it in an
// expression filter item. The splitter numbers and the logic symbol are written out as 0 instead
// of being left to the new object's defaults.
HRESULT CBomExport::AddSourceTypeFilter(const wchar_t* pszKind, IKrCslReportEngine* pEngine, int nTerm) {
    CComPtr<IKrDalWhereClause> pKrDalWhereClause;
    HRESULT hr = pKrDalWhereClause.CoCreateInstance(CLSID_KrDalWhereClause);
    if (FAILED(hr)) {
        KIND_FAIL(pszKind, L"pKrDalWhereClause.CreateInstance", hr);
        return hr;
    }
    if (FAILED(hr = pKrDalWhereClause->put_left_splitter_num(0))) {
        KIND_FAIL(pszKind, L"pKrDalWhereClause->put_left_splitter_num", hr);
        return hr;
    }
    if (FAILED(hr = pKrDalWhereClause->put_right_splitter_num(0))) {
        KIND_FAIL(pszKind, L"pKrDalWhereClause->put_right_splitter_num", hr);
        return hr;
    }
    if (FAILED(hr = pKrDalWhereClause->put_logic_op_symbol(0))) {
        KIND_FAIL(pszKind, L"pKrDalWhereClause->put_logic_op_symbol", hr);
        return hr;
    }
    if (FAILED(hr = pKrDalWhereClause->put_property_name(CComBSTR(L"SourceType")))) {
        KIND_FAIL(pszKind, L"pKrDalWhereClause->put_property_name", hr);
        return hr;
    }
    // The comparison is with the term's text, not its number: for 50 the clause carries whatever
    // the glossary holds under 50. CComVariant copies the characters, so the temporary string may
    // go at the end of this line.
    CComVariant varValue(CGlossaryTable::GetTerm(nTerm, L"").GetString());
    if (FAILED(hr = pKrDalWhereClause->put_op_value1(&varValue))) {
        KIND_FAIL(pszKind, L"pKrDalWhereClause->put_op_value1", hr);
        return hr;
    }
    if (FAILED(hr = pKrDalWhereClause->put_op_symbol(7))) {
        KIND_FAIL(pszKind, L"pKrDalWhereClause->put_op_symbol", hr);
        return hr;
    }
    CComPtr<IKrCslReportExpressionFilterItem> pFileterItem;
    if (FAILED(hr = pFileterItem.CoCreateInstance(CLSID_KrCslReportExpressionFilterItem))) {
        KIND_FAIL(pszKind, L"pFileterItem.CreateInstance", hr);
        return hr;
    }
    // The clause is completely filled before it is handed over, so it makes no difference whether
    // the item keeps a reference or takes a copy.
    if (FAILED(hr = pFileterItem->add_expression_item(pKrDalWhereClause))) {
        KIND_FAIL(pszKind, L"pFileterItem->add_expression_item", hr);
        return hr;
    }
    return AddFilterItem(pszKind, pEngine, pFileterItem);
}

// Names the procedure "Filter" in a script file and hooks it up in one of two ways. For drawings
// it becomes a filter item of the engine. For parts it becomes the propagation control, which
// PropagationRuleForReport can ask about the next node, so it steers the walk through the
// structure itself.
HRESULT CBomExport::AddProcedureFilter(const wchar_t* pszKind, IKrCslReportEngine* pEngine, bool bDrawing) {
    CComPtr<IKrProcedureBody> pKrProcedureBody;
    HRESULT hr = pKrProcedureBody.CoCreateInstance(CLSID_KrProcedureBody);
    if (FAILED(hr)) {
        KIND_FAIL(pszKind, L"pKrProcedureBody.CreateInstance", hr);
        return hr;
    }
    if (FAILED(hr = pKrProcedureBody->put_body_type(0))) {
        KIND_FAIL(pszKind, L"pKrProcedureBody->put_body_type", hr);
        return hr;
    }
    // The type belongs to the script chosen below and to the place the body is put: 14 with the
    // drawing script as filter item, 7 with the part script as propagation control. Change them
    // together.
    if (FAILED(hr = pKrProcedureBody->put_procedure_type(bDrawing ? 14 : 7))) {
        KIND_FAIL(pszKind, L"pKrProcedureBody->put_procedure_type", hr);
        return hr;
    }
    const wchar_t* pszBody = bDrawing ? L"Report\\OnPrdDrawingBom.Txt" : L"Report\\OnPrdPartBom.Txt";
    if (FAILED(hr = pKrProcedureBody->put_body_name(CComBSTR(pszBody)))) {
        KIND_FAIL(pszKind, L"pKrProcedureBody->put_body_name", hr);
        return hr;
    }
    if (FAILED(hr = pKrProcedureBody->put_procedure_name(CComBSTR(L"Filter")))) {
        KIND_FAIL(pszKind, L"pKrProcedureBody->put_procedure_name", hr);
        return hr;
    }
    // The part rule goes on the option of the engine's own template and takes the place of a
    // control set there before. It has to be there before create_report, since the rule is asked
    // during the walk.
    if (!bDrawing) {
        CComPtr<IKrMetaReportTemplate> pTemp;
        hr = pEngine->get_template(&pTemp);
        if (SUCCEEDED(hr) && !pTemp) hr = E_POINTER;
        if (FAILED(hr)) {
            KIND_FAIL(pszKind, L"pReportEngine->get_template", hr);
            return hr;
        }
        CComPtr<IKrMetaReportOption> pOption;
        hr = pTemp->get_option(&pOption);
        if (SUCCEEDED(hr) && !pOption) hr = E_POINTER;
        if (FAILED(hr)) {
            KIND_FAIL(pszKind, L"pTemp->get_option", hr);
            return hr;
        }
        if (FAILED(hr = pOption->put_propagation_control(pKrProcedureBody))) {
            KIND_FAIL(pszKind, L"pOption->put_propagation_control", hr);
            return hr;
        }
        return S_OK;
    }
    CComPtr<IKrCslReportProcedureFilterItem> pFileterItem;
    if (FAILED(hr = pFileterItem.CoCreateInstance(CLSID_KrCslReportProcedureFilterItem))) {
        KIND_FAIL(pszKind, L"pFileterItem.CreateInstance", hr);
        return hr;
    }
    if (FAILED(hr = pFileterItem->set_procedure_body(pKrProcedureBody))) {
        KIND_FAIL(pszKind, L"pFileterItem->set_procedure_body", hr);
        return hr;
    }
    return AddFilterItem(pszKind, pEngine, pFileterItem);
}

HRESULT CBomExport::GetObject(IKrPlmBehaviorParameter* pParam, IKrOtlObject** ppObject) {
    const wchar_t* op = L"GetObject";
    CComPtr<IKrOtlObjectSet> obj_set;
    HRESULT hr = pParam->get_current_object_set(&obj_set);
    if (SUCCEEDED(hr) && !obj_set) hr = E_POINTER;
    if (FAILED(hr)) {
        KIND_FAIL(op, L"_pParam->get_current_object_set", hr);
        return hr;
    }
    CComPtr<IKrOtlObject> pObj;
    hr = obj_set->to_object(&pObj);
    if (SUCCEEDED(hr) && !pObj) hr = E_POINTER;
    if (FAILED(hr)) {
        KIND_FAIL(op, L"obj_set->to_object", hr);
        return hr;
    }
    // The query gives the caller a reference of its own to release. Until this step *ppObject is
    // not touched, so callers pass an empty pointer.
    hr = pObj->QueryInterface(__uuidof(IKrOtlObject), reinterpret_cast<void**>(ppObject));
    if (FAILED(hr)) {
        KIND_FAIL(op, L"pObj->QueryInterface", hr);
        return hr;
    }
    return S_OK;
}

HRESULT CBomExport::CheckSecurity(IKrPlmBehaviorParameter* pParam) {
    const wchar_t* op = L"CheckSecurity";
    CComPtr<IKrOtlObject> pObject;
    HRESULT hr = GetObject(pParam, &pObject);
    if (FAILED(hr)) {
        KIND_FAIL(op, L"GetObject", hr);
        return hr;
    }
    CSecurityHelper securityHelper;
    // Starts as refused, so an answer that was not filled in counts as no right.
    short bAllowed = 0;
    // The question names only the behaviour and its method, not the report kind, so one right
    // covers all the kinds.
    hr = securityHelper.CheckObjectBehaviorMethod(pObject, L"QuarnReportBehavior", L"Report", &bAllowed);
    if (FAILED(hr)) {
        KIND_FAIL(op, L"securityHelper.CheckObjectBehaviorMethod", hr);
        return hr;
    }
    if (bAllowed != 0) return S_OK;
    CComPtr<IKrPlmBehaviorResult> pResult;
    hr = pParam->get_result(&pResult);
    if (SUCCEEDED(hr) && !pResult) hr = E_POINTER;
    if (FAILED(hr)) {
        KIND_FAIL(op, L"_pParam->get_result", hr);
        return hr;
    }
    // The chain is stopped before the message is put together, so it stays stopped even when
    // building the text fails and the method returns that failure.
    hr = pResult->put_execution_directive(KR_EXECUTION_DIRECTIVE_STOP);
    if (FAILED(hr)) {
        KIND_FAIL(op, L"pResult->put_execution_directive", hr);
        return hr;
    }
    CErrMsgCreator msgCreator;
    CString strMessage;
    hr = msgCreator.CreateSecurityErrMsg(pObject, L"Report", L"output", strMessage);
    if (FAILED(hr)) {
        KIND_FAIL(op, L"msgCreator.CreateSecurityErrMsg", hr);
        return hr;
    }
    QELUIMsgBox(strMessage, MB_ICONWARNING | MB_OK, 0);
    return S_FALSE;
}

// The output parameters are written only at the very end, after the engine is ready. On cancel or
// failure the caller's values are as they were.
HRESULT CBomExport::CreateReportEngier(IKrOtlObject* pObject, IKrCslReportEngine** ppEngine, int& nOption,
                                       CString& strTemplateFile, CString& strOutput, int& bAutoOpen, int bCondition,
                                       int bNoXml) {
    const wchar_t* op = L"CreateReportEngier";
    CResourceHandleSwitch resourceSwitch;
    CBOMOutputSheet sheet(L"", nullptr, 0, bCondition ? TRUE : FALSE, bNoXml ? TRUE : FALSE);
    // Must be set before DoModal, which creates the sheet from these flags. In wizard mode the
    // Finish button answers ID_WIZFINISH instead of IDOK, and the test further down relies on
    // that.
    sheet.m_psh.dwFlags |= PSH_WIZARD;
    const INT_PTR nResult = sheet.DoModal();
    if (nResult == IDCANCEL) {
        // Cancelling takes "*EntryObjLink" off the object. Unlike in the scope guards a failed
        // removal counts here: it is logged and returned in place of S_FALSE.
        const HRESULT hr = CTransientProperty::Remove(pObject, L"*EntryObjLink", op);
        if (FAILED(hr)) return hr;
        return S_FALSE;
    }
    // A wizard that could not be shown, or ended without its Finish, confirmed nothing: the report
    // fails before anything is written, so that no older output file is touched.
    if (nResult != ID_WIZFINISH || !sheet.m_bFinished) {
        const HRESULT hr = E_FAIL;
        // The raw result is logged because E_FAIL alone does not tell the cases apart; -1, for
        // example, is DoModal's answer when the sheet could not be created.
        g_log.Print(1, L"---- CBomExport::CreateReportEngier failed at sheet.DoModal (result %d)<0x%x>\n",
                    static_cast<int>(nResult), hr);
        return hr;
    }
    CBomReportChoice choice;
    choice.nOption = sheet.m_nOption;
    choice.strTemplateFile = sheet.m_strTemplateFile;
    choice.strOutput = sheet.m_strOutput;
    choice.bAutoOpen = sheet.m_bAutoOpen ? 1 : 0;
    choice.nProduceNumber = sheet.m_nProduceNumber;
    // Each list entry takes its own reference to the clause, so the choice does not depend on the
    // sheet for keeping them alive, and their order is kept.
    for (const auto& pClause : sheet.GetWhereClauses()) choice.lstWhereClause.push_back(pClause);
    CComPtr<IKrCslReportEngine> pEngine;
    HRESULT hr = PrepareReportEngine(pObject, choice, bCondition, &pEngine);
    if (FAILED(hr)) return hr;
    // From here nothing can fail, so the caller gets either all the values or none. Detach below
    // passes the engine's reference on without counting it again.
    nOption = choice.nOption;
    strTemplateFile = choice.strTemplateFile;
    strOutput = choice.strOutput;
    bAutoOpen = choice.bAutoOpen;
    *ppEngine = pEngine.Detach();
    return S_OK;
}

// Marks the root object, lets the engine build the result set, takes the mark off, runs the report
// script and then writes and perhaps opens the workbook. pParam may be null, pEnginer may not.
// S_FALSE means that the script stopped the report.
HRESULT CBomExport::OutReportByLevel(IKrPlmBehaviorParameter* pParam, IKrCslReportEngine* pEnginer, int nOption,
                                     CString strTemplateFile, CString strOutputFile, int bOpen) {
    return CBehaviorGuard::Run(L"CBomExport::OutReportByLevel", [&]() -> HRESULT {
        const wchar_t* op = L"OutReportByLevel";
        if (pEnginer == nullptr) return E_POINTER;
        // Only the workbook kinds have a level writer; anything else fails before anything is done.
        if (nOption != 0 && nOption != 2) {
            KIND_FAIL(op, L"nOption", E_INVALIDARG);
            return E_INVALIDARG;
        }
        CComPtr<IKrCslReportEntryObject> pReportEntryObj;
        HRESULT hr = pEnginer->get_entry_object(&pReportEntryObj);
        if (SUCCEEDED(hr) && !pReportEntryObj) hr = E_POINTER;
        if (FAILED(hr)) {
            KIND_FAIL(op, L"_pEnginer->get_entry_object", hr);
            return hr;
        }
        CComPtr<IKrOtlObject> pRoot;
        hr = pReportEntryObj->get_contained_object(&pRoot);
        if (SUCCEEDED(hr) && !pRoot) hr = E_POINTER;
        if (FAILED(hr)) {
            KIND_FAIL(op, L"pReportEntryObj->get_contained_object", hr);
            return hr;
        }
        // Made before the property is set, so that a set that fails halfway is cleaned up too.
        CTransientProperty levelReport(pRoot, L"*IsLevelReport");
        CComVariant varTrue(true);
        hr = COtlObjectRef(pRoot).SetPropertyValue(L"*IsLevelReport", varTrue);
        if (FAILED(hr)) {
            KIND_FAIL(op, L"ObjRef.SetPropertyValue", hr);
            return hr;
        }
        CWaitCursor waitCursor;
        // Stays an empty variant when there is no pParam; otherwise it carries the parameter as
        // IDispatch, the form in which a VARIANT can hold an automation object.
        CComVariant varParam;
        if (pParam != nullptr) {
            CComPtr<IDispatch> pDisp;
            hr = pParam->QueryInterface(__uuidof(IDispatch), reinterpret_cast<void**>(&pDisp));
            if (FAILED(hr)) {
                KIND_FAIL(op, L"_pParam->QueryInterface", hr);
                return hr;
            }
            varParam = pDisp.p;
        }
        {
            // The braces end the kept classes together with the engine's walk. The scripts and the
            // writer below run without them.
            BomRuleClassesKept kept;
            hr = pEnginer->create_report(&varParam);
        }
        if (FAILED(hr)) {
            KIND_FAIL(op, L"_pEnginer->create_report", hr);
            return hr;
        }
        // Taken off by hand, not left to the guard, so that the script and the writer no longer
        // see the mark. The result is not needed: if this fails, the guard tries once more at the
        // end.
        CTransientProperty::Remove(pRoot, L"*IsLevelReport");
        VARIANT_BOOL bGoOn = VARIANT_TRUE;
        hr = DoReportScript(pEnginer, &bGoOn);
        if (FAILED(hr)) {
            KIND_FAIL(op, L"DoReportScript", hr);
            return hr;
        }
        // Stopping here comes before the writer, which is what deletes an older output file, so
        // that file survives a stopped report.
        if (bGoOn == VARIANT_FALSE) return S_FALSE;
        hr = WriteXlsReportByLevel(strTemplateFile, strOutputFile, pEnginer);
        if (FAILED(hr)) {
            KIND_FAIL(op, L"WriteXlsReportByLevel", hr);
            return hr;
        }
        // The shell's answer is not looked at: a file that cannot be opened is simply not shown.
        if (bOpen) ShellExecuteW(nullptr, L"open", strOutputFile, nullptr, nullptr, SW_SHOW);
        return S_OK;
    });
}

HRESULT CBomExport::ReportDesigner(IKrPlmEventParameter* pParam) {
    return CBehaviorGuard::Run(L"CBomExport::ReportDesigner", [&]() -> HRESULT {
        CString strSystem;
        HRESULT hr = CSystemPathHelper::GetSystemPath(strSystem);
        if (FAILED(hr)) {
            KIND_FAIL(L"ReportDesigner", L"CSystemPathHelper::GetSystemPath", hr);
            return hr;
        }
        const CString strProgram = strSystem + L"\\bin\\ReportDesigner.exe";
        CString strApplication;
        // A missing application name does not stop the start; the designer then gets an empty
        // quoted argument. A name such as My App becomes -a "My App".
        if (FAILED(CSystemPathHelper::GetApplicationName(strApplication))) strApplication.Empty();
        // The name goes in quoted, so that a name with blanks stays one argument.
        CString strArguments = L" -a \"" + strApplication + L"\"";
        HINSTANCE hResult = ShellExecuteW(nullptr, L"open", strProgram, strArguments, nullptr, SW_SHOW);
        // ShellExecute answers with a number dressed as a handle: values above 32 mean success, 32
        // and below are error codes, such as 2 for a file not found.
        if (reinterpret_cast<INT_PTR>(hResult) <= 32) {
            CResourceHandleSwitch resourceSwitch;
            QELUIMsgBox(IDS_BOM_DESIGNER_FAIL, MB_ICONERROR, 0);
            return E_FAIL;
        }
        return S_OK;
    });
}
