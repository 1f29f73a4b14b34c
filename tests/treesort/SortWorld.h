// A product with an assembly of four parts, shown in the product tree of the client's main
// window, the module attached, and the client folders in a fresh temporary folder. The sort
// manager starts empty and not loaded.
//
//   Bike > Frame > Bracket, Bolt, Nut, Washer (node order), Documents > Manual, Guide
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "frame/KrToolsDll.h"
#include "host/plm/meta/ParamValues.h"
#include "host/plm/session/Platform.h"
#include "host/headless/LogCapture.h"
#include "host/headless/Views.h"
#include "host/win/resources/ResourceTable.h"
#include "support/TestFolder.h"
#include "support/World.h"
#include "SortClient.h"
#include "treesort/TreeViewSorter.h"

class SortWorld : public ::testing::Test {
protected:
    void SetUp() override {
        m_module = AttachSortClient(m_folder);
        ASSERT_NE(m_module, nullptr);
        m_p = m_world.MakeProduct();
        m_bolt = AddPart(L"Bolt", L"P-104", 3);
        m_nut = AddPart(L"Nut", L"P-102", 1);
        m_washer = AddPart(L"Washer", L"P-103", 2);
        m_guide = m_world.Make(L"Document", L"Guide", L"DOC-2");
        m_world.Link(L"ProductDocument", m_p.product, m_guide);
        // Start from an empty, unloaded manager (it is the module's one instance).
        CSorterManager& manager = CTreeViewSorter::m_SorterManager;
        manager.Load();
        manager.m_bLoaded = FALSE;
        OpenWindow();
        KrClearLogLines();
    }
    void TearDown() override {
        KrCloseMainWindow();
        DetachSortClient(m_module);
    }

    kr::store::Id AddPart(const wchar_t* name, const wchar_t* code, int serial) {
        kr::store::Id part = m_world.Make(L"Part", name, code);
        m_world.Link(L"AssemblyStructure", m_p.assembly, part,
                     {{L"AssemblyQuantity", 1}, {L"SerialNO", serial}});
        return part;
    }
    // A new main window: the trees read everything again, as after a restart of the client.
    void OpenWindow() {
        ASSERT_EQ(KrOpenMainWindow(), S_OK);
        ASSERT_TRUE(KrShowTree(L"TreeViewPrdTree"));
        m_tree = KrFindTree(L"TreeViewPrdTree");
        ASSERT_TRUE(m_tree);
    }
    CComPtr<IKrUITreeViewNode> Node(std::initializer_list<std::wstring_view> labels) {
        auto node = KrFindNode(m_tree, labels);
        EXPECT_TRUE(node) << "no such node";
        return node;
    }
    void Select(std::initializer_list<std::wstring_view> labels) {
        auto node = Node(labels);
        ASSERT_EQ(KrSelectNodes(m_tree, {node.p}), S_OK);
    }
    std::vector<std::wstring> Shown(std::initializer_list<std::wstring_view> parent) {
        return KrDisplayedLabels(m_tree, Node(parent));
    }
    std::string StorePath() const { return m_folder.PathOf("config/bufdata/sort.xml"); }

    HINSTANCE m_module = nullptr;
    KrTestFolder m_folder;
    KrTestWorld m_world{L"admin"};
    KrTestWorld::Product m_p{};
    kr::store::Id m_bolt = 0, m_nut = 0, m_washer = 0, m_guide = 0;
    CComPtr<IKrUITreeView> m_tree;
};

using Labels = std::vector<std::wstring>;
