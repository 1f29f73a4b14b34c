// Test and client access to what modules wrote to their logs.
#pragma once

#include <string>
#include <vector>

struct KrLogLine {
    int level;
    std::wstring text;  // as formatted, line feed included
};

// Every line printed through any CLog since the last clear, in order.
std::vector<KrLogLine> KrLogLines();
void KrClearLogLines();

// The folder in which InitQELCommonLog opens log files; empty: logs stay in memory only.
void KrSetLogFolder(const std::string& nativeFolder);
std::string KrLogFolder();

// The file a log was opened on (empty when it writes to memory only).
class CLog;
std::string KrLogFileOf(const CLog& log);
