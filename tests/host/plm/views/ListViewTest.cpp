// The client's document lists.
#include <gtest/gtest.h>

#include "ViewsWorld.h"
#include "host/plm/views/UiListModel.h"

namespace views_test {
namespace {

using Labels = std::vector<std::wstring>;

class ListView : public ViewsWorld {};

TEST_F(ListView, ShowsTheDocumentsOfTheOwnerByTheListDefinition) {
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", tube);
    ASSERT_TRUE(list);
    EXPECT_EQ(KrItemLabels(list), (Labels{L"Tube spec", L"Tube drawing"}));
    LONG count = 0;
    list->get_item_count(&count);
    EXPECT_EQ(count, 2);
    CComPtr<IKrUIListViewItem> second;
    ASSERT_EQ(list->get_item(1, &second), S_OK);
    EXPECT_EQ(KrShownObjectOf(second), (KrShownObject{tubeDrawing, tubeDrawingLink}));
    EXPECT_EQ(KrShownObjectOf(list), (KrShownObject{tube, kr::store::kNoId}));  // the owner
    CComPtr<IKrUIListViewItem> none;
    EXPECT_EQ(list->get_item(2, &none), E_INVALIDARG);

    // Another owner, and an owner without documents.
    EXPECT_EQ(KrItemLabels(KrShowList(L"ListViewDocument", bike)), (Labels{L"Bike drawing", L"Manual"}));
    EXPECT_TRUE(KrItemLabels(KrShowList(L"ListViewDocument", bolt)).empty());
}

TEST_F(ListView, SelectionAndItemsAsWindows) {
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", tube);
    auto spec = KrFindItem(list, L"Tube spec");
    auto drawing = KrFindItem(list, L"Tube drawing");
    ASSERT_TRUE(spec && drawing);
    ASSERT_EQ(KrSelectItems(list, {drawing, spec}), S_OK);
    CComVariant var;
    ASSERT_EQ(list->get_selected_item(&var), S_OK);
    auto selected = ArrayElements<IKrUIListViewItem>(var);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_TRUE(SameObject(selected[0], drawing));
    EXPECT_TRUE(SameObject(selected[1], spec));

    // An item is a window whose parent is its list, and a clipboard item.
    CComPtr<IKrUIWnd> parent;
    ASSERT_EQ(CComQIPtr<IKrUIWnd>(spec)->get_parent(&parent), S_OK);
    EXPECT_TRUE(SameObject(parent, list));
    EXPECT_TRUE(CComQIPtr<IKrUIClipboardItem>(spec));
    EXPECT_FALSE(CComQIPtr<IKrUITreeView>(spec));

    // Reading the list again keeps the items that are still there, and their selection.
    Link(L"ProductDocument", tube, Object(L"Document", L"Tube notes"), L"ProductWithDocuments",
         L"DocumentInProduct");
    ASSERT_EQ(list->refresh(), S_OK);
    EXPECT_EQ(KrItemLabels(list), (Labels{L"Tube spec", L"Tube notes", L"Tube drawing"}));
    EXPECT_TRUE(SameObject(KrFindItem(list, L"Tube spec"), spec));
    CComVariant after;
    list->get_selected_item(&after);
    EXPECT_EQ(ArrayElements<IKrUIListViewItem>(after).size(), 2u);
}

TEST_F(ListView, AHeldItemOutOfTheListKeepsWhatItShowedAndGoesWithItsLastHolder) {
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", tube);
    std::shared_ptr<KrListModel> model = KrListModelOf(list);
    ASSERT_TRUE(model);
    CComPtr<IKrUIListViewItem> spec = KrFindItem(list, L"Tube spec");
    ASSERT_TRUE(spec);
    EXPECT_EQ(model->RecordCount(), 2u);
    const KrItemHandle specHandle = model->HandleOf(spec);
    EXPECT_EQ(KrShownObjectOf(spec), (KrShownObject{tubeSpec, tubeSpecLink}));
    ASSERT_EQ(KrSelectItems(list, {spec}), S_OK);

    // The spec leaves the tube while held: it still tells what it showed, but is no item of the
    // list. The drawing, taken out by remove_item, goes when its caller lets go.
    ASSERT_TRUE(Db().DeleteLink(tubeSpecLink).ok());
    ASSERT_EQ(list->refresh(), S_OK);
    EXPECT_EQ(KrItemLabels(list), (Labels{L"Tube drawing"}));
    EXPECT_EQ(model->RecordCount(), 2u);
    EXPECT_EQ(model->HandleOf(spec), specHandle);
    EXPECT_EQ(KrShownObjectOf(spec), (KrShownObject{tubeSpec, tubeSpecLink}));
    std::wstring label;
    EXPECT_EQ(model->Label(specHandle, label), S_OK);
    EXPECT_EQ(label, L"Tube spec");
    EXPECT_TRUE(model->Selection().empty());
    EXPECT_EQ(KrSelectItems(list, {spec}), E_INVALIDARG);
    EXPECT_EQ(list->remove_item(spec), E_INVALIDARG);
    {
        CComPtr<IKrUIListViewItem> drawing = KrFindItem(list, L"Tube drawing");
        ASSERT_EQ(list->remove_item(drawing), S_OK);
        EXPECT_EQ(KrShownObjectOf(drawing), (KrShownObject{tubeDrawing, tubeDrawingLink}));
        EXPECT_EQ(model->RecordCount(), 2u);
    }
    EXPECT_EQ(model->RecordCount(), 1u);
    spec.Release();
    EXPECT_EQ(model->RecordCount(), 0u);
    EXPECT_EQ(model->Find(specHandle), nullptr);

    // A trial item goes with its last holder too; the handles that went are not given again.
    CComPtr<IKrOtlObject> note;
    ASSERT_EQ(KrNewObject(tubeSpec, &note), S_OK);
    {
        CComPtr<IKrUIListViewItem> trial;
        ASSERT_EQ(list->try_insert_item_by_object(0, note, &trial), S_OK);
        ASSERT_TRUE(trial);
        EXPECT_EQ(model->RecordCount(), 1u);
    }
    EXPECT_EQ(model->RecordCount(), 0u);
    Link(L"ProductDocument", tube, tubeSpec, L"ProductWithDocuments", L"DocumentInProduct");
    ASSERT_EQ(list->refresh(), S_OK);
    CComPtr<IKrUIListViewItem> again = KrFindItem(list, L"Tube spec");
    ASSERT_TRUE(again);
    EXPECT_GT(model->HandleOf(again), specHandle);
    EXPECT_EQ(model->RecordCount(), 2u);
}

}  // namespace
}  // namespace views_test
