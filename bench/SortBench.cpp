// The sibling compare function with thousands of stored orders: the client sorts 10,000 siblings
// whose by-hand positions are all recorded (10,000 entries), each comparison a full SortNodes
// call. Against std::sort of the same positions held as integers, in the same run: the ratio is
// the cost of a comparison through the module and the platform, and stays flat as the stored
// orders grow because the compare looks the positions up by object id instead of scanning them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <random>
#include <vector>

#include "frame/KrToolsDll.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/ModelXml.h"
#include "host/headless/Views.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/resources/ResourceTable.h"
#include "treesort/TreeViewSorter.h"

namespace {

constexpr int kSiblings = 10'000;

struct SortSetup {
    CComPtr<IKrUITreeView> tree;
    CComPtr<IKrUITreeViewNode> assembly;
    std::vector<int> positions;  // the stored positions, in node order
};

SortSetup& Setup() {
    static SortSetup setup = [] {
        SortSetup s;
        DllMain(KrInstanceOfAddress(std::bit_cast<const void*>(&DllMain)), DLL_PROCESS_ATTACH, nullptr);
        auto model = kr::store::LoadModelFile(std::string(KR_SOURCE_DIR) + "/sample/model.xml");
        if (!model) std::abort();
        KrPlatform& platform = KrCurrentPlatform();
        if (FAILED(platform.Open(":memory:",
                                 std::make_shared<const kr::store::Model>(std::move(model).value()))))
            std::abort();
        platform.SetCurrentUser(L"admin");
        // The sort store's folder (nothing is saved: the positions live in memory).
        std::filesystem::path folder = std::filesystem::temp_directory_path() / "kr-sortbench";
        std::filesystem::create_directories(folder);
        KrSystemFolders folders;
        folders.appConfig = KrNativeToWindows(folder.string());
        folders.systemUserData = folders.appConfig;
        platform.SetFolders(folders);
        kr::store::Database& db = *platform.Database();
        kr::store::Property name{L"Name", std::wstring(L"Bike")};
        kr::store::Id product = db.CreateObject(L"Product", std::span(&name, 1)).value();
        name.value = std::wstring(L"Frame");
        kr::store::Id assembly = db.CreateObject(L"Assembly", std::span(&name, 1)).value();
        if (!db.CreateLink(
                {L"TopAssemblyInProd", product, L"ProductWithAssemblies", assembly, L"AssemblyInProduct"}))
            std::abort();
        std::vector<kr::store::Id> parts;
        for (int i = 0; i < kSiblings; ++i) {
            name.value = L"Part " + std::to_wstring(i);
            parts.push_back(db.CreateObject(L"Part", std::span(&name, 1)).value());
            if (!db.CreateLink({L"AssemblyStructure", assembly, L"AssemblyWithComponents", parts.back(),
                                L"ComponentInAssembly"}))
                std::abort();
        }
        if (FAILED(KrOpenMainWindow()) || !KrShowTree(L"TreeViewPrdTree")) std::abort();
        s.tree = KrFindTree(L"TreeViewPrdTree");
        s.assembly = KrFindNode(s.tree, {L"Bike", L"Frame"});
        if (!s.assembly) std::abort();

        // Every sibling has a stored position, in an order unrelated to the node order.
        CSorterManager* manager = CTreeViewSorter::GetSortManager();
        manager->AddSortItemByHand(s.tree, s.assembly);
        CSortItemByHand* item = nullptr;
        manager->FindSortItemByHand(s.assembly, item);
        s.positions.resize(kSiblings);
        std::iota(s.positions.begin(), s.positions.end(), 1);
        std::shuffle(s.positions.begin(), s.positions.end(), std::mt19937(42));
        for (int i = 0; i < kSiblings; ++i) {
            auto* child = new CChildSortItemByHand;
            child->m_uObjID = static_cast<unsigned>(parts[static_cast<size_t>(i)]);
            child->m_strMoniker = L"Part";
            child->m_nSort = s.positions[static_cast<size_t>(i)];
            item->m_lstChild.push_back(child);
        }
        return s;
    }();
    return setup;
}

void BM_SiblingSortThroughModule(benchmark::State& state) {
    SortSetup& s = Setup();
    CSorterManager* manager = CTreeViewSorter::GetSortManager();
    long calls = 0;
    for (auto _ : state) {
        HRESULT hr = KrSortChildren(s.tree, s.assembly, [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
            ++calls;
            CComVariant answer;
            manager->SortNodes(a, b, &answer);
            return static_cast<int>(answer.lVal);
        });
        if (FAILED(hr)) state.SkipWithError("the sort failed");
    }
    state.counters["compares"] =
        benchmark::Counter(static_cast<double>(calls) / static_cast<double>(state.iterations()));
}

void BM_StdSortOfPositions(benchmark::State& state) {
    SortSetup& s = Setup();
    for (auto _ : state) {
        std::vector<int> copy = s.positions;
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

BENCHMARK(BM_SiblingSortThroughModule)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortOfPositions)->Unit(benchmark::kMicrosecond);

// Prints the ratio of the two runs after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            double ns = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1e6
                                                     : run.time_unit == benchmark::kMicrosecond ? 1e3
                                                                                                : 1.0);
            if (run.benchmark_name().find("ThroughModule") != std::string::npos) m_module = ns;
            if (run.benchmark_name().find("StdSort") != std::string::npos) m_reference = ns;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (m_module > 0 && m_reference > 0)
            std::printf("sorting %d siblings with %d stored positions: %.0f x std::sort of the positions\n",
                        kSiblings, kSiblings, m_module / m_reference);
    }

private:
    double m_module = 0, m_reference = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    KrCloseMainWindow();
    return 0;
}
