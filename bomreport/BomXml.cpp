/*
 * Writes a report into a caller's XML writer in two independent parts: the template's cell values
 * for the report's entry object, and the rows of the result set. Both parts take their layout from
 * the engine's template and let m_pBomCommon compute the values, so m_pBomCommon and m_pEngier
 * must be set before either part is written. Element names come from template texts and pass
 * through MakeXmlName first. While rows are written, a map of the items already output carries the
 * merging of equal results from one row to the next. The first failing call is logged and ends the
 * part with its HRESULT.
 */
#include "BomXml.h"

#include <StringAid.h>
#include <VariantAid.h>

#include "BomCommon.h"
#include "frame/ArrHelper.h"
#include "frame/KrToolsDll.h"
#include "frame/ResourceHandleSwitch.h"
#include "resource.h"

// Only logs. The caller still has to return hr itself, so each use is followed by a return.
#define XML_FAIL(op, step, hr) g_log.Print(1, L"---- CBomXml::%s failed at %s<0x%x>\n", op, step, hr)

namespace {

// These are the ranges XML allows at the start of a name, except ':', which is left out so that a
// template text cannot produce a namespace prefix. A surrogate half (0xD800 to 0xDFFF) lies
// between the ranges and is refused, so a character stored as two UTF-16 units becomes two '_'.
bool IsNameStart(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(wchar_t c) {
    return IsNameStart(c) || c == L'-' || c == L'.' || (c >= L'0' && c <= L'9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

}  // namespace

// Both public members start empty and are used without a null check by the write methods, so the
// owner has to assign them first.
CBomXml::CBomXml() : m_pBomCommon(nullptr) {}

// Only the engine reference is given up here. m_pBomCommon is a plain pointer that this class
// never deletes, so its owner must keep it alive while the writer is in use.
CBomXml::~CBomXml() { m_pEngier.Release(); }

// For example "1/2 (kg)" first becomes "1_2__kg_", and since '1' may not begin a name the result
// is "_1_2__kg_". A null pointer counts as an empty name, which matters because an unset BSTR
// arrives as null. Different names can give the same element name: "a/b" and "a b" both become
// "a_b".
CString CBomXml::MakeXmlName(LPCWSTR pszName) {
    CString strName;
    const wchar_t* p = pszName ? pszName : L"";
    for (size_t i = 0; p[i] != 0; ++i) strName += IsNameChar(p[i]) ? p[i] : L'_';
    if (strName.IsEmpty() || !IsNameStart(strName[0])) strName = L"_" + strName;
    return strName;
}

// Everything the cells depend on is fetched before the first element is started, so a failure up
// to that point leaves the writer untouched. A failure inside the loop returns with "SelObj" still
// open in the writer.
HRESULT CBomXml::WriteXmlCell(CXmlWriter* pWriter) {
    const wchar_t* op = L"WriteXmlCell";
    CComPtr<IKrMetaReportTemplate> pKrMetaReportTemplate;
    HRESULT hr = m_pEngier->get_template(&pKrMetaReportTemplate);
    if (FAILED(hr)) {
        XML_FAIL(op, L"m_pEngier->get_template", hr);
        return hr;
    }
    CComVariant varCells;
    hr = pKrMetaReportTemplate->get_all_report_cells(&varCells);
    if (FAILED(hr)) {
        XML_FAIL(op, L"pKrMetaReportTemplate->get_all_report_cells", hr);
        return hr;
    }
    std::list<CAdapt<CComPtr<IDispatch>>> lstCells;
    hr = CArrHelper::Var2List(varCells, lstCells);
    if (FAILED(hr)) {
        XML_FAIL(op, L"CArrHelper::Var2List", hr);
        return hr;
    }
    CComPtr<IKrCslReportEntryObject> pKrCslReportEntryObject;
    hr = m_pEngier->get_entry_object(&pKrCslReportEntryObject);
    if (FAILED(hr)) {
        XML_FAIL(op, L"m_pEngier->get_entry_object", hr);
        return hr;
    }
    CComPtr<IKrOtlObject> pRoot;
    hr = pKrCslReportEntryObject->get_contained_object(&pRoot);
    if (FAILED(hr)) {
        XML_FAIL(op, L"pKrCslReportEntryObject->get_contained_object", hr);
        return hr;
    }
    pWriter->WriteStartElement(L"SelObj");
    for (auto itr = lstCells.begin(); itr != lstCells.end(); ++itr) {
        CComPtr<IKrMetaReportCell> pKrMetaReportCell;
        hr = (*itr).m_T->QueryInterface(__uuidof(IKrMetaReportCell), reinterpret_cast<void**>(&pKrMetaReportCell));
        if (FAILED(hr)) {
            XML_FAIL(op, L"(*itr).m_T->QueryInterface", hr);
            return hr;
        }
        CComBSTR bstrProperty;
        hr = pKrMetaReportCell->get_property_name(&bstrProperty);
        if (FAILED(hr)) {
            XML_FAIL(op, L"pKrMetaReportCell->get_property_name", hr);
            return hr;
        }
        CComVariant value;
        hr = m_pBomCommon->GetCellValue(pRoot, pKrMetaReportCell, value);
        if (FAILED(hr)) {
            XML_FAIL(op, L"m_pBomCommon->GetCellValue", hr);
            return hr;
        }
        const CString strText = CVariantHelper::VariantToString(value);
        // A cell whose value is empty still gets its element, so the set of elements depends on
        // the template alone and not on the data.
        pWriter->WriteStartElement(MakeXmlName(bstrProperty));
        pWriter->WriteString(strText.IsEmpty() ? nullptr : strText.GetString());
        pWriter->WriteEndElement();
    }
    pWriter->WriteEndElement();
    return S_OK;
}

// Rows go straight to the writer's current position with no element of their own around them, so
// the caller must already have one open to hold them.
HRESULT CBomXml::WriteXmlList(CXmlWriter* pWriter) {
    const wchar_t* op = L"WriteXmlList";
    CComPtr<IKrMetaReportTemplate> pKrMetaReportTemplate;
    HRESULT hr = m_pEngier->get_template(&pKrMetaReportTemplate);
    if (FAILED(hr)) {
        XML_FAIL(op, L"m_pEngier->get_template", hr);
        return hr;
    }
    CComPtr<IKrMetaReportList> pKrMetaReportList;
    hr = pKrMetaReportTemplate->get_report_list(&pKrMetaReportList);
    if (FAILED(hr)) {
        XML_FAIL(op, L"pKrMetaReportTemplate->get_report_list", hr);
        return hr;
    }
    CComVariant varColumns;
    hr = pKrMetaReportList->get_all_items(&varColumns);
    if (FAILED(hr)) {
        XML_FAIL(op, L"pKrMetaReportList->get_all_items", hr);
        return hr;
    }
    std::list<CAdapt<CComPtr<IDispatch>>> lstColumns;
    hr = CArrHelper::Var2List(varColumns, lstColumns);
    if (FAILED(hr)) {
        XML_FAIL(op, L"CArrHelper::Var2List", hr);
        return hr;
    }
    CComPtr<IKrCslReportResultSet> pKrCslReportResultSet;
    hr = m_pEngier->get_result_set(&pKrCslReportResultSet);
    if (FAILED(hr)) {
        XML_FAIL(op, L"m_pEngier->get_result_set", hr);
        return hr;
    }
    VARIANT_BOOL bMerge = 0;
    hr = m_pBomCommon->GetSameResultMergeFlag(pKrMetaReportTemplate, &bMerge);
    if (FAILED(hr)) {
        XML_FAIL(op, L"m_pBomCommon->GetSameResultMergeFlag", hr);
        return hr;
    }
    LONG nCount = 0;
    hr = pKrCslReportResultSet->get_result_item_count(&nCount);
    if (FAILED(hr)) {
        XML_FAIL(op, L"pKrCslReportResultSet->get_result_item_count", hr);
        return hr;
    }
    CComPtr<IKrWaitProgress> pWait;
    hr = pWait.CoCreateInstance(CLSID_KrWaitProgress);
    if (FAILED(hr)) {
        XML_FAIL(op, L"pWait.CreateInstance", hr);
        return hr;
    }
    // The inner block ends the resource switch as soon as the text is loaded, so the calls that
    // follow run outside it.
    CString strWait;
    {
        CResourceHandleSwitch resourceSwitch;
        strWait.LoadString(IDS_BOM_OUTPUT_WAIT);
    }
    hr = pWait->create(CComBSTR(strWait.GetString()), 0, nCount, -1, 0);
    if (FAILED(hr)) {
        XML_FAIL(op, L"pWait->create", hr);
        return hr;
    }
    hr = pWait->begin_wait();
    if (FAILED(hr)) {
        XML_FAIL(op, L"pWait->begin_wait", hr);
        return hr;
    }
    SameResultMap mapWritten;
    int nRow = 0;
    for (LONG i = 0; i < nCount; ++i) {
        // The step comes before the merge test, so skipped items count too and the progress
        // reaches nCount.
        hr = pWait->step_it();
        if (FAILED(hr)) {
            XML_FAIL(op, L"pWait->step_it", hr);
            return hr;
        }
        CComPtr<IKrCslReportResultItem> pItem;
        hr = pKrCslReportResultSet->get_result_item(i, &pItem);
        if (FAILED(hr)) {
            XML_FAIL(op, L"pKrCslReportResultSet->get_result_item", hr);
            return hr;
        }
        CString strKey;
        hr = m_pBomCommon->CreateResultItemKeyVal(pItem, strKey);
        if (FAILED(hr)) {
            XML_FAIL(op, L"m_pBomCommon->CreateResultItemKeyVal", hr);
            return hr;
        }
        // With merging on, only the first item of each key makes a row. Keys A, B, A give rows 1
        // and 2 and the third item is skipped; with merging off the same items give rows 1, 2 and
        // 3. That is why nRow is counted separately from i.
        if (bMerge && mapWritten.find(strKey) != mapWritten.end()) continue;
        ++nRow;
        pWriter->WriteStartElement(L"row");
        for (auto itr = lstColumns.begin(); itr != lstColumns.end(); ++itr) {
            CComPtr<IKrMetaReportListItem> pKrMetaReportListItem;
            hr = (*itr).m_T->QueryInterface(__uuidof(IKrMetaReportListItem),
                                            reinterpret_cast<void**>(&pKrMetaReportListItem));
            if (FAILED(hr)) {
                XML_FAIL(op, L"(*itr).m_T->QueryInterface", hr);
                return hr;
            }
            CComVariant value;
            // The map passed in holds the items of earlier rows only, as the current one is
            // entered after its last column.
            hr = m_pBomCommon->GetResultValue(nRow, pItem, pKrMetaReportListItem, &value, &mapWritten);
            if (FAILED(hr)) {
                XML_FAIL(op, L"m_pBomCommon->GetResultValue", hr);
                return hr;
            }
            CComBSTR bstrName;
            hr = pKrMetaReportListItem->get_name(&bstrName);
            if (FAILED(hr)) {
                XML_FAIL(op, L"pKrMetaReportListItem->get_name", hr);
                return hr;
            }
            const CString strText = CVariantHelper::VariantToString(value);
            pWriter->WriteStartElement(MakeXmlName(CStringHelper::TrimStringAll(bstrName)));
            pWriter->WriteString(strText.IsEmpty() ? nullptr : strText.GetString());
            pWriter->WriteEndElement();
        }
        pWriter->WriteEndElement();
        // Entered even when merging is off, so one key can then collect several items.
        mapWritten[strKey].push_back(CAdapt<CComPtr<IKrCslReportResultItem>>(pItem));
    }
    return S_OK;
}
