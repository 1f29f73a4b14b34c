// The platform's object model: objects and their aspects, property sets and properties, object
// sets, links, linked-document records, factories and object graphs.
//
// An object of the model offers several aspects, each its own interface, obtained by
// QueryInterface: IKrOtlObject, IKrOtlNode, IKrOtlIdentifier, IKrOtlAttribute and
// IKrOtlPersistObject, where it applies also IKrOtlLifecycleObject and IKrOtlRevisionObject. A link
// offers IKrOtlLink with the same node, identifier, attribute and persistence aspects.
#pragma once

#include "KrForward.h"

// The object of a model element itself; its data are reached through its aspects.
struct IKrOtlObject : public IDispatch {
protected:
    ~IKrOtlObject() = default;
};
KR_DEFINE_IID(IKrOtlObject, "5CA1F183-96FA-4246-865D-681C00000008");
_COM_SMARTPTR_TYPEDEF(IKrOtlObject, __uuidof(IKrOtlObject));

// A new object in memory, not stored until a graph or a tool stores it.
inline constexpr CLSID CLSID_KrOtlObject = KrParseGuid("5CA1F183-96FA-4246-865E-680B00000010");

// An object or a link seen as a node of the model: the end of a link, the content of a graph node.
struct IKrOtlNode : public IDispatch {
protected:
    ~IKrOtlNode() = default;
};
KR_DEFINE_IID(IKrOtlNode, "5CA1F183-96FA-4246-865D-681C00000001");
_COM_SMARTPTR_TYPEDEF(IKrOtlNode, __uuidof(IKrOtlNode));

// Class and identifier of an object or link. Identifier 0 marks an object that is not stored.
struct IKrOtlIdentifier : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_class_name(BSTR* pClassName) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_class_name(BSTR bstrClassName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_id(ULONG* pId) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_id(ULONG nId) = 0;

protected:
    ~IKrOtlIdentifier() = default;
};
KR_DEFINE_IID(IKrOtlIdentifier, "5CA1F183-96FA-4246-865D-681C00000002");
_COM_SMARTPTR_TYPEDEF(IKrOtlIdentifier, __uuidof(IKrOtlIdentifier));

// The information of an object or link: its property set, shared, not copied.
struct IKrOtlAttribute : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_info(IKrPropertySet** ppInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE set_info(IKrPropertySet* pInfo) = 0;

protected:
    ~IKrOtlAttribute() = default;
};
KR_DEFINE_IID(IKrOtlAttribute, "5CA1F183-96FA-4246-865D-681C00000003");
_COM_SMARTPTR_TYPEDEF(IKrOtlAttribute, __uuidof(IKrOtlAttribute));

// The stored side of an object or link.
struct IKrOtlPersistObject : public IDispatch {
    // VARIANT_FALSE when the database no longer holds it.
    virtual HRESULT STDMETHODCALLTYPE is_exist(VARIANT_BOOL* pExist) = 0;
    // Removes it from the database inside the current transaction.
    virtual HRESULT STDMETHODCALLTYPE erase() = 0;

protected:
    ~IKrOtlPersistObject() = default;
};
KR_DEFINE_IID(IKrOtlPersistObject, "5CA1F183-96FA-4246-865D-681C00000006");
_COM_SMARTPTR_TYPEDEF(IKrOtlPersistObject, __uuidof(IKrOtlPersistObject));

// Lifecycle of an object; a recycle-bin entry is taken out of the bin with remove.
struct IKrOtlLifecycleObject : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE remove(LONG nFlags) = 0;

protected:
    ~IKrOtlLifecycleObject() = default;
};
KR_DEFINE_IID(IKrOtlLifecycleObject, "5CA1F183-96FA-4246-865D-681C00000004");
_COM_SMARTPTR_TYPEDEF(IKrOtlLifecycleObject, __uuidof(IKrOtlLifecycleObject));

// The revision aspect. An isolated revision has no master: the call fails (0x83060119, or
// 0x83060101 when the master is gone) or succeeds without an object.
struct IKrOtlRevisionObject : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_revision_master(IKrOtlObject** ppMaster) = 0;

protected:
    ~IKrOtlRevisionObject() = default;
};
KR_DEFINE_IID(IKrOtlRevisionObject, "05B4A0A7-5F9F-4F42-99C4-27798E5530A0");
_COM_SMARTPTR_TYPEDEF(IKrOtlRevisionObject, __uuidof(IKrOtlRevisionObject));

// A value of a lookup (reference) property, such as an object's "state".
struct IKrOtlLookup : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_id(ULONG* pId) = 0;
    // The lookup's plain value (text or number).
    virtual HRESULT STDMETHODCALLTYPE to_variant(VARIANT* pValue) = 0;

protected:
    ~IKrOtlLookup() = default;
};
KR_DEFINE_IID(IKrOtlLookup, "5CA1F183-96FA-4246-865D-681C00000009");
_COM_SMARTPTR_TYPEDEF(IKrOtlLookup, __uuidof(IKrOtlLookup));

// The master of a document that a platform tool made; the document itself is its IKrOtlObject.
struct IKrOtlDocumentMaster : public IDispatch {
protected:
    ~IKrOtlDocumentMaster() = default;
};
KR_DEFINE_IID(IKrOtlDocumentMaster, "5CA1F183-96FA-4246-865D-681C0000000A");
_COM_SMARTPTR_TYPEDEF(IKrOtlDocumentMaster, __uuidof(IKrOtlDocumentMaster));

// A document store (vault) that new documents' files go to.
struct IKrOtlQuarn : public IDispatch {
protected:
    ~IKrOtlQuarn() = default;
};
KR_DEFINE_IID(IKrOtlQuarn, "5CA1F183-96FA-4246-865D-681C0000000B");
_COM_SMARTPTR_TYPEDEF(IKrOtlQuarn, __uuidof(IKrOtlQuarn));

// A named value: an entry of a property set, of an option, or of an array handed to a callback.
struct IKrProperty : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_property_name(BSTR* pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_property_name(BSTR bstrName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_property_value(VARIANT* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_property_value(VARIANT* pValue) = 0;

protected:
    ~IKrProperty() = default;
};
KR_DEFINE_IID(IKrProperty, "0CB64311-5104-46BD-AF9B-B85FE906CE21");
_COM_SMARTPTR_TYPEDEF(IKrProperty, __uuidof(IKrProperty));
inline constexpr CLSID CLSID_KrProperty = KrParseGuid("0FEA1018-51E5-4689-A710-C1F20F718B83");

// Properties by name: the information of an object or link, the related data of an object set.
// Names that begin with "*" are transient: they are never stored.
struct IKrPropertySet : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_number_of_properties(LONG* pCount) = 0;
    // The first nCount properties in definition order: their values (VT_ARRAY | VT_VARIANT) in
    // pValues, their names (VT_ARRAY | VT_BSTR) in pNames.
    virtual HRESULT STDMETHODCALLTYPE get_all_properties(LONG nCount, VARIANT* pValues, VARIANT* pNames) = 0;
    virtual HRESULT STDMETHODCALLTYPE is_property_defined(BSTR bstrName, VARIANT_BOOL* pDefined) = 0;
    // E_PLM_NO_PROPERTY (0x83060100) for a name that is not defined.
    virtual HRESULT STDMETHODCALLTYPE get_property_value(BSTR bstrName, VARIANT* pValue) = 0;
    // Defines the property, or gives a defined one the new value.
    virtual HRESULT STDMETHODCALLTYPE define_property(BSTR bstrName, VARIANT* pValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE delete_property(BSTR bstrName) = 0;

protected:
    ~IKrPropertySet() = default;
};
KR_DEFINE_IID(IKrPropertySet, "0CB64311-5104-46BD-AF9B-B85FE906CE20");
_COM_SMARTPTR_TYPEDEF(IKrPropertySet, __uuidof(IKrPropertySet));
inline constexpr CLSID CLSID_KrPropertySet = KrParseGuid("0FEA1018-51E5-4689-A710-C1F20F718B82");

// What a window shows: an object and the link by which it hangs under its parent (either may be
// null), with related data for whoever receives the set.
struct IKrOtlObjectSet : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE to_object(IKrOtlObject** ppObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE to_link(IKrOtlLink** ppLink) = 0;
    // A new set holding the same object and link, without related data.
    virtual HRESULT STDMETHODCALLTYPE copy(IKrOtlObjectSet** ppCopy) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_related_data(IKrPropertySet** ppData) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_related_data(IKrPropertySet* pData) = 0;

protected:
    ~IKrOtlObjectSet() = default;
};
KR_DEFINE_IID(IKrOtlObjectSet, "5CA1F183-96FA-4246-865D-681C00000028");
_COM_SMARTPTR_TYPEDEF(IKrOtlObjectSet, __uuidof(IKrOtlObjectSet));
inline constexpr CLSID CLSID_KrOtlObjectSet = KrParseGuid("5CA1F183-96FA-4246-865E-680B00000028");

// A link between two nodes, end A and end B.
struct IKrOtlLink : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_nodeA(IKrOtlNode** ppNode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_nodeA(IKrOtlNode* pNode) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_nodeB(IKrOtlNode** ppNode) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_nodeB(IKrOtlNode* pNode) = 0;

protected:
    ~IKrOtlLink() = default;
};
KR_DEFINE_IID(IKrOtlLink, "5CA1F183-96FA-4246-865D-681C00000014");
_COM_SMARTPTR_TYPEDEF(IKrOtlLink, __uuidof(IKrOtlLink));

// The record of one document attached to an owner, filled in this order: document, its role,
// owner, the owner's role, the link between them.
struct IKrOtlLinkedObject : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_document(IKrOtlObject** ppDocument) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_document(IKrOtlObject* pDocument) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_document_role(BSTR* pRole) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_document_role(BSTR bstrRole) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_owner(IKrOtlObject** ppOwner) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_owner(IKrOtlObject* pOwner) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_owner_role(BSTR* pRole) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_owner_role(BSTR bstrRole) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_link(IKrOtlLink** ppLink) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_link(IKrOtlLink* pLink) = 0;

protected:
    ~IKrOtlLinkedObject() = default;
};
KR_DEFINE_IID(IKrOtlLinkedObject, "5CA1F183-96FA-4246-865D-681C00000017");
_COM_SMARTPTR_TYPEDEF(IKrOtlLinkedObject, __uuidof(IKrOtlLinkedObject));
inline constexpr CLSID CLSID_KrOtlLinkedObject = KrParseGuid("5CA1F183-96FA-4246-865E-680B00000017");

// Makes new objects in memory, of a class given by its internal name.
struct IKrOtlObjectFactory : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE raw_create(BSTR bstrClassName, IKrOtlObject** ppObject) = 0;

protected:
    ~IKrOtlObjectFactory() = default;
};
KR_DEFINE_IID(IKrOtlObjectFactory, "5CA1F183-96FA-4246-865D-681C00000015");
_COM_SMARTPTR_TYPEDEF(IKrOtlObjectFactory, __uuidof(IKrOtlObjectFactory));
inline constexpr CLSID CLSID_KrOtlObjectFactory = KrParseGuid("5CA1F183-96FA-4246-865E-680B00000014");

// Makes new links in memory and finds stored ones.
struct IKrOtlLinkFactory : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE raw_create(BSTR bstrLinkClassName, IKrOtlLink** ppLink) = 0;
    // The stored link that joins pObjectA in role A with pObjectB in role B; S_OK with null when
    // there is none.
    virtual HRESULT STDMETHODCALLTYPE find(IKrOtlObject* pObjectA, BSTR bstrRoleA, IKrOtlObject* pObjectB,
                                           BSTR bstrRoleB, IKrOtlLink** ppLink) = 0;

protected:
    ~IKrOtlLinkFactory() = default;
};
KR_DEFINE_IID(IKrOtlLinkFactory, "5CA1F183-96FA-4246-865D-681C00000016");
_COM_SMARTPTR_TYPEDEF(IKrOtlLinkFactory, __uuidof(IKrOtlLinkFactory));
inline constexpr CLSID CLSID_KrOtlLinkFactory = KrParseGuid("5CA1F183-96FA-4246-865F-680B00000002");

// A node of an object graph: an object, the link that joins it to the node before, and the next
// nodes (a VARIANT holding the array object of IKrOtlObjectGraphNode).
struct IKrOtlObjectGraphNode : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_contained_object(IKrOtlObject** ppObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_contained_object(IKrOtlObject* pObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_contained_link(IKrOtlLink** ppLink) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_contained_link(IKrOtlLink* pLink) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_next_nodes(VARIANT* pNodes) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_next_nodes(VARIANT* pNodes) = 0;

protected:
    ~IKrOtlObjectGraphNode() = default;
};
KR_DEFINE_IID(IKrOtlObjectGraphNode, "1923B873-CB55-45F1-912E-8A2D2A8C3503");
_COM_SMARTPTR_TYPEDEF(IKrOtlObjectGraphNode, __uuidof(IKrOtlObjectGraphNode));
inline constexpr CLSID CLSID_KrOtlObjectGraphNode = KrParseGuid("BC1B9598-4F75-49E2-8A92-7133FC765903");

// A graph of objects and links. Another graph is attached to (or merged into) it at a target node:
// the try_ form answers S_FALSE where the real call would decline, and changes nothing.
struct IKrOtlObjectGraph : public IDispatch {
    // The composite link tree (from CMetaCompositeLinkTreeRef) that the graph follows.
    virtual HRESULT STDMETHODCALLTYPE put_graph_path(IDispatch* pLinkTree) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_entry_nodes(VARIANT* pNodes) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_transaction_mode(LONG nMode) = 0;
    // pCriteria: the criteria VARIANT of COtlGraphCriteriaHelper, or null / VT_EMPTY for none.
    virtual HRESULT STDMETHODCALLTYPE try_attach(VARIANT* pCriteria, IKrOtlObjectGraphNode* pTargetNode,
                                                 IKrOtlObjectGraph* pGraph) = 0;
    virtual HRESULT STDMETHODCALLTYPE attach(VARIANT* pCriteria, IKrOtlObjectGraphNode* pTargetNode,
                                             IKrOtlObjectGraph* pGraph) = 0;
    virtual HRESULT STDMETHODCALLTYPE try_merge(LONG nFlags, IKrOtlObjectGraphNode* pTargetNode,
                                                IKrOtlObjectGraph* pGraph) = 0;
    virtual HRESULT STDMETHODCALLTYPE merge(LONG nFlags, IKrOtlObjectGraphNode* pTargetNode,
                                            IKrOtlObjectGraph* pGraph) = 0;

protected:
    ~IKrOtlObjectGraph() = default;
};
KR_DEFINE_IID(IKrOtlObjectGraph, "1923B873-CB55-45F1-912E-8A2D2A8C3502");
_COM_SMARTPTR_TYPEDEF(IKrOtlObjectGraph, __uuidof(IKrOtlObjectGraph));
inline constexpr CLSID CLSID_KrOtlObjectGraph = KrParseGuid("BC1B9598-4F75-49E2-8A92-7133FC765902");

// Where a traversal goes: a composite link tree and the node of it to start from (both from
// CMetaCompositeLinkTreeRef).
struct IKrOtlGraphCriteria : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE put_link_tree(IDispatch* pLinkTree) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_link_tree_node(IDispatch* pLinkTreeNode) = 0;

protected:
    ~IKrOtlGraphCriteria() = default;
};
KR_DEFINE_IID(IKrOtlGraphCriteria, "1923B873-CB55-45F1-912E-8A2D2A8C3505");
_COM_SMARTPTR_TYPEDEF(IKrOtlGraphCriteria, __uuidof(IKrOtlGraphCriteria));
inline constexpr CLSID CLSID_KrOtlGraphCriteria = KrParseGuid("BC1B9598-4F75-49E2-8A92-7133FC765905");

// Walks the database from a start node under criteria and gives the graph it met.
struct IKrOtlGraphTraversal : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE put_start_node(IKrOtlObjectGraphNode* pNode) = 0;
    // The root of the traversal graph.
    virtual HRESULT STDMETHODCALLTYPE traverse(IKrOtlGraphCriteria* pCriteria,
                                               IKrOtlObjectGraphNode** ppRoot) = 0;

protected:
    ~IKrOtlGraphTraversal() = default;
};
KR_DEFINE_IID(IKrOtlGraphTraversal, "1923B873-CB55-45F1-912E-8A2D2A8C3504");
_COM_SMARTPTR_TYPEDEF(IKrOtlGraphTraversal, __uuidof(IKrOtlGraphTraversal));
inline constexpr CLSID CLSID_KrOtlGraphTraversal = KrParseGuid("BC1B9598-4F75-49E2-8A92-7133FC765904");

// What a behaviour propagated along the structure was started with.
struct IKrOtlBehaviorPropagationContext : public IDispatch {
    // A property list (read with CPropertyListHelper); a report walk puts its engine under
    // "*ReportEngine".
    virtual HRESULT STDMETHODCALLTYPE get_initial_parameters(VARIANT* pParameters) = 0;

protected:
    ~IKrOtlBehaviorPropagationContext() = default;
};
KR_DEFINE_IID(IKrOtlBehaviorPropagationContext, "5CA1F183-96FA-4246-865D-681C00000031");
_COM_SMARTPTR_TYPEDEF(IKrOtlBehaviorPropagationContext, __uuidof(IKrOtlBehaviorPropagationContext));

// A node of a walk along the structure, as a propagation rule sees it.
struct IKrOtlBehaviorPropagationNode : public IDispatch {
    // The internal class name of the node's object.
    virtual HRESULT STDMETHODCALLTYPE get_executing_class(BSTR* pClassName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_executing_object(IKrOtlObject** ppObject) = 0;
    // The link by which the walk reached the node; null at the start.
    virtual HRESULT STDMETHODCALLTYPE get_propagating_path(IKrOtlLink** ppLink) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_execution_flag(VARIANT_BOOL bFlag) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_context(IKrOtlBehaviorPropagationContext** ppContext) = 0;

protected:
    ~IKrOtlBehaviorPropagationNode() = default;
};
KR_DEFINE_IID(IKrOtlBehaviorPropagationNode, "5CA1F183-96FA-4246-865D-681C00000030");
_COM_SMARTPTR_TYPEDEF(IKrOtlBehaviorPropagationNode, __uuidof(IKrOtlBehaviorPropagationNode));
