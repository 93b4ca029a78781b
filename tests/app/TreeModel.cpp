/*
 * Models the keys below a base key as a map from upper-cased path to spelled path, fills it from
 * the registry or by replaying edits, and compares models and the tree control against it.
 * KeyModel::Read walks the registry recursively into a fresh model, while Add, Remove, Rename and
 * Copy change the map the way edits change keys. Differences reports paths held by one side only
 * or spelled apart, and CompareTree recurses through the control's expanded items, checking each
 * branch against the registry model's Children.
 */
#include "tests/app/TreeModel.h"

#include <algorithm>
#include <cwctype>
#include <set>

#include "tree/LeftView.h"

namespace treemodel {

namespace {

// Upper-cases each character on its own, so "alpha" and "Alpha" both fold to "ALPHA" and the
// folded text keeps the input's length.
std::wstring Folded(const std::wstring& text)
{
    std::wstring folded = text;
    std::transform(folded.begin(), folded.end(), folded.begin(), [](wchar_t ch) { return std::towupper(ch); });
    return folded;
}

// Gathers every name at this level before descending, and enumeration ends at the first index that
// doesn't return success.
void ReadBelow(HKEY key, const std::wstring& path, KeyModel& model)
{
    std::vector<std::wstring> names;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        // On success length holds the characters copied, without the terminator.
        names.emplace_back(name, length);
    }
    for (const std::wstring& child : names) {
        const std::wstring childPath = Join(path, child);
        model.Add(childPath);
        HKEY sub = nullptr;
        // A subkey that can't be opened is still added, with its subtree left unread.
        if (RegOpenKeyExW(key, child.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &sub) == ERROR_SUCCESS) {
            ReadBelow(sub, childPath, model);
            RegCloseKey(sub);
        }
    }
}

std::wstring Quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

}  // namespace

std::wstring Join(const std::wstring& parent, const std::wstring& name)
{
    // Join("", "A") is "A" and Join("A", "B") is "A\B".
    return parent.empty() ? name : parent + L"\\" + name;
}

std::wstring ParentOf(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    // ParentOf("A\B\C") is "A\B" and ParentOf("A") is "".
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring LeafOf(const std::wstring& path)
{
    const size_t slash = path.rfind(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool IsSameOrBelow(const std::wstring& path, const std::wstring& base)
{
    // Everything lies at or below the base "".
    if (base.empty())
        return true;
    const std::wstring folded = Folded(path), foldedBase = Folded(base);
    // The trailing backslash keeps "A\Bx" from counting as below "A\B".
    return folded == foldedBase || folded.rfind(foldedBase + L"\\", 0) == 0;
}

KeyModel KeyModel::Read(const std::wstring& subPath)
{
    KeyModel model;
    HKEY key = nullptr;
    // A key that can't be opened yields an empty model.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, subPath.c_str(), 0, KEY_ENUMERATE_SUB_KEYS, &key) == ERROR_SUCCESS) {
        ReadBelow(key, L"", model);
        RegCloseKey(key);
    }
    return model;
}

bool KeyModel::Has(const std::wstring& path) const
{
    // The base "" is always held.
    return path.empty() || m_paths.count(Folded(path)) != 0;
}

std::wstring KeyModel::Spelled(const std::wstring& path) const
{
    const auto it = m_paths.find(Folded(path));
    return it == m_paths.end() ? std::wstring() : it->second;
}

std::vector<std::wstring> KeyModel::Children(const std::wstring& path) const
{
    std::vector<std::wstring> names;
    const std::wstring prefix = path.empty() ? std::wstring() : Folded(path) + L"\\";
    // The map is sorted by folded path, so every path under the prefix is contiguous from
    // lower_bound. For "A" the prefix is "A\": "A\B" is a child, while "A\B\C" has another
    // backslash and is skipped.
    for (auto it = m_paths.lower_bound(prefix); it != m_paths.end() && it->first.rfind(prefix, 0) == 0; ++it) {
        if (it->first.find(L'\\', prefix.size()) == std::wstring::npos)
            names.push_back(LeafOf(it->second));
    }
    return names;
}

std::vector<std::wstring> KeyModel::Paths() const
{
    std::vector<std::wstring> paths;
    for (const auto& entry : m_paths)
        paths.push_back(entry.second);
    return paths;
}

void KeyModel::Add(const std::wstring& path)
{
    // emplace leaves an existing entry alone, so after "Alpha" an added "alpha" keeps the spelling
    // "Alpha".
    m_paths.emplace(Folded(path), path);
}

void KeyModel::Remove(const std::wstring& path)
{
    for (auto it = m_paths.begin(); it != m_paths.end();) {
        // erase returns the following iterator, so the walk continues without skipping an entry.
        if (IsSameOrBelow(it->second, path))
            it = m_paths.erase(it);
        else
            ++it;
    }
}

void KeyModel::Rename(const std::wstring& path, const std::wstring& newName)
{
    // Renaming "A\B" to "C" turns "A\B\D" into "A\C\D". The tail after path.size() lines up
    // because folding keeps lengths equal.
    const std::wstring target = Join(ParentOf(path), newName);
    std::vector<std::wstring> moved;
    for (const auto& entry : m_paths)
        if (IsSameOrBelow(entry.second, path))
            moved.push_back(target + entry.second.substr(path.size()));
    // New paths are collected before Remove, because removing first would lose the subtree to be
    // re-added.
    Remove(path);
    for (const std::wstring& renamed : moved)
        Add(renamed);
}

void KeyModel::Copy(const std::wstring& path, const std::wstring& targetParent, const std::wstring& newName)
{
    const std::wstring target = Join(targetParent, newName);
    std::vector<std::wstring> copied;
    // Same mapping as Rename but keeps the source; paths already held at the target keep their
    // spelling.
    for (const auto& entry : m_paths)
        if (IsSameOrBelow(entry.second, path))
            copied.push_back(target + entry.second.substr(path.size()));
    for (const std::wstring& copy : copied)
        Add(copy);
}

std::vector<std::wstring> KeyModel::Differences(const KeyModel& other, const wchar_t* otherName) const
{
    std::vector<std::wstring> lines;
    // Both maps share the folded key, so a case-only difference becomes a "spelled" line, not a
    // missing one.
    for (const auto& [folded, spelled] : m_paths) {
        const auto it = other.m_paths.find(folded);
        if (it == other.m_paths.end())
            lines.push_back(L"missing from " + std::wstring(otherName) + L": " + Quoted(spelled));
        else if (it->second != spelled)
            lines.push_back(L"spelled " + Quoted(it->second) + L" in " + otherName + L", expected " + Quoted(spelled));
    }
    for (const auto& [folded, spelled] : other.m_paths)
        if (m_paths.count(folded) == 0)
            lines.push_back(L"unexpected in " + std::wstring(otherName) + L": " + Quoted(spelled));
    return lines;
}

namespace {

void CompareBranch(const CLeftView& tree, HTREEITEM item, const std::wstring& path, const KeyModel& registry,
                   std::vector<std::wstring>& lines)
{
    const std::vector<std::wstring> subkeys = registry.Children(path);
    const bool button = tree.GetChildrenFlag(item) != 0;
    // The button must appear exactly when the model lists subkeys, whether or not the item is
    // expanded.
    if (button != !subkeys.empty())
        lines.push_back(Quoted(path) + (button ? L" shows an expand button but has no subkeys"
                                               : L" shows no expand button but has subkeys"));
    if (!tree.IsExpanded(item))
        return;
    // An item whose data is 1 has its unshown subkeys left unreported below.
    const bool partial = tree.GetItemData(item) == 1;
    std::set<std::wstring> seen;
    std::set<std::wstring> shown;
    for (HTREEITEM child = tree.GetChild(item); child != nullptr; child = tree.GetNextSibling(child)) {
        const std::wstring text = tree.GetItemText(child);
        const std::wstring childPath = Join(path, text);
        // A duplicate is detected case-insensitively and is not descended into again.
        if (!seen.insert(Folded(text)).second) {
            lines.push_back(Quoted(childPath) + L" shows twice");
            continue;
        }
        if (!registry.Has(childPath)) {
            lines.push_back(Quoted(childPath) + L" is shown but no such key exists");
            continue;
        }
        // A whole-path, case-sensitive comparison, so any letter shown in another case is
        // reported.
        if (registry.Spelled(childPath) != childPath)
            lines.push_back(Quoted(childPath) + L" is shown, the key is spelled " + Quoted(registry.Spelled(childPath)));
        shown.insert(Folded(text));
        CompareBranch(tree, child, childPath, registry, lines);
    }
    if (partial)
        return;
    for (const std::wstring& name : subkeys)
        if (shown.count(Folded(name)) == 0)
            lines.push_back(Quoted(Join(path, name)) + L" exists but is not shown in the expanded branch");
}

}  // namespace

std::vector<std::wstring> CompareTree(const CLeftView& tree, HTREEITEM base, const KeyModel& registry)
{
    std::vector<std::wstring> lines;
    // Without a base item nothing can be walked, so this single line is the whole report.
    if (base == nullptr) {
        lines.push_back(L"the base key has no item");
        return lines;
    }
    CompareBranch(tree, base, L"", registry, lines);
    return lines;
}

}  // namespace treemodel
