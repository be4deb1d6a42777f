// The common controls of the platform layer: header, tab, up-down, tree view,
// list view and tooltip window classes, and image lists. Records, messages,
// notifications and flags carry the platform's names and values. The classes
// are global and registered with the rest of the layer, so no initialisation
// call is needed (InitCommonControls exists and does nothing).
// Included by platform/win.h. What tests inspect is in platform/comctl/commonctl_inspect.h.
#pragma once

#include "platform/user/winuser.h"

// ---------------------------------------------------------------------------
// Class names.

#define WC_HEADERA "SysHeader32"
#define WC_TABCONTROLA "SysTabControl32"
#define UPDOWN_CLASSA "msctls_updown32"
#define WC_TREEVIEWA "SysTreeView32"
#define WC_LISTVIEWA "SysListView32"
#define TOOLTIPS_CLASSA "tooltips_class32"
// The names without a suffix stand for the ANSI forms; this header defines no wide variants.
#define WC_HEADER WC_HEADERA
#define WC_TABCONTROL WC_TABCONTROLA
#define UPDOWN_CLASS UPDOWN_CLASSA
#define WC_TREEVIEW WC_TREEVIEWA
#define WC_LISTVIEW WC_LISTVIEWA
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA

// ---------------------------------------------------------------------------
// Initialisation (nothing to do: the classes are always registered).

typedef struct tagINITCOMMONCONTROLSEX {
    // Set this to sizeof(INITCOMMONCONTROLSEX) before the call, because InitCommonControlsEx
    // returns FALSE for any other value.
    DWORD dwSize;
    DWORD dwICC;
} INITCOMMONCONTROLSEX, *LPINITCOMMONCONTROLSEX;

#define ICC_LISTVIEW_CLASSES 0x00000001
#define ICC_TREEVIEW_CLASSES 0x00000002
#define ICC_BAR_CLASSES 0x00000004
#define ICC_TAB_CLASSES 0x00000008
#define ICC_UPDOWN_CLASS 0x00000010
#define ICC_PROGRESS_CLASS 0x00000020
#define ICC_HOTKEY_CLASS 0x00000040
#define ICC_ANIMATE_CLASS 0x00000080
// The union of the eight single bits above: 0x01 through 0x80 add up to 0xFF.
#define ICC_WIN95_CLASSES 0x000000FF

void WINAPI InitCommonControls();
BOOL WINAPI InitCommonControlsEx(const INITCOMMONCONTROLSEX* init);

// ---------------------------------------------------------------------------
// Notification codes shared by the controls, and their ranges.

#define NM_FIRST (0U - 0U)
// Codes count down from zero in unsigned arithmetic, where wrapping is well defined: NM_CLICK is
// 0xFFFFFFFE. They are compared with the UINT code that commonctl::Notify stores, so keep them
// unsigned.
#define NM_OUTOFMEMORY (NM_FIRST - 1)
#define NM_CLICK (NM_FIRST - 2)
#define NM_DBLCLK (NM_FIRST - 3)
#define NM_RETURN (NM_FIRST - 4)
#define NM_RCLICK (NM_FIRST - 5)
#define NM_RDBLCLK (NM_FIRST - 6)
#define NM_SETFOCUS (NM_FIRST - 7)
#define NM_KILLFOCUS (NM_FIRST - 8)

// Each control has its own starting point so that one WM_NOTIFY handler can tell codes apart.
// LVN_FIRST is 4294967196 and HDN_FIRST 200 below it; a new list view code has to stay inside that
// gap.
#define LVN_FIRST (0U - 100U)
#define HDN_FIRST (0U - 300U)
#define TVN_FIRST (0U - 400U)
#define TTN_FIRST (0U - 520U)
#define TCN_FIRST (0U - 550U)
#define UDN_FIRST (0U - 721U)

// A marker, not a string: it says that the owner supplies the text on request. Compare a text
// pointer with it before reading through it, as TextArgument does.
#define LPSTR_TEXTCALLBACKA (reinterpret_cast<LPSTR>(static_cast<intptr_t>(-1)))
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
// Same idea for numbers: -1 in an image or child-count field asks the owner for the value, so it
// must not be used as an index.
#define I_IMAGECALLBACK (-1)
#define I_CHILDRENCALLBACK (-1)

// ---------------------------------------------------------------------------
// Header control.

#define HDS_HORZ 0x0000
#define HDS_BUTTONS 0x0002
#define HDS_HOTTRACK 0x0004
#define HDS_HIDDEN 0x0008
#define HDS_DRAGDROP 0x0040
#define HDS_FULLDRAG 0x0080

#define HDI_WIDTH 0x0001
// The same bit as HDI_WIDTH because the item has a single size field, cxy, for both.
#define HDI_HEIGHT HDI_WIDTH
#define HDI_TEXT 0x0002
#define HDI_FORMAT 0x0004
#define HDI_LPARAM 0x0008
#define HDI_BITMAP 0x0010
#define HDI_IMAGE 0x0020
#define HDI_DI_SETITEM 0x0040
#define HDI_ORDER 0x0080

#define HDF_LEFT 0x0000
// Alignment is a two-bit number rather than separate flags. Left is 0, so mask with
// HDF_JUSTIFYMASK and compare; a test with & can never find it.
#define HDF_RIGHT 0x0001
#define HDF_CENTER 0x0002
#define HDF_JUSTIFYMASK 0x0003
#define HDF_RTLREADING 0x0004
#define HDF_IMAGE 0x0800
#define HDF_BITMAP_ON_RIGHT 0x1000
#define HDF_BITMAP 0x2000
#define HDF_STRING 0x4000
#define HDF_OWNERDRAW 0x8000

typedef struct _HD_ITEMA {
    // Says which of the other fields count. A field whose HDI_ bit is missing may hold anything
    // and must not be read.
    UINT mask;
    int cxy;
    LPSTR pszText;
    HBITMAP hbm;
    // Capacity of the buffer at pszText when text is fetched, terminator included; it has no role
    // when text is set.
    int cchTextMax;
    int fmt;
    LPARAM lParam;
    int iImage;
    int iOrder;
} HDITEMA, *LPHDITEMA, HD_ITEMA, HDITEM, *LPHDITEM;

// Both pointers refer to storage of the sender: the rectangle gives the space available, and the
// WINDOWPOS receives the place the header should take in it.
typedef struct _HD_LAYOUT {
    RECT* prc;
    WINDOWPOS* pwpos;
} HDLAYOUT, *LPHDLAYOUT;

typedef struct _HD_HITTESTINFO {
    // The point goes in, in client coordinates; the flags and the item index come back.
    POINT pt;
    UINT flags;
    int iItem;
} HDHITTESTINFO, *LPHDHITTESTINFO;

#define HHT_NOWHERE 0x0001
#define HHT_ONHEADER 0x0002
#define HHT_ONDIVIDER 0x0004
#define HHT_ONDIVOPEN 0x0008
// The four outside bits can be combined: a point above and to the left gives 0x0100 | 0x0800 =
// 0x0900.
#define HHT_ABOVE 0x0100
#define HHT_BELOW 0x0200
#define HHT_TORIGHT 0x0400
#define HHT_TOLEFT 0x0800

typedef struct tagNMHEADERA {
    // Must stay first. Notify passes the address of the NMHDR, and the receiver casts that address
    // to the full record; the other notification records here follow the same rule.
    NMHDR hdr;
    int iItem;
    int iButton;
    // Can be null when the notification carries no item data, so check it before use.
    HDITEMA* pitem;
} NMHEADERA, *LPNMHEADERA, HD_NOTIFYA, NMHEADER, *LPNMHEADER;

#define HDM_FIRST 0x1200
#define HDM_GETITEMCOUNT (HDM_FIRST + 0)
#define HDM_INSERTITEMA (HDM_FIRST + 1)
#define HDM_DELETEITEM (HDM_FIRST + 2)
#define HDM_GETITEMA (HDM_FIRST + 3)
#define HDM_SETITEMA (HDM_FIRST + 4)
#define HDM_LAYOUT (HDM_FIRST + 5)
#define HDM_HITTEST (HDM_FIRST + 6)
#define HDM_GETITEMRECT (HDM_FIRST + 7)
#define HDM_INSERTITEM HDM_INSERTITEMA
#define HDM_GETITEM HDM_GETITEMA
#define HDM_SETITEM HDM_SETITEMA

// The base is already a wrapped unsigned value, so subtracting goes further down: HDN_ITEMCLICKA
// is 4294966994, the unsigned form of -302.
#define HDN_ITEMCHANGINGA (HDN_FIRST - 0)
#define HDN_ITEMCHANGEDA (HDN_FIRST - 1)
#define HDN_ITEMCLICKA (HDN_FIRST - 2)
#define HDN_ITEMDBLCLICKA (HDN_FIRST - 3)
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5)
#define HDN_BEGINTRACKA (HDN_FIRST - 6)
#define HDN_ENDTRACKA (HDN_FIRST - 7)
#define HDN_TRACKA (HDN_FIRST - 8)
#define HDN_ITEMCHANGING HDN_ITEMCHANGINGA
#define HDN_ITEMCHANGED HDN_ITEMCHANGEDA
#define HDN_ITEMCLICK HDN_ITEMCLICKA
#define HDN_BEGINTRACK HDN_BEGINTRACKA
#define HDN_ENDTRACK HDN_ENDTRACKA
#define HDN_TRACK HDN_TRACKA

// ---------------------------------------------------------------------------
// Tab control.

#define TCS_TABS 0x0000
// The styles with value 0 name the absence of their opposites. Test for TCS_MULTILINE being clear,
// not for TCS_SINGLELINE being set.
#define TCS_SINGLELINE 0x0000
#define TCS_RIGHTJUSTIFY 0x0000
#define TCS_BUTTONS 0x0100
#define TCS_MULTILINE 0x0200
#define TCS_FIXEDWIDTH 0x0400
#define TCS_FOCUSONBUTTONDOWN 0x1000
#define TCS_TOOLTIPS 0x4000
#define TCS_FOCUSNEVER 0x8000

#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_RTLREADING 0x0004
#define TCIF_PARAM 0x0008
#define TCIF_STATE 0x0010

#define TCIS_BUTTONPRESSED 0x0001
#define TCIS_HIGHLIGHTED 0x0002

typedef struct tagTCITEMA {
    UINT mask;
    DWORD dwState;
    // Selects the bits of dwState that are meant, so one state bit can be changed without
    // disturbing the other.
    DWORD dwStateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
} TCITEMA, *LPTCITEMA, TC_ITEMA, TCITEM, *LPTCITEM;

typedef struct tagTCHITTESTINFO {
    POINT pt;
    UINT flags;
} TCHITTESTINFO, *LPTCHITTESTINFO;

#define TCHT_NOWHERE 0x0001
#define TCHT_ONITEMICON 0x0002
#define TCHT_ONITEMLABEL 0x0004
// Two bits, 0x0006, so a nonzero result of & means the icon or the label; comparing for equality
// would miss a hit on one of them.
#define TCHT_ONITEM (TCHT_ONITEMICON | TCHT_ONITEMLABEL)

// Message numbers are offsets from this base, so TCM_GETITEMA is 0x1305. They have to keep the
// platform's values, gaps included.
#define TCM_FIRST 0x1300
#define TCM_GETIMAGELIST (TCM_FIRST + 2)
#define TCM_SETIMAGELIST (TCM_FIRST + 3)
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEMA (TCM_FIRST + 5)
#define TCM_SETITEMA (TCM_FIRST + 6)
#define TCM_INSERTITEMA (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETITEMRECT (TCM_FIRST + 10)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCM_HITTEST (TCM_FIRST + 13)
#define TCM_ADJUSTRECT (TCM_FIRST + 40)
#define TCM_GETCURFOCUS (TCM_FIRST + 47)
#define TCM_SETCURFOCUS (TCM_FIRST + 48)
#define TCM_GETITEM TCM_GETITEMA
#define TCM_SETITEM TCM_SETITEMA
#define TCM_INSERTITEM TCM_INSERTITEMA

#define TCN_KEYDOWN (TCN_FIRST - 0)
#define TCN_SELCHANGE (TCN_FIRST - 1)
#define TCN_SELCHANGING (TCN_FIRST - 2)

// ---------------------------------------------------------------------------
// Up-down control.

#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080

#define UD_MAXVAL 0x7fff
// Symmetric, so the lower limit is -32767 and not -32768; both limits fit the 16-bit halves in
// which UDM_SETRANGE packs its range.
#define UD_MINVAL (-UD_MAXVAL)

typedef struct _NM_UPDOWN {
    NMHDR hdr;
    // The position before the change; iDelta is the proposed step. With iPos 5 and iDelta -1 the
    // control is about to move to 4.
    int iPos;
    int iDelta;
} NMUPDOWN, *LPNMUPDOWN, NM_UPDOWN;

// 0x0400 is WM_USER written out, which makes this 1125. Numbers from there on are private to a
// window class, so the same number can mean something else to another control.
#define UDM_SETRANGE (0x0400 + 101)
#define UDM_GETRANGE (0x0400 + 102)
#define UDM_SETPOS (0x0400 + 103)
#define UDM_GETPOS (0x0400 + 104)
#define UDM_SETBUDDY (0x0400 + 105)
#define UDM_GETBUDDY (0x0400 + 106)
#define UDM_SETBASE (0x0400 + 109)
#define UDM_GETBASE (0x0400 + 110)
// The 32 forms carry full integers in wParam and lParam, for ranges that do not fit into 16 bits.
#define UDM_SETRANGE32 (0x0400 + 111)
#define UDM_GETRANGE32 (0x0400 + 112)
#define UDM_SETPOS32 (0x0400 + 113)
#define UDM_GETPOS32 (0x0400 + 114)

#define UDN_DELTAPOS (UDN_FIRST - 1)

// ---------------------------------------------------------------------------
// Tree view.

#define TVS_HASBUTTONS 0x0001
#define TVS_HASLINES 0x0002
#define TVS_LINESATROOT 0x0004
#define TVS_EDITLABELS 0x0008
#define TVS_DISABLEDRAGDROP 0x0010
#define TVS_SHOWSELALWAYS 0x0020
#define TVS_RTLREADING 0x0040
#define TVS_NOTOOLTIPS 0x0080
#define TVS_CHECKBOXES 0x0100
#define TVS_TRACKSELECT 0x0200
#define TVS_SINGLEEXPAND 0x0400
#define TVS_FULLROWSELECT 0x1000

// Bits for TVITEM.mask: they choose which fields are read or filled, in the way the HDI_ bits do
// for header items.
#define TVIF_TEXT 0x0001
#define TVIF_IMAGE 0x0002
#define TVIF_PARAM 0x0004
#define TVIF_STATE 0x0008
#define TVIF_HANDLE 0x0010
#define TVIF_SELECTEDIMAGE 0x0020
#define TVIF_CHILDREN 0x0040

#define TVIS_SELECTED 0x0002
#define TVIS_CUT 0x0004
#define TVIS_DROPHILITED 0x0008
#define TVIS_BOLD 0x0010
#define TVIS_EXPANDED 0x0020
#define TVIS_EXPANDEDONCE 0x0040
#define TVIS_EXPANDPARTIAL 0x0080
#define TVIS_OVERLAYMASK 0x0F00
// Bits 12 to 15 hold a number, not flags: state image 2 is stored as 0x2000 and read back with a
// shift by 12. Zero means no state image, which leaves 1 to 15.
#define TVIS_STATEIMAGEMASK 0xF000
#define TVIS_USERMASK 0xF000

// Markers in place of item handles; do not follow them as pointers. The cast through intptr_t
// extends the sign to the full pointer width, so on a 64-bit build TVI_ROOT is 0xFFFFFFFFFFFF0000.
#define TVI_ROOT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x10000)))
#define TVI_FIRST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFF)))
#define TVI_LAST (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFE)))
#define TVI_SORT (reinterpret_cast<HTREEITEM>(static_cast<intptr_t>(-0x0FFFD)))

typedef struct tagTVITEMA {
    UINT mask;
    HTREEITEM hItem;
    UINT state;
    // Limits a change or a query to these bits of state. To select an item without touching its
    // bold or expanded bits, set both state and stateMask to TVIS_SELECTED.
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    int iSelectedImage;
    // Zero for no children, one for some, or I_CHILDRENCALLBACK to leave the answer to the owner.
    int cChildren;
    LPARAM lParam;
} TVITEMA, *LPTVITEMA, TV_ITEMA, TVITEM, *LPTVITEM;

typedef struct tagTVINSERTSTRUCTA {
    HTREEITEM hParent;
    // An existing sibling, or one of TVI_FIRST, TVI_LAST and TVI_SORT.
    HTREEITEM hInsertAfter;
    TVITEMA item;
} TVINSERTSTRUCTA, *LPTVINSERTSTRUCTA, TV_INSERTSTRUCTA, TVINSERTSTRUCT, *LPTVINSERTSTRUCT;

typedef struct tagNMTREEVIEWA {
    NMHDR hdr;
    UINT action;
    // The old and new items are partly filled, depending on the notification, so rely on the
    // fields that belong to the code received.
    TVITEMA itemOld;
    TVITEMA itemNew;
    POINT ptDrag;
} NMTREEVIEWA, *LPNMTREEVIEWA, NM_TREEVIEWA, NMTREEVIEW, *LPNMTREEVIEW;

typedef struct tagTVDISPINFOA {
    NMHDR hdr;
    // Works in both directions: the mask names what is wanted, and the owner writes the answer
    // into the same item.
    TVITEMA item;
} NMTVDISPINFOA, *LPNMTVDISPINFOA, TV_DISPINFOA, NMTVDISPINFO;

typedef struct tagTVHITTESTINFO {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
} TVHITTESTINFO, *LPTVHITTESTINFO, TV_HITTESTINFO;

#define TVHT_NOWHERE 0x0001
#define TVHT_ONITEMICON 0x0002
#define TVHT_ONITEMLABEL 0x0004
#define TVHT_ONITEMINDENT 0x0008
#define TVHT_ONITEMBUTTON 0x0010
#define TVHT_ONITEMRIGHT 0x0020
#define TVHT_ONITEMSTATEICON 0x0040
// Adds up to 0x0046. Indent, button and the space to the right of the label are left out, so a
// click on an expand button does not count as a click on the item.
#define TVHT_ONITEM (TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON)
#define TVHT_ABOVE 0x0100
#define TVHT_BELOW 0x0200
#define TVHT_TORIGHT 0x0400
#define TVHT_TOLEFT 0x0800

#define TVE_COLLAPSE 0x0001
#define TVE_EXPAND 0x0002
// Equal to collapse | expand, so the action is a number to compare after masking. A plain test for
// TVE_EXPAND would also accept a toggle.
#define TVE_TOGGLE 0x0003
// This bit and the next modify an action and are or-ed to it: partial goes with TVE_EXPAND, reset
// with TVE_COLLAPSE.
#define TVE_EXPANDPARTIAL 0x4000
#define TVE_COLLAPSERESET 0x8000

// Relations are consecutive numbers, not bits, so exactly one is passed per request.
#define TVGN_ROOT 0x0000
#define TVGN_NEXT 0x0001
#define TVGN_PREVIOUS 0x0002
#define TVGN_PARENT 0x0003
#define TVGN_CHILD 0x0004
#define TVGN_FIRSTVISIBLE 0x0005
#define TVGN_NEXTVISIBLE 0x0006
#define TVGN_PREVIOUSVISIBLE 0x0007
#define TVGN_DROPHILITE 0x0008
// The caret is the selected item; the same code serves to ask for it and, with TVM_SELECTITEM, to
// set it.
#define TVGN_CARET 0x0009
#define TVGN_LASTVISIBLE 0x000A

#define TVC_UNKNOWN 0x0000
#define TVC_BYMOUSE 0x0001
#define TVC_BYKEYBOARD 0x0002

#define TVSIL_NORMAL 0
#define TVSIL_STATE 2

#define TV_FIRST 0x1100
#define TVM_INSERTITEMA (TV_FIRST + 0)
#define TVM_DELETEITEM (TV_FIRST + 1)
#define TVM_EXPAND (TV_FIRST + 2)
#define TVM_GETITEMRECT (TV_FIRST + 4)
#define TVM_GETCOUNT (TV_FIRST + 5)
#define TVM_GETINDENT (TV_FIRST + 6)
#define TVM_SETINDENT (TV_FIRST + 7)
#define TVM_GETIMAGELIST (TV_FIRST + 8)
#define TVM_SETIMAGELIST (TV_FIRST + 9)
#define TVM_GETNEXTITEM (TV_FIRST + 10)
#define TVM_SELECTITEM (TV_FIRST + 11)
#define TVM_GETITEMA (TV_FIRST + 12)
#define TVM_SETITEMA (TV_FIRST + 13)
#define TVM_GETVISIBLECOUNT (TV_FIRST + 16)
#define TVM_HITTEST (TV_FIRST + 17)
#define TVM_ENSUREVISIBLE (TV_FIRST + 20)
#define TVM_GETITEMHEIGHT (TV_FIRST + 28)
#define TVM_INSERTITEM TVM_INSERTITEMA
#define TVM_GETITEM TVM_GETITEMA
#define TVM_SETITEM TVM_SETITEMA

// These count down from -400, which puts TVN_KEYDOWN at -412.
#define TVN_SELCHANGINGA (TVN_FIRST - 1)
#define TVN_SELCHANGEDA (TVN_FIRST - 2)
#define TVN_GETDISPINFOA (TVN_FIRST - 3)
#define TVN_SETDISPINFOA (TVN_FIRST - 4)
#define TVN_ITEMEXPANDINGA (TVN_FIRST - 5)
#define TVN_ITEMEXPANDEDA (TVN_FIRST - 6)
#define TVN_BEGINDRAGA (TVN_FIRST - 7)
#define TVN_DELETEITEMA (TVN_FIRST - 9)
#define TVN_KEYDOWN (TVN_FIRST - 12)

#pragma pack(push, 1)
typedef struct tagTVKEYDOWN {
    // Byte packing puts flags straight after the 16-bit key. With a 24-byte NMHDR it stands at
    // offset 26, where normal alignment would give 28. Sender and receiver must agree on this, and
    // flags is best copied to a local before its address is taken.
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTVKEYDOWN, *LPNMTVKEYDOWN, TV_KEYDOWN;
#pragma pack(pop)
#define TVN_SELCHANGING TVN_SELCHANGINGA
#define TVN_SELCHANGED TVN_SELCHANGEDA
#define TVN_ITEMEXPANDING TVN_ITEMEXPANDINGA
#define TVN_ITEMEXPANDED TVN_ITEMEXPANDEDA
#define TVN_DELETEITEM TVN_DELETEITEMA

// ---------------------------------------------------------------------------
// List view.

#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
// The view is a number from 0 to 3. LVS_LIST contains the bits of both report and small icon, so
// compare (style & LVS_TYPEMASK) with the wanted view.
#define LVS_TYPEMASK 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_SORTASCENDING 0x0010
#define LVS_SORTDESCENDING 0x0020
#define LVS_SHAREIMAGELISTS 0x0040
#define LVS_NOLABELWRAP 0x0080
#define LVS_AUTOARRANGE 0x0100
#define LVS_EDITLABELS 0x0200
#define LVS_NOSCROLL 0x2000
#define LVS_NOCOLUMNHEADER 0x4000
#define LVS_NOSORTHEADER 0x8000

#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIF_INDENT 0x0010

// Focus and selection are separate bits: an item can have the focus without being selected, and
// several can be selected while one has the focus.
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVIS_CUT 0x0004
#define LVIS_DROPHILITED 0x0008

// No condition at all, so the search accepts the next item whatever its state.
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002

#define LVIR_BOUNDS 0
#define LVIR_ICON 1
#define LVIR_LABEL 2
#define LVIR_SELECTBOUNDS 3

#define LVSIL_NORMAL 0
#define LVSIL_SMALL 1
#define LVSIL_STATE 2

typedef struct tagLVITEMA {
    UINT mask;
    int iItem;
    // 0 stands for the item itself, the first column; further columns count from 1.
    int iSubItem;
    UINT state;
    UINT stateMask;
    LPSTR pszText;
    int cchTextMax;
    int iImage;
    LPARAM lParam;
    int iIndent;
} LVITEMA, *LPLVITEMA, LV_ITEMA, LVITEM, *LPLVITEM;

typedef struct tagLVHITTESTINFO {
    POINT pt;
    UINT flags;
    int iItem;
    int iSubItem;
} LVHITTESTINFO, *LPLVHITTESTINFO, LV_HITTESTINFO;

#define LVHT_NOWHERE 0x0001
#define LVHT_ONITEMICON 0x0002
#define LVHT_ONITEMLABEL 0x0004
#define LVHT_ONITEMSTATEICON 0x0008
#define LVHT_ONITEM (LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON)
// Shares its value with LVHT_ONITEMSTATEICON, as on the platform. LVHT_ONITEM is 0x000E and so
// matches a point above the list too; check iItem as well before treating it as a hit.
#define LVHT_ABOVE 0x0008
#define LVHT_BELOW 0x0010
#define LVHT_TORIGHT 0x0020
#define LVHT_TOLEFT 0x0040

typedef struct tagNMLISTVIEW {
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    // LVIF_ bits of what changed. For a selection, require LVIF_STATE here and then compare the
    // two states: LVIS_SELECTED in uNewState but not in uOldState means the item has just been
    // selected.
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
} NMLISTVIEW, *LPNMLISTVIEW, NM_LISTVIEW;

typedef struct tagNMITEMACTIVATE {
    // The fields up to lParam repeat NMLISTVIEW in the same order, so they stand at the same
    // offsets; keep the two in step.
    NMHDR hdr;
    int iItem;
    int iSubItem;
    UINT uNewState;
    UINT uOldState;
    UINT uChanged;
    POINT ptAction;
    LPARAM lParam;
    UINT uKeyFlags;
} NMITEMACTIVATE, *LPNMITEMACTIVATE;

#define LVM_FIRST 0x1000
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEMA (LVM_FIRST + 5)
#define LVM_SETITEMA (LVM_FIRST + 6)
#define LVM_INSERTITEMA (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVM_HITTEST (LVM_FIRST + 18)
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
// The item index travels in wParam, and the LVITEM supplies state and stateMask.
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXTA (LVM_FIRST + 45)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_GETITEM LVM_GETITEMA
#define LVM_SETITEM LVM_SETITEMA
#define LVM_INSERTITEM LVM_INSERTITEMA
#define LVM_GETITEMTEXT LVM_GETITEMTEXTA

#define LVN_ITEMCHANGING (LVN_FIRST - 0)
#define LVN_ITEMCHANGED (LVN_FIRST - 1)
#define LVN_INSERTITEM (LVN_FIRST - 2)
#define LVN_DELETEITEM (LVN_FIRST - 3)
#define LVN_DELETEALLITEMS (LVN_FIRST - 4)
// Far from the other codes, at -155, but still above the header range that starts at -300.
#define LVN_KEYDOWN (LVN_FIRST - 55)

#pragma pack(push, 1)
typedef struct tagLVKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMLVKEYDOWN, *LPNMLVKEYDOWN, LV_KEYDOWN;
// Declared inside the same byte packing as the list view record, so its layout is identical and
// flags is unaligned here too.
typedef struct tagTCKEYDOWN {
    NMHDR hdr;
    WORD wVKey;
    UINT flags;
} NMTCKEYDOWN;
#pragma pack(pop)

// ---------------------------------------------------------------------------
// Tooltip window.

#define TTS_ALWAYSTIP 0x01
#define TTS_NOPREFIX 0x02
#define TTS_NOANIMATE 0x10
#define TTS_NOFADE 0x20
#define TTS_BALLOON 0x40

// With this bit uId holds a window handle, and the tool is that whole window; without it uId is a
// number chosen by the caller and rect gives the area.
#define TTF_IDISHWND 0x0001
#define TTF_CENTERTIP 0x0002
#define TTF_RTLREADING 0x0004
#define TTF_SUBCLASS 0x0010
#define TTF_TRACK 0x0020
#define TTF_ABSOLUTE 0x0080
#define TTF_TRANSPARENT 0x0100
#define TTF_PARSELINKS 0x1000
#define TTF_DI_SETITEM 0x8000

typedef struct tagTOOLINFOA {
    // Tells which version of the record the caller has, and so how many bytes may be read or
    // written; compare it with the three sizes below.
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    LPSTR lpszText;
    LPARAM lParam;
    void* lpReserved;
} TTTOOLINFOA, *LPTTTOOLINFOA, TOOLINFOA, *LPTOOLINFOA, TOOLINFO, *LPTOOLINFO;

// The sizes of the record's earlier versions, which callers may still pass.
#define TTTOOLINFOA_V1_SIZE (offsetof(TTTOOLINFOA, lParam))
// Ends before lpReserved, as the first version ends before lParam. With 8-byte pointers and 4-byte
// LONGs the three sizes are 56, 64 and 72. Do not touch a field that lies beyond the size the
// caller gave.
#define TTTOOLINFOA_V2_SIZE (offsetof(TTTOOLINFOA, lpReserved))
#define TTTOOLINFOA_V3_SIZE (sizeof(TTTOOLINFOA))

typedef struct tagNMTTDISPINFOA {
    NMHDR hdr;
    LPSTR lpszText;
    // Holds 79 characters and the terminator. A longer text has to be supplied through lpszText,
    // from storage that outlives the notification.
    char szText[80];
    HINSTANCE hinst;
    UINT uFlags;
    LPARAM lParam;
} NMTTDISPINFOA, *LPNMTTDISPINFOA, TOOLTIPTEXTA;

#define TTM_ACTIVATE (0x0400 + 1)
#define TTM_SETDELAYTIME (0x0400 + 3)
#define TTM_ADDTOOLA (0x0400 + 4)
#define TTM_DELTOOLA (0x0400 + 5)
#define TTM_NEWTOOLRECTA (0x0400 + 6)
#define TTM_GETTOOLINFOA (0x0400 + 8)
#define TTM_SETTOOLINFOA (0x0400 + 9)
#define TTM_GETTOOLCOUNT (0x0400 + 13)
#define TTM_ENUMTOOLSA (0x0400 + 14)
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA

#define TTN_GETDISPINFOA (TTN_FIRST - 0)
#define TTN_SHOW (TTN_FIRST - 1)
#define TTN_POP (TTN_FIRST - 2)
// The older name for the same code, so a switch must not list both.
#define TTN_NEEDTEXTA TTN_GETDISPINFOA

// ---------------------------------------------------------------------------
// Image lists.

#define CLR_NONE 0xFFFFFFFFu
// An RGB colour leaves the top byte at zero, so neither this value nor CLR_NONE can be mistaken
// for a real colour.
#define CLR_DEFAULT 0xFF000000u

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
// The depth values equal the bits per pixel: 0x18 is 24 and 0x20 is 32. They are numbers, since 24
// contains the bits of 8 and 16; only ILC_MASK is a flag to be or-ed in.
#define ILC_COLOR32 0x00000020

#define ILD_NORMAL 0x00000000
#define ILD_TRANSPARENT 0x00000001
#define ILD_MASK 0x00000010
#define ILD_IMAGE 0x00000020
#define ILD_BLEND25 0x00000002
#define ILD_BLEND50 0x00000004
#define ILD_FOCUS ILD_BLEND25
// Focus and selection are drawn by blending, hence other names for the two blend bits.
#define ILD_SELECTED ILD_BLEND50

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x00000000
#define LR_CREATEDIBSECTION 0x00002000
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_SHARED 0x00008000

// Loads a bitmap resource of the instance and cuts it into pictures `width`
// pixels wide (the bitmap's height is the pictures' height). Pixels of the mask
// colour are transparent; CLR_NONE makes none transparent; CLR_DEFAULT takes
// the colour of the top left pixel. `grow` is accepted and has no effect.
// Only IMAGE_BITMAP from a resource; NULL when the bitmap is missing or the
// arguments are wrong.
HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE instance, LPCSTR bitmap, int width, int grow, COLORREF maskColor,
                                       UINT type, UINT flags);
// The shorter form has no type or flags argument, as it is meant for bitmaps alone.
HIMAGELIST WINAPI ImageList_LoadBitmap(HINSTANCE instance, LPCSTR bitmap, int width, int grow, COLORREF maskColor);
int WINAPI ImageList_GetImageCount(HIMAGELIST list);
// The size comes back through the two pointers, and the return value tells whether they were
// filled.
BOOL WINAPI ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
// Draws picture `index` at (x, y); a list with a mask draws its transparent
// pixels not at all (ILD_NORMAL and ILD_TRANSPARENT alike: the list has no
// background colour), ILD_MASK draws the mask in black and white.
BOOL WINAPI ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);
// Ends the life of the list: the handle must not be used afterwards, including by a control it was
// given to.
BOOL WINAPI ImageList_Destroy(HIMAGELIST list);
COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST list);
COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
#define ImageList_LoadImage ImageList_LoadImageA
