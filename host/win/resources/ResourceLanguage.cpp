// The host's UI language: the language in which resources are looked up first.
#include <atomic>
#include <cstdlib>
#include <string>

#include "host/win/resources/ResourceTable.h"

namespace {

constexpr LANGID kEnglishUS = 0x0409;

// KR_UI_LANGUAGE=0x0804 (or 2052) sets the language at start; anything unreadable is ignored.
LANGID LanguageAtStart() {
    const char* text = std::getenv("KR_UI_LANGUAGE");
    if (text == nullptr || *text == '\0') return kEnglishUS;
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 0);
    if (*end != '\0' || value == 0 || value > 0xFFFF) return kEnglishUS;
    return static_cast<LANGID>(value);
}

std::atomic<LANGID>& UILanguage() {
    static std::atomic<LANGID> lang{LanguageAtStart()};
    return lang;
}

}  // namespace

LANGID KrGetUILanguage() { return UILanguage().load(); }

void KrSetUILanguage(LANGID lang) { UILanguage().store(lang); }
