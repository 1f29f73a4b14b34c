// The control kit's tree control: MFC's tree control; the look has nothing to draw here.
#include <BCGCBProInc.h>

IMPLEMENT_DYNAMIC(CBCGPTreeCtrl, CTreeCtrl)

CBCGPTreeCtrl::CBCGPTreeCtrl() : m_bVisualManagerStyle(FALSE) {}
