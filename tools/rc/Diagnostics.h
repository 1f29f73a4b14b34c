// Where a token came from, and the one error type of the compiler: "file:line: error: text".
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace krrc {

struct SourceFile {
    std::filesystem::path path;  // as opened
    std::string display;         // as named in messages
};

struct Location {
    std::shared_ptr<const SourceFile> file;
    int line = 0;
};

class Error : public std::runtime_error {
public:
    Error(const Location& loc, const std::string& message)
        : std::runtime_error((loc.file ? loc.file->display : std::string("krrc")) +
                             (loc.line > 0 ? ":" + std::to_string(loc.line) : std::string()) +
                             ": error: " + message) {}
    explicit Error(const std::string& message) : std::runtime_error("krrc: error: " + message) {}
};

}  // namespace krrc
