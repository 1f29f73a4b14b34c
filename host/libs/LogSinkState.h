// What the log sink keeps besides the files it writes: the lines printed through any CLog and the
// folder logs open in. The headless client reads and sets them through host/headless/LogCapture.h.
#pragma once

#include <string>
#include <vector>

class CLog;

namespace kr::logsink {

struct Line {
    int level;
    std::wstring text;  // as formatted, line feed included
};

std::vector<Line> Lines();
void ClearLines();
void SetFolder(const std::string& nativeFolder);
std::string Folder();
std::string FileOf(const CLog& log);

}  // namespace kr::logsink
