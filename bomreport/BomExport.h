// The bill-of-materials report behaviours: the propagation rule the report engine asks about every
// next node, the output driver with its report scripts, and the XML report.
#pragma once

#include <windows.h>
#include <atlbase.h>
#include <afxstr.h>
#include <KrPlatform.h>

#include <list>
#include <utility>
#include <vector>

class KrExcelWorksheets;
class KrExcelWorksheet;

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

// The report kinds that Report runs (CBomExport::m_sReportType).
enum REPORT_TYPE : int {
    REPORT_TYPE_PRODUCT = 1,
    REPORT_TYPE_PART = 2,
    REPORT_TYPE_SELFMADE = 3,
    REPORT_TYPE_BUY = 4,
    REPORT_TYPE_STAND = 5,
    REPORT_TYPE_COOPERATION = 6,
    REPORT_TYPE_CLASSIFY = 7,
    REPORT_TYPE_DRAWING = 8,
    REPORT_TYPE_PRODUCT_LEVEL = 9,
};

class AFX_EXT_CLASS CBomExport {
public:
    CBomExport();
    ~CBomExport();

    // The report behaviour: runs the kind that m_sReportType names (any other value does nothing).
    // S_OK when the kind succeeded, was cancelled or refused; the kind's failure otherwise.
    HRESULT Report(IKrPlmBehaviorParameter* pParam);
    // Starts the report designer ("<system>\bin\ReportDesigner.exe -a <application>").
    HRESULT ReportDesigner(IKrPlmEventParameter* pParam);
    // The kind Report runs; written by the caller, only read here.
    static REPORT_TYPE m_sReportType;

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
    // The product level report's driver: the root object carries "*IsLevelReport" while the engine
    // builds the result set; only the workbook kinds are written.
    HRESULT OutReportByLevel(IKrPlmBehaviorParameter* pParam, IKrCslReportEngine* pEnginer, int nOption,
                             CString strTemplateFile, CString strOutputFile, int bOpen);
    HRESULT DoReportScript(IKrCslReportEngine* pReportEngine, VARIANT_BOOL* pGoOn);
    HRESULT DoAfterReportScript(IKrCslReportEngine* pReportEngine, CString strTemplateFile, CString strOutputFile);
    // The workbook report: the template workbook "<user data>\template\reports\xls\<file>" copied
    // to the output file and filled there; nAppType 0 Excel, 1 WPS. E_PLM_TEMPLATE_MISSING,
    // E_PLM_OUTPUT_LOCKED, E_PLM_TEMPLATE_COPY for the files, E_PLM_SPREADSHEET_UNAVAILABLE without
    // a spreadsheet application; the application is quit on every way out.
    HRESULT WriteXlsReport(CString& strTemplateFile, CString& strOutputFile, int nAppType, IKrCslReportEngine* pEngine);
    // The level report: one sheet (or more) per assembly.
    HRESULT WriteXlsReportByLevel(CString& strTemplateFile, CString& strOutputFile, IKrCslReportEngine* pEngine);
    // The template sheet by the option "TemplateSheet" (a position 1 to 9 or a name); a new wrapper.
    HRESULT GetTemplateSheet(IKrCslReportEngine* pEngine, KrExcelWorksheets* pSheets, KrExcelWorksheet** ppSheet);
    // 0 when the option "CopyTemplateSheet" is "No" (the template sheet takes the rows), else 1.
    HRESULT GetTemplateSheetCopyMode(IKrCslReportEngine* pEngine, int& nCopyMode);
    // S_FALSE (nothing written) when the template's stylesheet could not be copied beside the output.
    HRESULT WriteXmlReport(CString& strTemplateFile, CString& strOutputFile, IKrCslReportEngine* pEngine);

private:
    HRESULT ProductReport(IKrPlmBehaviorParameter* pParam);
    HRESULT PartReport(IKrPlmBehaviorParameter* pParam);
    HRESULT SelfMadeReport(IKrPlmBehaviorParameter* pParam);
    HRESULT BuyReport(IKrPlmBehaviorParameter* pParam);
    HRESULT StandReport(IKrPlmBehaviorParameter* pParam);
    HRESULT CooperationReport(IKrPlmBehaviorParameter* pParam);
    HRESULT DrawingReport(IKrPlmBehaviorParameter* pParam);
    HRESULT ClassifyReport(IKrPlmBehaviorParameter* pParam);
    HRESULT ProductLevelReport(IKrPlmBehaviorParameter* pParam);
    // The shape every kind shares; nFilter: 0 none, 1 part, 2 drawing, 3 source type (nTerm).
    HRESULT RunKind(IKrPlmBehaviorParameter* pParam, const wchar_t* pszKind, int bCondition, int bNoXml,
                    int nFilter, int nTerm, bool bByLevel);
    HRESULT AddSourceTypeFilter(const wchar_t* pszKind, IKrCslReportEngine* pEngine, int nTerm);
    HRESULT AddProcedureFilter(const wchar_t* pszKind, IKrCslReportEngine* pEngine, bool bDrawing);
    // S_OK allowed, S_FALSE refused (message shown, behaviour chain stopped), or a failure.
    HRESULT CheckSecurity(IKrPlmBehaviorParameter* pParam);
    HRESULT GetObject(IKrPlmBehaviorParameter* pParam, IKrOtlObject** ppObject);
    // Shows the wizard and prepares the engine from its choices. S_FALSE: the user cancelled. A
    // wizard that could not be shown or was not finished is a failure.
    HRESULT CreateReportEngier(IKrOtlObject* pObject, IKrCslReportEngine** ppEngine, int& nOption,
                               CString& strTemplateFile, CString& strOutput, int& bAutoOpen, int bCondition,
                               int bNoXml);
    HRESULT GetReportEngine(IKrOtlBehaviorPropagationNode* pNode, IKrCslReportEngine** ppEngine);
    HRESULT DoPropagationRuleReferenceExpand(IKrOtlBehaviorPropagationNode* pCurNode,
                                             IKrOtlBehaviorPropagationNode* pNextNode, IKrMetaReportOption* pOption,
                                             VARIANT* pResult);
};

// The keys of objects met as current node behind a reference link in the running report.
void BomClearExpandedReferences();

// While a report's engine walks the structure (and only then: the model does not change
// meanwhile), the propagation rule keeps what it found of each next node's class: whether it is a
// part of another class than the report's part class, which is left out. The engine asks about
// every node, of a few classes.
struct BomRuleClasses {
    bool bOn = false;
    std::vector<std::pair<CComBSTR, bool>> classes;  // the class name, left out
};
BomRuleClasses& BomKeptRuleClasses();
// Keeps the rule's classes from its making to its end (starting and leaving none).
class BomRuleClassesKept {
public:
    BomRuleClassesKept();
    ~BomRuleClassesKept();
    BomRuleClassesKept(const BomRuleClassesKept&) = delete;
    BomRuleClassesKept& operator=(const BomRuleClassesKept&) = delete;

private:
    bool m_bWasOn;
};
