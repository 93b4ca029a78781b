/*
 * Implements the string helpers over std::wstring. Case-insensitive comparison and search use the
 * C runtime's wide functions, and trimming, substrings, replacing and case conversion work in
 * place or return copies. Texts come from the resource handle's string table or from the system's
 * error messages.
 */
#include "framework/StrUtil.h"

#include "framework/App.h"

#include <cwchar>
#include <cwctype>

int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    return _wcsicmp(a.c_str(), b.c_str());
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    // The comparison stops at a null character, which a registry name may hold: each
    // stretch up to the next null is compared on its own.
    for (size_t at = 0; at < a.size();) {
        // Example: "Ab\0c" against "aB\0C": the stretch "Ab" matches "aB", both hold a null at 2,
        // and the comparison resumes at 3 with "c" against "C". Two empty views match without
        // entering the loop.
        if (_wcsnicmp(a.data() + at, b.data() + at, a.size() - at) != 0)
            return false;
        const size_t null = a.find(L'\0', at);
        if (null == std::wstring_view::npos)
            return true;
        if (b[null] != L'\0')
            return false;
        at = null + 1;
    }
    return true;
}

size_t FindNoCase(const std::wstring& text, const std::wstring& needle, size_t from)
{
    if (needle.empty())
        return from <= text.size() ? from : std::wstring::npos;
    // A start past the end, or a needle longer than what remains, never enters the loop and gives
    // npos.
    for (size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (_wcsnicmp(text.c_str() + i, needle.c_str(), needle.size()) == 0)
            return i;
    }
    return std::wstring::npos;
}

void TrimLeft(std::wstring& s)
{
    size_t i = 0;
    while (i < s.size() && iswspace(s[i]))
        ++i;
    s.erase(0, i);
}

void TrimRight(std::wstring& s)
{
    size_t n = s.size();
    while (n > 0 && iswspace(s[n - 1]))
        --n;
    s.resize(n);
}

void Trim(std::wstring& s)
{
    TrimRight(s);
    TrimLeft(s);
}

void TrimRightChar(std::wstring& s, wchar_t c)
{
    size_t n = s.size();
    while (n > 0 && s[n - 1] == c)
        --n;
    s.resize(n);
}

std::wstring Left(const std::wstring& s, size_t count)
{
    return s.substr(0, count);
}

std::wstring Right(const std::wstring& s, size_t count)
{
    // Right("abcdef", 2) takes substr(4), "ef"; a count of the size or more returns the whole
    // string.
    return count >= s.size() ? s : s.substr(s.size() - count);
}

std::wstring Mid(const std::wstring& s, size_t first, size_t count)
{
    // Unlike substr, which throws for a start beyond the size, a start at or past the end gives
    // "".
    return first >= s.size() ? std::wstring() : s.substr(first, count);
}

size_t ReplaceAll(std::wstring& s, std::wstring_view from, std::wstring_view to)
{
    // An empty pattern would be found at every position, and the loop would never end.
    if (from.empty())
        return 0;
    size_t count = 0;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::wstring::npos) {
        s.replace(pos, from.size(), to);
        // The search resumes after the inserted text, so it is never searched again: "a" replaced
        // by "aa" in "a" gives "aa" once.
        pos += to.size();
        ++count;
    }
    return count;
}

void MakeUpper(std::wstring& s)
{
    if (!s.empty())
        CharUpperBuffW(s.data(), static_cast<DWORD>(s.size()));
}

void MakeLower(std::wstring& s)
{
    if (!s.empty())
        CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
}

std::wstring LoadStr(UINT id)
{
    const wchar_t* text = nullptr;
    // With a zero buffer size LoadStringW hands back a pointer into the resource.
    int length = LoadStringW(AfxGetResourceHandle(), id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr)
        return std::wstring();
    // A pointer into the resource has no terminating null, so exactly the returned length is
    // copied.
    return std::wstring(text, length);
}

std::wstring SystemErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    // The system allocates the buffer, which LocalFree releases; inserts such as %1 stay as
    // written, since no arguments are passed.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text;
    if (length != 0 && buffer != nullptr)
        text.assign(buffer, length);
    if (buffer != nullptr)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.pop_back();
    return text;
}
