// A value as the tests of the value list's readers compare it (name, display text,
// type), and the list that one reader going through a key gives, to compare with.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "registry/EzReg.h"

namespace valuerows {

struct Value {
    std::wstring name;
    std::wstring text;
    DWORD type;
    bool operator==(const Value&) const = default;
};

inline void PrintTo(const Value& value, std::ostream* out)
{
    *out << testing::PrintToString(value.name) << " " << value.type;
}

// One reader going through the key from its first value to its end.
inline std::vector<Value> ReadOneByOne(const std::wstring& path)
{
    std::vector<Value> values;
    CEzReg reg(path);
    for (BOOL more = reg.FirstValue(); more; more = reg.NextValue())
        values.push_back({reg.m_szValueName, reg.GetValueText(), reg.m_dwType});
    return values;
}

}  // namespace valuerows
