// The bill-of-materials report behaviours: the propagation rule the report engine asks about every
// next node, the output driver with its report scripts, and the XML report.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <afxstr.h>
#include <KrPlatform.h>

#include <list>

// What the report wizard hands to the engine set-up: the output kind (0 Excel, 1 XML, 2 WPS), the
// template file name with its extension, the output file, the auto-open flag, the production
// quantity and the query conditions in the order they were built.
struct CBomReportChoice {
    int nOption = 0;
    CString strTemplateFile;
    CString strOutput;
    int bAutoOpen = 0;
    ULONG nProduceNumber = 1;
    std::list<CComPtr<IKrDalWhereClause>> lstWhereClause;
};

class AFX_EXT_CLASS CBomExport {
public:
    CBomExport();
    ~CBomExport();

    // Answers the engine about the next node of its walk: VT_I2 0 (take it), 2 (leave it out) or
    // the propagation control's answer; may set the next node's execution flag.
    HRESULT PropagationRuleForReport(IKrOtlBehaviorPropagationNode* pCurNode, IKrOtlBehaviorPropagationNode* pNextNode,
                                     VARIANT* pResult);

    // Builds the result set with the engine and writes the report of the output kind (0 Excel, 1 XML,
    // 2 WPS) to the output file, with the ReportEngine and AfterReport scripts around the writer.
    // S_FALSE when the ReportEngine script stopped the report. The root object carries
    // "*ProduceNumber" while the scripts and the writer run, and never after.
    HRESULT OutReport(IKrPlmBehaviorParameter* pParam, IKrCslReportEngine* pEnginer, int nOption,
                      CString strTemplateFile, CString strOutputFile, int bOpen);
    // The engine set-up after the wizard: the template of the chosen kind and name, the entry object
    // with the production quantity, the engine joining them, and with bCondition the conditions as
    // one expression filter. The engine comes back in *ppEngine; on failure nothing is set.
    HRESULT PrepareReportEngine(IKrOtlObject* pObject, const CBomReportChoice& choice, int bCondition,
                                IKrCslReportEngine** ppEngine);
    HRESULT DoReportScript(IKrCslReportEngine* pReportEngine, VARIANT_BOOL* pGoOn);
    HRESULT DoAfterReportScript(IKrCslReportEngine* pReportEngine, CString strTemplateFile, CString strOutputFile);
    // S_FALSE (nothing written) when the template's stylesheet could not be copied beside the output.
    HRESULT WriteXmlReport(CString& strTemplateFile, CString& strOutputFile, IKrCslReportEngine* pEngine);

private:
    HRESULT GetReportEngine(IKrOtlBehaviorPropagationNode* pNode, IKrCslReportEngine** ppEngine);
    HRESULT DoPropagationRuleReferenceExpand(IKrOtlBehaviorPropagationNode* pCurNode,
                                             IKrOtlBehaviorPropagationNode* pNextNode, IKrMetaReportOption* pOption,
                                             VARIANT* pResult);
};

// The keys of objects met as current node behind a reference link in the running report.
void BomClearExpandedReferences();
