// The statements of a resource script, read from the preprocessed tokens into the model.
#pragma once

#include <filesystem>
#include <set>
#include <string_view>
#include <vector>

#include "Lexer.h"
#include "Model.h"

namespace krrc {

class Parser {
public:
    // Files named by the script are looked for beside the script that names them, then beside the
    // top script, then in the include folders.
    Parser(const std::vector<Token>& tokens, Model& model, std::vector<std::filesystem::path> folders);

    void Run();

    // Data files read (bitmaps, manifests...), for the build's dependency list.
    const std::set<std::filesystem::path>& FilesRead() const { return m_filesRead; }

private:
    // The cursor.
    const Token& Peek(size_t ahead = 0) const;
    const Token& Next();
    bool AtPunct(std::string_view p) const { return Peek().IsPunct(p); }
    bool AtKeyword(std::string_view k) const { return Peek().IsKeyword(k); }
    bool AtBegin() const { return AtKeyword("BEGIN") || AtPunct("{"); }
    bool AtEnd() const { return AtKeyword("END") || AtPunct("}"); }
    void ExpectPunct(std::string_view p, std::string_view after);
    void ExpectBegin(std::string_view what);
    bool SkipComma();
    [[noreturn]] void Fail(const Token& at, const std::string& message) const;

    // Values.
    int64_t Expression(std::string_view what);
    uint32_t Style(uint32_t base, std::string_view what);
    int16_t Coordinate(std::string_view what);
    uint32_t ResourceNumber(std::string_view what);
    std::u32string String(std::string_view what);
    std::u32string NameOrOrdinal(std::string_view what);
    LangId LanguageStatement();
    // Memory options (DISCARDABLE, PRELOAD...) and LANGUAGE/CHARACTERISTICS/VERSION before a block.
    void ResourceOptions(LangId& lang);

    // Statements.
    void Statement();
    void StringTable();
    void Dialog(uint32_t id, bool ex, const Location& loc);
    void Control(RcDialog& dialog, bool ex);
    void Menu(uint32_t id, bool ex, const Location& loc);
    void MenuItems(std::vector<RcMenuItem>& items, int depth, bool ex);
    void VersionInfo(uint32_t id, const Location& loc);
    void VersionBlock(std::string& text, int depth);
    void Toolbar(uint32_t id, const Location& loc);
    void FileOrData(std::u32string type, uint32_t id, const Location& loc);
    std::vector<uint8_t> RawData();
    void SkipBlock();

    void AddBlob(RcBlob blob);

    const std::vector<Token>& m_tokens;
    size_t m_pos = 0;
    Model& m_model;
    std::vector<std::filesystem::path> m_folders;
    std::set<std::filesystem::path> m_filesRead;
    LangId m_language = 0x0409;  // rc's default until a LANGUAGE statement
};

}  // namespace krrc
