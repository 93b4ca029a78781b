// CStringArray: an ordered array of texts.
#pragma once

#include <string>
#include <vector>

class CStringArray : public std::vector<std::wstring> {
public:
    virtual ~CStringArray() = default;
    int GetSize() const { return static_cast<int>(size()); }
    // GetAt and SetAt go through at(), so any index out of range throws std::out_of_range,
    // including a negative one.
    const std::wstring& GetAt(int i) const { return at(static_cast<size_t>(i)); }
    void SetAt(int i, const std::wstring& s) { at(static_cast<size_t>(i)) = s; }
    void SetSize(int n) { resize(static_cast<size_t>(n)); }
    int Add(const std::wstring& s)
    {
        push_back(s);
        // The returned index is that of the text just appended.
        return GetSize() - 1;
    }
    void RemoveAll() { clear(); }
};
