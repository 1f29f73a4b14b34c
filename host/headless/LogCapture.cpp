/*
 * Forwards to kr::logsink, which holds the captured lines and the log folder, and repacks each of
 * its lines as a KrLogLine for the caller.
 */
#include "host/headless/LogCapture.h"

#include "host/libs/LogSinkState.h"

std::vector<KrLogLine> KrLogLines() {
    std::vector<KrLogLine> lines;
    for (kr::logsink::Line& line : kr::logsink::Lines()) lines.push_back({line.level, std::move(line.text)});
    return lines;
}

void KrClearLogLines() { kr::logsink::ClearLines(); }

void KrSetLogFolder(const std::string& nativeFolder) { kr::logsink::SetFolder(nativeFolder); }

std::string KrLogFolder() { return kr::logsink::Folder(); }

std::string KrLogFileOf(const CLog& log) { return kr::logsink::FileOf(log); }
