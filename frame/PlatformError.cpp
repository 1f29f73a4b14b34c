/*
 * Reads the platform's collected error records, clears the collector, and then takes one of two
 * routes to the display. When RecordsDescribe accepts the records for hr, they go into the
 * reporter's message as they stand; otherwise a message is cleared and given a single new record.
 * Both routes get that message from MessageOf. If the collector, the reporter or a message cannot
 * be had, the call ends with nothing shown.
 */
#include "PlatformError.h"

#include <KrPlatform.h>
#include <atlbase.h>
#include <afxstr.h>

#include "ObjectCreator.h"

namespace {

// The collected records describe this failure when their last record carries hr. Records that
// cannot be read as an array count as describing it, so that they are shown unchanged.
bool RecordsDescribe(VARIANT& varRecords, HRESULT hr) {
    CComPtr<IKrIDispatchArray> pArray;
    if (FAILED(CObjectCreator::Create(CLSID_KrIDispatchArray, pArray))) return true;
    if (FAILED(pArray->create_from(&varRecords))) return true;
    ULONG nSize = 0;
    pArray->size(&nSize);
    // An empty array counts as a match too, and leaving here keeps the unsigned nSize - 1 below
    // from wrapping.
    if (nSize == 0) return true;
    CComPtr<IDispatch> pLast;
    pArray->get_element(static_cast<LONG>(nSize - 1), &pLast);
    CComQIPtr<IKrErrorRecord> pRecord(pLast);
    // Stays 0 when the last element is not an error record, and 0 never equals a failure code.
    HRESULT hrLast = 0;
    if (pRecord) pRecord->get_code(&hrLast);
    return hrLast == hr;
}

// The reporter's current message, or else a new one; null when it has neither.
CComPtr<IKrErrorMessage> MessageOf(IKrErrorReporter* pReporter) {
    CComPtr<IKrErrorMessage> pMessage;
    pReporter->get_current_message(&pMessage);
    if (!pMessage) pReporter->get_new_message(&pMessage);
    return pMessage;
}

}  // namespace

void ShowPlatformError(HRESULT hr, const wchar_t* pszFile, int nLine, UINT nIconStyle) {
    if (hr == E_PLM_CANCELLED || hr == E_PLM_SHOWN || hr == static_cast<HRESULT>(0x83250001)) return;

    CComPtr<IKrErrorCollector> pCollector;
    if (FAILED(CObjectCreator::Create(CLSID_KrErrorCollector, pCollector))) return;
    CComVariant varRecords;
    pCollector->get_records(&varRecords);
    // Cleared on both routes, so that these records are not taken for those of a later failure.
    pCollector->clear_records();

    if (varRecords.vt != VT_EMPTY) {
        CComPtr<IKrErrorReporter> pReporter;
        if (FAILED(CObjectCreator::Create(CLSID_KrErrorReporter, pReporter))) return;
        CComPtr<IKrErrorMessage> pMessage = MessageOf(pReporter);
        if (!pMessage) return;
        if (RecordsDescribe(varRecords, hr)) {
            pMessage->put_records(&varRecords);
            LONG nAnswer = 0;
            pReporter->show(&nAnswer);
            return;
        }
        pMessage->clear();
    }

    CComPtr<IKrErrorReporter> pReporter;
    if (FAILED(CObjectCreator::Create(CLSID_KrErrorReporter, pReporter))) return;
    CComPtr<IKrErrorMessage> pMessage = MessageOf(pReporter);
    if (!pMessage) return;
    pMessage->clear();

    CComPtr<IKrErrorRecord> pRecord;
    if (SUCCEEDED(CObjectCreator::Create(CLSID_KrErrorRecord, pRecord))) {
        pRecord->put_code(hr);
        // A null file name leaves just the line, for example ":97".
        CString strSource;
        strSource.Format(L"%s:%d", pszFile ? pszFile : L"", nLine);
        pRecord->put_source(CComBSTR(strSource));
        pRecord->put_parameters(nullptr);
    }
    pMessage->add_record(pRecord);
    pMessage->put_icon_style(nIconStyle);
    LONG nAnswer = 0;
    pReporter->show(&nAnswer);
}
