// What the report wizard's tests share: the module attached, the UI in English, and the client's
// folders (program, configuration, user data, system configuration) in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "frame/KrToolsDll.h"
#include "host/headless/Platform.h"
#include "host/headless/UiDriver.h"
#include "host/plm/session/Platform.h"
#include "host/testing/Resources.h"
#include "host/win/resources/ResourceTable.h"
#include "support/TestFolder.h"

class BomSheetFixture : public ::testing::Test {
protected:
    // A fixture's own set-up goes on from here, and ends with ClearRecords().
    void SetUp() override {
        m_module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
        ASSERT_TRUE(DllMain(m_module, DLL_PROCESS_ATTACH, nullptr));
        KrSystemFolders folders;
        folders.application = W(L"\\apps\\krclient\\bin");
        folders.appConfig = W(L"\\config");
        folders.appUserData = W(L"\\user");
        folders.systemConfig = W(L"\\sys\\config");
        KrCurrentPlatform().SetFolders(folders);
    }
    void TearDown() override {
        KrCurrentPlatform().SetFolders({});
        DllMain(m_module, DLL_PROCESS_DETACH, nullptr);
    }

    // What the set-up showed or collected is no part of a test.
    static void ClearRecords() {
        KrClearUiEvents();
        KrClearShownErrors();
        KrClearCollectedErrors();
    }

    std::wstring W(const std::wstring& relative) const { return m_folder.Windows() + relative; }

    KrTestFolder m_folder;
    HINSTANCE m_module{};
    KrUILanguageScope m_english{0x0409};
};
