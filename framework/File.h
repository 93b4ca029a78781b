// CFile: a binary file on a Win32 handle whose open, write and close failures
// are thrown as CFileException, so a writer can run its steps in one try block
// and report whichever step failed with a single message naming the file.
#pragma once

#include <windows.h>

#include "framework/Handles.h"

#include <functional>
#include <string>

// A failed file operation: which step, the system's error code and the file.
class CFileException {
public:
    enum Operation { opOpen, opRead, opWrite, opClose };

    CFileException(Operation operation, DWORD osError, std::wstring fileName)
        : m_operation(operation), m_lOsError(osError), m_strFileName(std::move(fileName))
    {
    }

    // The message the report shows: what could not be done to which file, then
    // the system's text for the error on a line of its own.
    std::wstring GetErrorMessage() const;
    // Shows that message in the framework's message box; returns the button chosen.
    int ReportError(UINT type = MB_OK | MB_ICONEXCLAMATION) const;

    Operation m_operation;
    DWORD m_lOsError;
    std::wstring m_strFileName;
};

class CFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyWrite = 0x0000,  // the default: others may read while we work
        shareExclusive = 0x0010,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,      // create, or empty an existing file
        typeBinary = 0x8000,      // bytes pass unchanged (the only kind this type writes)
    };

    CFile() = default;
    // Opens at once; throws CFileException on failure.
    CFile(const wchar_t* path, UINT flags);
    ~CFile() = default;  // an open handle is closed without a report
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;

    // Opens the file; on failure fills *error when given (else nothing is thrown)
    // and returns FALSE.
    BOOL Open(const wchar_t* path, UINT flags, CFileException* error = nullptr);
    // Writes all count bytes or throws (a short write counts as a full disk).
    void Write(const void* data, DWORD count);
    // Reads up to count bytes; returns how many were read (0 at the end). Throws on failure.
    DWORD Read(void* data, DWORD count);
    ULONGLONG GetLength() const;
    // Closes the handle; throws when the system reports that the close failed.
    void Close();
    // Closes without ever throwing: for clean-up after a failure.
    void Abort();

    BOOL IsOpen() const { return static_cast<bool>(m_hFile); }
    const std::wstring& GetFilePath() const { return m_strFileName; }

private:
    [[noreturn]] void Throw(CFileException::Operation operation, DWORD osError) const;

    CFileHandle m_hFile;
    std::wstring m_strFileName;
};

// The system write that CFile::Write uses, replaceable so that tests can make a
// write fail the way a full or vanished disk would; an empty handler restores
// WriteFile. Returns the previous handler.
using FileWriteHandler = std::function<BOOL(HANDLE file, const void* data, DWORD count, DWORD* written)>;
FileWriteHandler SetFileWriteHandler(FileWriteHandler handler);
