#include "registry/RegExport.h"

#include "framework/File.h"
#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "framework/WaitCursor.h"
#include "registry/CountedNames.h"
#include "registry/EzReg.h"
#include "registry/RegKeyPath.h"
#include "registry/ValueText.h"
#include "registry/VisitedKeys.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "res/resource.h"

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

// What a registry script cannot hold in a name: a null would end the name as
// text, and reg import ends a line at a lone CR or LF as at CR LF, so the rest of
// the name would be read as lines of their own (another key's line, values for
// it). Quotes and backslashes have their escapes; nothing else breaks a line.
constexpr std::wstring_view kUnwritableInName(L"\0\r\n", 3);

// The name as a message lists it: a null and line breaks as visible marks, so
// that the list keeps one item a line.
std::wstring ShownScriptName(const std::wstring& name)
{
    std::wstring shown = ShownName(name);
    std::replace(shown.begin(), shown.end(), L'\r', L'\x240D');
    std::replace(shown.begin(), shown.end(), L'\n', L'\x240A');
    return shown;
}

// The exported key's own path names every line of the file: a line break in it
// leaves nothing to write, and a null (a path object built from a counted name
// keeps it) would end the path at another key. failedPath carries the whole message.
LONG RefuseUnwritablePath(const std::wstring& path, std::wstring& failedPath)
{
    const UINT reason = path.find(L'\0') != std::wstring::npos ? IDS_NULL_NAME_REFUSED : IDS_EXPORT_LINE_BREAK_IN_PATH;
    failedPath = LoadStr(reason) + ShownScriptName(path);
    return ERROR_INVALID_NAME;
}

// What one export's walk carries from key to key besides the text.
struct ExportWalk {
    CVisitedKeys* visited = nullptr;  // of the root being written
    CRegTextReport report;
};

// A key whose content the walk could not read is left out and named; one that is
// gone (deleted since its parent listed it) is simply not there any more.
void LeaveOut(const CEzReg& key, ExportWalk& walk)
{
    if (key.m_lError != ERROR_FILE_NOT_FOUND)
        walk.report.unreadKeys.push_back(key.m_strPath);
}

// Appends the key line and the value lines of the open key. A value whose name
// the script cannot hold is left out and named. FALSE, with the text and the
// report as they were before, when the values cannot be listed whole.
bool AppendKeyAndValues(CEzReg& key, std::wstring& out, std::wstring& line, ExportWalk& walk)
{
    const size_t textBefore = out.size();
    const size_t namedBefore = walk.report.unwritableNames.size();
    key.FormatKeyHeader(line);
    AppendLine(out, line);
    for (BOOL more = key.FirstValue(); more; more = key.NextValue()) {
        if (!IsScriptWritableName(std::wstring_view(key.m_szValueName, key.m_dwValueNameLength))) {
            walk.report.unwritableNames.push_back(key.m_strPath + L'\t' + key.ValueName());
            continue;
        }
        key.FormatValueLine(line);
        AppendLine(out, line);
    }
    if (key.m_lError == ERROR_SUCCESS)
        return true;
    out.resize(textBefore);
    walk.report.unwritableNames.resize(namedBefore);
    return false;
}

void AppendKeyTree(CEzReg& key, std::wstring& out, std::wstring& line, ExportWalk& walk, size_t depth);

// Appends the key tree text of each subkey. A subkey that adds nothing leaves one
// empty line; so does one whose name the script cannot hold, which is named and
// left out with everything below it (each line there would hold its name).
void AppendSubKeys(const CEzReg& key, const std::vector<std::wstring>& names, std::wstring& out,
                   std::wstring& line, ExportWalk& walk, size_t depth)
{
    std::wstring childPath;
    for (const std::wstring& name : names) {
        out += g_strCrLf;
        childPath = key.m_strPath;
        childPath += L'\\';
        childPath += name;
        if (!IsScriptWritableName(name)) {
            walk.report.unwritableNames.push_back(childPath);
            continue;
        }
        CEzReg child(childPath);
        AppendKeyTree(child, out, line, walk, depth + 1);
    }
}

// Appends the key tree text of the key. Every level appends to the one output
// buffer, so a deep tree is not copied once per level; line is scratch space
// reused for every line of the tree. A key that cannot be opened, or whose
// subkeys or values cannot be listed, adds nothing and is named in the report:
// the rest of the tree is still written, and no key appears cut short.
//
// Each key's subkey names are all listed before the walk goes into any of them:
// a sibling that another program deletes meanwhile then costs only itself, where
// an enumeration by index running across the recursion would pass over the next
// sibling instead. A key with subkeys is entered once, whatever registry links
// lead to it again (CVisitedKeys); where a link leads back, the key it reaches is
// named in the report and left out, so two links looping inside the tree cost no
// more than the keys there are. depth is the key's below the exported one: keys
// nest at most MAX_KEY_DEPTH deep, and no walk lists subkeys below that.
void AppendKeyTree(CEzReg& key, std::wstring& out, std::wstring& line, ExportWalk& walk, size_t depth)
{
    if (!key.EnsureOpen(KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS)) {
        LeaveOut(key, walk);
        return;
    }
    std::vector<std::wstring> names;
    if (depth < MAX_KEY_DEPTH) {
        for (BOOL more = key.FirstSubKey(); more; more = key.NextSubKey())
            names.emplace_back(key.SubKeyName());
        if (key.m_lError != ERROR_SUCCESS) {
            LeaveOut(key, walk);
            return;
        }
    }
    if (!names.empty() && !walk.visited->Enter(key.m_hKey)) {
        walk.report.linkedKeys.push_back(key.m_strPath);
        return;
    }
    if (!AppendKeyAndValues(key, out, line, walk)) {
        LeaveOut(key, walk);
        return;
    }
    AppendSubKeys(key, names, out, line, walk, depth);
}

// The key tree text of the key; at the computer level, the trees of the five roots
// one after another, each with an empty line before it. Each root is walked whole
// on its own: the roots are views of one another, and every one of them is meant
// to be in the text.
LONG AppendTreeText(CEzReg& key, std::wstring& out, ExportWalk& walk, std::wstring& failedPath)
{
    std::wstring line;
    if (!key.IsTopLevel()) {
        if (!IsScriptWritableName(key.m_strPath))
            return RefuseUnwritablePath(key.m_strPath, failedPath);
        CVisitedKeys visited;
        walk.visited = &visited;
        AppendKeyTree(key, out, line, walk, 0);
        return ERROR_SUCCESS;
    }
    for (size_t i = 0; i < ROOT_KEY_COUNT; ++i) {
        if (i != 0)
            out += g_strCrLf;
        CEzReg root(g_rootKeyNames[i]);
        CVisitedKeys visited;
        walk.visited = &visited;
        AppendKeyTree(root, out, line, walk, 0);
    }
    return ERROR_SUCCESS;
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

// What stopped an export: a file error, or an exported key whose path the script
// cannot hold.
struct ExportFailure {
    std::optional<CFileException> fileError;
    LONG readError = ERROR_SUCCESS;
    std::wstring failedPath;
};

// Writes the whole file; the failure, if any, is returned for the caller to
// report once the wait cursor is gone. The text goes to a new file beside the
// chosen one, which replaces it only once every byte is written: a failed export
// (a full disk, a path the script cannot hold) leaves a file already there as it
// was, and never a file cut short that would import as less than was exported.
std::optional<ExportFailure> WriteRegFile(CEzReg& key, const wchar_t* filePath, CRegTextReport& report)
{
    std::wstring text;
    std::wstring failedPath;
    const LONG readError = key.BuildRegText(text, &failedPath, &report);
    if (readError != ERROR_SUCCESS)
        return ExportFailure{std::nullopt, readError, failedPath};
    const std::wstring target = filePath != nullptr ? filePath : L"";
    // Beside the target, so that the replacement is a rename within one folder.
    const std::wstring temporaryName = Format(L"%s.%lu.tmp", target.c_str(), GetCurrentProcessId());
    const wchar_t* temporary = temporaryName.c_str();
    CFile file;
    CFileException openError(CFileException::opOpen, 0, target);
    if (!file.Open(temporary, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary, &openError)) {
        DeleteFileW(temporary);
        openError.m_strFileName = target;
        return ExportFailure{openError};
    }
    try {
        std::wstring head(1, kByteOrderMark);
        head += kRegScriptHeader;
        head += g_strCrLf;
        WriteText(file, head.data(), head.size());

        text += g_strCrLf;
        text += g_strCrLf;
        WriteText(file, text.data(), text.size());
        file.Close();
    } catch (const CFileException& error) {
        file.Abort();
        DeleteFileW(temporary);
        CFileException named = error;
        named.m_strFileName = target;
        return ExportFailure{named};
    }
    if (!MoveFileExW(temporary, target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary);
        return ExportFailure{CFileException(CFileException::opWrite, error, target)};
    }
    return std::nullopt;
}

// A box names at most this many items: with hundreds of them it would grow past
// the screen and hide its title and its OK button.
constexpr size_t kListedItems = 20;

// The items, one per line, the first kListedItems of them, then how many more.
std::wstring ItemLines(const std::vector<std::wstring>& items)
{
    std::wstring lines;
    const size_t listed = std::min(items.size(), kListedItems);
    for (size_t i = 0; i < listed; ++i) {
        if (!lines.empty())
            lines += L'\n';
        lines += ShownScriptName(items[i]);
    }
    if (listed < items.size()) {
        const auto more = static_cast<unsigned long>(items.size() - listed);
        lines += L'\n' + Format(LoadStr(IDS_EXPORT_MORE_ITEMS).c_str(), more);
    }
    return lines;
}

}  // namespace

bool IsScriptWritableName(std::wstring_view name)
{
    return name.find_first_of(kUnwritableInName) == std::wstring_view::npos;
}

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

LONG CEzReg::BuildRegText(std::wstring& out, std::wstring* failedPath, CRegTextReport* report)
{
    out.clear();
    ExportWalk walk;
    std::wstring refused;
    const LONG result = AppendTreeText(*this, out, walk, refused);
    if (failedPath != nullptr)
        *failedPath = std::move(refused);
    if (report != nullptr)
        *report = std::move(walk.report);
    return result;
}

BOOL CEzReg::ExportToRegFile(const wchar_t* filePath)
{
    std::optional<ExportFailure> failure;
    CRegTextReport report;
    {
        CWaitCursor wait;
        failure = WriteRegFile(*this, filePath, report);
    }
    if (failure) {
        if (failure->fileError)
            failure->fileError->ReportError();
        else
            ShowRegError(failure->readError, failure->failedPath.c_str(), TRUE);
        return FALSE;
    }
    // The file is written; what it holds less than the tree is said, item by item.
    if (!report.linkedKeys.empty())
        AfxMessageBox(Format(LoadStr(IDS_EXPORT_KEYS_LINKED).c_str(), ItemLines(report.linkedKeys).c_str()),
                      MB_OK | MB_ICONINFORMATION);
    if (!report.unreadKeys.empty())
        AfxMessageBox(Format(LoadStr(IDS_EXPORT_KEYS_UNREAD).c_str(), ItemLines(report.unreadKeys).c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
    if (!report.unwritableNames.empty())
        AfxMessageBox(Format(LoadStr(IDS_EXPORT_NAMES_UNWRITABLE).c_str(), ItemLines(report.unwritableNames).c_str()),
                      MB_OK | MB_ICONEXCLAMATION);
    return report.unreadKeys.empty() && report.unwritableNames.empty();
}
