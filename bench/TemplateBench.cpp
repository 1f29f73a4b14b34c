// The template store's work that grows with the unit: comparing a unit of 2,000 files with its
// local copy by CRC, and fetching the whole unit as the live update does; and the CRC of a 256 MiB
// store file through the store against zlib's own crc32 over the same bytes in memory. Each is
// printed with a reference doing the same work in the same run: zlib over both copies of every
// file, a copy that replaces every file atomically, and zlib's own speed.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
constexpr int kIterations = 10;  // the machine may be shared: enough runs for a steady mean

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

// Reads a whole file; false when it cannot be read.
bool ReadAll(const fs::path& path, std::string& bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0;
    bytes.resize(ok ? static_cast<size_t>(info.st_size) + 1 : 0);
    size_t got = 0;
    while (ok) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        got += static_cast<size_t>(n);
        if (got == bytes.size()) bytes.resize(got * 2);
    }
    ::close(fd);
    bytes.resize(got);
    return ok;
}

// Replaces a file through a temporary file in its folder and a rename, without flushing.
bool ReplaceFile(const fs::path& target, const std::string& bytes) {
    fs::path temp = target.parent_path() / ".~copy.tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(temp.c_str(), target.c_str()) == 0;
}

// The reference for the live update: the same files copied folder by folder, each replaced
// atomically as the live update replaces it, and the version file last.
void BM_AtomicCopy(benchmark::State& state) {
    fs::path client = g_folder / "copy";
    fs::path unit = g_folder / "server" / "template" / "^bench";
    std::string bytes;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(client);
        fs::create_directories(client);
        state.ResumeTiming();
        bool ok = true;
        for (const fs::directory_entry& folder : fs::directory_iterator(unit)) {
            if (!folder.is_directory()) continue;
            fs::path local = client / folder.path().filename();
            fs::create_directory(local);
            for (const fs::directory_entry& file : fs::directory_iterator(folder.path()))
                ok = ok && ReadAll(file.path(), bytes) && ReplaceFile(local / file.path().filename(), bytes);
        }
        fs::create_directory(client / "update");
        ok = ok && ReadAll(unit / "TemplateVersion.xml", bytes) &&
             ReplaceFile(client / "update" / "templateversion.xml", bytes);
        if (!ok) state.SkipWithError("copy");
    }
    state.counters["files"] = kFolders * kFilesPerFolder;
}

// The reference for the comparison: both copies of every file read and summed by zlib.
void BM_CrcBothCopies(benchmark::State& state) {
    fs::path unit = g_folder / "server" / "template" / "^bench";
    std::string bytes;
    int different = 0;
    for (auto _ : state) {
        different = 0;
        for (const fs::directory_entry& folder : fs::directory_iterator(unit)) {
            if (!folder.is_directory()) continue;
            for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
                uLong crc[2] = {};
                const fs::path paths[2] = {
                    file.path(), g_folder / "local" / folder.path().filename() / file.path().filename()};
                for (int side = 0; side < 2; ++side) {
                    if (!ReadAll(paths[side], bytes)) state.SkipWithError("read");
                    crc[side] = crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()),
                                      static_cast<uInt>(bytes.size()));
                }
                different += crc[0] != crc[1];
            }
        }
    }
    if (different != 0) state.SkipWithError("the copies differ");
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

// Each next to its reference, so that both see the same load on the machine.
BENCHMARK(BM_CompareUnit)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_CrcBothCopies)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_DownloadUnit)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_AtomicCopy)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_CrcThroughStore)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_CrcZlib)->Unit(benchmark::kMillisecond)->Iterations(kIterations);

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
    auto time = [&](const std::string& name) {
        auto it = collector.ms.find(name + "/iterations:" + std::to_string(kIterations));
        return it == collector.ms.end() ? 0.0 : it->second;
    };
    double compare = time("BM_CompareUnit");
    double crcBoth = time("BM_CrcBothCopies");
    double download = time("BM_DownloadUnit");
    double copy = time("BM_AtomicCopy");
    double store = time("BM_CrcThroughStore");
    double zlib = time("BM_CrcZlib");
    const double files = kFolders * kFilesPerFolder;
    std::printf("\nunit of %.0f files of %zu bytes          this     reference  ratio\n", files, kFileBytes);
    // The comparison lists the store and asks it for each CRC through the module; the reference
    // reads and sums both copies of each file directly.
    if (compare > 0 && crcBoth > 0)
        std::printf("compare by CRC / zlib on both copies  %7.1f ms %7.1f ms  %.2f\n", compare, crcBoth,
                    compare / crcBoth);
    // The update lists the store, checks every name and path, and replaces each file through a
    // temporary file; the reference replaces the same files the same way, without the checks.
    if (download > 0 && copy > 0)
        std::printf("live update / atomic copy             %7.1f ms %7.1f ms  %.2f\n", download, copy,
                    download / copy);
    // Throughput, so above 1 is better: the store also reads the file, zlib sums bytes in memory.
    if (store > 0 && zlib > 0)
        std::printf("CRC of 256 MiB, store / zlib speed    %7.1f ms %7.1f ms  %.2f\n", store, zlib,
                    zlib / store);
    std::error_code ignored;
    if (!std::getenv("KR_BENCH_KEEP")) fs::remove_all(g_folder, ignored);
    benchmark::Shutdown();
    return 0;
}
