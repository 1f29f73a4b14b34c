// The world of the template tests: a platform session, a temporary data root with the store's
// server folder ("server") and the two local units (system user data "sys", application user data
// "app"), the module loaded, and helpers to read what ended up where.
#pragma once

#include <gtest/gtest.h>

#include <afxwin.h>
#include <windows.h>

#include <bit>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frame/KrToolsDll.h"
#include "host/headless/LogCapture.h"
#include "host/headless/Platform.h"
#include "host/testing/TemplateStore.h"
#include "host/headless/UiDriver.h"
#include "host/win/resources/ResourceTable.h"
#include "support/TestFolder.h"
#include "support/World.h"

class TemplateTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
        ASSERT_TRUE(DllMain(m_module, DLL_PROCESS_ATTACH, nullptr));
        for (const char* f : {"server/template", "sys", "app", "outside"})
            std::filesystem::create_directories(m_root.PathOf(f));
        KrClearLogLines();
        KrClearUiEvents();
        KrClearCollectedErrors();
    }
    void TearDown() override { DllMain(m_module, DLL_PROCESS_DETACH, nullptr); }

    // A path below the data root as the module writes it.
    std::wstring W(const std::string& rel) const {
        std::wstring path = m_root.Windows();
        if (!rel.empty()) path += L"\\" + std::wstring(rel.begin(), rel.end());
        for (auto& c : path)
            if (c == L'/') c = L'\\';
        return path;
    }
    void Write(const std::string& rel, const std::string& bytes) const { m_root.Write(rel, bytes); }
    std::string Read(const std::string& rel) const { return m_root.Read(rel); }
    bool Exists(const std::string& rel) const { return m_root.Exists(rel); }

    static std::string VersionXml(const std::string& version) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVER_SETTING>\n\t<liveupdate "
               "name=\"template\" version=\"" +
               version + "\"/>\n</SERVER_SETTING>\n";
    }
    // The version attribute of a version file (empty when there is none).
    std::string VersionIn(const std::string& rel) const {
        std::string text = Read(rel);
        size_t at = text.find("version=\"", text.find("<liveupdate"));
        if (at == std::string::npos) return {};
        at += 9;
        return text.substr(at, text.find('"', at) - at);
    }
    // Every file below a folder: relative path -> content.
    std::map<std::string, std::string> Tree(const std::string& rel) const;
    // Whether some log line contains the text.
    static bool Logged(const std::wstring& text) {
        for (const KrLogLine& line : KrLogLines())
            if (line.text.find(text) != std::wstring::npos) return true;
        return false;
    }
    static size_t MessageBoxes() {
        size_t n = 0;
        for (const KrUiEvent& e : KrUiEvents()) n += e.kind == KrUiEvent::Kind::MessageBox;
        return n;
    }

    KrTestWorld m_world;
    KrTestFolder m_root;
    KrTemplateFoldersScope m_folders{[this](KrSystemFolders& f) {
        f.templateServer = W("server");
        f.systemUserData = W("sys");
        f.appUserData = W("app");
    }};
    HINSTANCE m_module = nullptr;
};

// A progress bar and a status text lent to a transfer, recording what the transfer did to them.
class ProgressSpy {
public:
    ProgressSpy();
    ~ProgressSpy();
    ProgressSpy(const ProgressSpy&) = delete;
    ProgressSpy& operator=(const ProgressSpy&) = delete;

    CProgressCtrl* Bar() { return &m_bar; }
    CWnd* Status() { return &m_status; }
    // "range 1..4", "step", "text a.txt", in order.
    std::vector<std::wstring> events;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    CProgressCtrl m_bar;
    CWnd m_status;
    WNDPROC m_barProc = nullptr;
    WNDPROC m_statusProc = nullptr;
};
