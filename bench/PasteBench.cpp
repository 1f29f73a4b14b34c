// A cut and a copy of many parts under one node, through the module's paste and the platform: the
// cut moves the parts from one assembly to another in one transaction (and back, so that every
// iteration starts alike); the copy makes new parts under the other assembly (rolled back after
// each iteration). Run with 250, 500 and 1,000 parts: the time per part stays flat when the work
// grows linearly with the items.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdio>
#include <map>
#include <vector>

#include "clipboard/ClipboardExport.h"
#include "frame/KrToolsDll.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/ModelXml.h"
#include "host/headless/Views.h"
#include "host/win/resources/ResourceTable.h"

namespace {

constexpr int kMaxParts = 1'000;

struct PasteSetup {
    CComPtr<IKrUITreeView> tree;
    kr::store::Id from = 0, to = 0;
};

PasteSetup& Setup() {
    static PasteSetup setup = [] {
        PasteSetup s;
        DllMain(KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain)), DLL_PROCESS_ATTACH, nullptr);
        auto model = kr::store::LoadModelFile(std::string(KR_SOURCE_DIR) + "/sample/model.xml");
        if (!model) std::abort();
        KrPlatform& platform = KrCurrentPlatform();
        if (FAILED(platform.Open(":memory:",
                                 std::make_shared<const kr::store::Model>(std::move(model).value()))))
            std::abort();
        platform.SetCurrentUser(L"admin");
        kr::store::Database& db = *platform.Database();
        auto make = [&](const wchar_t* cls, std::wstring name) {
            kr::store::Property property{L"Name", std::move(name)};
            return db.CreateObject(cls, std::span(&property, 1)).value();
        };
        kr::store::Id product = make(L"Product", L"Bike");
        s.from = make(L"Assembly", L"From");
        s.to = make(L"Assembly", L"To");
        for (kr::store::Id a : {s.from, s.to})
            db.CreateLink({L"TopAssemblyInProd", product, L"ProductWithAssemblies", a, L"AssemblyInProduct"})
                .value();
        for (int i = 0; i < kMaxParts; ++i) {
            kr::store::Id part = make(L"Part", L"Part " + std::to_wstring(i));
            db.CreateLink(
                  {L"AssemblyStructure", s.from, L"AssemblyWithComponents", part, L"ComponentInAssembly"})
                .value();
        }
        if (FAILED(KrOpenMainWindow()) || !KrShowTree(L"TreeViewPrdTree")) std::abort();
        s.tree = KrFindTree(L"TreeViewPrdTree");
        return s;
    }();
    return setup;
}

// The first n children of the assembly's node.
std::vector<CComPtr<IKrUITreeViewNode>> FirstChildren(IKrUITreeView* pTree, const wchar_t* assembly, int n) {
    std::vector<CComPtr<IKrUITreeViewNode>> nodes;
    CComPtr<IKrUITreeViewNode> parent = KrFindNode(pTree, {L"Bike", assembly});
    CComVariant children;
    if (!parent || FAILED(parent->get_child_node(&children))) return nodes;
    CComPtr<IKrIDispatchArray> pArray;
    if (FAILED(pArray.CoCreateInstance(CLSID_KrIDispatchArray)) || FAILED(pArray->create_from(&children)))
        return nodes;
    ULONG size = 0;
    pArray->size(&size);
    for (ULONG i = 0; i < size && static_cast<int>(nodes.size()) < n; ++i) {
        CComPtr<IDispatch> element;
        pArray->get_element(static_cast<LONG>(i), &element);
        if (CComQIPtr<IKrUITreeViewNode> node{element}) nodes.push_back(node.p);
    }
    return nodes;
}

// Puts the first n parts of one assembly on the clipboard with the behaviour and pastes them onto
// the other assembly.
bool Paste(IKrUITreeView* pTree, HRESULT (*put)(IKrPlmBehaviorParameter*), const wchar_t* from,
           const wchar_t* to, int n) {
    auto nodes = FirstChildren(pTree, from, n);
    if (static_cast<int>(nodes.size()) != n) return false;
    std::vector<IKrUITreeViewNode*> raw(nodes.begin(), nodes.end());
    if (FAILED(KrSelectNodes(pTree, raw)) || FAILED(put(KrMakeBehaviorParameter(pTree)))) return false;
    CComPtr<IKrUITreeViewNode> destination = KrFindNode(pTree, {L"Bike", to});
    if (!destination || FAILED(KrSelectNodes(pTree, {destination.p}))) return false;
    return CClipboardExport::TreePaste(KrMakeBehaviorParameter(pTree)) == S_OK;
}

std::map<std::string, std::map<int, double>> g_perItem;  // benchmark -> parts -> ns per part

void BM_CutParts(benchmark::State& state) {
    PasteSetup& s = Setup();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // There and back: two cuts of n parts, each in one transaction.
        if (!Paste(s.tree, &CClipboardExport::TreeCut, L"From", L"To", n) ||
            !Paste(s.tree, &CClipboardExport::TreeCut, L"To", L"From", n))
            state.SkipWithError("the cut failed");
    }
    state.SetItemsProcessed(state.iterations() * 2 * n);
}

void BM_CopyParts(benchmark::State& state) {
    PasteSetup& s = Setup();
    kr::store::Database& db = *KrCurrentPlatform().Database();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        if (!db.Begin().ok()) state.SkipWithError("no transaction");
        if (!Paste(s.tree, &CClipboardExport::TreeCopy, L"From", L"To", n))
            state.SkipWithError("the copy failed");
        state.PauseTiming();
        if (!db.Rollback().ok()) state.SkipWithError("no roll-back");
        s.tree->refresh(KrFindNode(s.tree, {L"Bike", L"To"}), 0);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_CutParts)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyParts)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

// Prints the time per part for each size after the usual report: flat means linear.
class PerItemReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            const int parts = std::stoi(name.substr(name.find('/') + 1));
            const double ms = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1.0
                                                           : run.time_unit == benchmark::kMicrosecond ? 1e-3
                                                                                                      : 1e-6);
            const double items = name.find("Cut") != std::string::npos ? 2.0 * parts : parts;
            g_perItem[name.substr(0, name.find('/'))][parts] = ms * 1e3 / items;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, sizes] : g_perItem) {
            std::printf("%s:", name.c_str());
            for (const auto& [parts, us] : sizes) std::printf("  %d parts %.1f us/part", parts, us);
            std::printf("\n");
        }
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    PerItemReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
