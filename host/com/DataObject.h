// The data object of a shell drop of files: it offers the files as CF_HDROP (a DROPFILES block of
// wide paths in global memory), beside whatever other formats a drop from that program carries.
#pragma once

#include <windows.h>
#include <oleidl.h>

#include <span>
#include <string>
#include <vector>

struct KrDropFormat {
    CLIPFORMAT format = CF_HDROP;
    DWORD tymed = TYMED_HGLOBAL;  // the medium GetData hands out for it
};

// The formats in the order the enumerator gives them; CF_HDROP entries carry the paths, other
// entries an empty text. Default: CF_HDROP alone.
HRESULT KrNewFileDropDataObject(std::span<const std::wstring> paths, IDataObject** ppData,
                                std::vector<KrDropFormat> formats = {KrDropFormat{}});

// A DROPFILES block of the paths in new global memory (null when out of memory).
HGLOBAL KrNewDropFilesBlock(std::span<const std::wstring> paths);
