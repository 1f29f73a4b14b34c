// The template store's work that grows with the unit: comparing a unit of 2,000 files with its
// local copy by CRC, and fetching the whole unit as the live update does; and the CRC of a 256 MiB
// store file through the store against zlib's own crc32 over the same bytes (the ratio should be
// close to 1: the store adds only the reading of the file).
#include <benchmark/benchmark.h>

#include <Crc32Aid.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <map>
#include <string>

#include "host/plm/session/Platform.h"
#include "host/win/kernel/PathLayer.h"
#include "templates/DalTemplateQuarnMgr.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;  // 2,000 files
constexpr size_t kFileBytes = 2048;
constexpr size_t kBigBytes = size_t{256} << 20;

fs::path g_folder;
std::string g_big;  // the big file's bytes, for zlib's own run

std::wstring Win(const fs::path& p) { return KrNativeToWindows(p.string()); }

void WriteFile(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string VersionXml(const char* version) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVER_SETTING>\n\t<liveupdate "
               "name=\"template\" "
               "version=\"") +
           version + "\"/>\n</SERVER_SETTING>\n";
}

// The store's unit "template\^bench" with 2,000 files, its local copy under "local", and a big file.
void MakeWorld() {
    char pattern[] = "/tmp/krbench-template.XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_folder = pattern;
    fs::path unit = g_folder / "server" / "template" / "^bench";
    std::string bytes(kFileBytes, '\0');
    for (int f = 0; f < kFolders; ++f) {
        for (int i = 0; i < kFilesPerFolder; ++i) {
            for (size_t b = 0; b < bytes.size(); ++b)
                bytes[b] = static_cast<char>('a' + (b * 7 + i + f) % 26);
            std::string rel = "forms" + std::to_string(f) + "/t" + std::to_string(i) + ".xml";
            WriteFile(unit / rel, bytes);
            WriteFile(g_folder / "local" / rel, bytes);
        }
    }
    WriteFile(unit / "TemplateVersion.xml", VersionXml("1.03.002"));
    g_big.resize(kBigBytes);
    for (size_t b = 0; b < g_big.size(); ++b) g_big[b] = static_cast<char>((b * 2654435761u) >> 13);
    WriteFile(g_folder / "server" / "big" / "font.ttf", g_big);

    KrSystemFolders folders;
    folders.templateServer = Win(g_folder / "server");
    KrCurrentPlatform().SetFolders(folders);
}

// What the comparison of a server folder with its local counterpart does: list, then compare
// every file's CRC in the store with the local file's.
void BM_CompareUnit(benchmark::State& state) {
    int different = 0;
    for (auto _ : state) {
        CDalTemplateQuarnMgr mgr(CComBSTR(Win(g_folder / "local").c_str()), CComBSTR(L"template\\^bench\\"));
        std::list<CComBSTR> folders, files;
        if (FAILED(mgr.GetAllFolderAndFile(CComBSTR(L"template\\^bench\\"), folders, files)))
            state.SkipWithError("list");
        different = 0;
        for (const CComBSTR& folder : folders) {
            CString strFolder = CString(L"template\\^bench\\") + folder.m_str + L"\\";
            std::list<CComBSTR> subfolders, names;
            mgr.GetAllFolderAndFile(CComBSTR(strFolder), subfolders, names);
            for (const CComBSTR& name : names) {
                ULONG serverCrc = 0;
                DWORD localCrc = 0;
                mgr.GetCRC(name, CComBSTR(strFolder), &serverCrc);
                CString strLocal =
                    CString(Win(g_folder / "local").c_str()) + L"\\" + folder.m_str + L"\\" + name.m_str;
                CCrc32Static::FileCrc32Win32(strLocal, localCrc);
                different += serverCrc != localCrc;
            }
        }
    }
    if (different != 0) state.SkipWithError("the copies differ");
    state.counters["files"] = kFolders * kFilesPerFolder;
}

// The live update of the unit into a client that has none of it.
void BM_DownloadUnit(benchmark::State& state) {
    fs::path client = g_folder / "client";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(client);
        fs::create_directories(client);
        state.ResumeTiming();
        CDalTemplateQuarnMgr mgr(CComBSTR(Win(client).c_str()), CComBSTR(L"template\\^bench"));
        BOOL bNeed = FALSE;
        if (FAILED(mgr.IsNeedUpdate(&bNeed)) || !bNeed || FAILED(mgr.UpdateAll()))
            state.SkipWithError("update");
    }
    state.counters["files"] = kFolders * kFilesPerFolder;
}

// The same files copied by a plain recursive copy (no atomic replace, no flush to disk), for scale.
void BM_PlainCopy(benchmark::State& state) {
    fs::path client = g_folder / "plain";
    fs::path unit = g_folder / "server" / "template" / "^bench";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(client);
        fs::create_directories(client);
        state.ResumeTiming();
        for (int f = 0; f < kFolders; ++f) {
            std::string folder = "forms" + std::to_string(f);
            fs::copy(unit / folder, client / folder, fs::copy_options::recursive);
        }
        fs::copy_file(unit / "TemplateVersion.xml", client / "templateversion.xml");
    }
    state.counters["files"] = kFolders * kFilesPerFolder;
}

void BM_CrcThroughStore(benchmark::State& state) {
    CDalTemplateQuarnMgr mgr(CComBSTR(Win(g_folder / "local").c_str()), CComBSTR(L""));
    ULONG crc = 0;
    for (auto _ : state) {
        if (FAILED(mgr.GetCRC(CComBSTR(L"font.ttf"), CComBSTR(L"big\\"), &crc))) state.SkipWithError("crc");
    }
    if (crc != crc32(0L, reinterpret_cast<const Bytef*>(g_big.data()), static_cast<uInt>(g_big.size())))
        state.SkipWithError("a different CRC");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigBytes));
}

void BM_CrcZlib(benchmark::State& state) {
    for (auto _ : state) {
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(g_big.data()), static_cast<uInt>(g_big.size()));
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBigBytes));
}

BENCHMARK(BM_CompareUnit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DownloadUnit)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CrcThroughStore)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CrcZlib)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps each benchmark's time per iteration, for the ratio.
class Collector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) ms[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MakeWorld();
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    auto time = [&](const char* name) {
        auto it = collector.ms.find(name);
        return it == collector.ms.end() ? 0.0 : it->second;
    };
    double compare = time("BM_CompareUnit/iterations:5");
    double download = time("BM_DownloadUnit/iterations:5");
    double plain = time("BM_PlainCopy/iterations:5");
    double store = time("BM_CrcThroughStore/iterations:5");
    double zlib = time("BM_CrcZlib/iterations:5");
    const double files = kFolders * kFilesPerFolder;
    std::printf("\nunit of %.0f files of %zu bytes\n", files, kFileBytes);
    if (compare > 0)
        std::printf("compare by CRC: %7.1f ms  (%.1f us a file)\n", compare, compare * 1000 / files);
    if (download > 0)
        std::printf("live update:    %7.1f ms  (%.1f us a file)\n", download, download * 1000 / files);
    // The update lists the store, checks every name and path, and replaces each file through a
    // temporary file; a plain copy does none of that.
    if (download > 0 && plain > 0)
        std::printf("plain copy:     %7.1f ms  live update / plain copy = %.1f\n", plain, download / plain);
    if (store > 0 && zlib > 0)
        std::printf("CRC of 256 MiB: store %.1f ms, zlib crc32 %.1f ms, store / zlib = %.2f (close to 1)\n",
                    store, zlib, store / zlib);
    std::error_code ignored;
    if (!std::getenv("KR_BENCH_KEEP")) fs::remove_all(g_folder, ignored);
    benchmark::Shutdown();
    return 0;
}
