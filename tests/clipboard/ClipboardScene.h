// What every clipboard test starts from: the module attached as the client attaches it, the test
// world's product (Bike > Frame > Bracket > drawing, and the Manual) with "admin" logged on, the
// main window with the product tree, and empty clipboards, UI events and log lines.
#pragma once

#include <bit>
#include <initializer_list>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "frame/KrToolsDll.h"
#include "host/headless/LogCapture.h"
#include "host/headless/UiDriver.h"
#include "host/headless/Views.h"
#include "host/win/resources/ResourceTable.h"
#include "support/World.h"

class ClipboardScene {
public:
    ClipboardScene() {
        m_module = KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain));
        m_attached = DllMain(m_module, DLL_PROCESS_ATTACH, nullptr) != FALSE;
        m_product = m_world.MakeProduct();
        m_tree = KrFindTree(L"TreeViewPrdTree");
        KrResetClipboards();
        KrClearUiEvents();
        KrClearLogLines();
    }
    ~ClipboardScene() {
        if (m_attached) DllMain(m_module, DLL_PROCESS_DETACH, nullptr);
    }
    ClipboardScene(const ClipboardScene&) = delete;
    ClipboardScene& operator=(const ClipboardScene&) = delete;

    // The module is attached, and the main window and its product tree are there.
    bool Ready() const { return m_attached && m_window.Result() == S_OK && m_tree; }

    CComPtr<IKrUITreeViewNode> Node(std::initializer_list<std::wstring_view> labels) {
        auto node = KrFindNode(m_tree, labels);
        EXPECT_TRUE(node) << "no such node";
        return node;
    }
    static std::vector<KrUiEvent> MessageBoxes() {
        std::vector<KrUiEvent> boxes;
        for (auto& e : KrUiEvents())
            if (e.kind == KrUiEvent::Kind::MessageBox) boxes.push_back(e);
        return boxes;
    }

    KrTestWorld m_world{L"admin"};
    KrTestWorld::Product m_product{};
    KrMainWindowScope m_window;
    CComPtr<IKrUITreeView> m_tree;
    HINSTANCE m_module = nullptr;

private:
    bool m_attached = false;
};
