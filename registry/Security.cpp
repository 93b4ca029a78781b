#include "registry/Security.h"

#include "registry/RegKeyPath.h"

namespace {

struct RootSpelling {
    const wchar_t* rootName;    // as in internal paths (any case accepted)
    const wchar_t* objectName;  // as the security functions take it
};

// The security functions refuse lower-case roots and CURRENT_CONFIG itself.
constexpr RootSpelling kRootSpellings[] = {
    {L"CLASSES_ROOT", L"CLASSES_ROOT"},
    {L"CURRENT_USER", L"CURRENT_USER"},
    {L"LOCAL_MACHINE", L"MACHINE"},
    {L"USERS", L"USERS"},
    {L"CURRENT_CONFIG", L"MACHINE\\SYSTEM\\CurrentControlSet\\Hardware Profiles\\Current"},
};

}  // namespace

std::wstring SecurityObjectName(std::wstring_view path)
{
    for (const RootSpelling& spelling : kRootSpellings) {
        if (PathIsUnderRoot(path, spelling.rootName)) {
            const size_t separator = path.find(L'\\');
            std::wstring name = spelling.objectName;
            if (separator != std::wstring_view::npos)
                name.append(path.substr(separator));
            return name;
        }
    }
    return std::wstring(path);
}
