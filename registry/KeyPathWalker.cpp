#include "registry/KeyPathWalker.h"

#include "registry/RegKeyPath.h"

#include <algorithm>
#include <vector>

namespace {

constexpr REGSAM kExistenceAccess = READ_CONTROL | KEY_WOW64_64KEY;

}  // namespace

HKEY CKeyPathWalker::OpenBelow(HKEY parent, std::wstring_view names)
{
    if (parent == nullptr)
        return nullptr;
    CRegKey current;
    std::wstring piece;
    for (size_t start = 0; start < names.size();) {
        size_t length = 0;
        size_t next = 0;
        if (!NextKeyPathPiece(names, start, length, next))
            return nullptr;  // a name longer than any key name
        piece.assign(names.substr(start, length));
        HKEY opened = nullptr;
        if (RegOpenKeyExW(current ? current.Get() : parent, piece.c_str(), 0, kExistenceAccess, &opened) !=
            ERROR_SUCCESS)
            return nullptr;
        current.Reset(opened);
        start = next;
    }
    return current.Release();
}

BOOL CKeyPathWalker::Descend(std::wstring_view names)
{
    if (names.empty())
        return Key() != nullptr;
    HKEY opened = OpenBelow(Key(), names);
    if (opened == nullptr)
        return FALSE;
    m_key.Reset(opened);
    return TRUE;
}

BOOL CKeyPathWalker::Exists(std::wstring_view names) const
{
    if (names.empty())
        return Key() != nullptr;
    CRegKey opened(OpenBelow(Key(), names));
    return opened ? TRUE : FALSE;
}

size_t ExistingKeyPathLength(std::wstring_view path)
{
    const size_t rootEnd = std::min(path.find(L'\\'), path.size());
    CKeyPathWalker walker(RootKeyFromName(path.substr(0, rootEnd)));
    if (walker.Key() == nullptr)
        return 0;
    size_t reached = rootEnd;
    while (reached < path.size()) {
        // The next piece that the system opens in one call.
        size_t length = 0;
        size_t next = 0;
        if (!NextKeyPathPiece(path, reached + 1, length, next))
            return reached;
        const std::wstring_view piece = path.substr(reached + 1, length);
        if (walker.Descend(piece)) {
            reached += 1 + length;
            continue;
        }
        // The path ends inside this piece: the leading names that exist are found
        // by halving, a few calls for a piece of any number of names.
        std::vector<size_t> ends;  // the end of each name in the piece
        for (size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] == L'\\')
                ends.push_back(i);
        }
        ends.push_back(piece.size());
        size_t existing = 0;           // this many leading names exist
        size_t missing = ends.size();  // this many do not
        while (missing - existing > 1) {
            const size_t middle = (existing + missing) / 2;
            if (walker.Exists(piece.substr(0, ends[middle - 1])))
                existing = middle;
            else
                missing = middle;
        }
        return existing == 0 ? reached : reached + 1 + ends[existing - 1];
    }
    return reached;
}
