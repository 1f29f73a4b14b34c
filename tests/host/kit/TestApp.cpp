// The application object of the test program, as the client program makes one.
#include <afxwin.h>

CWinApp theApp(L"KrTest");
