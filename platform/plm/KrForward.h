// Forward declarations of the platform's interfaces, so that each area header can name the
// interfaces of the others without including them, and the COM basics they are built on.
//
// Every IKr interface is a dual interface: it derives from IDispatch and its own methods follow the
// IDispatch ones in the order declared. Lists pass as a VARIANT holding the platform's array object
// (IKrIDispatchArray); VARIANTs going in are passed by address.
#pragma once

#include <windows.h>
#include <comdef.h>

struct IDataObject;  // the shell's data object of a drop (ole32)

// Object model (KrOtl.h)
struct IKrOtlNode;
struct IKrOtlObject;
struct IKrOtlIdentifier;
struct IKrOtlAttribute;
struct IKrOtlPersistObject;
struct IKrOtlLifecycleObject;
struct IKrOtlRevisionObject;
struct IKrOtlLookup;
struct IKrOtlDocumentMaster;
struct IKrOtlQuarn;
struct IKrProperty;
struct IKrPropertySet;
struct IKrOtlObjectSet;
struct IKrOtlLink;
struct IKrOtlLinkedObject;
struct IKrOtlObjectFactory;
struct IKrOtlLinkFactory;
struct IKrOtlObjectGraphNode;
struct IKrOtlObjectGraph;
struct IKrOtlGraphCriteria;
struct IKrOtlGraphTraversal;
struct IKrOtlBehaviorPropagationContext;
struct IKrOtlBehaviorPropagationNode;

// Metadata (KrMeta.h)
struct IKrMetaElement;
struct IKrMetaClass;
struct IKrMetaLink;
struct IKrMetaRelationship;
struct IKrMetaTreeLink;
struct IKrMetaProperty;
struct IKrMetaNumberDescriptor;
struct IKrMetaDateDescriptor;
struct IKrMetaReportTemplate;
struct IKrMetaReportOption;
struct IKrMetaReportCell;
struct IKrMetaReportList;
struct IKrMetaReportListItem;

// User interface (KrUI.h)
struct IKrUIWnd;
struct IKrUIWndCollection;
struct IKrUIMetaWnd;
struct IKrUIMetaTreeNode;
struct IKrUIMetaList;
struct IKrUIMetaListItem;
struct IKrUITreeView;
struct IKrUITreeViewNode;
struct IKrUIListView;
struct IKrUIListViewItem;
struct IKrUIClipboardItem;
struct IKrUIClipboardData;
struct IKrUIClipboard;
struct IKrUIToolBarItem;
struct IKrUIComboBox;
struct IKrUIPopupMenu;
struct IKrUIPropagationNode;
struct IKrUIController;
struct IKrUIControllerFactory;

// Client services: persons, copy and reference, reports (KrCsl.h)
struct IKrCslPerson;
struct IKrCslLifecycleMgr;
struct IKrDalWhereClause;
struct IKrCslReportFilterItem;
struct IKrCslReportExpressionFilterItem;
struct IKrCslReportProcedureFilterItem;
struct IKrCslReportEntryObject;
struct IKrCslReportResultItem;
struct IKrCslReportResultSet;
struct IKrCslReportEngine;

// Behaviours, procedures, progress and arrays (KrPlm.h)
struct IKrPlmBehaviorResult;
struct IKrPlmBehaviorParameter;
struct IKrPlmEventParameter;
struct IKrProcedureBody;
struct IKrProcedureExecutor;
struct IKrWaitProgress;
struct IKrStringArray;
struct IKrIDispatchArray;

// Platform tools, the template store and the error service (KrTools.h)
struct IKrToolLotinputResult;
struct IKrPrdStrMgr;
struct IKrDocMgr;
struct IKrPackTool;
struct IKrSystem;
struct IKrAppDomain;
struct IKrConnection;
struct IKrCommunicationContext;
struct IKrDalStub;
struct IKrAdapterable;
struct IKrTemplateStore;
struct IKrErrorRecord;
struct IKrErrorMessage;
struct IKrErrorCollector;
struct IKrErrorReporter;
