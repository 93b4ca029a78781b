#include "framework/Format.h"

#include <ctime>
#include <cwchar>
#include <iterator>
#include <vector>

// MinGW's C++ headers switch the stdio family to their ISO variants, where %s in a
// wide format reads a narrow string. msvcrt's own _vsnwprintf keeps the Windows
// meaning, so it is imported under its exported name.
extern "C" __declspec(dllimport) int __cdecl _vsnwprintf(wchar_t* buffer, size_t count,
                                                          const wchar_t* format, va_list args);

std::wstring FormatV(const wchar_t* format, va_list args)
{
    if (format == nullptr)
        return std::wstring();
    wchar_t stackBuffer[512];
    va_list copy;
    va_copy(copy, args);
    int n = _vsnwprintf(stackBuffer, _countof(stackBuffer), format, copy);
    va_end(copy);
    if (n >= 0 && n < static_cast<int>(_countof(stackBuffer)))
        return std::wstring(stackBuffer, n);

    // msvcrt reports -1 when the text does not fit: grow until it does.
    std::vector<wchar_t> buffer(_countof(stackBuffer) * 4);
    for (;;) {
        va_copy(copy, args);
        n = _vsnwprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < buffer.size())
            return std::wstring(buffer.data(), n);
        if (buffer.size() >= (size_t(1) << 28))
            return std::wstring(buffer.data(), buffer.size());
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring text = FormatV(format, args);
    va_end(args);
    return text;
}

void AppendFormat(std::wstring& out, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    out += FormatV(format, args);
    va_end(args);
}

std::wstring FormatSystemTime(const SYSTEMTIME& time, const wchar_t* format)
{
    std::tm parts = {};
    parts.tm_year = time.wYear - 1900;
    parts.tm_mon = time.wMonth - 1;
    parts.tm_mday = time.wDay;
    parts.tm_hour = time.wHour;
    parts.tm_min = time.wMinute;
    parts.tm_sec = time.wSecond;
    parts.tm_wday = time.wDayOfWeek;
    parts.tm_isdst = -1;
    wchar_t text[128] = {};
    if (std::wcsftime(text, std::size(text), format, &parts) == 0)
        return std::wstring();
    return text;
}
