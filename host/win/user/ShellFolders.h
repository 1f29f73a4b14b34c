// The shell's special folders. The headless host has no user profile: the client sets each folder
// (the user's documents folder is a folder of its data root), and a folder nobody set is unknown.
#pragma once

#include <string>

// Sets the folder of the CSIDL value (a Windows path; empty: unknown again).
void KrSetShellFolder(int csidl, std::wstring path);
std::wstring KrShellFolder(int csidl);
