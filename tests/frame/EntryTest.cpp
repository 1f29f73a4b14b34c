// Loading and unloading the module: registration with MFC, the log, and the resource handle.
#include <bit>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "frame/KrToolsDll.h"
#include "frame/ResourceHandleSwitch.h"
#include "host/headless/LogCapture.h"
#include "host/mfc/Mfc.h"
#include "host/testing/MfcFailures.h"
#include "host/win/resources/ResourceTable.h"
#include "support/TestFolder.h"

namespace {

// Loads and unloads the module by calling DllMain directly and watches the process-wide state it
// touches: MFC's chain of extension libraries, the log file and the resource handle. That state is
// shared, so a successful attach is paired with a detach and chain sizes are compared with one
// taken beforehand. The ResourceHandle fixture keeps the module attached while
// CResourceHandleSwitch puts the module's handle in place and gives back the one it found.
HINSTANCE ModuleInstance() { return KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain)); }

// Counts instead of searching, so that a module registered twice shows up as 2.
size_t ChainEntriesOf(HINSTANCE h) {
    auto chain = KrExtensionChain();
    return std::count_if(chain.begin(), chain.end(), [h](CDynLinkLibrary* p) { return p->m_hModule == h; });
}

TEST(Entry, AttachRegistersOneExtensionLibraryAndOpensTheLogDetachRemovesIt) {
    KrTestFolder folder;
    // Has to come before the attach, which opens the log in the folder set at that moment.
    KrSetLogFolder(folder.Native());
    HINSTANCE h = ModuleInstance();
    size_t before = KrExtensionChain().size();

    ASSERT_TRUE(DllMain(h, DLL_PROCESS_ATTACH, nullptr));
    EXPECT_EQ(KrExtensionChain().size(), before + 1);
    EXPECT_EQ(ChainEntriesOf(h), 1u);
    EXPECT_EQ(KrToolsDLL.hModule, h);
    // MFC puts a new library at the head of its list, so the front entry is the one just
    // registered.
    EXPECT_FALSE(KrExtensionChain().front()->m_bSystem);
    std::string logFile = KrLogFileOf(g_log);
    EXPECT_EQ(std::filesystem::path(logFile).parent_path(), std::filesystem::path(folder.Native()));

    // Nothing is logged at load; a line printed later goes to the file.
    KrClearLogLines();
    g_log.Print(1, L"---- CTest::Step failed at %s<0x%x>\n", L"Call", 0x80004005);
    ASSERT_EQ(KrLogLines().size(), 1u);
    EXPECT_EQ(KrLogLines()[0].text, L"---- CTest::Step failed at Call<0x80004005>\n");
    // The whole file is compared, so this also shows that the attach wrote nothing to it and that
    // the line gets no prefix.
    EXPECT_EQ(folder.Read(std::filesystem::path(logFile).filename().string()),
              "---- CTest::Step failed at Call<0x80004005>\n");

    ASSERT_TRUE(DllMain(h, DLL_PROCESS_DETACH, nullptr));
    EXPECT_EQ(KrExtensionChain().size(), before);
    EXPECT_EQ(ChainEntriesOf(h), 0u);
    KrSetLogFolder("");
}

TEST(Entry, FailedExtensionInitialisationFailsTheLoadAndRegistersNothing) {
    HINSTANCE h = ModuleInstance();
    size_t before = KrExtensionChain().size();
    std::string logBefore = KrLogFileOf(g_log);
    {
        // The forced failure ends with this block, so later tests can attach again.
        KrFailExtensionInit fail;
        EXPECT_FALSE(DllMain(h, DLL_PROCESS_ATTACH, nullptr));
    }
    EXPECT_EQ(KrExtensionChain().size(), before);
    EXPECT_EQ(ChainEntriesOf(h), 0u);
    // The log file is still the one from before: a load that fails at this point must not open a
    // new one.
    EXPECT_EQ(KrLogFileOf(g_log), logBefore);
}

TEST(Entry, ThreadNotificationsChangeNothing) {
    HINSTANCE h = ModuleInstance();
    ASSERT_TRUE(DllMain(h, DLL_PROCESS_ATTACH, nullptr));
    // Taken after the attach, since the thread notifications are measured against the loaded
    // state.
    size_t attached = KrExtensionChain().size();
    HINSTANCE resource = AfxGetResourceHandle();
    for (DWORD reason : {DLL_THREAD_ATTACH, DLL_THREAD_DETACH}) {
        EXPECT_TRUE(DllMain(h, reason, nullptr));
        EXPECT_EQ(KrExtensionChain().size(), attached);
        EXPECT_EQ(AfxGetResourceHandle(), resource);
    }
    ASSERT_TRUE(DllMain(h, DLL_PROCESS_DETACH, nullptr));
}

class ResourceHandle : public ::testing::Test {
protected:
    // SetUp and not a constructor, because ASSERT_TRUE can stop the test here if the attach fails.
    void SetUp() override {
        ASSERT_TRUE(DllMain(ModuleInstance(), DLL_PROCESS_ATTACH, nullptr));
        // The client's handle is put in after the attach, so the tests start from a handle that is
        // not the module's.
        m_saved = AfxGetResourceHandle();
        AfxSetResourceHandle(m_client);
    }
    // The saved handle goes back before the module is detached.
    void TearDown() override {
        AfxSetResourceHandle(m_saved);
        DllMain(ModuleInstance(), DLL_PROCESS_DETACH, nullptr);
    }
    // A made-up value that is only stored and compared; no resource is loaded through it.
    HINSTANCE m_client = reinterpret_cast<HINSTANCE>(0x5000);
    HINSTANCE m_saved = nullptr;
};

TEST_F(ResourceHandle, NestedSwitchesRestoreWhatEachFound) {
    {
        CResourceHandleSwitch outer;
        EXPECT_EQ(AfxGetResourceHandle(), KrToolsDLL.hModule);
        {
            // The inner switch finds the module's handle already set and must restore that one. If
            // it went back to the client's handle, the outer stretch would lose its resources.
            CResourceHandleSwitch inner;
            EXPECT_EQ(AfxGetResourceHandle(), KrToolsDLL.hModule);
        }
        EXPECT_EQ(AfxGetResourceHandle(), KrToolsDLL.hModule);
    }
    EXPECT_EQ(AfxGetResourceHandle(), m_client);
}

TEST_F(ResourceHandle, SwitchRestoresWhenAnExceptionPasses) {
    EXPECT_THROW(
        {
            CResourceHandleSwitch guard;
            throw std::runtime_error("failure inside the guarded stretch");
        },
        std::runtime_error);
    // The guard's destructor ran while the exception unwound the block, before EXPECT_THROW caught
    // it.
    EXPECT_EQ(AfxGetResourceHandle(), m_client);
}

}  // namespace
