// Client services of the platform: persons, the lifecycle manager's copy and reference, and the
// report service (engine, entry object, result set and items, filters and where clauses).
#pragma once

#include "KrForward.h"

// Output type of a report template (IKrMetaReportTemplate::put_type).
enum KrReportOutputType {
    KR_REPORT_OUTPUT_EXCEL = 0,
    KR_REPORT_OUTPUT_XML = 1,
    KR_REPORT_OUTPUT_WPS = 2,
};

// How a where clause joins the next one (IKrDalWhereClause logic_op_symbol).
enum KrWhereClauseLogic {
    KR_WHERE_LOGIC_AND = 0,
    KR_WHERE_LOGIC_OR = 1,
};

// A user of the platform.
struct IKrCslPerson : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_name(BSTR* pName) = 0;

protected:
    ~IKrCslPerson() = default;
};
KR_DEFINE_IID(IKrCslPerson, "2EC3E1CF-8951-4B74-B70B-CD00F3E8B401");
_COM_SMARTPTR_TYPEDEF(IKrCslPerson, __uuidof(IKrCslPerson));

// Copy and reference of objects under a destination. The argument is a VARIANT holding the
// behaviour parameter (VT_DISPATCH) whose current object set's related data carry
// "KrOtlObjectSet" (the destination), "MetaLink" (the link class) and "*ListObjSet" (one object
// set per item, each with "*FirstObjRole"). S_FALSE: declined, nothing made.
struct IKrCslLifecycleMgr : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE copy(VARIANT* pParameter) = 0;
    virtual HRESULT STDMETHODCALLTYPE reference(VARIANT* pParameter) = 0;

protected:
    ~IKrCslLifecycleMgr() = default;
};
KR_DEFINE_IID(IKrCslLifecycleMgr, "2EC3E1CF-8951-4B74-B70B-CD00F3E8B403");
_COM_SMARTPTR_TYPEDEF(IKrCslLifecycleMgr, __uuidof(IKrCslLifecycleMgr));
inline constexpr CLSID CLSID_KrCslLifecycleMgr = KrParseGuid("2EC3E1CF-8951-4B74-B70B-CD00F3E8B503");

// One query condition: ( class.role.property op value ) and/or ...
struct IKrDalWhereClause : public IDispatch {
    // Number of opening parentheses before the condition.
    virtual HRESULT STDMETHODCALLTYPE get_left_splitter_num(SHORT* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_left_splitter_num(SHORT nCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_class_name(BSTR* pClassName) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_class_name(BSTR bstrClassName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_role_name(BSTR* pRoleName) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_role_name(BSTR bstrRoleName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_property_name(BSTR* pPropertyName) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_property_name(BSTR bstrPropertyName) = 0;
    // Operator code.
    virtual HRESULT STDMETHODCALLTYPE get_op_symbol(LONG* pOperator) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_op_symbol(LONG nOperator) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_op_value1(VARIANT* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_op_value1(VARIANT* pValue) = 0;
    // Number of closing parentheses after the condition.
    virtual HRESULT STDMETHODCALLTYPE get_right_splitter_num(SHORT* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_right_splitter_num(SHORT nCount) = 0;
    // KrWhereClauseLogic: how this condition joins the next one.
    virtual HRESULT STDMETHODCALLTYPE get_logic_op_symbol(LONG* pLogic) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_logic_op_symbol(LONG nLogic) = 0;

protected:
    ~IKrDalWhereClause() = default;
};
KR_DEFINE_IID(IKrDalWhereClause, "6D85953B-F426-40CE-BD80-F4D2FBC7DD31");
_COM_SMARTPTR_TYPEDEF(IKrDalWhereClause, __uuidof(IKrDalWhereClause));
inline constexpr CLSID CLSID_KrDalWhereClause = KrParseGuid("30CDC47E-9E46-4E35-94DE-FBDFF0AA3851");

// What a report engine takes as a filter.
struct IKrCslReportFilterItem : public IDispatch {
protected:
    ~IKrCslReportFilterItem() = default;
};
KR_DEFINE_IID(IKrCslReportFilterItem, "2EC3E1CF-8951-4B74-B70B-CD00F3E8B414");
_COM_SMARTPTR_TYPEDEF(IKrCslReportFilterItem, __uuidof(IKrCslReportFilterItem));

// A filter of where clauses; each clause joins the next by its logic operator.
struct IKrCslReportExpressionFilterItem : public IKrCslReportFilterItem {
    virtual HRESULT STDMETHODCALLTYPE add_expression_item(IKrDalWhereClause* pClause) = 0;

protected:
    ~IKrCslReportExpressionFilterItem() = default;
};
KR_DEFINE_IID(IKrCslReportExpressionFilterItem, "2EC3E1CF-8951-4B74-B70B-CD00F3E8B415");
_COM_SMARTPTR_TYPEDEF(IKrCslReportExpressionFilterItem, __uuidof(IKrCslReportExpressionFilterItem));
inline constexpr CLSID CLSID_KrCslReportExpressionFilterItem =
    KrParseGuid("2EC3E1CF-8951-4B74-B70B-CD00F3E8B515");

// A filter that asks a procedure about each item.
struct IKrCslReportProcedureFilterItem : public IKrCslReportFilterItem {
    virtual HRESULT STDMETHODCALLTYPE set_procedure_body(IKrProcedureBody* pBody) = 0;

protected:
    ~IKrCslReportProcedureFilterItem() = default;
};
KR_DEFINE_IID(IKrCslReportProcedureFilterItem, "2EC3E1CF-8951-4B74-B70B-CD00F3E8B416");
_COM_SMARTPTR_TYPEDEF(IKrCslReportProcedureFilterItem, __uuidof(IKrCslReportProcedureFilterItem));
inline constexpr CLSID CLSID_KrCslReportProcedureFilterItem =
    KrParseGuid("2EC3E1CF-8951-4B74-B70B-CD00F3E8B516");

// The object a report is made on, with the production quantity.
struct IKrCslReportEntryObject : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_number(ULONG* pNumber) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_number(ULONG nNumber) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_contained_object(IKrOtlObject** ppObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_contained_object(IKrOtlObject* pObject) = 0;

protected:
    ~IKrCslReportEntryObject() = default;
};
KR_DEFINE_IID(IKrCslReportEntryObject, "2EC3E1CF-8951-4B74-B70B-CD00F3E8B411");
_COM_SMARTPTR_TYPEDEF(IKrCslReportEntryObject, __uuidof(IKrCslReportEntryObject));
inline constexpr CLSID CLSID_KrCslReportEntryObject = KrParseGuid("2EC3E1CF-8951-4B74-B70B-CD00F3E8B511");

// One node of a report's structure walk. The root item has no link and no previous item.
struct IKrCslReportResultItem : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_contained_object(IKrOtlObject** ppObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_contained_link(IKrOtlLink** ppLink) = 0;
    // The item above this one in the structure, also when a filter left it out of the set.
    virtual HRESULT STDMETHODCALLTYPE get_prev_result_item(IKrCslReportResultItem** ppItem) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_next_result_item_count(LONG* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_next_result_item(LONG nIndex, IKrCslReportResultItem** ppItem) = 0;

protected:
    ~IKrCslReportResultItem() = default;
};
KR_DEFINE_IID(IKrCslReportResultItem, "2EC3E1CF-8951-4B74-B70B-CD00F3E8B413");
_COM_SMARTPTR_TYPEDEF(IKrCslReportResultItem, __uuidof(IKrCslReportResultItem));

// The items a report lists, in walk order.
struct IKrCslReportResultSet : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_result_item_count(LONG* pCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_result_item(LONG nIndex, IKrCslReportResultItem** ppItem) = 0;

protected:
    ~IKrCslReportResultSet() = default;
};
KR_DEFINE_IID(IKrCslReportResultSet, "2EC3E1CF-8951-4B74-B70B-CD00F3E8B412");
_COM_SMARTPTR_TYPEDEF(IKrCslReportResultSet, __uuidof(IKrCslReportResultSet));

// Walks the structure below the entry object under the template and the filters.
struct IKrCslReportEngine : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE set_entry_object(IKrCslReportEntryObject* pEntry) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_template(IKrMetaReportTemplate* pTemplate) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_filter_item(IKrCslReportFilterItem* pFilter) = 0;
    // Builds the result set, asking the propagation rule about every next node of the walk.
    // pParameter: the behaviour parameter (VT_DISPATCH).
    virtual HRESULT STDMETHODCALLTYPE create_report(VARIANT* pParameter) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_result_set(IKrCslReportResultSet** ppResultSet) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_entry_object(IKrCslReportEntryObject** ppEntry) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_template(IKrMetaReportTemplate** ppTemplate) = 0;

protected:
    ~IKrCslReportEngine() = default;
};
KR_DEFINE_IID(IKrCslReportEngine, "2EC3E1CF-8951-4B74-B70B-CD00F3E8B410");
_COM_SMARTPTR_TYPEDEF(IKrCslReportEngine, __uuidof(IKrCslReportEngine));
inline constexpr CLSID CLSID_KrCslReportEngine = KrParseGuid("2EC3E1CF-8951-4B74-B70B-CD00F3E8B510");
