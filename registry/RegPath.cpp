#include "registry/RegPath.h"

#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "registry/KeyPathWalker.h"
#include "registry/RegKeyPath.h"

#include <algorithm>
#include <cwchar>

const wchar_t* const g_pathPrefixes[PATH_PREFIX_COUNT] = {
    // Skipped by the parser.
    L"tolvaren:",
    L"reg:",
    L"Registry\\",
    L"Computer\\",
    L"My Computer\\",
    L"Poste de travail\\",
    L"Arbeitsplatz\\",
    L"Risorse del computer\\",
    L"HKEY_",
    // Recognised by LooksLikeRegistryPath only.
    L"LOCAL_MACHINE",
    L"CURRENT_USER",
    L"USERS",
    L"CURRENT_CONFIG",
    L"CLASSES_ROOT",
    L"MACHINE",
    L"HKLM",
    L"HKCU",
    L"HKU",
    L"HKCC",
    L"HKCR",
    L"Software\\",
    L"USR:",
};

namespace {

// Positions in the root key table.
enum RootIndex {
    ROOT_CLASSES_ROOT = 0,
    ROOT_CURRENT_CONFIG = 1,
    ROOT_CURRENT_USER = 2,
    ROOT_LOCAL_MACHINE = 3,
    ROOT_USERS = 4,
};

struct RootAbbreviation {
    const wchar_t* text;
    int root;
};

// Compared whole, case ignored, against the first component without its blanks.
const RootAbbreviation kRootAbbreviations[] = {
    {L"HKCR", ROOT_CLASSES_ROOT},
    {L"HKCC", ROOT_CURRENT_CONFIG},   {L"CURRENTCONFIG", ROOT_CURRENT_CONFIG}, {L"CONFIG", ROOT_CURRENT_CONFIG},
    {L"HKU", ROOT_USERS},
    {L"HKCU", ROOT_CURRENT_USER},     {L"CURRENTUSER", ROOT_CURRENT_USER},     {L"USER", ROOT_CURRENT_USER},
    {L"USR:", ROOT_CURRENT_USER},
    {L"HKLM", ROOT_LOCAL_MACHINE},    {L"LOCALMACHINE", ROOT_LOCAL_MACHINE},   {L"MACHINE", ROOT_LOCAL_MACHINE},
};

// The registry refuses longer key names (Windows stops at 255 characters, Wine at
// 256): a name beyond this cannot exist, so it is not worth a registry call. This
// also keeps pathological texts (thousands of slashes) from costing a call each.
constexpr size_t kMaxKeyNameLength = 256;

bool IsControl(wchar_t c)
{
    return c < 0x20 || c == 0x7F;
}

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The next character that the walk keeps looking at: control characters are
// dropped wherever they stand, so they must not hide a separator behind them
// ("HKLM<TAB>\x" ends its first component at M, "\<TAB>\" is a doubled backslash).
const wchar_t* SkipControls(const wchar_t* p)
{
    while (*p != 0 && IsControl(*p))
        p = CharNextW(p);
    return p;
}

// Whether the key named by path exists; a last name too long for any key is not
// worth a registry call.
BOOL KeyExistsWithName(const std::wstring& path, size_t lastNameLength)
{
    return lastNameLength <= kMaxKeyNameLength && CEzReg::KeyExists(path.c_str());
}

// Makes the complete first component a root name, or a root and a key directly
// below CURRENT_USER or LOCAL_MACHINE. FALSE (out emptied) when it is neither.
BOOL CompleteFirstComponent(std::wstring& out)
{
    // Blanks are stray only in root names ("H K L M", "current%20user"); key names
    // such as "Control Panel" keep them for the existence test below.
    std::wstring name = out;
    ReplaceAll(name, L" ", L"");
    ReplaceAll(name, L"%20", L"");
    if (name.empty()) {
        out.clear();
        return FALSE;
    }
    if (RootKeyFromName(name) != nullptr) {
        out = name;  // in the user's case
        return TRUE;
    }
    for (const RootAbbreviation& abbreviation : kRootAbbreviations) {
        if (_wcsicmp(name.c_str(), abbreviation.text) == 0) {
            out = GetRootKeyName(abbreviation.root);
            return TRUE;
        }
    }
    for (int root : {ROOT_CURRENT_USER, ROOT_LOCAL_MACHINE}) {
        std::wstring path = std::wstring(GetRootKeyName(root)) + L'\\' + out;
        if (KeyExistsWithName(path, out.size())) {
            out = std::move(path);
            return TRUE;
        }
    }
    out.clear();
    return FALSE;
}

// Turns the first separator into a backslash, then judges every later slash from
// left to right on the text as already converted: it becomes a separator only
// where the text before it names an existing key and the name through it does not.
// A slash next to a separator stays in the name, since turning it into a separator
// would leave an empty name between the two. The keys are tested with a walker
// that stands at the key before the name being judged and only ever goes down, so
// a text of any length costs about one registry call per name judged.
void ConvertSeparators(std::wstring& out)
{
    const size_t first = out.find_first_of(L"\\/");
    if (first == std::wstring::npos)
        return;
    if (out[first] == L'/') {
        out[first] = L'\\';
        // "HKLM/\x": the slash and the backslash after it are one separator.
        if (first + 1 < out.size() && out[first + 1] == L'\\')
            out.erase(first + 1, 1);
    }
    CKeyPathWalker walker(RootKeyFromName(std::wstring_view(out).substr(0, first)));
    bool walkable = walker.Key() != nullptr;  // every key up to the walker's place exists
    size_t walked = first;                    // the walker stands at the key out[0, walked)
    size_t previousBackslash = first;
    size_t nextBackslash = out.find(L'\\', first + 1);
    for (size_t i = first + 1; i < out.size() && walkable; ++i) {
        if (out[i] == L'\\') {
            previousBackslash = i;
            continue;
        }
        if (out[i] != L'/')
            continue;
        // Conversions happen only at i, so a backslash found beyond i stays valid.
        if (nextBackslash != std::wstring::npos && nextBackslash < i)
            nextBackslash = out.find(L'\\', i + 1);
        if (i == previousBackslash + 1 || nextBackslash == i + 1)
            continue;
        if (walked < previousBackslash) {
            // Below a key that does not exist no name exists: no later slash separates.
            walkable = walker.Descend(std::wstring_view(out).substr(walked + 1, previousBackslash - walked - 1));
            walked = previousBackslash;
            if (!walkable)
                break;
        }
        const size_t nameStart = previousBackslash + 1;
        const size_t nameEnd = nextBackslash == std::wstring::npos ? out.size() : nextBackslash;
        const std::wstring_view before = std::wstring_view(out).substr(nameStart, i - nameStart);
        const std::wstring_view through = std::wstring_view(out).substr(nameStart, nameEnd - nameStart);
        if (through.size() <= kMaxKeyNameLength && walker.Exists(through))
            continue;
        // The walker goes down to the key before the slash at once: the next slash
        // is judged from there.
        if (before.size() <= kMaxKeyNameLength && walker.Descend(before)) {
            out[i] = L'\\';
            previousBackslash = i;
            walked = i;
        }
    }
}

}  // namespace

BOOL ParseRegistryPath(std::wstring& out, const wchar_t* text)
{
    out.clear();
    // A text longer than any key's path names no key; it is not read further.
    if (text == nullptr || wcsnlen(text, MAX_KEY_PATH_TEXT_LENGTH + 1) > MAX_KEY_PATH_TEXT_LENGTH)
        return FALSE;
    bool atStart = true;         // nothing appended yet
    bool inFirstComponent = true;
    const wchar_t* p = text;
    while (*p != 0) {
        // A character may span several UTF-16 units (a surrogate pair, a base letter
        // with combining marks): its first unit decides, and all of them are kept.
        const wchar_t* next = CharNextW(p);
        if (next == p)
            break;
        const wchar_t c = *p;
        if (IsControl(c) || (atStart && !IsCharAlphaW(c))) {
            p = next;
            continue;
        }
        // Of a run of backslashes only the last one stays.
        const wchar_t* following = SkipControls(next);
        if (c == L'\\' && *following == L'\\') {
            p = next;
            continue;
        }
        if (atStart) {
            // Schemes, shell roots and "HKEY_" may follow each other in any order.
            const wchar_t* skipped = SkipPathPrefixes(p);
            if (skipped != p) {
                p = skipped;
                continue;
            }
        }
        out.append(p, static_cast<size_t>(next - p));
        atStart = false;
        if (inFirstComponent && (*following == 0 || IsSeparator(*following))) {
            inFirstComponent = false;
            if (!CompleteFirstComponent(out))
                return FALSE;
        }
        p = next;
    }
    ConvertSeparators(out);
    TrimRightChar(out, L'\\');
    return !out.empty();
}

bool IsPathTextName(std::wstring_view name)
{
    return std::none_of(name.begin(), name.end(), IsControl);
}

const wchar_t* SkipPathPrefixes(const wchar_t* text)
{
    if (text == nullptr)
        return nullptr;
    const wchar_t* p = text;
    for (int i = 0; i < PATH_PREFIX_SKIP_COUNT; ++i) {
        p += StartsWithNoCase(p, g_pathPrefixes[i]);
        while (IsSeparator(*p))
            ++p;
    }
    return p;
}

size_t StartsWithNoCase(const wchar_t* text, const wchar_t* prefix)
{
    if (text == nullptr || prefix == nullptr)
        return 0;
    const size_t length = wcslen(prefix);
    if (length == 0 || _wcsnicmp(text, prefix, length) != 0)
        return 0;
    return length;
}

BOOL LooksLikeRegistryPath(const wchar_t* text)
{
    if (text == nullptr)
        return FALSE;
    while (*text != 0 && !IsCharAlphaW(*text))
        ++text;
    for (const wchar_t* prefix : g_pathPrefixes) {
        if (StartsWithNoCase(text, prefix) != 0)
            return TRUE;
    }
    return FALSE;
}

BOOL SplitPathAndValue(const wchar_t* text, std::wstring& path, std::wstring& value)
{
    path = text != nullptr ? text : L"";
    const size_t tab = path.rfind(L'\t');
    if (tab == std::wstring::npos) {
        value.clear();
        return FALSE;
    }
    value = path.substr(tab + 1);
    path.resize(tab);
    return TRUE;
}
