// What the key tree below one key should show, for the tests that drive the tree
// through long sequences of edits: a model of the keys (what the user's and the
// other programs' edits should have left in the registry), the registry read
// directly, and the comparison of the tree's expanded branches with the registry.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>
#include <vector>

class CLeftView;

namespace treemodel {

// A set of keys below a base key, by path relative to it ("A\B"; the base is "").
// Names keep their spelling; paths are matched without regard to case, as the
// registry matches them.
class KeyModel {
public:
    // The registry's keys below the key at that path below CURRENT_USER.
    static KeyModel Read(const std::wstring& subPath);

    bool Has(const std::wstring& path) const;
    // The path as spelled here ("" when it is not held).
    std::wstring Spelled(const std::wstring& path) const;
    // The names of the key's subkeys, in name order.
    std::vector<std::wstring> Children(const std::wstring& path) const;
    // Every path, in name order.
    std::vector<std::wstring> Paths() const;
    size_t Size() const { return m_paths.size(); }

    void Add(const std::wstring& path);
    // The key and its subtree.
    void Remove(const std::wstring& path);
    // The key and its subtree under a new last name.
    void Rename(const std::wstring& path, const std::wstring& newName);
    // The key's subtree copied below targetParent under newName.
    void Copy(const std::wstring& path, const std::wstring& targetParent, const std::wstring& newName);

    // The differences from other, each a line ("missing ...", "extra ...").
    std::vector<std::wstring> Differences(const KeyModel& other, const wchar_t* otherName) const;

private:
    std::map<std::wstring, std::wstring> m_paths;  // folded path -> spelled path
};

// Joins a parent path and a name ("" is the base).
std::wstring Join(const std::wstring& parent, const std::wstring& name);
// The parent of a path ("" for a child of the base).
std::wstring ParentOf(const std::wstring& path);
// The last name of a path.
std::wstring LeafOf(const std::wstring& path);
// Whether path is base or lies below it (case ignored).
bool IsSameOrBelow(const std::wstring& path, const std::wstring& base);

// Compares what the tree shows below the base item with the registry: every
// expanded branch holds exactly the key's subkeys as spelled (a partial one a part
// of them), each once; every item reached has an expand button exactly when its key
// has subkeys. Each difference is a line.
std::vector<std::wstring> CompareTree(const CLeftView& tree, HTREEITEM base, const KeyModel& registry);

}  // namespace treemodel
