// LogSink: lines go to the module's log file (when one was opened) and to an in-memory list that
// tests and the client program read.
#include <LogSink.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "host/libs/LogCapture.h"
#include "host/win/kernel/Utf.h"
#include "host/win/kernel/WideFormat.h"

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<KrLogLine> lines;
    std::string folder;
};

LogState& State() {
    static LogState state;
    return state;
}

// "libkrtools.so" -> "krtools"
std::string ModuleStem(HINSTANCE hModule) {
    Dl_info info{};
    if (hModule == nullptr || dladdr(reinterpret_cast<void*>(hModule), &info) == 0 || info.dli_fname == nullptr)
        return "module";
    std::string stem = std::filesystem::path(info.dli_fname).stem().string();
    if (stem.rfind("lib", 0) == 0 && stem.size() > 3) stem.erase(0, 3);
    return stem.empty() ? "module" : stem;
}

}  // namespace

struct CLog::Impl {
    std::FILE* file = nullptr;
    std::string path;
};

CLog::CLog() : m_pImpl(new Impl) {}

CLog::~CLog() {
    if (m_pImpl->file) std::fclose(m_pImpl->file);
    delete m_pImpl;
}

void CLog::PrintList(int level, const wchar_t* format, ...) {
    if (format == nullptr) return;
    va_list args;
    va_start(args, format);
    std::wstring text = KrFormatV(format, args);
    va_end(args);

    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.lines.push_back({level, text});
    if (m_pImpl->file) {
        std::string utf8 = KrToUtf8(text);
        std::fwrite(utf8.data(), 1, utf8.size(), m_pImpl->file);
        std::fflush(m_pImpl->file);
    }
}

CLogHelper::CLogHelper() = default;
CLogHelper::~CLogHelper() = default;

void CLogHelper::InitQELCommonLog(CLog* pLog, HINSTANCE hModule, const wchar_t* pszLogName, int nMode) {
    if (pLog == nullptr) return;
    std::string folder = KrLogFolder();
    if (folder.empty()) return;  // no log folder: the lines stay in memory

    std::string name = pszLogName && *pszLogName ? KrToUtf8(pszLogName) : ModuleStem(hModule);
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == ".." ||
        name == ".")
        name = ModuleStem(hModule);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string path = (std::filesystem::path(folder) / (name + ".log")).string();

    if (pLog->m_pImpl->file) std::fclose(pLog->m_pImpl->file);
    pLog->m_pImpl->file = std::fopen(path.c_str(), nMode == 1 ? "a" : "w");
    pLog->m_pImpl->path = pLog->m_pImpl->file ? path : std::string();
}

std::vector<KrLogLine> KrLogLines() {
    std::lock_guard lock(State().mutex);
    return State().lines;
}

void KrClearLogLines() {
    std::lock_guard lock(State().mutex);
    State().lines.clear();
}

void KrSetLogFolder(const std::string& nativeFolder) {
    std::lock_guard lock(State().mutex);
    State().folder = nativeFolder;
}

std::string KrLogFolder() {
    std::lock_guard lock(State().mutex);
    return State().folder;
}

std::string KrLogFileOf(const CLog& log) { return log.m_pImpl->path; }
