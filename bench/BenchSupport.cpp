#include "bench/BenchSupport.h"

#include "framework/Format.h"
#include "framework/Handles.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr int kKeysPerGroup = 1000;

int GroupCount(int keyCount)
{
    return keyCount <= 0 ? 0 : (keyCount + kKeysPerGroup - 1) / kKeysPerGroup;
}

BOOL SetValue(HKEY key, const std::wstring& name, DWORD type, const void* data, DWORD size)
{
    return RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// One value of each type in turn, with data that differs from key to key.
BOOL WriteFixtureValues(HKEY key, int keyNumber, int valuesPerKey)
{
    for (int i = 0; i < valuesPerKey; ++i) {
        const std::wstring name = Format(L"Value%02d", i);
        BOOL ok = FALSE;
        switch (i % 5) {
        case 0: {
            const std::wstring text = Format(L"Text of key %d, value %d", keyNumber, i);
            ok = SetValue(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
            break;
        }
        case 1: {
            const DWORD number = static_cast<DWORD>(keyNumber * 31 + i);
            ok = SetValue(key, name, REG_DWORD, &number, sizeof(number));
            break;
        }
        case 2: {
            BYTE bytes[16];
            for (int b = 0; b < 16; ++b)
                bytes[b] = static_cast<BYTE>(keyNumber + b * 17);
            ok = SetValue(key, name, REG_BINARY, bytes, sizeof(bytes));
            break;
        }
        case 3: {
            const std::wstring multi = Format(L"first %d", keyNumber) + L'\0' + L"second" + L'\0' + L'\0';
            ok = SetValue(key, name, REG_MULTI_SZ, multi.data(), static_cast<DWORD>(multi.size() * sizeof(wchar_t)));
            break;
        }
        default: {
            const ULONGLONG number = 0x100000000ull * static_cast<ULONGLONG>(keyNumber) + static_cast<ULONGLONG>(i);
            ok = SetValue(key, name, REG_QWORD, &number, sizeof(number));
            break;
        }
        }
        if (!ok)
            return FALSE;
    }
    return TRUE;
}

CRegKey CreateKey(HKEY parent, const std::wstring& subKey)
{
    CRegKey key;
    if (RegCreateKeyExW(parent, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | KEY_CREATE_SUB_KEY,
                        nullptr, key.Put(), nullptr) != ERROR_SUCCESS)
        key.Reset();
    return key;
}

}  // namespace

const std::wstring& BenchKeyPath()
{
    static const std::wstring path = Format(L"Software\\TolvarenBench\\%lu", GetCurrentProcessId());
    return path;
}

CBenchApp::CBenchApp() : CWinApp(L"Tolvaren")
{
    const std::wstring company = BenchKeyPath().substr(wcslen(L"Software\\"));
    SetRegistryKey(company.c_str());
}

CBenchApp::~CBenchApp()
{
    DeleteFixtureTree(HKEY_CURRENT_USER, BenchKeyPath());
    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\TolvarenBench");  // fails while other runs use it
}

Stopwatch::Stopwatch()
{
    QueryPerformanceFrequency(&m_frequency);
    Restart();
}

void Stopwatch::Restart()
{
    QueryPerformanceCounter(&m_start);
}

double Stopwatch::Seconds() const
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - m_start.QuadPart) / static_cast<double>(m_frequency.QuadPart);
}

void Print(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::wstring text = FormatV(format, args);
    va_end(args);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), bytes, nullptr,
                        nullptr);
    fwrite(utf8.data(), 1, utf8.size(), stdout);
    fflush(stdout);
}

BOOL CreateFixtureTree(HKEY root, const std::wstring& subPath, int keyCount, int valuesPerKey)
{
    CRegKey top = CreateKey(root, subPath);
    if (!top)
        return FALSE;
    const int groups = GroupCount(keyCount);
    int keyNumber = 0;
    for (int g = 0; g < groups; ++g) {
        CRegKey group = CreateKey(top.Get(), Format(L"G%02d", g));
        if (!group || !WriteFixtureValues(group.Get(), keyNumber++, valuesPerKey))
            return FALSE;
        // Spread the keys evenly: the first groups take one more when it does not divide.
        const int inGroup = keyCount / groups + (g < keyCount % groups ? 1 : 0);
        for (int k = 0; k < inGroup; ++k) {
            CRegKey leaf = CreateKey(group.Get(), Format(L"K%04d", k));
            if (!leaf || !WriteFixtureValues(leaf.Get(), keyNumber++, valuesPerKey))
                return FALSE;
        }
    }
    return TRUE;
}

BOOL DeleteFixtureTree(HKEY root, const std::wstring& subPath)
{
    RegDeleteTreeW(root, subPath.c_str());
    const LONG result = RegDeleteKeyExW(root, subPath.c_str(), KEY_WOW64_64KEY, 0);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

ULONGLONG FixtureKeyCount(int keyCount)
{
    return 1 + static_cast<ULONGLONG>(GroupCount(keyCount)) + static_cast<ULONGLONG>(keyCount > 0 ? keyCount : 0);
}

ULONGLONG FixtureValueCount(int keyCount, int valuesPerKey)
{
    return (FixtureKeyCount(keyCount) - 1) * static_cast<ULONGLONG>(valuesPerKey > 0 ? valuesPerKey : 0);
}
