// ATL's CImage: a picture loaded from a file (PNG, BMP, JPEG, GIF through GDI+), handed on as a
// bitmap.
#pragma once

#include <windows.h>

class KR_EXPORT CImage {
public:
    CImage() = default;
    ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // S_OK, or a failure when the file is missing or holds no picture.
    HRESULT Load(LPCWSTR pszFileName);
    void Destroy();
    bool IsNull() const { return m_hBitmap == NULL; }
    // Gives the bitmap to the caller, who deletes it (DeleteObject).
    HBITMAP Detach();
    operator HBITMAP() const { return m_hBitmap; }

private:
    HBITMAP m_hBitmap = NULL;
};
