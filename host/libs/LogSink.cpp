// LogSink: lines go to the module's log file (when one was opened) and to an in-memory list that
// tests and the client program read.
#include <LogSink.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "host/libs/LogSinkState.h"
#include "host/win/kernel/Utf.h"
#include "host/win/kernel/WideFormat.h"

namespace {

struct LogState {
    std::mutex mutex;
    std::vector<kr::logsink::Line> lines;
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
    // Set by InitQELCommonLog: the log's file name and mode, and the folder it was opened in.
    bool named = false;
    std::string name;
    int mode = 0;
    std::string folder;
};

namespace {

// Opens the log's file in the folder (none when the folder is empty), closing the one it had.
void OpenIn(CLog::Impl& log, const std::string& folder) {
    if (log.file) std::fclose(log.file);
    log.file = nullptr;
    log.path.clear();
    log.folder = folder;
    if (folder.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::string path = (std::filesystem::path(folder) / (log.name + ".log")).string();
    log.file = std::fopen(path.c_str(), log.mode == 1 ? "a" : "w");
    if (log.file) log.path = path;
}

}  // namespace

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
    // Each data root has its own log: when the client moved to another root's log folder, the
    // lines from here on go to the log of that folder.
    if (m_pImpl->named && m_pImpl->folder != state.folder) OpenIn(*m_pImpl, state.folder);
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
    std::string folder = kr::logsink::Folder();
    if (folder.empty()) return;  // no log folder: the lines stay in memory

    std::string name = pszLogName && *pszLogName ? KrToUtf8(pszLogName) : ModuleStem(hModule);
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == ".." ||
        name == ".")
        name = ModuleStem(hModule);
    std::lock_guard lock(State().mutex);
    CLog::Impl& log = *pLog->m_pImpl;
    log.named = true;
    log.name = name;
    log.mode = nMode;
    OpenIn(log, folder);
}

std::vector<kr::logsink::Line> kr::logsink::Lines() {
    std::lock_guard lock(State().mutex);
    return State().lines;
}

void kr::logsink::ClearLines() {
    std::lock_guard lock(State().mutex);
    State().lines.clear();
}

void kr::logsink::SetFolder(const std::string& nativeFolder) {
    std::lock_guard lock(State().mutex);
    State().folder = nativeFolder;
}

std::string kr::logsink::Folder() {
    std::lock_guard lock(State().mutex);
    return State().folder;
}

std::string kr::logsink::FileOf(const CLog& log) {
    std::lock_guard lock(State().mutex);
    return log.m_pImpl->path;
}
