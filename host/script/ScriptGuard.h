// The engine has no way to stop a running script from outside, so every loop of a script is made
// to check in: the condition of each while, do-while and C-style for loop gets a call of `tick`
// ("while (c)" reads "while (tick() && (c))"; an empty for condition becomes "tick()"). The call
// throws once the script's budget is spent. Line breaks stay where they were, so error lines still
// match the file. for-in loops (always finite) and code built at run time (eval, Function) are not
// changed; recursion is bounded by the engine's own call depth limit.
#pragma once

#include <string>
#include <string_view>

std::wstring KrGuardLoops(std::wstring_view source, std::wstring_view tick);
