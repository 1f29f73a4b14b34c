// errno values of the system calls as Win32 errors, and back for the C run time.
#include <cerrno>

#include <winerror.h>

#include "host/win/kernel/PathLayer.h"

// Translates between errno values and Win32 error codes with one switch for each direction and no
// state. KrPathError settles ENOENT itself from the resolved path and hands other values to
// KrErrorFromErrno. Both switches fold several inputs into one result, so a round trip can change
// the value: EPERM becomes ERROR_ACCESS_DENIED, which comes back as EACCES. Values without a case
// become ERROR_GEN_FAILURE in one direction and EINVAL in the other.
DWORD KrErrorFromErrno(int errnoValue) {
    switch (errnoValue) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case EXDEV:
            return ERROR_NOT_SAME_DEVICE;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EBUSY:
        case ETXTBSY:
            return ERROR_BUSY;
        case ELOOP:
            return ERROR_CANT_RESOLVE_FILENAME;
        case EFAULT:
            return ERROR_NOACCESS;
        case ENOTSUP:
            return ERROR_NOT_SUPPORTED;
        case EILSEQ:
            return ERROR_INVALID_NAME;
        default:
            return ERROR_GEN_FAILURE;
    }
}

// For "C:\a\b.txt", ENOENT gives ERROR_FILE_NOT_FOUND when /a is a folder and ERROR_PATH_NOT_FOUND
// when it is missing. parentExists dates from KrResolve, so a folder removed since then still
// counts as present.
DWORD KrPathError(const KrResolvedPath& path, int errnoValue) {
    if (errnoValue == ENOENT) return path.parentExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
    return KrErrorFromErrno(errnoValue);
}

int KrErrnoFromError(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS:
            return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
        case ERROR_INVALID_NAME:
        // The end of a search reads as "no such entry", like the missing names and refused paths
        // above.
        case ERROR_NO_MORE_FILES:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_WRITE_PROTECT:
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_DIRECTORY:
        // EBUSY and ETXTBSY do not survive a round trip: both arrive here as ERROR_BUSY and leave
        // as EACCES.
        case ERROR_BUSY:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DIR_NOT_EMPTY:
            return ENOTEMPTY;
        case ERROR_DISK_FULL:
            return ENOSPC;
        case ERROR_TOO_MANY_OPEN_FILES:
            return EMFILE;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_NOT_SAME_DEVICE:
            return EXDEV;
        case ERROR_INVALID_HANDLE:
            return EBADF;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return ENOMEM;
        // ERROR_GEN_FAILURE, ERROR_NOT_SUPPORTED and ERROR_CANT_RESOLVE_FILENAME land here too, so
        // ELOOP, for one, returns as EINVAL.
        default:
            return EINVAL;
    }
}
