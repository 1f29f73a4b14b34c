// What the attach and lot-input tests start from: the module attached as the client attaches it,
// the test world's product (Bike > Frame > Bracket > drawing, and the Manual), the main window
// with the product tree, the client's system folder (with the document store) in a temporary
// folder, and empty UI events and log lines.
#pragma once

#include <bit>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/KrToolsDll.h"
#include "host/headless/LogCapture.h"
#include "host/headless/UiDriver.h"
#include "host/headless/Views.h"
#include "host/plm/session/Platform.h"
#include "host/win/resources/ResourceTable.h"
#include "support/TestFolder.h"
#include "support/World.h"

// Every log line since the last clear, one after the other.
inline std::wstring KrLogText() {
    std::wstring text;
    for (const KrLogLine& line : KrLogLines()) text += line.text;
    return text;
}

class AttachScene {
public:
    explicit AttachScene(std::wstring user = L"admin") : m_world(std::move(user)) {
        m_module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
        m_attached = DllMain(m_module, DLL_PROCESS_ATTACH, nullptr) != FALSE;
        KrSystemFolders folders;
        folders.system = m_folder.Windows("system");
        m_folder.MakeFolder("system");
        KrCurrentPlatform().SetFolders(folders);
        m_product = m_world.MakeProduct();
        m_tree = KrFindTree(L"TreeViewPrdTree");
        KrClearUiEvents();
        KrClearLogLines();
    }
    ~AttachScene() {
        KrCurrentPlatform().SetFolders({});
        if (m_attached) DllMain(m_module, DLL_PROCESS_DETACH, nullptr);
    }
    AttachScene(const AttachScene&) = delete;
    AttachScene& operator=(const AttachScene&) = delete;

    bool Ready() const { return m_attached && m_window.Result() == S_OK && m_tree; }

    // A file in the test folder ("in/a.dwg"), in the module's form.
    std::wstring File(const std::string& relative, const std::string& bytes = "content") const {
        m_folder.Write(relative, bytes);
        return m_folder.Windows(relative);
    }

    // A stored property as text ("" when the object has none).
    std::wstring Property(kr::store::Id id, std::wstring_view name) const {
        auto value = m_world.Db().GetProperty(id, name);
        return value ? kr::store::FormatValue(*value) : std::wstring();
    }

    // The objects that the owner's links of the class lead to (end B), in link order.
    std::vector<kr::store::Id> Children(kr::store::Id owner, std::wstring_view linkClass) const {
        return m_world.Children(owner, linkClass);
    }

    static std::vector<KrUiEvent> Shown(KrUiEvent::Kind kind) {
        std::vector<KrUiEvent> shown;
        for (auto& e : KrUiEvents())
            if (e.kind == kind) shown.push_back(e);
        return shown;
    }

    KrTestFolder m_folder;
    KrTestWorld m_world;
    KrTestWorld::Product m_product{};
    KrMainWindowScope m_window;
    CComPtr<IKrUITreeView> m_tree;
    HINSTANCE m_module = nullptr;

private:
    bool m_attached = false;
};
