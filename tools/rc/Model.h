// What a script defines, as the emitted table will hold it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Diagnostics.h"

namespace krrc {

using LangId = uint16_t;

struct RcString {
    LangId lang;
    uint32_t id;
    std::u32string text;
    Location loc;
};

struct RcControl {
    std::u32string className;
    std::u32string text;  // an ordinal (an icon's id) is kept as "#123"
    int32_t id = 0;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
};

struct RcDialog {
    LangId lang = 0;
    uint32_t id = 0;
    std::u32string caption;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::u32string fontName;
    uint16_t fontSize = 0;
    std::u32string menuName;   // "#123" for a numbered menu
    std::u32string className;  // CLASS
    std::vector<RcControl> controls;
    Location loc;
};

struct RcMenuItem {
    int depth = 0;
    bool popup = false;
    bool separator = false;
    uint32_t id = 0;
    std::u32string text;
    uint32_t flags = 0;
};

struct RcMenu {
    LangId lang = 0;
    uint32_t id = 0;
    std::vector<RcMenuItem> items;
    Location loc;
};

struct RcBlob {
    LangId lang = 0;
    std::u32string type;  // "VERSION", "MANIFEST", "BITMAP", ... or the script's own type name
    uint32_t id = 0;
    std::vector<uint8_t> data;
    Location loc;
};

struct Model {
    std::vector<RcString> strings;
    std::vector<RcDialog> dialogs;
    std::vector<RcMenu> menus;
    std::vector<RcBlob> blobs;
};

}  // namespace krrc
