// A cut and a copy of many parts under one node, through the module's paste and the platform,
// each beside a plain SQLite program that writes the same rows in one transaction (PasteReference).
// The cut moves the parts of one assembly to another that already has siblings (timed), and
// back (not timed), so that every iteration starts alike; the copy makes new parts under the other
// assembly and is rolled back after each iteration. The table at the end gives the time per part
// by the number of parts and of siblings at the destination, with the reference and the ratio:
// flat columns mean that the cost grows linearly with the parts and not with the siblings.
// The ratio takes the reference run between the iterations of the cut or copy itself (untimed
// there, timed by itself), so that both meet the same load of a busy machine; the reference's
// own benchmarks give it once more, run alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "PasteReference.h"
#include "clipboard/ClipboardExport.h"
#include "frame/KrToolsDll.h"
#include "host/plm/session/Platform.h"
#include "host/plm/store/ModelXml.h"
#include "host/headless/Views.h"
#include "host/win/resources/ResourceTable.h"

namespace {

constexpr int kParts[] = {250, 1'000, 4'000};
constexpr int kSiblings[] = {10, 1'000, 4'000};

// The assembly that holds the parts to cut or copy, and the one that receives them.
std::wstring SourceName(int parts) { return L"From " + std::to_wstring(parts); }
std::wstring DestinationName(int siblings) { return L"To " + std::to_wstring(siblings); }

struct PasteSetup {
    CComPtr<IKrUITreeView> tree;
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
        if (!db.Begin().ok()) std::abort();
        auto make = [&](const wchar_t* cls, std::wstring name) {
            kr::store::Property property{L"Name", std::move(name)};
            return db.CreateObject(cls, std::span(&property, 1)).value();
        };
        int number = 0;
        auto addParts = [&](kr::store::Id assembly, int n) {
            for (int i = 0; i < n; ++i) {
                kr::store::Id part = make(L"Part", L"Part " + std::to_wstring(number++));
                kr::store::NewLink link{L"AssemblyStructure", assembly, L"AssemblyWithComponents", part,
                                        L"ComponentInAssembly"};
                link.attributes.push_back({L"AssemblyQuantity", kr::store::Value(1)});
                db.CreateLink(link).value();
            }
        };
        kr::store::Id product = make(L"Product", L"Bike");
        auto addAssembly = [&](const std::wstring& name, int parts) {
            kr::store::Id a = make(L"Assembly", name);
            db.CreateLink({L"TopAssemblyInProd", product, L"ProductWithAssemblies", a, L"AssemblyInProduct"})
                .value();
            addParts(a, parts);
        };
        for (int parts : kParts) addAssembly(SourceName(parts), parts);
        for (int siblings : kSiblings) addAssembly(DestinationName(siblings), siblings);
        if (!db.Commit().ok()) std::abort();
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
bool Paste(IKrUITreeView* pTree, HRESULT (*put)(IKrPlmBehaviorParameter*), const std::wstring& from,
           const std::wstring& to, int n) {
    auto nodes = FirstChildren(pTree, from.c_str(), n);
    if (static_cast<int>(nodes.size()) != n) return false;
    std::vector<IKrUITreeViewNode*> raw(nodes.begin(), nodes.end());
    if (FAILED(KrSelectNodes(pTree, raw)) || FAILED(put(KrMakeBehaviorParameter(pTree)))) return false;
    CComPtr<IKrUITreeViewNode> destination = KrFindNode(pTree, {L"Bike", to});
    if (!destination || FAILED(KrSelectNodes(pTree, {destination.p}))) return false;
    return CClipboardExport::TreePaste(KrMakeBehaviorParameter(pTree)) == S_OK;
}

// The destination shows its children, as it would where the user drops the parts.
void ShowDestination(IKrUITreeView* pTree, const std::wstring& to) { FirstChildren(pTree, to.c_str(), 0); }

struct Figure {
    double us = 0, referenceUs = 0, aloneUs = 0, statements = 0;
};
std::map<std::string, std::map<std::pair<int, int>, Figure>> g_figures;  // kind -> (parts, siblings)

// The reference's time of one step, in microseconds, run while the subject's timing is paused.
template <class Step>
double ReferenceMicros(Step step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// The counters of a subject's run: statements and the interleaved reference's time, per part.
void SetPerPartCounters(benchmark::State& state, int n, std::uint64_t statements, double referenceUs) {
    const double parts = static_cast<double>(state.iterations() * n);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["statements"] = static_cast<double>(statements) / parts;
    state.counters["reference_us"] = referenceUs / parts;
}

void BM_Cut(benchmark::State& state) {
    PasteSetup& s = Setup();
    const int n = static_cast<int>(state.range(0));
    const std::wstring from = SourceName(n), to = DestinationName(static_cast<int>(state.range(1)));
    ShowDestination(s.tree, to);
    kr::store::Database& db = *KrCurrentPlatform().Database();
    PasteReference reference(n, static_cast<int>(state.range(1)));
    std::uint64_t statements = 0;
    double referenceUs = 0;
    for (auto _ : state) {
        const std::uint64_t before = db.StatementCount();
        if (!Paste(s.tree, &CClipboardExport::TreeCut, from, to, n)) state.SkipWithError("the cut failed");
        statements += db.StatementCount() - before;
        state.PauseTiming();
        if (!Paste(s.tree, &CClipboardExport::TreeCut, to, from, n))
            state.SkipWithError("the cut back failed");
        referenceUs += ReferenceMicros([&] { reference.CutToDestination(n); });
        reference.CutBack(n);
        state.ResumeTiming();
    }
    SetPerPartCounters(state, n, statements, referenceUs);
}

void BM_CutReference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    PasteReference reference(n, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        reference.CutToDestination(n);
        state.PauseTiming();
        reference.CutBack(n);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_Copy(benchmark::State& state) {
    PasteSetup& s = Setup();
    kr::store::Database& db = *KrCurrentPlatform().Database();
    const int n = static_cast<int>(state.range(0));
    const std::wstring from = SourceName(n), to = DestinationName(static_cast<int>(state.range(1)));
    ShowDestination(s.tree, to);
    PasteReference reference(n, static_cast<int>(state.range(1)));
    std::uint64_t statements = 0;
    double referenceUs = 0;
    for (auto _ : state) {
        if (!db.Begin().ok()) state.SkipWithError("no transaction");
        const std::uint64_t before = db.StatementCount();
        if (!Paste(s.tree, &CClipboardExport::TreeCopy, from, to, n)) state.SkipWithError("the copy failed");
        statements += db.StatementCount() - before;
        state.PauseTiming();
        if (!db.Rollback().ok()) state.SkipWithError("no roll-back");
        s.tree->refresh(KrFindNode(s.tree, {L"Bike", to}), 0);
        referenceUs += ReferenceMicros([&] { reference.CopyToDestination(n); });
        reference.Undo();
        state.ResumeTiming();
    }
    SetPerPartCounters(state, n, statements, referenceUs);
}

void BM_CopyReference(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    PasteReference reference(n, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        reference.CopyToDestination(n);
        state.PauseTiming();
        reference.Undo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// All the parts of an assembly of 250 to 4,000, onto an assembly with 10 to 4,000 parts already.
// Parts by siblings at the destination: every part count with few and with many siblings, and the
// middle part count with every sibling count.
void Sizes(benchmark::internal::Benchmark* b) {
    for (int parts : {250, 1'000, 4'000})
        for (int siblings : {10, 4'000}) b->Args({parts, siblings});
    b->Args({1'000, 1'000});
    b->ArgNames({"parts", "siblings"});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Cut)->Apply(Sizes);
BENCHMARK(BM_CutReference)->Apply(Sizes);
BENCHMARK(BM_Copy)->Apply(Sizes);
BENCHMARK(BM_CopyReference)->Apply(Sizes);

// Prints the time per part for each size after the usual report, beside the reference's.
class PerItemReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions (--benchmark_repetitions, best with random interleaving on a busy
            // machine) the table takes the median.
            if (run.repetitions > 1 && run.aggregate_name != "median") continue;
            // "BM_Cut/parts:250/siblings:10"
            const std::string name = run.run_name.str();
            std::string kind = name.substr(3, name.find('/') - 3);
            const bool reference = kind.ends_with("Reference");
            if (reference) kind.resize(kind.size() - 9);
            const size_t p = name.find("parts:"), q = name.find("siblings:");
            if (p == std::string::npos || q == std::string::npos) continue;
            const int parts = std::stoi(name.substr(p + 6)), siblings = std::stoi(name.substr(q + 9));
            const double ms = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond   ? 1.0
                                                           : run.time_unit == benchmark::kMicrosecond ? 1e-3
                                                                                                      : 1e-6);
            Figure& f = g_figures[kind][{parts, siblings}];
            (reference ? f.aloneUs : f.us) = ms * 1e3 / parts;
            if (!reference) {
                if (auto it = run.counters.find("statements"); it != run.counters.end()) f.statements = it->second;
                if (auto it = run.counters.find("reference_us"); it != run.counters.end()) f.referenceUs = it->second;
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [kind, sizes] : g_figures) {
            std::printf("\n%s, per part (SQLite: run between the iterations; alone: its own benchmark):\n"
                        "%8s %9s %12s %14s %8s %13s %8s %11s\n",
                        kind.c_str(), "parts", "siblings", "us/part", "SQLite us/part", "ratio", "SQLite alone",
                        "ratio", "statements");
            for (const auto& [size, f] : sizes)
                std::printf("%8d %9d %12.1f %14.2f %7.1fx %13.2f %7.1fx %11.1f\n", size.first, size.second, f.us,
                            f.referenceUs, f.referenceUs > 0 ? f.us / f.referenceUs : 0.0, f.aloneUs,
                            f.aloneUs > 0 ? f.us / f.aloneUs : 0.0, f.statements);
        }
    }
};

// With KR_PASTE_PROFILE set: one cut and one copy of n parts onto m siblings (KR_PASTE_SIZE "n,m",
// one of the benchmark's sizes; 1,000 onto 1,000 without it), with the statements each ran per
// part, by their SQL, most frequent first.
std::pair<int, int> ProfileSize() {
    const char* size = std::getenv("KR_PASTE_SIZE");
    int n = 1'000, m = 1'000;
    if (size && std::sscanf(size, "%d,%d", &n, &m) != 2) n = m = 1'000;
    return {n, m};
}

void PrintProfile() {
    PasteSetup& s = Setup();
    kr::store::Database& db = *KrCurrentPlatform().Database();
    const auto [n, siblings] = ProfileSize();
    const std::wstring from = SourceName(n), to = DestinationName(siblings);
    ShowDestination(s.tree, to);
    auto print = [&](const char* what, auto run) {
        std::unordered_map<const char*, std::uint64_t> profile;
        db.SetStatementProfile(&profile);
        const bool ok = run();
        db.SetStatementProfile(nullptr);
        std::vector<std::pair<std::uint64_t, const char*>> rows;
        for (const auto& [sql, count] : profile) rows.emplace_back(count, sql);
        std::sort(rows.rbegin(), rows.rend());
        std::printf("\n%s of %d parts%s, statements per part:\n", what, n, ok ? "" : " (failed)");
        for (const auto& [count, sql] : rows) std::printf("%8.2f  %.150s\n", static_cast<double>(count) / n, sql);
    };
    print("cut", [&] { return Paste(s.tree, &CClipboardExport::TreeCut, from, to, n); });
    Paste(s.tree, &CClipboardExport::TreeCut, to, from, n);
    if (!db.Begin().ok()) return;
    print("copy", [&] { return Paste(s.tree, &CClipboardExport::TreeCopy, from, to, n); });
    (void)db.Rollback();
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* profile = std::getenv("KR_PASTE_PROFILE")) {
        // A number repeats the cut and copy without counting, for a sampling profiler.
        const auto [n, m] = ProfileSize();
        for (int i = std::atoi(profile); i > 1; --i) {
            PasteSetup& s = Setup();
            kr::store::Database& db = *KrCurrentPlatform().Database();
            Paste(s.tree, &CClipboardExport::TreeCut, SourceName(n), DestinationName(m), n);
            Paste(s.tree, &CClipboardExport::TreeCut, DestinationName(m), SourceName(n), n);
            if (!db.Begin().ok()) return 1;
            Paste(s.tree, &CClipboardExport::TreeCopy, SourceName(n), DestinationName(m), n);
            (void)db.Rollback();
            s.tree->refresh(KrFindNode(s.tree, {L"Bike", DestinationName(m)}), 0);
        }
        PrintProfile();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    PerItemReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
