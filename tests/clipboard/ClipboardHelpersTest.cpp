// The exported helpers of the clipboard that the client calls and the module does not: the objects
// behind a tree's selection, the view a popup menu was opened on, a list's class, an info set's
// properties and the default link values of an assembly.
#include <gtest/gtest.h>

#include <IKrIDispatchArray.h>

#include "ClipboardScene.h"
#include "clipboard/ClipboardExport.h"
#include "frame/ArrHelper.h"
#include "host/com/ComObject.h"
#include "host/plm/objects/Objects.h"

// Passes the arguments on unchanged and returns the helper's own HRESULT, so the tests below see
// exactly what the helper answers.
struct CClipboardExportProbe {
    static HRESULT GetCurSelObjs(IKrUITreeViewPtr& pTree, std::list<IKrOtlObjectPtr>& lstObjs,
                                 std::list<IKrOtlLinkPtr>& lstLinks) {
        return CClipboardExport::GetCurSelObjs(pTree, lstObjs, lstLinks);
    }
    static HRESULT GetTreeViewbyMenuItem(IKrUIWndPtr& pItem, IKrUITreeViewPtr& pTree) {
        return CClipboardExport::GetTreeViewbyMenuItem(pItem, pTree);
    }
    static HRESULT GetListViewbyMenuItem(IKrUIWndPtr& pItem, IKrUIListViewPtr& pList) {
        return CClipboardExport::GetListViewbyMenuItem(pItem, pList);
    }
    static HRESULT GetListViewClassName(IKrUIListView* pList, BSTR* pbstrClass) {
        return CClipboardExport::GetListViewClassName(pList, pbstrClass);
    }
    static HRESULT GetProperyVal(IKrOtlAttribute* pOwner, VARIANT* pVal) {
        return CClipboardExport::GetProperyVal(pOwner, pVal);
    }
    static HRESULT CreateAssemblyDefaultVal(short nValue, VARIANT* pVal) {
        return CClipboardExport::CreateAssemblyDefaultVal(nValue, pVal);
    }
};

namespace {

using kr::store::Id;

// A window of the client that only has a parent: what a menu item is to these helpers.
template <class... Extra>
class BareWnd : public KrComObject<IKrUIWnd, Extra...> {
public:
    // Getters for things this window lacks succeed with a null pointer, while setters answer
    // E_NOTIMPL. A helper that asks for more than the parent therefore gets an empty answer and
    // not a stray pointer.
    HRESULT STDMETHODCALLTYPE get_obj_set(IKrOtlObjectSet** pp) override { return Null(pp); }
    HRESULT STDMETHODCALLTYPE put_obj_set(IKrOtlObjectSet*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_uimeta_wnd(IKrUIMetaWnd** pp) override { return Null(pp); }
    HRESULT STDMETHODCALLTYPE get_parent(IKrUIWnd** pp) override {
        if (pp == nullptr) return E_POINTER;
        // CopyTo adds a reference for the caller; without a parent it yields null and S_OK, which
        // is how a walk up the windows ends.
        return m_parent.CopyTo(pp);
    }
    HRESULT STDMETHODCALLTYPE get_all_child_wnds(VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE find_child_wnd_by_name(BSTR, IKrUIWnd** pp) override { return Null(pp); }
    HRESULT STDMETHODCALLTYPE get_wnd(HWND* p) override {
        *p = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE enable_catch_one_event(BSTR, VARIANT_BOOL) override { return S_OK; }

    // An owning reference: an item keeps its menu alive for as long as the item itself lives.
    CComPtr<IKrUIWnd> m_parent;

private:
    template <class T>
    static HRESULT Null(T** pp) {
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        return S_OK;
    }
};

// Adds the collection of windows the menu was opened on, which the helpers need to get from a menu
// to a view.
class PopupMenu final : public BareWnd<IKrUIPopupMenu> {
public:
    HRESULT STDMETHODCALLTYPE get_site_wnd(IKrUIWndCollection** pp) override { return m_sites.CopyTo(pp); }
    CComPtr<IKrUIWndCollection> m_sites;
};

class ClipboardHelpers : public ::testing::Test, protected ClipboardScene {
protected:
    void SetUp() override { ASSERT_TRUE(Ready()); }

    // A menu item of a popup menu opened on the window.
    static IKrUIWndPtr MenuItemOn(IUnknown* pSite) {
        CComPtr<PopupMenu> menu;
        // Attach takes over the new object's reference without adding another, so the menu is
        // freed when its last holder lets go.
        menu.Attach(new PopupMenu);
        EXPECT_EQ(menu->m_sites.CoCreateInstance(CLSID_KrUIWndCollection), S_OK);
        // The site comes in as IUnknown and is queried for IKrUIWnd, so tree nodes and list views
        // can both be passed.
        menu->m_sites->add_uiwnd(CComQIPtr<IKrUIWnd>(pSite));
        CComPtr<BareWnd<>> item;
        item.Attach(new BareWnd<>);
        item->m_parent = static_cast<IKrUIWnd*>(menu.p);
        // The returned pointer holds its own reference to the item, and the item holds the menu
        // through m_parent, so the chain outlives the local pointers.
        return IKrUIWndPtr(static_cast<IKrUIWnd*>(item.p));
    }
};

TEST_F(ClipboardHelpers, TheSelectionsObjectsAndLinksAreAppendedInSelectionOrder) {
    auto frame = Node({L"Bike", L"Frame"});
    auto bike = Node({L"Bike"});  // a root: an object and no link
    ASSERT_EQ(KrSelectNodes(m_tree, {bike, Node({L"Bike", L"Frame", L"Bracket"}), frame}), S_OK);
    // The list starts with the document already in it, which shows that the helper appends and
    // does not clear what the caller passed.
    std::list<IKrOtlObjectPtr> objects{m_world.Object(m_product.document).p};
    std::list<IKrOtlLinkPtr> links;
    IKrUITreeViewPtr tree(m_tree.p);
    EXPECT_EQ(CClipboardExportProbe::GetCurSelObjs(tree, objects, links), S_OK);
    std::vector<Id> objectIds, linkIds;
    for (auto& o : objects) objectIds.push_back(KrIdOf(o));
    for (auto& l : links) linkIds.push_back(KrIdOf(l));
    // The document from before comes first, followed by Bike, Bracket and Frame as selected, not
    // in tree order.
    EXPECT_EQ(objectIds,
              (std::vector<Id>{m_product.document, m_product.product, m_product.part, m_product.assembly}));
    // Three nodes give only two links, since the root has none. The two lists therefore cannot be
    // matched by position.
    EXPECT_EQ(linkIds, (std::vector<Id>{m_product.assemblyPart, m_product.productAssembly}));
}

TEST_F(ClipboardHelpers, AMenuItemLeadsToTheViewItsMenuWasOpenedOn) {
    IKrUIWndPtr onNode = MenuItemOn(Node({L"Bike", L"Frame"}));
    IKrUITreeViewPtr tree;
    EXPECT_EQ(CClipboardExportProbe::GetTreeViewbyMenuItem(onNode, tree), S_OK);
    // COM identity is defined on IUnknown, so both sides are converted to it before comparing. The
    // menu was opened on a node, yet the tree view is what comes back.
    EXPECT_TRUE(tree.GetInterfacePtr() != nullptr &&
                CComPtr<IUnknown>(tree.GetInterfacePtr()) == CComPtr<IUnknown>(CComQIPtr<IUnknown>(m_tree)));
    // Over a tree there is no list view.
    IKrUIListViewPtr list;
    // A view of the other kind is not an error: the answer is S_OK with a null pointer, so a
    // caller has to test the pointer as well.
    EXPECT_EQ(CClipboardExportProbe::GetListViewbyMenuItem(onNode, list), S_OK);
    EXPECT_TRUE(list == nullptr);

    CComPtr<IKrUIListView> docs = KrShowList(L"ListViewDocument", m_product.product);
    ASSERT_TRUE(docs);
    IKrUIWndPtr onList = MenuItemOn(docs);
    EXPECT_EQ(CClipboardExportProbe::GetListViewbyMenuItem(onList, list), S_OK);
    EXPECT_TRUE(list != nullptr);
    CComBSTR bstrClass(L"before");
    EXPECT_EQ(CClipboardExportProbe::GetListViewClassName(docs, &bstrClass), S_OK);
    // The class is that of the listed objects, not the name "ListViewDocument" under which the
    // list was shown.
    EXPECT_STREQ(bstrClass, L"Document");
}

TEST_F(ClipboardHelpers, TheAssemblyDefaultsAreAQuantityOfOneAndNoReference) {
    // Two different inputs must give the same defaults: passing 7 does not make the quantity 7.
    for (short value : {0, 7}) {
        CComVariant var;
        ASSERT_EQ(CClipboardExportProbe::CreateAssemblyDefaultVal(value, &var), S_OK);
        // CAdapt wraps the smart pointer because CComPtr overloads the address operator, which
        // older containers could not handle; m_T is the pointer inside.
        std::list<CAdapt<CComPtr<IKrProperty>>> properties;
        ASSERT_EQ(CArrHelper::Var2List(var, properties), S_OK);
        // Checked before front() and back() are used, which are undefined on an empty list.
        ASSERT_EQ(properties.size(), 2u);
        CComBSTR name;
        CComVariant first, second;
        properties.front().m_T->get_property_name(&name);
        properties.front().m_T->get_property_value(&first);
        EXPECT_STREQ(name, L"AssemblyQuantity");
        // The type is checked before the value because intVal is a union member and means
        // something only for VT_INT.
        EXPECT_EQ(first.vt, VT_INT);
        EXPECT_EQ(first.intVal, 1);
        // The string is freed first, as the next call writes a new pointer into the variable and
        // would otherwise leak the old one.
        name.Empty();
        properties.back().m_T->get_property_name(&name);
        properties.back().m_T->get_property_value(&second);
        EXPECT_STREQ(name, L"reference");
        EXPECT_EQ(second.vt, VT_BOOL);
        EXPECT_EQ(second.boolVal, VARIANT_FALSE);
    }
}

TEST_F(ClipboardHelpers, AnInfoSetsPropertiesAreReadWhole) {
    CComQIPtr<IKrOtlAttribute> part(m_world.Object(m_product.part));
    ASSERT_TRUE(part);
    CComVariant values;
    EXPECT_EQ(CClipboardExportProbe::GetProperyVal(part, &values), S_OK);
    // Only the presence of a result is checked; its layout is left open.
    EXPECT_NE(values.vt, VT_EMPTY);
    // A null owner is answered with E_POINTER and not dereferenced.
    EXPECT_EQ(CClipboardExportProbe::GetProperyVal(nullptr, &values), E_POINTER);
}

}  // namespace
