// The client's sort of siblings whose by-hand positions are all recorded, each comparison a full
// SortNodes call, at 1,000, 10,000 and 100,000 siblings. Every iteration sorts freshly shuffled
// siblings, and the reference, std::sort of the same positions held as integers, sorts freshly
// shuffled positions: the ratio is the cost of a comparison through the module and the platform.
// The compare remembers what it read for a parent while nothing changes; a second run changes the
// stored orders before every sort, so that each sort reads the parent and every place anew.
// A last pair measures the host's sort alone: the client's sort with a compare that only reads
// the nodes' positions, against std::stable_sort of the same node objects with the same compare.
// A second reference, std::sort of the node objects by the positions read through them, shows
// what reaching scattered node objects costs at each size by itself.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "frame/KrToolsDll.h"
#include "host/plm/session/Platform.h"
#include "host/plm/views/UiTreeModel.h"
#include "host/plm/store/ModelXml.h"
#include "host/headless/Views.h"
#include "host/win/kernel/PathLayer.h"
#include "host/win/resources/ResourceTable.h"
#include "treesort/TreeViewSorter.h"

namespace {

constexpr int kSizes[] = {1'000, 10'000, 100'000};
constexpr int kShuffles = 8;  // shuffled inputs taken in turn, made before the timing

using NodeCompare = std::function<int(IKrUITreeViewNode*, IKrUITreeViewNode*)>;

struct Siblings {
    CComPtr<IKrUITreeViewNode> parent;
    std::vector<int> byNodeId;                          // stored position by node id
    std::vector<CComPtr<IKrUITreeViewNode>> nodes;      // the children, in node order
    std::vector<std::vector<int>> shuffledPositions;    // for std::sort
    std::vector<std::vector<int>> shuffleKeys;          // by node id, for the client's shuffles
};

struct SortSetup {
    CComPtr<IKrUITreeView> tree;
    std::map<int, Siblings> bySize;
};

int NodeId(IKrUITreeViewNode* pNode) {
    LONG_PTR id = 0;
    pNode->get_node_id(&id);
    return static_cast<int>(id);
}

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
        std::map<int, std::vector<kr::store::Id>> parts;
        for (int n : kSizes) {
            name.value = L"Frame " + std::to_wstring(n);
            kr::store::Id assembly = db.CreateObject(L"Assembly", std::span(&name, 1)).value();
            if (!db.CreateLink({L"TopAssemblyInProd", product, L"ProductWithAssemblies", assembly,
                                L"AssemblyInProduct"}))
                std::abort();
            for (int i = 0; i < n; ++i) {
                name.value = L"Part " + std::to_wstring(i);
                parts[n].push_back(db.CreateObject(L"Part", std::span(&name, 1)).value());
                if (!db.CreateLink({L"AssemblyStructure", assembly, L"AssemblyWithComponents", parts[n].back(),
                                    L"ComponentInAssembly"}))
                    std::abort();
            }
        }
        if (FAILED(KrOpenMainWindow()) || !KrShowTree(L"TreeViewPrdTree")) std::abort();
        s.tree = KrFindTree(L"TreeViewPrdTree");
        CSorterManager* manager = CTreeViewSorter::GetSortManager();
        std::mt19937 random(42);
        for (int n : kSizes) {
            Siblings& sib = s.bySize[n];
            sib.parent = KrFindNode(s.tree, {L"Bike", (L"Frame " + std::to_wstring(n)).c_str()});
            if (!sib.parent) std::abort();
            // Every sibling has a stored position, in an order unrelated to the node order.
            manager->AddSortItemByHand(s.tree, sib.parent);
            CSortItemByHand* item = nullptr;
            manager->FindSortItemByHand(sib.parent, item);
            if (item == nullptr) std::abort();
            std::vector<int> positions(static_cast<size_t>(n));
            std::iota(positions.begin(), positions.end(), 1);
            std::shuffle(positions.begin(), positions.end(), random);
            for (int i = 0; i < n; ++i) {
                auto* child = new CChildSortItemByHand;
                child->m_uObjID = static_cast<unsigned>(parts[n][static_cast<size_t>(i)]);
                child->m_strMoniker = L"Part";
                child->m_nSort = positions[static_cast<size_t>(i)];
                item->m_lstChild.push_back(child);
            }
            std::shared_ptr<KrTreeModel> tree = KrTreeModelOf(s.tree);
            std::vector<KrNodeHandle> children;
            if (FAILED(tree->Children(tree->HandleOf(sib.parent), children))) std::abort();
            for (KrNodeHandle child : children) {
                CComPtr<IKrUITreeViewNode> node;
                if (FAILED(tree->NodeObject(child, &node))) std::abort();
                sib.nodes.push_back(node);
            }
            if (sib.nodes.size() != static_cast<size_t>(n)) std::abort();
            int maxId = 0;
            for (auto& node : sib.nodes) maxId = std::max(maxId, NodeId(node));
            sib.byNodeId.assign(static_cast<size_t>(maxId) + 1, 0);
            for (int i = 0; i < n; ++i) sib.byNodeId[static_cast<size_t>(NodeId(sib.nodes[static_cast<size_t>(i)]))] = positions[static_cast<size_t>(i)];
            for (int k = 0; k < kShuffles; ++k) {
                std::shuffle(positions.begin(), positions.end(), random);
                sib.shuffledPositions.push_back(positions);
                std::vector<int> keys(sib.byNodeId.size());
                std::iota(keys.begin(), keys.end(), 0);
                std::shuffle(keys.begin(), keys.end(), random);
                sib.shuffleKeys.push_back(std::move(keys));
            }
        }
        // One sort of each parent before the timing: the nodes' object sets are made on first use.
        for (auto& [n, sib] : s.bySize)
            KrSortChildren(s.tree, sib.parent, [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
                CComVariant answer;
                manager->SortNodes(a, b, &answer);
                return static_cast<int>(answer.lVal);
            });
        return s;
    }();
    return setup;
}

// Puts the children in a fresh random order (outside the timing).
void Shuffle(SortSetup& s, Siblings& sib, int64_t round) {
    const std::vector<int>& keys = sib.shuffleKeys[static_cast<size_t>(round % kShuffles)];
    KrSortChildren(s.tree, sib.parent, [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
        return keys[static_cast<size_t>(NodeId(a))] - keys[static_cast<size_t>(NodeId(b))];
    });
}

void BM_SiblingSortThroughModule(benchmark::State& state) {
    SortSetup& s = Setup();
    Siblings& sib = s.bySize[static_cast<int>(state.range(0))];
    CSorterManager* manager = CTreeViewSorter::GetSortManager();
    long calls = 0;
    int64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Shuffle(s, sib, round++);
        state.ResumeTiming();
        HRESULT hr = KrSortChildren(s.tree, sib.parent, [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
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

// The same, with a change of the stored orders before each sort (the parent registered again), so
// that the compare reads the parent's item and every sibling's place anew.
void BM_SiblingSortAfterAChange(benchmark::State& state) {
    SortSetup& s = Setup();
    Siblings& sib = s.bySize[static_cast<int>(state.range(0))];
    CSorterManager* manager = CTreeViewSorter::GetSortManager();
    int64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Shuffle(s, sib, round++);
        manager->AddSortItemByHand(s.tree, sib.parent);
        state.ResumeTiming();
        HRESULT hr = KrSortChildren(s.tree, sib.parent, [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
            CComVariant answer;
            manager->SortNodes(a, b, &answer);
            return static_cast<int>(answer.lVal);
        });
        if (FAILED(hr)) state.SkipWithError("the sort failed");
    }
}

void BM_StdSortOfPositions(benchmark::State& state) {
    Siblings& sib = Setup().bySize[static_cast<int>(state.range(0))];
    int64_t round = 0;
    for (auto _ : state) {
        std::vector<int> copy = sib.shuffledPositions[static_cast<size_t>(round++ % kShuffles)];
        std::sort(copy.begin(), copy.end());
        benchmark::DoNotOptimize(copy.data());
    }
}

// The compare both sorts below use: the stored positions of the two nodes.
NodeCompare PositionCompare(const Siblings& sib) {
    return [&sib](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
        return sib.byNodeId[static_cast<size_t>(NodeId(a))] - sib.byNodeId[static_cast<size_t>(NodeId(b))];
    };
}

void BM_HostSortOfNodes(benchmark::State& state) {
    SortSetup& s = Setup();
    Siblings& sib = s.bySize[static_cast<int>(state.range(0))];
    NodeCompare compare = PositionCompare(sib);
    int64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Shuffle(s, sib, round++);
        state.ResumeTiming();
        if (FAILED(KrSortChildren(s.tree, sib.parent, compare))) state.SkipWithError("the sort failed");
    }
}

void BM_StdStableSortOfNodes(benchmark::State& state) {
    Siblings& sib = Setup().bySize[static_cast<int>(state.range(0))];
    NodeCompare compare = PositionCompare(sib);
    std::vector<std::vector<IKrUITreeViewNode*>> shuffled;
    for (const std::vector<int>& keys : sib.shuffleKeys) {
        std::vector<IKrUITreeViewNode*> nodes(sib.nodes.begin(), sib.nodes.end());
        std::sort(nodes.begin(), nodes.end(), [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
            return keys[static_cast<size_t>(NodeId(a))] < keys[static_cast<size_t>(NodeId(b))];
        });
        shuffled.push_back(std::move(nodes));
    }
    int64_t round = 0;
    for (auto _ : state) {
        std::vector<IKrUITreeViewNode*> nodes = shuffled[static_cast<size_t>(round++ % kShuffles)];
        std::stable_sort(nodes.begin(), nodes.end(),
                         [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) { return compare(a, b) < 0; });
        benchmark::DoNotOptimize(nodes.data());
    }
}

// std::sort of the node objects, each compare reading the two positions through the nodes.
void BM_StdSortThroughNodes(benchmark::State& state) {
    Siblings& sib = Setup().bySize[static_cast<int>(state.range(0))];
    std::vector<std::vector<IKrUITreeViewNode*>> shuffled;
    for (const std::vector<int>& keys : sib.shuffleKeys) {
        std::vector<IKrUITreeViewNode*> nodes(sib.nodes.begin(), sib.nodes.end());
        std::sort(nodes.begin(), nodes.end(), [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
            return keys[static_cast<size_t>(NodeId(a))] < keys[static_cast<size_t>(NodeId(b))];
        });
        shuffled.push_back(std::move(nodes));
    }
    int64_t round = 0;
    for (auto _ : state) {
        std::vector<IKrUITreeViewNode*> nodes = shuffled[static_cast<size_t>(round++ % kShuffles)];
        std::sort(nodes.begin(), nodes.end(), [&](IKrUITreeViewNode* a, IKrUITreeViewNode* b) {
            return sib.byNodeId[static_cast<size_t>(NodeId(a))] < sib.byNodeId[static_cast<size_t>(NodeId(b))];
        });
        benchmark::DoNotOptimize(nodes.data());
    }
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
}

BENCHMARK(BM_SiblingSortThroughModule)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SiblingSortAfterAChange)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortOfPositions)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HostSortOfNodes)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdStableSortOfNodes)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdSortThroughNodes)->Apply(Sizes)->Unit(benchmark::kMicrosecond);

// Prints, per size, the ratios of the runs (with repetitions, of their medians) after the usual
// report, and the module's sort per n log2 n relative to its figure at the smallest size (1.0
// everywhere is n log n growth), beside the same growth of std::sort of the positions and of
// std::sort through the node objects.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || (run.repetitions > 1 && run.aggregate_name != "median")) continue;
            double ns = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1e6
                                                     : run.time_unit == benchmark::kMicrosecond ? 1e3
                                                                                                : 1.0);
            std::string name = run.run_name.str();
            int n = std::stoi(name.substr(name.rfind('/') + 1));
            m_figures[name.substr(0, name.rfind('/'))][n] = ns;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto& module = m_figures["BM_SiblingSortThroughModule"];
        auto& changed = m_figures["BM_SiblingSortAfterAChange"];
        auto& reference = m_figures["BM_StdSortOfPositions"];
        auto& host = m_figures["BM_HostSortOfNodes"];
        auto& stable = m_figures["BM_StdStableSortOfNodes"];
        auto& through = m_figures["BM_StdSortThroughNodes"];
        double base = 0, referenceBase = 0, throughBase = 0;
        std::printf("\n%9s  %-33s %-33s %-31s %-26s %s\n", "siblings", "module sort / std::sort",
                    "after a change / std::sort", "host sort / std::stable_sort", "module per n log2 n",
                    "growth per n log2 n: std::sort, std::sort through the nodes");
        for (int n : kSizes) {
            if (!module.count(n) || !changed.count(n) || !reference.count(n) || !host.count(n) ||
                !stable.count(n) || !through.count(n))
                continue;
            const double nLogN = n * std::log2(static_cast<double>(n));
            double perNLogN = module[n] / nLogN;
            if (base == 0) {
                base = perNLogN;
                referenceBase = reference[n] / nLogN;
                throughBase = through[n] / nLogN;
            }
            std::printf("%9d  %8.2f ms / %6.0f us = %5.1fx  %8.2f ms / %6.0f us = %5.1fx  %7.0f us / %6.0f us = %3.1fx"
                        "  %6.1f ns (%.2f x at %d)  %.2f x, %.2f x\n",
                        n, module[n] / 1e6, reference[n] / 1e3, module[n] / reference[n], changed[n] / 1e6,
                        reference[n] / 1e3, changed[n] / reference[n], host[n] / 1e3, stable[n] / 1e3,
                        host[n] / stable[n], perNLogN, perNLogN / base, kSizes[0], reference[n] / nLogN / referenceBase,
                        through[n] / nLogN / throughBase);
        }
    }

private:
    std::map<std::string, std::map<int, double>> m_figures;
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
