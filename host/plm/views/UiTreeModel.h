// The state of one client tree: its nodes, made lazily from the database through the tree's
// definitions, the order the tree shows them in, and the selection.
//
// A node that a refresh takes out keeps its record for as long as someone holds its object, or the
// object of a node below it, so that a node in someone's hand (the clipboard's) still tells what it
// showed; with the last holder the record goes, with everything below it (its handle is never given
// again). The COM objects of the tree (view and nodes) are made on demand and share this state. A
// node's object, once made, stays with its record (a node handed out twice is the same object); it
// holds the state only while it has references, so no reference cycle keeps a closed tree alive.
// The view object is known only weakly. The definitions' meta windows are made once.
#pragma once

#include <KrPlatform.h>
#include <atlbase.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/plm/views/UiChildren.h"

// A node's id: the tree item handle. 0 stands for the invisible top above the root nodes.
using KrNodeHandle = LONG_PTR;

class KrTreeModel : public std::enable_shared_from_this<KrTreeModel> {
public:
    struct Node {
        KrUiEntry entry;  // entry.def null for the top
        KrNodeHandle handle = 0;
        KrNodeHandle parent = 0;
        bool loaded = false;  // children read from the database
        std::uint64_t readAt = 0;  // the database's change count when the children were last brought up to date
        bool expanded = false;
        bool inTree = true;                  // false once a refresh took it out, and for a trial node
        bool outRoot = false;                // taken out by itself (or a trial): what is below goes with it
        Node* up = nullptr;                  // the parent's record (null for the top); it outlives this one
        std::uint32_t holds = 0;             // node objects with references, this one's and those below
        std::vector<KrNodeHandle> children;  // node order: as read from the database
        std::vector<KrNodeHandle> display;   // the order in which the tree shows the children
        CComPtr<IKrOtlObjectSet> objSet;     // made on first use
        bool objSetMade = false;
        std::uint64_t objSetReadAt = 0;      // the change count when objSet's objects last read what they show
        bool selected = false;               // in the selection
        std::vector<std::wstring> mutedEvents;  // enable_catch_one_event
        IKrUITreeViewNode* com = nullptr;       // the node's object once made, owned (UiTreeNode.cpp)

        // A stored object hanging by a stored link whose object set is not made yet, or whose
        // objects read before the change count `changes`: what its link's ends read now give it.
        bool NeedsEnds(std::uint64_t changes) const {
            return entry.object != kr::store::kNoId && entry.link != kr::store::kNoId &&
                   (!objSetMade || objSetReadAt != changes);
        }
    };

    // A tree of the session's model and database (the session's number at the time).
    KrTreeModel(std::shared_ptr<const kr::store::Model> model, const kr::store::UiDef& tree,
                std::uint64_t session);
    ~KrTreeModel();
    KrTreeModel(const KrTreeModel&) = delete;
    KrTreeModel& operator=(const KrTreeModel&) = delete;

    const kr::store::UiDef& Def() const { return *m_tree; }
    const std::shared_ptr<const kr::store::Model>& SharedModel() const { return m_model; }

    // Any node ever made (0: the top); null for a handle never given. A node that left the tree and
    // that nobody holds any more answers as an empty record out of the tree.
    Node* Find(KrNodeHandle handle);
    // Null for the top, an unknown handle or a node that is no longer in the tree.
    Node* FindInTree(KrNodeHandle handle);

    // The children in node order (the root nodes for 0), read on first use.
    HRESULT Children(KrNodeHandle parent, std::vector<KrNodeHandle>& children);
    // The children in the order the tree shows them (the root nodes for 0), read on first use.
    HRESULT DisplayChildren(KrNodeHandle parent, std::vector<KrNodeHandle>& children);
    HRESULT Expand(KrNodeHandle node, bool expand);
    // Reads the children again: nodes whose object and link are still there stay (with what is
    // below them and their place in the display order), the others leave the tree, new ones come
    // last in the display order. A node never read is left for its first use.
    HRESULT Refresh(KrNodeHandle parent);
    // Refreshes every node read so far whose children hang below the stored object (the nodes that
    // show it and the placeholders below them): what a change made elsewhere asks of the tree.
    HRESULT RefreshBelow(kr::store::Id object);
    // Whether a refresh may bring the children up to date by the store's journal of link changes
    // (the default) or always reads them all again; either gives the same nodes in the same order.
    void SetRefreshByJournal(bool use) { m_useJournal = use; }

    HRESULT Label(KrNodeHandle node, std::wstring& label);
    // S_OK with null for a node that shows no object.
    HRESULT ObjectSet(KrNodeHandle node, IKrOtlObjectSet** ppSet);
    void PutObjectSet(KrNodeHandle node, IKrOtlObjectSet* pSet);
    // The node that would show an object of cls under parent, kept out of the tree; 0 when the tree
    // would not show such an object there. The node shows pObject itself.
    HRESULT TrialNode(KrNodeHandle parent, std::wstring_view cls, IKrOtlObject* pObject, KrNodeHandle& node);
    // The first node, depth first in node order, whose definition has that name; 0 for none.
    // Reads what it walks through.
    HRESULT FindByDefName(KrNodeHandle below, std::wstring_view name, KrNodeHandle& found);

    // --- Selection: nodes in the order they were selected.
    std::vector<KrNodeHandle> Selection() const { return m_selection; }
    // Adds a node at the end (a selected node keeps its place) or takes it out.
    HRESULT Select(KrNodeHandle node, bool select);
    void ClearSelection();

    // --- Display order. Moves a node among its siblings: after `after`, first for 0, last for -1.
    HRESULT MoveInDisplay(KrNodeHandle node, KrNodeHandle after);
    // Orders the children of parent for display by compare of their node objects (below 0: the
    // first goes first, above 0: the second goes first, 0: they keep their order). Any answers give
    // an order of the same nodes.
    HRESULT SortDisplay(KrNodeHandle parent,
                        const std::function<int(IKrUITreeViewNode*, IKrUITreeViewNode*)>& compare);

    // The node records kept: the top, the nodes in the tree and those out of it still held.
    size_t NodeCount() const { return m_nodes.Size(); }

    // --- The COM objects (UiTreeView.cpp, UiTreeNode.cpp).
    HRESULT NodeObject(KrNodeHandle node, IKrUITreeViewNode** ppNode);
    HRESULT ViewObject(IKrUITreeView** ppView);
    void ForgetViewObject(IKrUITreeView* pView);
    // Several node objects as an array VARIANT (VT_EMPTY for none).
    HRESULT NodeArray(const std::vector<KrNodeHandle>& nodes, VARIANT* pVar);
    // The handle of a node object of this tree (also a trial node); 0 for anything else.
    KrNodeHandle HandleOf(IUnknown* pNode);
    // A node object got its first reference, or lost its last: a node out of the tree that nobody
    // holds any more goes (and with it its object, so the caller touches the object no more).
    void Hold(KrNodeHandle node);
    void LetGo(KrNodeHandle node);

    // The meta window of one of the tree's definitions, the same object on every call.
    HRESULT MetaWnd(const kr::store::UiDef& def, IKrUIMetaWnd** ppMetaWnd);

    // The tree's window (UiWindows.cpp); null before it is made and after it is destroyed.
    HWND Window() const;
    void SetWindow(HWND hwnd) { m_hwnd = hwnd; }

private:
    HRESULT Load(Node& node);
    // Also notes when the node's children were read.
    HRESULT ReadEntries(Node& node, std::vector<KrUiEntry>& entries);
    // Refresh by the store's journal of the link changes since the children were read: done is
    // false when the journal does not cover them (the caller reads them all again).
    HRESULT RefreshByJournal(Node& node, bool& done);
    // The record of a node kept (0: the top); null for any other handle.
    Node* Record(KrNodeHandle handle) { return m_nodes.Find(handle); }
    Node& Add(const KrUiEntry& entry, KrNodeHandle parent);
    // Takes a child out of the tree after a refresh of its parent, with what is below it.
    void TakeOut(Node& node);
    void MarkOut(Node& node);
    // Drops the records of a node out of the tree that nobody holds, and of everything below it;
    // during a sort only after it.
    void Drop(Node& node);
    void DropOrKeep(Node& node);
    // The stored object below which a node's children hang: its own, else its nearest ancestor's.
    kr::store::Id SourceOf(const Node& node);
    kr::store::Database* Db(HRESULT& hr) const;
    void DeleteNodeObjects();

    std::shared_ptr<const kr::store::Model> m_model;
    const kr::store::UiDef* m_tree;
    std::uint64_t m_session;
    // The records kept, by handle; they do not move. Handles are given in turn, so the records sit
    // in pages of consecutive handles (a sort reaches the records of siblings made together in
    // one or two pages), and a page goes with its last record.
    class Records {
    public:
        Node* Find(KrNodeHandle handle) const {
            const auto page = static_cast<std::size_t>(handle) >> kPageBits;
            if (handle < 0 || page >= m_pages.size() || !m_pages[page]) return nullptr;
            return m_pages[page]->slots[static_cast<std::size_t>(handle) & (kPageSize - 1)].get();
        }
        // A new record for a handle that has none.
        Node& Add(KrNodeHandle handle);
        void Erase(KrNodeHandle handle);
        std::size_t Size() const { return m_size; }
        // Every record, by handle.
        template <class Visit>
        void ForEach(Visit visit) const {
            for (const auto& page : m_pages)
                if (page)
                    for (const auto& slot : page->slots)
                        if (slot) visit(*slot);
        }

    private:
        static constexpr unsigned kPageBits = 10;
        static constexpr std::size_t kPageSize = std::size_t{1} << kPageBits;
        struct Page {
            std::unique_ptr<Node> slots[kPageSize];
            std::size_t used = 0;
        };
        std::vector<std::unique_ptr<Page>> m_pages;
        std::size_t m_size = 0;
    };
    Records m_nodes;
    KrNodeHandle m_nextHandle = 1;
    Node m_gone;  // what Find answers for a node that went (inTree false)
    int m_sorting = 0;                  // sorts under way
    std::vector<KrNodeHandle> m_toDrop;  // nodes that went during a sort
    std::vector<KrNodeHandle> m_selection;
    IKrUITreeView* m_view = nullptr;  // the live view object, not held
    std::map<const kr::store::UiDef*, CComPtr<IKrUIMetaWnd>> m_metaWnds;
    HWND m_hwnd = nullptr;
    bool m_useJournal = true;
    // The links of selected nodes read together for their object sets (a check of the selection
    // asks for them one after the other), valid while the database is as it was then.
    struct SelectionEnds {
        const kr::store::Database* db = nullptr;
        std::uint64_t session = 0, changes = 0;
        std::unordered_map<kr::store::Id, kr::store::LinkEndsRecord> byLink;
    };
    SelectionEnds m_selectionEnds;
    // The link's record from SelectionEnds (read now for the selected nodes from this one on that
    // have no object set yet or one whose objects read before the last change, when it holds none
    // of theirs); false when there is none to give.
    bool TakeSelectionEnds(const Node& node, kr::store::LinkEndsRecord& ends);
    // The database's change count now (0 without a database).
    std::uint64_t ChangeCountNow() const;
};

// The model behind a node or view object of any tree; null for other objects.
std::shared_ptr<KrTreeModel> KrTreeModelOf(IUnknown* pNodeOrView);
