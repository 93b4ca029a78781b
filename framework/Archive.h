// CArchive: reads and writes archived strings, the form in which documents store
// their text. One string is a length marker and the text:
//   UTF-16: FF FE FF, then the length L in UTF-16 units, then 2 L bytes (UTF-16LE);
//   the length in the shortest form: one byte (L up to 254), FF + 16 bits (up to
//   0xFFFD), FF FFFF + 32 bits (up to 0xFFFFFFFE), FF FFFF FFFFFFFF + 64 bits.
//   Without the FF FEFF marker the same length forms announce L bytes of text in
//   the thread's ANSI code page (read only; written strings are always UTF-16).
// A length is checked against what is left of the input before anything is
// allocated, so damaged or foreign input fails cleanly. After a failure the
// archive stays failed and reads nothing more.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

class CArchive {
public:
    enum Mode { load, store };

    // An archive over an open file, read or written from its current position; the
    // handle stays the caller's. A storing archive writes when flushed.
    CArchive(HANDLE file, Mode mode);
    // A loading archive over bytes in memory (kept by the caller).
    CArchive(const void* data, size_t size);
    // A storing archive that appends to a byte vector (kept by the caller).
    explicit CArchive(std::vector<BYTE>& out);
    ~CArchive() = default;
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return m_mode == load; }
    BOOL IsStoring() const { return m_mode == store; }

    // Writes or reads one archived string. A failed read leaves text unchanged.
    CArchive& operator<<(const std::wstring& text);
    CArchive& operator>>(std::wstring& text);
    // Reads one archived string of at most maxLength characters: a longer one is
    // damaged input (ERROR_INVALID_DATA), refused from its length before its text
    // is read.
    CArchive& ReadString(std::wstring& text, uint64_t maxLength);

    // Writes what a storing archive holds to its file. TRUE when all is written and
    // no earlier step failed.
    BOOL Flush();

    // FALSE once a step failed; GetError gives the cause: ERROR_HANDLE_EOF (the input
    // ends before what it announces), ERROR_INVALID_DATA (text that cannot be
    // converted) or the system's error of a file read or write.
    BOOL IsOk() const { return m_error == ERROR_SUCCESS; }
    DWORD GetError() const { return m_error; }
    // The input is damaged or not an archive (rather than unreadable).
    BOOL IsFormatError() const { return m_error == ERROR_HANDLE_EOF || m_error == ERROR_INVALID_DATA; }
    // For a reader that finds well-formed input that is still not what it stores:
    // the archive fails as for damaged input (ERROR_INVALID_DATA).
    void SetFormatError() { Fail(ERROR_INVALID_DATA); }

private:
    BOOL ReadBytes(void* buffer, size_t count);
    template <typename T>
    BOOL ReadValue(T& value)
    {
        return ReadBytes(&value, sizeof(T));
    }
    BOOL ReadLength(uint64_t& length, BOOL& wide);
    // A byte below 0xFF is the whole length (complete); else the word after it is read.
    BOOL ReadByteOrWord(uint64_t& length, WORD& wordLength, BOOL& complete);
    void WriteBytes(const void* data, size_t count);
    template <typename T>
    void WriteValue(T value)
    {
        WriteBytes(&value, sizeof(T));
    }
    BOOL Fail(DWORD error);

    Mode m_mode;
    HANDLE m_hFile = nullptr;
    const BYTE* m_pData = nullptr;      // memory input
    uint64_t m_nRemaining = 0;          // bytes left to read
    std::vector<BYTE> m_buffer;         // bytes not yet written to the file
    std::vector<BYTE>* m_pOut = nullptr;  // memory output
    DWORD m_error = ERROR_SUCCESS;
};
