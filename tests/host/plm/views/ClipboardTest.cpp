// The platform clipboard: what a selection put on it gives back, and how long.
#include <gtest/gtest.h>

#include <ClipboardAccess.h>

#include "ViewsWorld.h"

namespace views_test {
namespace {

using ItemList = std::list<CAdapt<CComPtr<IKrUIClipboardItem>>>;

// The list holds plain pointers that own nothing, so each item takes a reference of its own
// through QueryInterface. A window without that interface would become a null item. CAdapt hides
// the overloaded operator& of CComPtr from the container.
ItemList Items(std::initializer_list<IUnknown*> windows) {
    ItemList items;
    for (IUnknown* wnd : windows)
        items.push_back(CComPtr<IKrUIClipboardItem>(CComQIPtr<IKrUIClipboardItem>(wnd)));
    return items;
}

// Keeps the order and the duplicates but drops the links, for tests that care only about which
// objects are held.
std::vector<Id> ObjectsOf(const KrClipboardView& view) {
    std::vector<Id> ids;
    for (const auto& shown : view.objects) ids.push_back(shown.object);
    return ids;
}

class Clipboard : public ViewsWorld {};

TEST_F(Clipboard, HoldsTheItemsInOrderWithTheAction) {
    // The clipboard is not emptied between rounds, so finding exactly two objects each time also
    // shows that a new selection replaces the old one and is not appended.
    for (LONG action : {CLIPBOARD_ACTION_CUT, CLIPBOARD_ACTION_COPY, CLIPBOARD_ACTION_REFERENCE}) {
        SCOPED_TRACE(action);
        ASSERT_EQ(CStaticClipBoard::SetLstUIClipboardItemToClipboard(
                      Items({Node({L"Bike", L"Wheel"}), Node({L"Bike", L"Frame"})}), action),
                  S_OK);
        KrClipboardView clip = KrReadClipboard();
        ASSERT_TRUE(clip.hasData);
        EXPECT_EQ(clip.type, KR_CLIPBOARD_DATA_ITEMS);
        EXPECT_EQ(clip.action, action);
        // Each object comes with the link it was reached through, in the order in which the items
        // were passed.
        EXPECT_EQ(clip.objects, (std::vector<KrShownObject>{{wheel, wheelLink}, {frame, frameLink}}));
    }

    // An empty selection is data too: no items, with its action.
    ASSERT_EQ(CStaticClipBoard::SetLstUIClipboardItemToClipboard({}, CLIPBOARD_ACTION_COPY), S_OK);
    // hasData is what tells an empty selection from a clipboard with nothing on it; the item list
    // is empty in both cases.
    KrClipboardView empty = KrReadClipboard();
    EXPECT_TRUE(empty.hasData);
    EXPECT_TRUE(empty.items.empty());
    EXPECT_EQ(empty.action, CLIPBOARD_ACTION_COPY);
}

TEST_F(Clipboard, RefusedContentsLeaveItAsItWas) {
    // Bolt with the cut action differs from both refused attempts below, in object and in action,
    // so any partial overwrite would show.
    ASSERT_EQ(CStaticClipBoard::SetLstUIClipboardItemToClipboard(Items({Node({L"Bike", L"Bolt"})}),
                                                                 CLIPBOARD_ACTION_CUT),
              S_OK);
    EXPECT_EQ(CStaticClipBoard::SetLstUIClipboardItemToClipboard(Items({Node({L"Bike"})}), 3), E_INVALIDARG);
    ItemList withNull = Items({Node({L"Bike"})});
    // The null follows a valid item: the whole list has to be refused, not stored up to the bad
    // entry.
    withNull.push_back(CComPtr<IKrUIClipboardItem>());
    EXPECT_EQ(CStaticClipBoard::SetLstUIClipboardItemToClipboard(withNull, CLIPBOARD_ACTION_COPY), E_POINTER);
    KrClipboardView clip = KrReadClipboard();
    EXPECT_EQ(ObjectsOf(clip), std::vector<Id>{bolt});
    EXPECT_EQ(clip.action, CLIPBOARD_ACTION_CUT);
}

TEST_F(Clipboard, DataInHandOutlivesTheClipboardAndTheWindow) {
    // One item will come from this list and one from a node path, so the data has to outlive more
    // than one source window.
    CComPtr<IKrUIListView> list = KrShowList(L"ListViewDocument", tube);
    ASSERT_EQ(CStaticClipBoard::SetLstUIClipboardItemToClipboard(
                  Items({KrFindItem(list, L"Tube drawing"), Node({L"Bike", L"Frame", L"Tube"})}),
                  CLIPBOARD_ACTION_REFERENCE),
              S_OK);
    CComPtr<IKrUIClipboard> clipboard;
    ASSERT_EQ(CStaticClipBoard::GetUIClipboard(clipboard), S_OK);
    // This reference is taken before the clipboard is emptied and refilled; from here on only the
    // test holds the old data.
    CComPtr<IKrUIClipboardData> data;
    ASSERT_EQ(clipboard->get_clipboard_data(&data), S_OK);

    ASSERT_EQ(clipboard->set_clipboard_data(nullptr), S_OK);
    EXPECT_FALSE(KrReadClipboard().hasData);
    ASSERT_EQ(
        CStaticClipBoard::SetLstUIClipboardItemToClipboard(Items({Node({L"Bike"})}), CLIPBOARD_ACTION_COPY),
        S_OK);
    // The test's own reference has to go before the main window closes, or it could keep the list
    // alive and hide a dependency on it.
    list.Release();
    KrCloseMainWindow();

    KrClipboardView held = KrReadClipboardData(data);
    EXPECT_EQ(held.action, CLIPBOARD_ACTION_REFERENCE);
    EXPECT_EQ(held.objects, (std::vector<KrShownObject>{{tubeDrawing, tubeDrawingLink}, {tube, tubeLink}}));
    CComPtr<IKrUIClipboardItem> first;
    ASSERT_EQ(data->get_item(0, &first), S_OK);
    CComPtr<IKrOtlObject> object;
    CComPtr<IKrOtlLink> link;
    ASSERT_EQ(CStaticClipBoard::GetFromUIClipboardItem(first, object, link), S_OK);
    EXPECT_EQ(KrIdOf(object), tubeDrawing);
    EXPECT_EQ(KrIdOf(link), tubeDrawingLink);
    CComPtr<IKrUIClipboardItem> beyond;
    // The data holds two items, at indexes 0 and 1, so 2 is the first invalid one.
    EXPECT_EQ(data->get_item(2, &beyond), E_INVALIDARG);
}

TEST_F(Clipboard, ItemGivesItsObjectAndLink) {
    struct Case {
        std::initializer_list<std::wstring_view> path;
        Id object, link;
    };
    // The one-step path is the top of the tree, which is reached through no link, so its expected
    // link is kNoId. Longer paths give the link to the last object named.
    for (const Case& c : {Case{{L"Bike"}, bike, kr::store::kNoId}, Case{{L"Bike", L"Bolt"}, bolt, boltLink},
                          Case{{L"Bike", L"Frame", L"Tube", L"Tube spec"}, tubeSpec, tubeSpecLink}}) {
        CComQIPtr<IKrUIClipboardItem> item(Node(c.path));
        IKrOtlObjectPtr object;
        IKrOtlLinkPtr link;
        ASSERT_EQ(CStaticClipBoard::GetFromUIClipboardItem(item, object, link), S_OK);
        EXPECT_EQ(KrIdOf(object), c.object);
        EXPECT_EQ(KrIdOf(link), c.link);
        // For the top object the link pointer itself has to be null, not a link object with an
        // empty id.
        EXPECT_EQ(link == nullptr, c.link == kr::store::kNoId);
    }
}

TEST_F(Clipboard, AClipboardMadeByClassIdReadsTheGlobalOne) {
    ASSERT_EQ(CStaticClipBoard::SetLstUIClipboardItemToClipboard(
                  Items({Node({L"Bike", L"Wheel"}), Node({L"Bike", L"Bolt"})}), CLIPBOARD_ACTION_COPY),
              S_OK);
    CComPtr<IKrUIClipboard> other;
    ASSERT_EQ(other.CoCreateInstance(CLSID_KrUIClipboard), S_OK);
    CComPtr<IKrUIClipboardData> before;
    ASSERT_EQ(other->get_clipboard_data(&before), S_OK);
    EXPECT_FALSE(before);  // empty until loaded

    // Loading takes a snapshot: the separate clipboard sees the global contents only after this
    // call, and later changes only when it is called again.
    ASSERT_EQ(other->load_from_global_clipboard(), S_OK);
    CComPtr<IKrUIClipboardData> loaded;
    ASSERT_EQ(other->get_clipboard_data(&loaded), S_OK);
    KrClipboardView view = KrReadClipboardData(loaded);
    EXPECT_EQ(ObjectsOf(view), (std::vector<Id>{wheel, bolt}));
    EXPECT_EQ(view.action, CLIPBOARD_ACTION_COPY);
    CComPtr<IKrOtlObjectSet> set;
    ASSERT_EQ(loaded->get_uiwnd_data(&set), S_OK);
    EXPECT_EQ(KrShownObjectOf(nullptr).object, kr::store::kNoId);
    CComPtr<IKrOtlObject> firstObject;
    // The set stands for both items; reduced to a single object it gives the first, the wheel.
    set->to_object(&firstObject);
    EXPECT_EQ(KrIdOf(firstObject), wheel);

    // What is done to the loaded copy stays there.
    ASSERT_EQ(loaded->remove_item(view.items[0]), S_OK);
    EXPECT_EQ(ObjectsOf(KrReadClipboardData(loaded)), std::vector<Id>{bolt});
    EXPECT_EQ(ObjectsOf(KrReadClipboard()), (std::vector<Id>{wheel, bolt}));

    // Emptying the client's clipboard empties the global one.
    CComPtr<IKrUIClipboard> client;
    CStaticClipBoard::GetUIClipboard(&client);
    client->set_clipboard_data(nullptr);
    // Before this call the clipboard still holds its loaded copy with the bolt. Loading from an
    // empty global clipboard succeeds and has to drop that copy.
    ASSERT_EQ(other->load_from_global_clipboard(), S_OK);
    CComPtr<IKrUIClipboardData> none;
    other->get_clipboard_data(&none);
    EXPECT_FALSE(none);
}

TEST_F(Clipboard, DropDataComesFromTheDropBeingHandled) {
    CComPtr<IKrUIClipboard> clipboard;
    ASSERT_EQ(CStaticClipBoard::GetUIClipboard(&clipboard), S_OK);
    CComPtr<IKrUIClipboardData> drop;
    // With no drop in progress the call succeeds and gives null. That also lets the same variable
    // be passed again below, as operator& of CComPtr asserts that the pointer is empty.
    ASSERT_EQ(clipboard->get_drag_drop_data(&drop), S_OK);
    EXPECT_FALSE(drop);
    KrSetDragDropData(KrMakeClipboardData({Node({L"Bike", L"Bolt"})}, CLIPBOARD_ACTION_CUT));
    ASSERT_EQ(clipboard->get_drag_drop_data(&drop), S_OK);
    EXPECT_EQ(ObjectsOf(KrReadClipboardData(drop)), std::vector<Id>{bolt});
    // A non-null dummy that is never dereferenced: it proves that the call writes null itself and
    // does not leave the output untouched.
    IDataObject* ole = reinterpret_cast<IDataObject*>(1);
    ASSERT_EQ(drop->get_ole_data(&ole), S_OK);
    EXPECT_EQ(ole, nullptr);
    EXPECT_FALSE(KrReadClipboard().hasData);  // a drop leaves the clipboard alone
}

}  // namespace
}  // namespace views_test
