/*
 * Keeps the number format in two atomics and reads or writes the options through the application's
 * profile. LoadNumberFormat or SetNumberFormat store the format first, then BuildDwordFormat
 * points the DWORD text pointer at one of three texts built once, so readers on other threads only
 * load atomics. The other accessors use the "Options" section and give the default, or fail, when
 * there is no application object.
 */
#include "core/Options.h"

#include "framework/App.h"

namespace {

const wchar_t kNumbersSection[] = L"Numbers";
const wchar_t kFormatEntry[] = L"Format";
const wchar_t kOptionsSection[] = L"Options";

// The DWORD texts are kept as 8-bit text and widened with the thread's ANSI
// code page; the QWORD texts are wide from the start.
const char* const kDwordFormats[3] = {"%u", "0x%08lx", "0x%08lX"};
const wchar_t* const kQwordFormats[3] = {L"%I64u", L"0x%I64x", L"0x%016I64X"};

const std::wstring kNoFormat;

// 0 decimal, 1 lower-case hexadecimal, every other value upper-case hexadecimal.
int FormatIndex(int format)
{
    return format == 0 ? 0 : format == 1 ? 1 : 2;
}

std::wstring WidenFormat(const char* text)
{
    // This first call only measures the text, counting the terminating null, so a result of 1 is
    // an empty text and 0 is a failed conversion.
    int length = MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, nullptr, 0);
    if (length <= 1)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    length = MultiByteToWideChar(CP_THREAD_ACP, 0, text, -1, wide.data(), length);
    // Drops the terminator that the -1 length includes. A failed second call gives an empty text.
    wide.resize(length > 0 ? static_cast<size_t>(length - 1) : 0);
    return wide;
}

// The three DWORD texts, built once on first use (thread-safe initialisation)
// and never changed afterwards: a reader may keep a reference while the user
// switches the format on another thread.
const std::wstring& DwordFormatText(int index)
{
    // As a function-local static, the texts are widened on the first call rather than during
    // static initialisation.
    static const std::wstring texts[3] = {WidenFormat(kDwordFormats[0]), WidenFormat(kDwordFormats[1]),
                                          WidenFormat(kDwordFormats[2])};
    return texts[index];
}

}  // namespace

std::atomic<int> g_nNumberFormat{0};
// Starts at an empty text, so a reader before LoadNumberFormat gets no format instead of a null
// pointer.
std::atomic<const std::wstring*> g_strDwordFormat{&kNoFormat};
COptions g_options;

COptions::~COptions() = default;

void COptions::LoadNumberFormat()
{
    CWinApp* app = AfxGetApp();
    // With no application object, the format is 0 (decimal).
    int format = app != nullptr ? static_cast<int>(app->GetProfileInt(kNumbersSection, kFormatEntry, 0)) : 0;
    g_nNumberFormat = format;
    BuildDwordFormat();
}

BOOL COptions::SetNumberFormat(short format)
{
    // The new format takes effect in memory even when the profile write below fails.
    g_nNumberFormat = format;
    BuildDwordFormat();
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->WriteProfileInt(kNumbersSection, kFormatEntry, format);
}

void COptions::BuildDwordFormat()
{
    // For example, format 5 gives index 2, so the pointer goes to the upper-case hexadecimal text.
    g_strDwordFormat = &DwordFormatText(FormatIndex(g_nNumberFormat));
}

const std::wstring& COptions::GetDwordFormat()
{
    return *g_strDwordFormat.load();
}

const wchar_t* COptions::GetQwordFormat()
{
    // Chosen on each call rather than cached, because the wide texts need no conversion.
    return kQwordFormats[FormatIndex(g_nNumberFormat)];
}

int COptions::GetRestoreLastKey()
{
    return GetInt(L"RestoreLastKey", 1);
}

BOOL COptions::SetRestoreLastKey(BOOL restore)
{
    return WriteInt(L"RestoreLastKey", restore);
}

int COptions::GetUseAutoAppendForValueData()
{
    return GetInt(L"UseAutoAppendForValueData", 1);
}

int COptions::GetUseAutoSuggestForValueData()
{
    return GetInt(L"UseAutoSuggestForValueData", 1);
}

int COptions::GetInt(const wchar_t* name, int defaultValue)
{
    CWinApp* app = AfxGetApp();
    return app != nullptr ? static_cast<int>(app->GetProfileInt(kOptionsSection, name, defaultValue))
                          : defaultValue;
}

BOOL COptions::WriteInt(const wchar_t* name, BOOL flag)
{
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->WriteProfileInt(kOptionsSection, name, flag ? 1 : 0);
}

BOOL COptions::GetString(const wchar_t* name, std::wstring& text)
{
    CWinApp* app = AfxGetApp();
    // A missing entry and an empty stored text give the same result, FALSE.
    text = app != nullptr ? app->GetProfileString(kOptionsSection, name, L"") : std::wstring();
    return !text.empty();
}

BOOL COptions::WriteString(const wchar_t* name, const wchar_t* text)
{
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->WriteProfileString(kOptionsSection, name, text);
}
