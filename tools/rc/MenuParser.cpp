// MENU and MENUEX: items kept flat in script order with their depth.
#include <optional>
#include <string>

#include "Parser.h"

namespace krrc {

namespace {

constexpr uint32_t kPopup = 0x0010;      // MF_POPUP
constexpr uint32_t kSeparator = 0x0800;  // MF_SEPARATOR / MFT_SEPARATOR

// Gives no value for a token that is not an option keyword, which is how the loop in MenuItems
// knows that an item's options have ended.
std::optional<uint32_t> OptionFlag(const Token& t) {
    static const std::pair<const char*, uint32_t> kOptions[] = {
        {"GRAYED", 0x0001},       {"INACTIVE", 0x0002},  {"CHECKED", 0x0008},
        {"MENUBARBREAK", 0x0020}, {"MENUBREAK", 0x0040}, {"HELP", 0x4000}};
    for (const auto& [keyword, flag] : kOptions)
        if (t.IsKeyword(keyword)) return flag;
    return std::nullopt;
}

}  // namespace

void Parser::Menu(uint32_t id, bool ex, const Location& loc) {
    RcMenu menu;
    menu.lang = m_language;
    menu.id = id;
    menu.loc = loc;
    // A LANGUAGE among the options changes this menu's language only; m_language stays as it was.
    // It has to be read before the duplicate check below, which compares languages.
    ResourceOptions(menu.lang);
    ExpectBegin("the menu");
    MenuItems(menu.items, 0, ex);
    for (const RcMenu& other : m_model.menus)
        if (other.id == menu.id && other.lang == menu.lang)
            throw Error(loc, "menu " + std::to_string(id) + " is defined twice in one language (first at " +
                                 other.loc.file->display + ":" + std::to_string(other.loc.line) + ")");
    m_model.menus.push_back(std::move(menu));
}

// The items up to and including the END of their block. Flags hold the script's options plus
// MF_POPUP and MF_SEPARATOR, so that they can go to AppendMenu as they are.
void Parser::MenuItems(std::vector<RcMenuItem>& items, int depth, bool ex) {
    // Relies on being called straight after ExpectBegin: the token behind the cursor is then the
    // BEGIN or { to report when the END is missing.
    const Token& begin = m_tokens[m_pos - 1];
    // MENUEX's "[, id [, type [, state]]]": each part may be left empty.
    auto optionalNumber = [&](uint32_t& target, std::string_view what) {
        // False means there was no comma, so the later parts are absent too. An empty part returns
        // true and keeps its default: in MENUITEM "Open", 101, , 8 the id is 101, the type stays 0
        // and the state is 8.
        if (!SkipComma()) return false;
        if (AtPunct(",") || AtKeyword("MENUITEM") || AtKeyword("POPUP") || AtBegin() || AtEnd()) return true;
        target = static_cast<uint32_t>(Expression(what));
        return true;
    };
    auto options = [&](RcMenuItem& item) {
        while (true) {
            const size_t save = m_pos;
            SkipComma();
            std::optional<uint32_t> flag = OptionFlag(Peek());
            if (!flag) {
                // A comma that no option follows is put back, so that the main loop reports it
                // instead of losing it.
                m_pos = save;
                return;
            }
            Next();
            // Options add up: GRAYED, CHECKED gives 0x0001 | 0x0008 = 0x0009.
            item.flags |= *flag;
        }
    };
    while (!AtEnd()) {
        // Next does not move past the End token, so without this test an unclosed block could not
        // be told from a wrong keyword.
        if (Peek().kind == TokenKind::End) Fail(begin, "this menu block has no END");
        const Token& keyword = Next();
        RcMenuItem item;
        item.depth = depth;
        if (keyword.IsKeyword("MENUITEM")) {
            if (AtKeyword("SEPARATOR")) {
                Next();
                item.separator = true;
                item.flags = kSeparator;
                items.push_back(std::move(item));
                continue;
            }
            item.text = String("the menu item's text");
            if (ex) {
                uint32_t type = 0, state = 0;
                if (optionalNumber(item.id, "the item's id") && optionalNumber(type, "the item's type"))
                    optionalNumber(state, "the item's state");
                item.flags = type | state;
                // In MENUEX a separator can also be spelt as a type with the 0x0800 bit, so the
                // bit decides and not the keyword.
                item.separator = (type & kSeparator) != 0;
            } else {
                ExpectPunct(",", "the menu item's text");
                item.id = static_cast<uint32_t>(Expression("the menu item's id"));
                options(item);
            }
            items.push_back(std::move(item));
        } else if (keyword.IsKeyword("POPUP")) {
            item.popup = true;
            item.text = String("the popup's text");
            if (ex) {
                uint32_t id = 0, type = 0, state = 0, help = 0;
                if (optionalNumber(id, "the popup's id") && optionalNumber(type, "the popup's type") &&
                    optionalNumber(state, "the popup's state"))
                    optionalNumber(help, "the popup's help id");
                item.flags = type | state;
            } else {
                options(item);
            }
            // Added after both branches, because the MENUEX branch assigns the flags afresh.
            item.flags |= kPopup;
            // The popup goes in before its children, so a reader can rebuild the tree from depth
            // alone: File (0), Open (1), Edit (0). The item is moved from here on and must not be
            // used again.
            items.push_back(std::move(item));
            ExpectBegin("the popup's items");
            MenuItems(items, depth + 1, ex);
        } else {
            Fail(keyword, "expected MENUITEM, POPUP or END, found " + keyword.Describe());
        }
    }
    // Consumes this block's own END, so that the calling level goes on with the item after the
    // popup.
    Next();
}

}  // namespace krrc
