// CImage: PNG and BMP pictures, recognised by their headers; the bitmap stands for the file.
#include <atlimage.h>

#include "host/win/user/ImageFiles.h"

// Holds one bitmap handle for a picture file and deletes it on destruction, on Destroy or before
// the next Load.
CImage::~CImage() { Destroy(); }

HRESULT CImage::Load(LPCWSTR pszFileName) {
    // The old picture goes first, so a failed load leaves the object empty.
    Destroy();
    if (!pszFileName) return E_POINTER;
    DWORD attributes = GetFileAttributesW(pszFileName);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (!KrImageFileIs(pszFileName, KrImageKind::Png) && !KrImageFileIs(pszFileName, KrImageKind::Bitmap))
        return E_FAIL;
    m_hBitmap = reinterpret_cast<HBITMAP>(KrImageFileAdd(pszFileName));
    return S_OK;
}

void CImage::Destroy() {
    if (m_hBitmap) ::DeleteObject(m_hBitmap);
    m_hBitmap = NULL;
}

// The caller takes over the handle; Destroy no longer deletes it.
HBITMAP CImage::Detach() {
    HBITMAP bitmap = m_hBitmap;
    m_hBitmap = NULL;
    return bitmap;
}
