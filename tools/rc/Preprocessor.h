// The C preprocessor subset of resource scripts: #include, #define/#undef, #if/#ifdef/#ifndef/
// #elif/#else/#endif with defined() and integer expressions, #pragma (ignored), #error. The
// result is the script's tokens with object-like macros expanded.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Lexer.h"

namespace krrc {

struct PreprocessorOptions {
    std::vector<std::filesystem::path> includeDirs;
    std::filesystem::path platformDir;  // holds winuser_styles.h and winuser_res.h
    std::vector<std::string> defines;   // "NAME" or "NAME=VALUE"
};

class Preprocessor {
public:
    explicit Preprocessor(PreprocessorOptions options);

    // The tokens of the script and everything it includes; the last token is End.
    std::vector<Token> Run(const std::filesystem::path& script);

    // Every file read, for the build's dependency list.
    const std::set<std::filesystem::path>& FilesRead() const { return m_filesRead; }

private:
    struct Macro {
        std::vector<Token> body;
        bool functionLike = false;
    };
    struct Conditional {
        bool parentActive;
        bool active;
        bool taken;
        bool sawElse;
        Location loc;
    };

    void Reset();
    void Process(const std::filesystem::path& path, const std::string& display, int depth,
                 std::vector<Token>& out);
    void Directive(std::u32string_view text, const Location& loc, const std::filesystem::path& folder,
                   int depth, std::vector<Conditional>& conditions, std::vector<Token>& out);
    void Include(std::u32string_view rest, const Location& loc, const std::filesystem::path& folder,
                 int depth, std::vector<Token>& out);
    void Define(std::u32string_view rest, const Location& loc);
    bool Evaluate(const std::vector<Token>& tokens, const Location& loc);
    void Expand(const std::vector<Token>& in, std::vector<Token>& out,
                std::vector<std::string>& active) const;
    void DefineText(const std::string& text);

    PreprocessorOptions m_options;
    std::map<std::string, Macro> m_macros;
    std::set<std::filesystem::path> m_filesRead;
    std::set<std::filesystem::path> m_once;
    std::vector<std::filesystem::path> m_includeStack;
};

}  // namespace krrc
