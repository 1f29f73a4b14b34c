// Text between the host and the script engine. Script strings count UTF-16 units, as JScript's do,
// so a character beyond U+FFFF is a surrogate pair inside the engine; host text is UTF-32.
#pragma once

#include <string>
#include <string_view>

// Wide text as the engine stores it (each UTF-16 unit as its own UTF-8-style sequence).
std::string KrToScriptString(std::wstring_view text);
// An engine string as wide text; surrogate pairs are joined, anything malformed becomes U+FFFD.
std::wstring KrFromScriptString(std::string_view text);

// The text of a script file: UTF-8 or UTF-16 (either byte order) when the file starts with a
// byte-order mark, UTF-8 otherwise (bytes that are not UTF-8 become U+FFFD).
std::wstring KrDecodeScriptFile(std::string_view bytes);
