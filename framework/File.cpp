/*
 * Implements CFile over a Win32 handle and the message of CFileException. Open turns the mode and
 * share flags into CreateFileW arguments and records the path. Write, Read and Close turn system
 * failures into a thrown CFileException that carries the step, the error code and that recorded
 * path. Writes go through a replaceable handler so a test can stand in for the system write; with
 * none installed, WriteFile is used.
 */
#include "framework/File.h"

#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/ReplaceableHandler.h"
#include "framework/StrUtil.h"

namespace {

CReplaceableHandler<FileWriteHandler> g_writeHandler;

BOOL SystemWrite(HANDLE file, const void* data, DWORD count, DWORD* written)
{
    return ::WriteFile(file, data, count, written, nullptr);
}

BOOL CallWrite(HANDLE file, const void* data, DWORD count, DWORD* written)
{
    // The handler is fetched on every write, so one set or cleared between writes applies from the
    // next write on.
    FileWriteHandler handler = g_writeHandler.Get();
    return handler ? handler(file, data, count, written) : SystemWrite(file, data, count, written);
}

const wchar_t* OperationText(CFileException::Operation operation)
{
    switch (operation) {
    case CFileException::opOpen:
        return L"The file \"%s\" could not be opened.";
    case CFileException::opRead:
        return L"The file \"%s\" could not be read.";
    case CFileException::opWrite:
        return L"The file \"%s\" could not be written.";
    case CFileException::opClose:
        return L"The file \"%s\" could not be closed.";
    }
    // An Operation value outside the four named ones gets this general text.
    return L"The file \"%s\" could not be used.";
}

}  // namespace

FileWriteHandler SetFileWriteHandler(FileWriteHandler handler)
{
    return g_writeHandler.Set(std::move(handler));
}

std::wstring CFileException::GetErrorMessage() const
{
    std::wstring message = Format(OperationText(m_operation), m_strFileName.c_str());
    std::wstring cause = SystemErrorText(m_lOsError);
    // Without system text the code itself is shown: with m_lOsError 123 the second line reads
    // "Error 123."
    if (cause.empty())
        cause = Format(L"Error %lu.", m_lOsError);
    message += L"\n";
    message += cause;
    return message;
}

int CFileException::ReportError(UINT type) const
{
    return AfxMessageBox(GetErrorMessage(), type);
}

CFile::CFile(const wchar_t* path, UINT flags)
{
    // Open overwrites this placeholder on failure, so the thrown exception names opOpen, the
    // system error and the path.
    CFileException error(CFileException::opOpen, 0, L"");
    if (!Open(path, flags, &error))
        throw error;
}

BOOL CFile::Open(const wchar_t* path, UINT flags, CFileException* error)
{
    // Any handle already held is dropped without a report before reopening.
    Abort();
    m_strFileName = path != nullptr ? path : L"";

    DWORD access = GENERIC_READ;
    // Only the low two bits choose access, and a value of 3 falls through to read-only.
    if ((flags & 0x3) == modeWrite)
        access = GENERIC_WRITE;
    else if ((flags & 0x3) == modeReadWrite)
        access = GENERIC_READ | GENERIC_WRITE;

    DWORD share = FILE_SHARE_READ;
    // shareExclusive wins when both share bits are set.
    if (flags & shareExclusive)
        share = 0;
    else if (flags & shareDenyNone)
        share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

    const DWORD disposition = (flags & modeCreate) ? CREATE_ALWAYS : OPEN_EXISTING;
    m_hFile.Reset(::CreateFileW(m_strFileName.c_str(), access, share, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (m_hFile)
        return TRUE;
    if (error != nullptr)
        *error = CFileException(CFileException::opOpen, ::GetLastError(), m_strFileName);
    return FALSE;
}

void CFile::Throw(CFileException::Operation operation, DWORD osError) const
{
    throw CFileException(operation, osError, m_strFileName);
}

void CFile::Write(const void* data, DWORD count)
{
    if (!m_hFile)
        Throw(CFileException::opWrite, ERROR_INVALID_HANDLE);
    // A zero-byte write returns early, so the handler never sees a count of 0.
    if (count == 0)
        return;
    DWORD written = 0;
    if (!CallWrite(m_hFile.Get(), data, count, &written))
        Throw(CFileException::opWrite, ::GetLastError());
    // A successful call that wrote less means the medium is full.
    if (written != count)
        Throw(CFileException::opWrite, ERROR_DISK_FULL);
}

DWORD CFile::Read(void* data, DWORD count)
{
    if (!m_hFile)
        Throw(CFileException::opRead, ERROR_INVALID_HANDLE);
    DWORD read = 0;
    if (!::ReadFile(m_hFile.Get(), data, count, &read, nullptr))
        Throw(CFileException::opRead, ::GetLastError());
    return read;
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size = {};
    // A closed file and a failed size query both give 0, just as an empty file does.
    if (!m_hFile || !::GetFileSizeEx(m_hFile.Get(), &size))
        return 0;
    return static_cast<ULONGLONG>(size.QuadPart);
}

void CFile::Close()
{
    if (!m_hFile)
        return;
    // A close can report data that the system could not write after all.
    if (!::CloseHandle(m_hFile.Release()))
        Throw(CFileException::opClose, ::GetLastError());
}

void CFile::Abort()
{
    m_hFile.Reset();
}
