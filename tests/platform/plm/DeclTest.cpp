// The platform's interface declarations: every header compiles, the ids are the platform's own,
// and no two interfaces or classes share an id (QueryInterface and CoCreateInstance would confuse
// them).
#include <gtest/gtest.h>

#include <IKrIDispatchArray.h>
#include <KrCsl.h>
#include <KrForward.h>
#include <KrMeta.h>
#include <KrOtl.h>
#include <KrPlatform.h>
#include <KrPlm.h>
#include <KrTools.h>
#include <KrUI.h>

#include <string>
#include <type_traits>
#include <vector>

namespace {

// An id with the name to print when a comparison fails; the name takes no part in the comparison.
struct NamedId {
    const char* name;
    GUID id;
};

// Every interface is a dual interface, used only through pointers (its destructor is not public),
// and its smart pointer is bound to its own id.
template <class I, class P>
NamedId Checked(const char* name) {
    // The first check fails the build, not the test. A destructor that is not public keeps callers
    // from deleting through the interface; a COM object's lifetime is ended by Release.
    static_assert(std::is_base_of_v<IDispatch, I> && std::is_abstract_v<I> && !std::is_destructible_v<I>);
    static_assert(std::is_same_v<typename P::Interface, I>);
    // A smart pointer carrying another id would ask QueryInterface for the wrong interface and
    // then use the answer as I.
    EXPECT_EQ(P::GetIID(), __uuidof(I)) << name;
    return NamedId{name, __uuidof(I)};
}
// Derives the smart pointer's name and the printed name from the interface: KR_ID(IKrUIWnd)
// becomes Checked<IKrUIWnd, IKrUIWndPtr>("IKrUIWnd"). An interface without a type named that way
// does not compile here.
#define KR_ID(I) Checked<I, I##Ptr>(#I)

// Gives the id in its registry form, braces included. That is 38 characters and a terminator, so
// 40 elements are enough. Copying each wide character into a char loses nothing, as the form has
// only hexadecimal digits, hyphens and braces.
std::string Text(REFGUID id) {
    wchar_t buffer[40] = {};
    StringFromGUID2(id, buffer, 40);
    return std::string(buffer, buffer + wcslen(buffer));
}

// Building the list is itself a test, since each entry goes through Checked. It is a function and
// not a constant so that the expectations in Checked run inside the test that calls it. The list
// is kept by hand: a new interface is checked and compared only once it has a line here.
std::vector<NamedId> InterfaceIds() {
    return {
        KR_ID(IKrOtlNode),
        KR_ID(IKrOtlObject),
        KR_ID(IKrOtlIdentifier),
        KR_ID(IKrOtlAttribute),
        KR_ID(IKrOtlPersistObject),
        KR_ID(IKrOtlLifecycleObject),
        KR_ID(IKrOtlRevisionObject),
        KR_ID(IKrOtlLookup),
        KR_ID(IKrOtlDocumentMaster),
        KR_ID(IKrOtlQuarn),
        KR_ID(IKrProperty),
        KR_ID(IKrPropertySet),
        KR_ID(IKrOtlObjectSet),
        KR_ID(IKrOtlLink),
        KR_ID(IKrOtlLinkedObject),
        KR_ID(IKrOtlObjectFactory),
        KR_ID(IKrOtlLinkFactory),
        KR_ID(IKrOtlObjectGraphNode),
        KR_ID(IKrOtlObjectGraph),
        KR_ID(IKrOtlGraphCriteria),
        KR_ID(IKrOtlGraphTraversal),
        KR_ID(IKrOtlBehaviorPropagationContext),
        KR_ID(IKrOtlBehaviorPropagationNode),
        KR_ID(IKrMetaElement),
        KR_ID(IKrMetaClass),
        KR_ID(IKrMetaLink),
        KR_ID(IKrMetaRelationship),
        KR_ID(IKrMetaTreeLink),
        KR_ID(IKrMetaProperty),
        KR_ID(IKrMetaNumberDescriptor),
        KR_ID(IKrMetaDateDescriptor),
        KR_ID(IKrMetaReportTemplate),
        KR_ID(IKrMetaReportOption),
        KR_ID(IKrMetaReportCell),
        KR_ID(IKrMetaReportList),
        KR_ID(IKrMetaReportListItem),
        KR_ID(IKrUIWnd),
        KR_ID(IKrUIWndCollection),
        KR_ID(IKrUIMetaWnd),
        KR_ID(IKrUIMetaTreeNode),
        KR_ID(IKrUIMetaList),
        KR_ID(IKrUIMetaListItem),
        KR_ID(IKrUITreeView),
        KR_ID(IKrUITreeViewNode),
        KR_ID(IKrUIListView),
        KR_ID(IKrUIListViewItem),
        KR_ID(IKrUIClipboardItem),
        KR_ID(IKrUIClipboardData),
        KR_ID(IKrUIClipboard),
        KR_ID(IKrUIToolBarItem),
        KR_ID(IKrUIComboBox),
        KR_ID(IKrUIPopupMenu),
        KR_ID(IKrUIPropagationNode),
        KR_ID(IKrUIController),
        KR_ID(IKrUIControllerFactory),
        KR_ID(IKrCslPerson),
        KR_ID(IKrCslLifecycleMgr),
        KR_ID(IKrDalWhereClause),
        KR_ID(IKrCslReportFilterItem),
        KR_ID(IKrCslReportExpressionFilterItem),
        KR_ID(IKrCslReportProcedureFilterItem),
        KR_ID(IKrCslReportEntryObject),
        KR_ID(IKrCslReportResultItem),
        KR_ID(IKrCslReportResultSet),
        KR_ID(IKrCslReportEngine),
        KR_ID(IKrPlmBehaviorResult),
        KR_ID(IKrPlmBehaviorParameter),
        KR_ID(IKrPlmEventParameter),
        KR_ID(IKrProcedureBody),
        KR_ID(IKrProcedureExecutor),
        KR_ID(IKrWaitProgress),
        KR_ID(IKrStringArray),
        KR_ID(IKrIDispatchArray),
        KR_ID(IKrToolLotinputResult),
        KR_ID(IKrPrdStrMgr),
        KR_ID(IKrDocMgr),
        KR_ID(IKrPackTool),
        KR_ID(IKrSystem),
        KR_ID(IKrAppDomain),
        KR_ID(IKrConnection),
        KR_ID(IKrCommunicationContext),
        KR_ID(IKrDalStub),
        KR_ID(IKrAdapterable),
        KR_ID(IKrTemplateStore),
        KR_ID(IKrErrorRecord),
        KR_ID(IKrErrorMessage),
        KR_ID(IKrErrorCollector),
        KR_ID(IKrErrorReporter),
    };
}

// Class ids have no interface type or smart pointer to check, so they are plain constants paired
// with their names. A new class has to be added here to be compared.
const std::vector<NamedId> kClassIds = {
    {"KrOtlObject", CLSID_KrOtlObject},
    {"KrProperty", CLSID_KrProperty},
    {"KrPropertySet", CLSID_KrPropertySet},
    {"KrOtlObjectSet", CLSID_KrOtlObjectSet},
    {"KrOtlLinkedObject", CLSID_KrOtlLinkedObject},
    {"KrOtlObjectFactory", CLSID_KrOtlObjectFactory},
    {"KrOtlLinkFactory", CLSID_KrOtlLinkFactory},
    {"KrOtlObjectGraphNode", CLSID_KrOtlObjectGraphNode},
    {"KrOtlObjectGraph", CLSID_KrOtlObjectGraph},
    {"KrOtlGraphCriteria", CLSID_KrOtlGraphCriteria},
    {"KrOtlGraphTraversal", CLSID_KrOtlGraphTraversal},
    {"KrMetaReportTemplate", CLSID_KrMetaReportTemplate},
    {"KrUIWndCollection", CLSID_KrUIWndCollection},
    {"KrUITreeViewNode", CLSID_KrUITreeViewNode},
    {"KrUIClipboard", CLSID_KrUIClipboard},
    {"KrUIPropagationNode", CLSID_KrUIPropagationNode},
    {"KrUIControllerFactory", CLSID_KrUIControllerFactory},
    {"KrCslLifecycleMgr", CLSID_KrCslLifecycleMgr},
    {"KrDalWhereClause", CLSID_KrDalWhereClause},
    {"KrCslReportExpressionFilterItem", CLSID_KrCslReportExpressionFilterItem},
    {"KrCslReportProcedureFilterItem", CLSID_KrCslReportProcedureFilterItem},
    {"KrCslReportEntryObject", CLSID_KrCslReportEntryObject},
    {"KrCslReportEngine", CLSID_KrCslReportEngine},
    {"KrProcedureBody", CLSID_KrProcedureBody},
    {"KrProcedureExecutor", CLSID_KrProcedureExecutor},
    {"KrWaitProgress", CLSID_KrWaitProgress},
    {"KrStringArray", CLSID_KrStringArray},
    {"KrIDispatchArray", CLSID_KrIDispatchArray},
    {"KrPrdStrMgr", CLSID_KrPrdStrMgr},
    {"KrDocMgr", CLSID_KrDocMgr},
    {"KrPackTool", CLSID_KrPackTool},
    {"KrSystem", CLSID_KrSystem},
    {"KrCommunicationContext", CLSID_KrCommunicationContext},
    {"KrTemplateStore", CLSID_KrTemplateStore},
    {"KrErrorRecord", CLSID_KrErrorRecord},
    {"KrErrorCollector", CLSID_KrErrorCollector},
    {"KrErrorReporter", CLSID_KrErrorReporter},
};

// Compares each pair once, because j starts after i: three ids give the pairs 0-1, 0-2 and 1-2.
// The expectations do not stop the loop, so one run reports all the clashes.
void ExpectAllDifferent(const std::vector<NamedId>& ids) {
    for (size_t i = 0; i < ids.size(); ++i) {
        for (size_t j = i + 1; j < ids.size(); ++j)
            EXPECT_NE(ids[i].id, ids[j].id)
                << ids[i].name << " and " << ids[j].name << " share " << Text(ids[i].id);
        // An interface with the id of IDispatch could not be told from its base in QueryInterface.
        // This and the next check stand outside the inner loop, so the last id, which has no later
        // partner, gets them too.
        EXPECT_NE(ids[i].id, __uuidof(IDispatch)) << ids[i].name;
        // Catches a single id left at zero, which the pairwise comparison would notice only if a
        // second one were zero as well.
        EXPECT_NE(ids[i].id, GUID{}) << ids[i].name;
    }
}

// The expected ids are written out as text, apart from the headers, so an id changed in a header
// fails here even when it is still unique. Such a change would cut off the binaries already built
// with the old id.
TEST(PlatformIdsTest, IdsAreThePlatformsOwn) {
    // Some of these ids are close neighbours: IKrErrorCollector and its class differ in one digit,
    // D306 against DA06, and the classes KrIDispatchArray and KrStringArray end in CE92 and CE93.
    // A copying slip between them is easily overlooked by eye.
    const std::vector<std::pair<NamedId, const char*>> cases = {
        {{"IKrIDispatchArray", __uuidof(IKrIDispatchArray)}, "{1B16669D-BC3A-4697-A38E-36287445CE62}"},
        {{"CLSID_KrIDispatchArray", CLSID_KrIDispatchArray}, "{529A1137-A721-48F2-B5F2-F1278E55CE92}"},
        {{"IKrUIWnd", __uuidof(IKrUIWnd)}, "{733EC5C3-C910-4CA7-8D1F-C95038562401}"},
        {{"IKrUITreeViewNode", __uuidof(IKrUITreeViewNode)}, "{733EC5C3-C910-4CA7-8D1F-C95038562413}"},
        {{"IKrUIClipboardItem", __uuidof(IKrUIClipboardItem)}, "{733EC5C3-C910-4CA7-8D1F-C95038562426}"},
        {{"IKrUIMetaWnd", __uuidof(IKrUIMetaWnd)}, "{091B1D16-11B2-408D-A2F7-6578E52F7D20}"},
        {{"IKrOtlObject", __uuidof(IKrOtlObject)}, "{5CA1F183-96FA-4246-865D-681C00000008}"},
        {{"IKrOtlRevisionObject", __uuidof(IKrOtlRevisionObject)}, "{05B4A0A7-5F9F-4F42-99C4-27798E5530A0}"},
        {{"IKrPropertySet", __uuidof(IKrPropertySet)}, "{0CB64311-5104-46BD-AF9B-B85FE906CE20}"},
        {{"IKrTemplateStore", __uuidof(IKrTemplateStore)}, "{6D85953B-F426-40CE-BD80-F4D2FBC7DD37}"},
        {{"IKrErrorCollector", __uuidof(IKrErrorCollector)}, "{CB889FD5-9A39-47CE-83D3-C5922897D306}"},
        {{"CLSID_KrErrorCollector", CLSID_KrErrorCollector}, "{CB889FD5-9A39-47CE-83D3-C5922897DA06}"},
        {{"CLSID_KrOtlLinkFactory", CLSID_KrOtlLinkFactory}, "{5CA1F183-96FA-4246-865F-680B00000002}"},
        {{"CLSID_KrCslLifecycleMgr", CLSID_KrCslLifecycleMgr}, "{2EC3E1CF-8951-4B74-B70B-CD00F3E8B503}"},
        {{"CLSID_KrStringArray", CLSID_KrStringArray}, "{529A1137-A721-48F2-B5F2-F1278E55CE93}"},
    };
    // Checks both directions: the id is turned into text and compared, then the text is parsed and
    // compared as an id.
    for (const auto& [actual, text] : cases) {
        // Compares character by character, so the expected text needs the braces and the capital
        // letters that StringFromGUID2 writes.
        EXPECT_EQ(Text(actual.id), text) << actual.name;
        // CLSIDFromString takes wide text. Widening one character at a time is enough because the
        // text is plain ASCII.
        std::wstring wide(text, text + strlen(text));
        GUID parsed{};
        // Ends the test when the text does not parse, since parsed would then hold nothing worth
        // comparing.
        ASSERT_EQ(CLSIDFromString(wide.c_str(), &parsed), S_OK) << text;
        EXPECT_EQ(parsed, actual.id) << actual.name;
    }
}

// Interfaces and classes are compared in separate tests, each list within itself; an interface id
// is not held against a class id. InterfaceIds() also runs the smart pointer checks here.
TEST(PlatformIdsTest, NoTwoInterfacesShareAnId) { ExpectAllDifferent(InterfaceIds()); }

TEST(PlatformIdsTest, NoTwoClassesShareAnId) { ExpectAllDifferent(kClassIds); }

}  // namespace
