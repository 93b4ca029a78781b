#include "registry/RegExport.h"

#include "framework/File.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "framework/WaitCursor.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "registry/ValueText.h"
#include "res/countednames.h"

#include <cstring>
#include <optional>

const wchar_t kRegScriptHeader[] = L"Windows Registry Editor Version 5.00";

namespace {

// Hexadecimal data is continued on a new line before it would pass this column.
constexpr int kHexLineWidth = 80;
// The byte order mark of UTF-16 little-endian text.
constexpr wchar_t kByteOrderMark = 0xFEFF;
// The most one write is handed; a text this large is written in pieces.
constexpr size_t kMaxWriteBytes = 0x40000000;

// The registry hands string data over as bytes that need not be aligned for wchar_t.
wchar_t UnitAt(const BYTE* data, DWORD index)
{
    return static_cast<wchar_t>(data[2 * index] | (data[2 * index + 1] << 8));
}

void AppendEscapedChar(std::wstring& out, wchar_t c)
{
    if (c == L'\\' || c == L'"')
        out += L'\\';
    out += c;
}

// The quoted form ends at the first unit 0 and at the end of its line, and the
// import adds the terminator itself. It gives the data back only for whole units
// that end in their one terminator and hold no line break, or for no data at all
// (which the script format has always written as ""); any other string data is
// written in the hexadecimal form of its type, which keeps every byte.
bool IsQuotableString(const BYTE* data, DWORD size)
{
    if (size == 0)
        return true;
    if (size % 2 != 0)
        return false;
    const DWORD units = size / 2;
    for (DWORD i = 0; i < units; ++i) {
        const wchar_t c = UnitAt(data, i);
        if (c == L'\0')
            return i == units - 1;
        if (c == L'\r' || c == L'\n')
            return false;
    }
    return false;  // no terminator
}

void AppendHexDigits(std::wstring& out, DWORD value, int digits)
{
    wchar_t buffer[8];
    for (int i = digits / 2 - 1, at = 0; i >= 0; --i, at += 2)
        FormatHexByte(buffer + at, static_cast<BYTE>(value >> (8 * i)));
    out.append(buffer, digits);
}

// A name with a null character inside has no form in a registry script: written as
// far as the null it would stand for another item. The export stops there and says
// which item it could not write (failedPath carries the whole message).
LONG RefuseNullName(const std::wstring& itemPath, std::wstring& failedPath)
{
    failedPath = LoadStr(IDS_NULL_NAME_NOT_EXPORTED) + ShownName(itemPath);
    return ERROR_INVALID_NAME;
}

// Appends the key tree text of the key. Every level appends to the one output
// buffer, so a deep tree is not copied once per level; line is scratch space
// reused for every line of the tree. A key that cannot be opened adds nothing; an
// enumeration that fails on an open key stops the text, and its code and key path
// are returned, so that no caller takes a cut-short text for the whole key.
//
// depth is the key's below the exported one. Keys nest at most MAX_KEY_DEPTH deep,
// so only a registry link back to a key above leads deeper: the text then shows
// the loop's keys down to that depth once and goes no deeper there, instead of
// recursing without end; the rest of the tree is written whole, and trees
// without such a link are written byte for byte as before.
LONG AppendKeyTree(CEzReg& key, std::wstring& out, std::wstring& line, std::wstring& failedPath, size_t depth)
{
    if (!key.EnsureOpen(KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS))
        return ERROR_SUCCESS;
    key.FormatKeyHeader(line);
    AppendLine(out, line);
    for (BOOL more = key.FirstValue(); more; more = key.NextValue()) {
        if (key.ValueNameHasNull())
            return RefuseNullName(key.m_strPath + L'\t' + key.ValueName(), failedPath);
        key.FormatValueLine(line);
        AppendLine(out, line);
    }
    if (key.m_lError != ERROR_SUCCESS) {
        failedPath = key.m_strPath;
        return key.m_lError;
    }
    if (depth >= MAX_KEY_DEPTH)
        return ERROR_SUCCESS;
    std::wstring childPath;
    for (BOOL more = key.FirstSubKey(); more; more = key.NextSubKey()) {
        // An inaccessible subkey adds nothing after this, which leaves one empty line.
        out += g_strCrLf;
        childPath = key.m_strPath;
        childPath += L'\\';
        childPath += key.SubKeyName();
        if (key.SubKeyNameHasNull())
            return RefuseNullName(childPath, failedPath);
        CEzReg child(childPath);
        const LONG failure = AppendKeyTree(child, out, line, failedPath, depth + 1);
        if (failure != ERROR_SUCCESS)
            return failure;
    }
    if (key.m_lError != ERROR_SUCCESS)
        failedPath = key.m_strPath;
    return key.m_lError;
}

void WriteText(CFile& file, const wchar_t* text, size_t length)
{
    const BYTE* bytes = reinterpret_cast<const BYTE*>(text);
    size_t left = length * sizeof(wchar_t);
    while (left > 0) {
        const size_t piece = left < kMaxWriteBytes ? left : kMaxWriteBytes;
        file.Write(bytes, static_cast<DWORD>(piece));
        bytes += piece;
        left -= piece;
    }
}

// What stopped an export: a file error, or a key whose list could not be read.
struct ExportFailure {
    std::optional<CFileException> fileError;
    LONG readError = ERROR_SUCCESS;
    std::wstring failedPath;
};

// Writes the whole file; the failure, if any, is returned for the caller to
// report once the wait cursor is gone. A tree that could not be read whole is not
// written, and a file already there stays as it was: the text would import as
// less than the key holds.
std::optional<ExportFailure> WriteRegFile(CEzReg& key, const wchar_t* filePath)
{
    std::wstring text;
    std::wstring failedPath;
    const LONG readError = key.BuildRegText(text, &failedPath);
    if (readError != ERROR_SUCCESS)
        return ExportFailure{std::nullopt, readError, failedPath};
    CFile file;
    CFileException openError(CFileException::opOpen, 0, filePath);
    if (!file.Open(filePath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &openError))
        return ExportFailure{openError};
    try {
        std::wstring head(1, kByteOrderMark);
        head += kRegScriptHeader;
        head += g_strCrLf;
        WriteText(file, head.data(), head.size());

        text += g_strCrLf;
        text += g_strCrLf;
        WriteText(file, text.data(), text.size());
        file.Close();
        return std::nullopt;
    } catch (const CFileException& error) {
        // A file cut short would import as less than was exported: remove it
        // rather than leave it looking like a finished export.
        file.Abort();
        ::DeleteFileW(filePath);
        return ExportFailure{error};
    }
}

}  // namespace

void EscapeRegString(std::wstring_view text, std::wstring& out)
{
    out.clear();
    out.reserve(text.size());
    for (wchar_t c : text)
        AppendEscapedChar(out, c);
}

void AppendLine(std::wstring& text, std::wstring_view line)
{
    text += g_strCrLf;
    text += line;
}

void CRegReader::FormatKeyHeader(std::wstring& out) const
{
    out.assign(L"[HKEY_");
    if (m_pszPath != nullptr)
        out += m_pszPath;
    out += L']';
}

void CRegReader::FormatValueLine(std::wstring& out) const
{
    out.clear();
    if (m_szValueName[0] == L'\0') {
        out += L'@';
    } else {
        out += L'"';
        for (const wchar_t* p = m_szValueName; *p != L'\0'; ++p)
            AppendEscapedChar(out, *p);
        out += L'"';
    }

    switch (m_dwType) {
    case REG_SZ:
        if (IsQuotableString(m_pData, m_dwDataSize)) {
            out += L"=\"";
            const DWORD length = m_dwDataSize == 0 ? 0 : m_dwDataSize / 2 - 1;
            for (DWORD i = 0; i < length; ++i)
                AppendEscapedChar(out, UnitAt(m_pData, i));
            out += L'"';
            return;
        }
        break;
    case REG_DWORD:
        // dword: always imports as 4 bytes; other sizes keep their bytes in hex(4).
        if (m_dwDataSize == sizeof(DWORD)) {
            DWORD number = 0;
            memcpy(&number, m_pData, sizeof(number));
            out += L"=dword:";
            AppendHexDigits(out, number, 8);
            return;
        }
        break;
    case REG_BINARY:
        out += L"=hex:";
        AppendHexData(out, L',', kHexLineWidth);
        return;
    default:
        break;
    }
    AppendFormat(out, L"=hex(%x):", m_dwType);
    AppendHexData(out, L',', kHexLineWidth);
}

void CRegReader::AppendHexData(std::wstring& line, wchar_t separator, int width) const
{
    // The text is gathered in a local buffer of about one output line and
    // appended to the line a piece at a time.
    constexpr size_t kChunkSize = 128;
    wchar_t chunk[kChunkSize];
    size_t used = 0;
    size_t column = line.size();
    line.reserve(line.size() + static_cast<size_t>(m_dwDataSize) * 3 + (m_dwDataSize / 25 + 1) * 5);

    for (DWORD i = 0; i < m_dwDataSize; ++i) {
        if (i != 0) {
            chunk[used++] = separator;
            ++column;
        }
        if (width > 0 && column + 4 > static_cast<size_t>(width)) {
            for (wchar_t c : {L'\\', L'\r', L'\n', L' ', L' '})
                chunk[used++] = c;
            column = 2;
            line.append(chunk, used);
            used = 0;
        }
        FormatHexByte(chunk + used, m_pData[i]);
        used += 2;
        column += 2;
        if (used + 8 > kChunkSize) {
            line.append(chunk, used);
            used = 0;
        }
    }
    line.append(chunk, used);
}

LONG CEzReg::BuildRegText(std::wstring& out, std::wstring* failedPath)
{
    out.clear();
    std::wstring line;
    std::wstring failed;
    const LONG result = AppendKeyTree(*this, out, line, failed, 0);
    if (failedPath != nullptr)
        *failedPath = std::move(failed);
    return result;
}

BOOL CEzReg::ExportToRegFile(const wchar_t* filePath)
{
    std::optional<ExportFailure> failure;
    {
        CWaitCursor wait;
        failure = WriteRegFile(*this, filePath);
    }
    if (!failure)
        return TRUE;
    if (failure->fileError)
        failure->fileError->ReportError();
    else
        ShowRegError(failure->readError, failure->failedPath.c_str(), TRUE);
    return FALSE;
}
