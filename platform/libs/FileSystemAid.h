// FileSystemAid: file and path tests, folder creation, file-name clean-up and the folder dialog.
// Paths are Windows paths (see the platform's path rules); a null path counts as empty.
#pragma once

#include <windows.h>
#include <afxwin.h>

class KR_EXPORT CFileHelper {
public:
    // 1: an existing folder; 2: an existing file; 0: nothing there (or the path is not valid).
    static int IsDirectoryOrFile(LPCWSTR pszPath);

    // Makes the folder a path names. bHasFileName non-zero: the path ends with a file name, and
    // its folder is meant (a trailing separator always ends a folder path). bWholePath non-zero:
    // every missing folder on the way is made; 0: only the last one, whose parent must exist.
    // Non-zero when the folder exists afterwards (also when it existed before); 0 when it could not
    // be made (a file in its place, a name Windows does not allow, no right to write).
    static BOOL CreateFolder(LPCWSTR pszPath, int bHasFileName, int bWholePath);
};

class KR_EXPORT CFilePathHelper {
public:
    // Whether a file or folder exists at the path (a trailing separator asks for a folder).
    static BOOL FilePathExists(LPCWSTR pszPath);

    // Whether two paths name the same file or folder: for existing ones by their identity on
    // disk (whatever spelling, letter case, "..", or link leads there), else by their resolved
    // form.
    static BOOL FilePathIsSame(LPCWSTR pszFirst, LPCWSTR pszSecond);

    // The last component of a path split at its last dot into the name (the title) and the
    // extension without the dot: "C:\r\bom.xls" gives "bom" and "xls"; "C:\r\bom" gives "bom"
    // and ""; "a.b\c" gives "c" and ""; ".cfg" gives "" and "cfg"; "C:\r\" gives "" and "".
    static void SplitFileName(LPCWSTR pszPath, CString& strName, CString& strExt);

    // A plain name that Windows accepts and that stays in its folder: not empty, at most 255
    // characters, not "." or "..", no separator, drive prefix, control character or any of
    // < > : " | ? *, no blank or dot at its end, and not a device name (CON, PRN, AUX, NUL, COM1 to
    // COM9, LPT1 to LPT9, also with an extension).
    static BOOL IsFileNameValid(LPCWSTR pszName);

    // A path whose every component is a valid name (as above; "." and ".." are allowed as
    // components), optionally starting with a drive ("C:\") or a separator; shorter than
    // MAX_PATH. Network paths (\\server\share) and a drive without separator ("C:x") are refused.
    static BOOL IsFilePathValid(LPCWSTR pszPath);

    // The path with every character removed that no Windows name may hold (< > " | ? *,
    // control characters, and ':' other than a drive's). Separators, the drive and the
    // components themselves (also "..") stay.
    static CString RemoveInvalidCharInFilename(LPCWSTR pszPath);

    // A valid plain name made from any text: "." and ".." components and the separators are
    // removed (the other components are joined), so are ':' and the other characters that no
    // name may hold, as are blanks and dots at the end and blanks at the start; a
    // device name gets a '_' in front; an empty or dots-only result becomes "_". The result is
    // at most 255 characters long and passes IsFileNameValid.
    static CString TrimFileNameToValid(LPCWSTR pszName);
};

// The folder dialog: the user picks (or types) an existing folder. DoBrowse is modal and is
// answered by the user as every dialog is; it shows m_strInitDir first.
class KR_EXPORT CDirDialog {
public:
    CDirDialog();
    virtual ~CDirDialog();

    // 1 when the user chose a folder (GetPathname gives it), 0 when the dialog was cancelled.
    int DoBrowse(CWnd* pwndParent = NULL);
    // The folder chosen in the last DoBrowse that ended with 1, without a trailing separator
    // (except for a drive's root, "C:\").
    CString GetPathname() const { return m_strSelDir; }

    CString m_strInitDir;      // the folder the dialog opens on; may be empty
    CString m_strTitle;        // the text above the folder; empty: "Select a folder:"
    CString m_strWindowTitle;  // the caption; empty: "Browse For Folder"
    CString m_strSelDir;       // the chosen folder
};
