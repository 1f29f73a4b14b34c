// The folder of the client's data root that stands for the Windows folder: its "Fonts" folder is
// the system's fonts folder and its "registry.hive" the registry. Empty (the default) until the
// client or a test sets it; then the fonts folder and the registry are not there.
#pragma once

#include <string>
#include <vector>

void KrSetWindowsFolder(std::wstring folder);
std::wstring KrWindowsFolder();
// Its "Fonts" folder (made when missing); empty while no Windows folder is set.
std::wstring KrFontsFolder();

// The fonts that AddFontResourceW has loaded (and RemoveFontResourceW not released), by path.
std::vector<std::wstring> KrLoadedFonts();
