/*
 * Walks a key's subtree depth first and appends one line per key and per value to a single shared
 * vector. DumpKey starts the walk at the relative path "\" with depth 0, then sorts the lines.
 * DumpInto opens each key, records its values, gathers its child names and recurses into them, and
 * closes the key only after all its children are done.
 */
#include "tests/registry/RegistryDump.h"

#include "framework/Format.h"
#include "registry/RegKeyPath.h"
#include "tests/TestSupport.h"

#include <algorithm>

namespace testsupport {

namespace {

// depth: of the key below the dumped one. Keys nest at most MAX_KEY_DEPTH deep, so
// only a registry link back up leads further: the dump stops there, listing the
// loop's keys down to that depth once.
void DumpInto(HKEY parent, const std::wstring& subKey, const std::wstring& relative, size_t depth, Dump& lines)
{
    HKEY key = nullptr;
    // c_str would cut a name short at an embedded null, so such names go through OpenByCountedName
    // instead.
    const LONG open = subKey.find(L'\0') != std::wstring::npos
                          ? OpenByCountedName(parent, subKey, KEY_READ, &key)
                          : RegOpenKeyExW(parent, subKey.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &key);
    if (open != ERROR_SUCCESS) {
        lines.push_back(L"K " + relative + Format(L"\t%ld", open));
        return;
    }
    lines.push_back(L"K " + relative);
    DWORD maxData = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxData, nullptr,
                     nullptr);
    // maxData is the largest data size among the key's values, so one buffer fits every value. The
    // +1 keeps the buffer non-empty even when that size is zero.
    std::vector<BYTE> data(maxData + 1);
    std::vector<wchar_t> name(16384);
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = static_cast<DWORD>(name.size());
        DWORD size = static_cast<DWORD>(data.size());
        DWORD type = 0;
        if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
            break;
        std::wstring line = L"V " + relative + L"\t" + std::wstring(name.data(), nameLength) + Format(L"\t%lu\t", type);
        for (DWORD i = 0; i < size; ++i)
            line += Format(L"%02X", data[i]);
        lines.push_back(line);
    }
    std::vector<std::wstring> children;
    wchar_t child[256];
    DWORD capacity = 256;
    for (DWORD index = 0; RegEnumKeyExW(key, index, child, &capacity, nullptr, nullptr, nullptr, nullptr) ==
                          ERROR_SUCCESS;
         ++index, capacity = 256)
        children.emplace_back(child, capacity);
    if (depth < MAX_KEY_DEPTH) {
        for (const std::wstring& name : children)
            DumpInto(key, name, relative + (relative == L"\\" ? L"" : L"\\") + name, depth + 1, lines);
    }
    RegCloseKey(key);
}

}  // namespace

Dump DumpKey(HKEY parent, const std::wstring& subKey)
{
    Dump lines;
    DumpInto(parent, subKey, L"\\", 0, lines);
    // Sorting makes two dumps comparable whatever order the registry enumerates keys and values
    // in.
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace testsupport
