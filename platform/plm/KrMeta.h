// The platform's metadata: classes, link classes and their ends, properties with their
// descriptors, and the report templates with their options, cells and list.
//
// A metadata object offers IKrMetaElement besides its own interface; a link class's object also
// offers IKrMetaClass (a link class has properties of its own) and IKrMetaRelationship.
#pragma once

#include "KrForward.h"

// Names of a class, link class, property or window definition: the internal name is
// language-independent, the display name is the one users read.
struct IKrMetaElement : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_internal_name(BSTR* pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_display_name(BSTR* pName) = 0;

protected:
    ~IKrMetaElement() = default;
};
KR_DEFINE_IID(IKrMetaElement, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5101");
_COM_SMARTPTR_TYPEDEF(IKrMetaElement, __uuidof(IKrMetaElement));

struct IKrMetaClass : public IDispatch {
    // The class's properties (IKrMetaProperty) in the model's order, as an array object.
    virtual HRESULT STDMETHODCALLTYPE get_all_properties(VARIANT* pProperties) = 0;
    // The classes derived from this one (IKrMetaClass), as an array object.
    virtual HRESULT STDMETHODCALLTYPE get_descendent_class(VARIANT* pClasses) = 0;

protected:
    ~IKrMetaClass() = default;
};
KR_DEFINE_IID(IKrMetaClass, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5102");
_COM_SMARTPTR_TYPEDEF(IKrMetaClass, __uuidof(IKrMetaClass));

struct IKrMetaLink : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_tree_link(IKrMetaTreeLink** ppTreeLink) = 0;

protected:
    ~IKrMetaLink() = default;
};
KR_DEFINE_IID(IKrMetaLink, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5103");
_COM_SMARTPTR_TYPEDEF(IKrMetaLink, __uuidof(IKrMetaLink));

// The two ends of a link class: at each a class and a role (internal and display name).
struct IKrMetaRelationship : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_classA(IKrMetaClass** ppClass) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_roleA(BSTR* pRole) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_roleA_display_name(BSTR* pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_classB(IKrMetaClass** ppClass) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_roleB(BSTR* pRole) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_roleB_display_name(BSTR* pName) = 0;

protected:
    ~IKrMetaRelationship() = default;
};
KR_DEFINE_IID(IKrMetaRelationship, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5105");
_COM_SMARTPTR_TYPEDEF(IKrMetaRelationship, __uuidof(IKrMetaRelationship));

// The composite tree that a link class belongs to.
struct IKrMetaTreeLink : public IDispatch {
    // Whether a link from pClassA to pClassB lies in the tree: pInTree's boolean value. pSecond and
    // pThird carry details of the platform's own that callers need not read.
    virtual HRESULT STDMETHODCALLTYPE is_in_tree_link(IKrMetaClass* pClassA, IKrMetaClass* pClassB,
                                                      VARIANT* pInTree, VARIANT* pSecond,
                                                      VARIANT* pThird) = 0;

protected:
    ~IKrMetaTreeLink() = default;
};
KR_DEFINE_IID(IKrMetaTreeLink, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5106");
_COM_SMARTPTR_TYPEDEF(IKrMetaTreeLink, __uuidof(IKrMetaTreeLink));

// A property of a class. Type codes 4 and 5 are numbers with a number descriptor, 7 and 8 dates
// with a date descriptor; the descriptor of another type is null.
struct IKrMetaProperty : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_type(LONG* pType) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_number_descriptor(IKrMetaNumberDescriptor** ppDescriptor) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_date_descriptor(IKrMetaDateDescriptor** ppDescriptor) = 0;

protected:
    ~IKrMetaProperty() = default;
};
KR_DEFINE_IID(IKrMetaProperty, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5104");
_COM_SMARTPTR_TYPEDEF(IKrMetaProperty, __uuidof(IKrMetaProperty));

struct IKrMetaNumberDescriptor : public IDispatch {
    // Count of decimals.
    virtual HRESULT STDMETHODCALLTYPE get_precision(SHORT* pDecimals) = 0;

protected:
    ~IKrMetaNumberDescriptor() = default;
};
KR_DEFINE_IID(IKrMetaNumberDescriptor, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5107");
_COM_SMARTPTR_TYPEDEF(IKrMetaNumberDescriptor, __uuidof(IKrMetaNumberDescriptor));

struct IKrMetaDateDescriptor : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_date_format(BSTR* pFormat) = 0;

protected:
    ~IKrMetaDateDescriptor() = default;
};
KR_DEFINE_IID(IKrMetaDateDescriptor, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5108");
_COM_SMARTPTR_TYPEDEF(IKrMetaDateDescriptor, __uuidof(IKrMetaDateDescriptor));

// A report template: chosen by output type (KrReportOutputType) and name, then loaded.
struct IKrMetaReportTemplate : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE put_type(LONG nType) = 0;
    // The template file's name without its extension.
    virtual HRESULT STDMETHODCALLTYPE put_name(BSTR bstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE load() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_name(BSTR* pName) = 0;
    // Null for a template without options.
    virtual HRESULT STDMETHODCALLTYPE get_option(IKrMetaReportOption** ppOption) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_report_list(IKrMetaReportList** ppList) = 0;
    // The single cells (IKrMetaReportCell), as an array object.
    virtual HRESULT STDMETHODCALLTYPE get_all_report_cells(VARIANT* pCells) = 0;

protected:
    ~IKrMetaReportTemplate() = default;
};
KR_DEFINE_IID(IKrMetaReportTemplate, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5110");
_COM_SMARTPTR_TYPEDEF(IKrMetaReportTemplate, __uuidof(IKrMetaReportTemplate));
inline constexpr CLSID CLSID_KrMetaReportTemplate = KrParseGuid("8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5A10");

// The options of a template ("TemplateSheet", "ReferenceExpand", ...) and its propagation control.
struct IKrMetaReportOption : public IDispatch {
    // Whether equal result rows are merged.
    virtual HRESULT STDMETHODCALLTYPE get_merge_flag(VARIANT_BOOL* pMerge) = 0;
    // The procedure asked about every next node of the report's walk; null for none.
    virtual HRESULT STDMETHODCALLTYPE get_propagation_control(IKrProcedureBody** ppBody) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_propagation_control(IKrProcedureBody* pBody) = 0;
    // The option item of that name, its value the item's property value; S_OK with null when the
    // template has no such option.
    virtual HRESULT STDMETHODCALLTYPE get_option_item_by(BSTR bstrName, IKrProperty** ppItem) = 0;

protected:
    ~IKrMetaReportOption() = default;
};
KR_DEFINE_IID(IKrMetaReportOption, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5111");
_COM_SMARTPTR_TYPEDEF(IKrMetaReportOption, __uuidof(IKrMetaReportOption));

// A single cell of a template: where it goes (an address such as "B2") and what it shows.
struct IKrMetaReportCell : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_location(BSTR* pLocation) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_script(BSTR* pScript) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_class_name(BSTR* pClassName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_role_name(BSTR* pRoleName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_property_name(BSTR* pPropertyName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_hyperlink_flag(VARIANT_BOOL* pFlag) = 0;

protected:
    ~IKrMetaReportCell() = default;
};
KR_DEFINE_IID(IKrMetaReportCell, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5112");
_COM_SMARTPTR_TYPEDEF(IKrMetaReportCell, __uuidof(IKrMetaReportCell));

// The list area of a template (an address range such as "A5:H30") and its columns.
struct IKrMetaReportList : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_location(BSTR* pLocation) = 0;
    // The columns (IKrMetaReportListItem) in template order, as an array object.
    virtual HRESULT STDMETHODCALLTYPE get_all_items(VARIANT* pItems) = 0;

protected:
    ~IKrMetaReportList() = default;
};
KR_DEFINE_IID(IKrMetaReportList, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5113");
_COM_SMARTPTR_TYPEDEF(IKrMetaReportList, __uuidof(IKrMetaReportList));

// A column of the list area.
struct IKrMetaReportListItem : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_name(BSTR* pName) = 0;
    // The column as text: a column name ("C"), a number of columns after the list's first one, or
    // empty when the column is not written.
    virtual HRESULT STDMETHODCALLTYPE get_index(BSTR* pIndex) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_script(BSTR* pScript) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_class_name(BSTR* pClassName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_role_name(BSTR* pRoleName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_property_name(BSTR* pPropertyName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_output_class_name(BSTR* pClassName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_hyperlink_flag(VARIANT_BOOL* pFlag) = 0;

protected:
    ~IKrMetaReportListItem() = default;
};
KR_DEFINE_IID(IKrMetaReportListItem, "8D3F2A61-7C4E-4B59-A1D2-6E0F9B3C5114");
_COM_SMARTPTR_TYPEDEF(IKrMetaReportListItem, __uuidof(IKrMetaReportListItem));
