// Basic types of our Win32-shaped platform layer, shared by its kernel part
// (winbase.h), its windowing part (win.h) and its drawing part (gdi.h).
// Handles are typed pointers to incomplete structs whose values are small ids
// (they fit in 32 bits); a handle is never reused once released.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

typedef uint8_t BYTE;
typedef uint16_t WORD;
// The widths come from the stdint types and not from long, which is 64 bits wide on many Unix
// hosts. The size asserts for SYSTEMTIME and FILETIME in winbase.h depend on WORD and DWORD
// staying 16 and 32 bits.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t BOOL;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef uint8_t UCHAR;
typedef uint8_t BOOLEAN;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef float FLOAT;
typedef void VOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef BOOL* LPBOOL;
typedef int* LPINT;
typedef WORD* LPWORD;
typedef DWORD COLORREF;
typedef WORD ATOM;

// Message parameters are as wide as a pointer, so an address can travel in one. RunDialog in
// liveuser.cpp passes its state struct that way.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef size_t SIZE_T;

// An untyped handle accepts a typed one without a cast, but going back from it needs a cast.
typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
typedef void* HGDIOBJ;

// Each name gets its own incomplete struct, so passing an HPEN where an HBRUSH is expected does
// not compile.
#define FERRIMO_DECLARE_HANDLE(name) \
    struct name##__;                 \
    typedef struct name##__* name
FERRIMO_DECLARE_HANDLE(HWND);
FERRIMO_DECLARE_HANDLE(HINSTANCE);
FERRIMO_DECLARE_HANDLE(HDC);
FERRIMO_DECLARE_HANDLE(HBITMAP);
FERRIMO_DECLARE_HANDLE(HBRUSH);
FERRIMO_DECLARE_HANDLE(HPEN);
FERRIMO_DECLARE_HANDLE(HFONT);
FERRIMO_DECLARE_HANDLE(HPALETTE);
FERRIMO_DECLARE_HANDLE(HRGN);
FERRIMO_DECLARE_HANDLE(HMENU);
FERRIMO_DECLARE_HANDLE(HICON);
FERRIMO_DECLARE_HANDLE(HRSRC);
FERRIMO_DECLARE_HANDLE(HKEY);
FERRIMO_DECLARE_HANDLE(HIMAGELIST);
FERRIMO_DECLARE_HANDLE(HTREEITEM);
#undef FERRIMO_DECLARE_HANDLE
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef MAX_PATH
#define MAX_PATH 260
#endif
// This is all bits set and not null, so a failed FindFirstFileA must be tested against this value.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

typedef struct tagPOINT {
    LONG x;
    LONG y;
} POINT, *LPPOINT;
typedef struct tagSIZE {
    LONG cx;
    LONG cy;
} SIZE, *LPSIZE;
typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;
typedef const RECT* LPCRECT;

#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xffff))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xffff))
#define LOBYTE(w) (static_cast<BYTE>(static_cast<DWORD_PTR>(w) & 0xff))
#define HIBYTE(w) (static_cast<BYTE>((static_cast<DWORD_PTR>(w) >> 8) & 0xff))
// The first argument is the low byte: MAKEWORD(0x34, 0x12) is 0x1234.
#define MAKEWORD(a, b) (static_cast<WORD>((static_cast<BYTE>(a)) | (static_cast<WORD>(static_cast<BYTE>(b)) << 8)))
// Both halves are cut to 16 bits first, so a negative low half cannot spill into the high one.
// MAKELONG(1, 2) is 0x00020001.
#define MAKELONG(a, b) \
    (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b)) << 16)))
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// The step through DWORD keeps the upper 32 bits zero on a 64-bit host when the high half has its
// top bit set; a LONG alone would be sign-extended.
#define MAKELPARAM(l, h) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
#define MAKELRESULT(l, h) (static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(l, h))))
// The step through short keeps the sign of a coordinate left of the origin: a low half of 0xFFF6
// gives -10, not 65526.
#define GET_X_LPARAM(lp) (static_cast<int>(static_cast<short>(LOWORD(lp))))
#define GET_Y_LPARAM(lp) (static_cast<int>(static_cast<short>(HIWORD(lp))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

// Red is the lowest byte: RGB(200, 32, 32) is 0x002020C8.
#define RGB(r, g, b)                                                                                 \
    (static_cast<COLORREF>((static_cast<BYTE>(r)) | (static_cast<WORD>(static_cast<BYTE>(g)) << 8) | \
                           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16)))
#define GetRValue(c) (LOBYTE(c))
#define GetGValue(c) (LOBYTE(static_cast<WORD>(c) >> 8))
#define GetBValue(c) (LOBYTE((c) >> 16))

// Our handles carry a small id; these turn one into the other.
template <typename H>
inline H HandleFromId(uint32_t id) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(id));
}
template <typename H>
inline uint32_t IdFromHandle(H h) {
    // The upper half of the pointer is dropped, so INVALID_HANDLE_VALUE becomes 0xFFFFFFFF.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h));
}
