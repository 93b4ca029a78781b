// Owners of system handles: each closes its handle exactly once and cannot be copied.
// Plain wrappers that only hold a window handle are elsewhere and own nothing.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <utility>

// Holds one handle and closes it through Traits::Close when it is replaced or destroyed; Traits
// supplies the handle type, its "none" value, the validity test and the close call.
template <typename Traits>
class CUniqueHandle {
public:
    using Handle = typename Traits::Handle;

    // A default wrapper holds Traits::Invalid(), which the destructor does not close.
    CUniqueHandle() noexcept : m_h(Traits::Invalid()) {}
    explicit CUniqueHandle(Handle h) noexcept : m_h(h) {}
    // Moving takes the handle and leaves the source holding the none value, so only one wrapper
    // ever closes it.
    CUniqueHandle(CUniqueHandle&& other) noexcept : m_h(other.Release()) {}
    CUniqueHandle& operator=(CUniqueHandle&& other) noexcept
    {
        // Closes this wrapper's own handle first, then adopts the other's.
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    CUniqueHandle(const CUniqueHandle&) = delete;
    CUniqueHandle& operator=(const CUniqueHandle&) = delete;
    ~CUniqueHandle() { Reset(); }

    Handle Get() const noexcept { return m_h; }
    // True only when IsValid accepts the handle; for both HANDLE traits, null and
    // INVALID_HANDLE_VALUE count as none.
    explicit operator bool() const noexcept { return Traits::IsValid(m_h); }
    // For functions that return a handle through a pointer: the old one is closed first.
    Handle* Put() noexcept
    {
        Reset();
        return &m_h;
    }
    // Gives up ownership without closing, so the caller must close the returned handle.
    Handle Release() noexcept { return std::exchange(m_h, Traits::Invalid()); }
    void Reset(Handle h = Traits::Invalid()) noexcept
    {
        // Close is called only on a valid handle, so resetting an empty wrapper just stores the
        // new value.
        if (Traits::IsValid(m_h))
            Traits::Close(m_h);
        m_h = h;
    }

private:
    Handle m_h;
};

struct HandleTraits {  // kernel objects whose "none" is NULL: events, threads, tokens
    using Handle = HANDLE;
    static Handle Invalid() { return nullptr; }
    // Also treats INVALID_HANDLE_VALUE as none, even though Invalid() stores null.
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};

struct FileHandleTraits {  // CreateFile's "none" is INVALID_HANDLE_VALUE
    using Handle = HANDLE;
    static Handle Invalid() { return INVALID_HANDLE_VALUE; }
    // Invalid() is INVALID_HANDLE_VALUE, so an empty wrapper holds the same value that CreateFile
    // returns on failure.
    static bool IsValid(Handle h) { return h != nullptr && h != INVALID_HANDLE_VALUE; }
    static void Close(Handle h) { CloseHandle(h); }
};

struct RegKeyTraits {  // predefined root keys are never closed
    using Handle = HKEY;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h)
    {
        // The predefined keys are small negative values (HKEY_CLASSES_ROOT and on).
        const LONG_PTR v = reinterpret_cast<LONG_PTR>(h);
        // A key whose value, sign-extended from LONG, lies inside this range is left open; any
        // other non-null key is closed with RegCloseKey.
        if (v < static_cast<LONG_PTR>(static_cast<LONG>(0x80000000)) ||
            v > static_cast<LONG_PTR>(static_cast<LONG>(0x800000FF)))
            RegCloseKey(h);
    }
};

template <typename T>
struct GdiTraits {
    using Handle = T;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DeleteObject(h); }
};

struct ImageListTraits {
    using Handle = HIMAGELIST;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { ImageList_Destroy(h); }
};

struct MenuTraits {
    using Handle = HMENU;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DestroyMenu(h); }
};

struct GlobalMemTraits {
    using Handle = HGLOBAL;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { GlobalFree(h); }
};

struct LocalMemTraits {
    using Handle = HLOCAL;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { LocalFree(h); }
};

struct MemoryDCTraits {  // a memory device context of CreateCompatibleDC
    using Handle = HDC;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { DeleteDC(h); }
};

struct ModuleTraits {
    using Handle = HMODULE;
    static Handle Invalid() { return nullptr; }
    static bool IsValid(Handle h) { return h != nullptr; }
    static void Close(Handle h) { FreeLibrary(h); }
};

using CHandle = CUniqueHandle<HandleTraits>;
using CFileHandle = CUniqueHandle<FileHandleTraits>;
using CRegKey = CUniqueHandle<RegKeyTraits>;
using CGdiBitmap = CUniqueHandle<GdiTraits<HBITMAP>>;
using CGdiFont = CUniqueHandle<GdiTraits<HFONT>>;
using CGdiBrush = CUniqueHandle<GdiTraits<HBRUSH>>;
using CGdiRegion = CUniqueHandle<GdiTraits<HRGN>>;
using CImageListHandle = CUniqueHandle<ImageListTraits>;
using CMenuHandle = CUniqueHandle<MenuTraits>;
using CGlobalMem = CUniqueHandle<GlobalMemTraits>;
using CLocalMem = CUniqueHandle<LocalMemTraits>;
using CModule = CUniqueHandle<ModuleTraits>;
using CMemoryDC = CUniqueHandle<MemoryDCTraits>;

// Locks a global memory block for the guard's lifetime.
template <typename T>
class CGlobalLock {
public:
    // A null block is never locked: Get returns null and the destructor unlocks nothing.
    explicit CGlobalLock(HGLOBAL h) : m_h(h), m_p(h ? static_cast<T*>(GlobalLock(h)) : nullptr) {}
    ~CGlobalLock()
    {
        // Unlocks only when the lock succeeded, so a failed GlobalLock is never matched by an
        // unlock.
        if (m_p)
            GlobalUnlock(m_h);
    }
    CGlobalLock(const CGlobalLock&) = delete;
    CGlobalLock& operator=(const CGlobalLock&) = delete;
    T* Get() const { return m_p; }
    // Returns the whole block's size, or 0 for a null handle, whether or not the lock succeeded.
    SIZE_T Size() const { return m_h ? GlobalSize(m_h) : 0; }

private:
    HGLOBAL m_h;
    T* m_p;
};
