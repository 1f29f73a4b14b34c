// MFC's module state and chain of extension libraries: where dialogs and strings are found.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <afxstate.h>
#include <winuser_res.h>

#include "host/mfc/Mfc.h"
#include "host/testing/MfcFailures.h"
#include "host/testing/Resources.h"

namespace {

constexpr UINT kString = 500;
constexpr UINT kDialog = 600;

// An extension library as a module's DllMain makes one: its resources, its record, its entry.
struct Extension {
    // Holds the instance handle that stands for the library. Load, Holds and the expectations all
    // use this one handle.
    KrTestResources resources;
    AFX_EXTENSION_MODULE record{};

    // Fills the record first, because the chain entry is built from it. The assertion returns from
    // Load alone when the init fails, so no entry is then made from an empty record.
    void Load(BOOL system = FALSE) {
        ASSERT_TRUE(AfxInitExtensionModule(record, resources.Instance()));
        // The pointer is not kept. The constructor links the entry into the chain, and Unload
        // takes it out through the record.
        new CDynLinkLibrary(record, system);
    }
    void Unload() { AfxTermExtensionModule(record); }
    // Stores the same text under both ids, so a string lookup and a dialog lookup can each be
    // answered by this library.
    void Holds(const wchar_t* text) {
        resources.String(kString, text);
        resources.Dialog({.id = kDialog, .caption = text});
    }
};

// The application, the current resource handle and three libraries, put back as found.
class ResourceChain : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(KrExtensionChain().empty()) << "an earlier test left libraries in the chain";
        // A copy by value, taken before the next line changes the handles in the shared state.
        saved = *AfxGetModuleState();
        KrSetApplicationInstance(app.Instance());
    }
    void TearDown() override {
        // Runs for all three libraries, also those a test never loaded or has already unloaded,
        // and before the members holding their resources are destroyed.
        for (Extension* e : {&first, &second, &system}) e->Unload();
        AFX_MODULE_STATE* state = AfxGetModuleState();
        state->m_hCurrentInstanceHandle = saved.m_hCurrentInstanceHandle;
        state->m_hCurrentResourceHandle = saved.m_hCurrentResourceHandle;
    }

    AFX_MODULE_STATE saved{};
    KrTestResources app;
    KrTestResources current;
    Extension first, second, system;
};

TEST_F(ResourceChain, SearchesCurrentHandleThenLibrariesLastLoadedFirstThenApplication) {
    first.Load();
    second.Load();
    system.Load(TRUE);
    ASSERT_EQ(KrExtensionChain().size(), 3u);
    EXPECT_EQ(KrExtensionChain().front()->m_hModule, system.resources.Instance());

    // One row says which of the five places hold the resource and which handle the search must
    // then answer.
    struct Case {
        const char* name;
        bool inCurrent, inFirst, inSecond, inSystem, inApp;
        HINSTANCE expected;
    };
    const HINSTANCE cur = current.Instance(), one = first.resources.Instance(),
                    two = second.resources.Instance(), application = app.Instance();
    // In "last loaded first" both libraries hold the id and second wins, as it was loaded after
    // first. In the last row only the system library holds it, so the answer is the current
    // handle, which has nothing: a handle returned is no proof that the resource was found.
    const Case cases[] = {
        {"current first", true, true, true, false, true, cur},
        {"then the chain", false, true, false, false, true, one},
        {"last loaded first", false, true, true, false, true, two},
        {"system libraries skipped", false, false, false, true, true, application},
        {"the application last", false, false, false, false, true, application},
        {"nowhere: the current handle", false, false, false, true, false, cur},
    };
    for (const Case& c : cases) {
        // These wrap the existing handles. What a row registers leaves at the end of its pass,
        // otherwise the current handle filled by the first row would also answer the second.
        KrTestResources where[5] = {KrTestResources(cur), KrTestResources(one), KrTestResources(two),
                                    KrTestResources(system.resources.Instance()),
                                    KrTestResources(application)};
        const bool in[5] = {c.inCurrent, c.inFirst, c.inSecond, c.inSystem, c.inApp};
        for (int i = 0; i < 5; ++i)
            if (in[i]) where[i].String(kString, L"s").Dialog({.id = kDialog, .caption = L"d"});
        AfxSetResourceHandle(cur);
        EXPECT_EQ(AfxFindStringResourceHandle(kString), c.expected) << c.name;
        EXPECT_EQ(AfxFindResourceHandle(MAKEINTRESOURCE(kDialog), RT_DIALOG), c.expected) << c.name;
    }
}

TEST_F(ResourceChain, AfxLoadStringReadsFromTheHolder) {
    first.Holds(L"from the library");
    // The library's resources were registered before it was linked; the lookup needs both only
    // when it runs.
    first.Load();
    app.String(kString, L"from the application");
    AfxSetResourceHandle(current.Instance());
    wchar_t buffer[32];
    EXPECT_EQ(AfxLoadString(kString, buffer, 32), 16);
    EXPECT_STREQ(buffer, L"from the library");
    // Switching to the application, as a module's resource guard ends, changes what is read.
    AfxSetResourceHandle(app.Instance());
    // The library is still in the chain, but the application is now the current handle and is
    // asked before it.
    EXPECT_EQ(AfxLoadString(kString, buffer, 32), 20);
    EXPECT_STREQ(buffer, L"from the application");
    // Id 501 is held nowhere, so the length is 0.
    EXPECT_EQ(AfxLoadString(kString + 1, buffer, 32), 0);
}

TEST_F(ResourceChain, TermRemovesOnlyTheLibrarysEntries) {
    first.Load();
    new CDynLinkLibrary(first.record);  // a library may link more than one entry
    second.Load();
    ASSERT_EQ(KrExtensionChain().size(), 3u);
    // Both entries made from first's record go in one call, leaving one of the three.
    first.Unload();
    ASSERT_EQ(KrExtensionChain().size(), 1u);
    EXPECT_EQ(KrExtensionChain()[0]->m_hModule, second.resources.Instance());
    EXPECT_FALSE(first.record.bInitialized);
    first.Load();
    // With TRUE the call empties the chain: second's entry goes too, although only first's record
    // is passed.
    AfxTermExtensionModule(first.record, TRUE);
    EXPECT_TRUE(KrExtensionChain().empty());
}

TEST_F(ResourceChain, DeletingAnEntryUnlinksIt) {
    first.Load();
    second.Load();
    // Index 1 is first, since second was loaded later and stands at the front. The destructor does
    // the unlinking.
    delete KrExtensionChain()[1];
    ASSERT_EQ(KrExtensionChain().size(), 1u);
    EXPECT_EQ(KrExtensionChain()[0]->m_hModule, second.resources.Instance());
}

TEST_F(ResourceChain, InitFillsTheRecordOnceAndRefusesNoModule) {
    AFX_EXTENSION_MODULE record{};
    EXPECT_FALSE(AfxInitExtensionModule(record, nullptr));
    EXPECT_FALSE(record.bInitialized);
    ASSERT_TRUE(AfxInitExtensionModule(record, first.resources.Instance()));
    EXPECT_EQ(record.hModule, first.resources.Instance());
    EXPECT_EQ(record.hResource, first.resources.Instance());
    // A filled record answers TRUE again but keeps its first module, even when another handle is
    // passed.
    EXPECT_TRUE(AfxInitExtensionModule(record, second.resources.Instance()));
    EXPECT_EQ(record.hModule, first.resources.Instance());
}

TEST_F(ResourceChain, ForcedInitFailuresLeaveTheRecordAlone) {
    AFX_EXTENSION_MODULE record{};
    {
        // Makes the next two inits fail. The third succeeds while the guard is still in scope.
        KrFailExtensionInit fail(2);
        EXPECT_FALSE(AfxInitExtensionModule(record, first.resources.Instance()));
        EXPECT_FALSE(AfxInitExtensionModule(record, first.resources.Instance()));
        EXPECT_FALSE(record.bInitialized);
        EXPECT_EQ(record.hModule, nullptr);
        EXPECT_TRUE(AfxInitExtensionModule(record, first.resources.Instance()));
        // Empties the record, so that the init after the block has to fill it again.
        AfxTermExtensionModule(record);
        // None of these five failures is used up; leaving the block must bring the count back to
        // 0.
        KrFailExtensionInit more(5);
    }
    EXPECT_EQ(KrExtensionInitFailures(), 0);
    EXPECT_TRUE(AfxInitExtensionModule(record, first.resources.Instance()));
}

TEST(ModuleState, OneStateWithTheApplicationsHandles) {
    EXPECT_EQ(AfxGetStaticModuleState(), AfxGetModuleState());
    AFX_MODULE_STATE saved = *AfxGetModuleState();
    // Holds only while the tests run earlier in this process put the handles back.
    EXPECT_EQ(saved.m_hCurrentInstanceHandle, KrMainProgramInstance()) << "the default is the main program";
    KrTestResources app;
    KrSetApplicationInstance(app.Instance());
    EXPECT_EQ(AfxGetInstanceHandle(), app.Instance());
    EXPECT_EQ(AfxGetResourceHandle(), app.Instance());
    // Null is stored as given, not replaced by the application's handle, and the instance handle
    // stays as it was.
    AfxSetResourceHandle(nullptr);
    EXPECT_EQ(AfxGetResourceHandle(), nullptr);
    EXPECT_EQ(AfxGetInstanceHandle(), app.Instance());
    // Setting the application instance also sets the resource handle, so the saved resource handle
    // has to be put back after it.
    KrSetApplicationInstance(saved.m_hCurrentInstanceHandle);
    AfxSetResourceHandle(saved.m_hCurrentResourceHandle);
}

}  // namespace
