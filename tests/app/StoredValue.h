// A value as the registry stores it (type and bytes), read straight through the
// system's calls, for tests that check what an edit wrote.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/TestSupport.h"

namespace testsupport {

struct StoredValue {
    bool exists = false;
    DWORD type = 0;
    Bytes data;
    bool operator==(const StoredValue&) const = default;
};

inline void PrintTo(const StoredValue& value, std::ostream* os)
{
    if (!value.exists) {
        *os << "(no value)";
        return;
    }
    *os << "type " << value.type << ", " << testing::PrintToString(value.data);
}

inline StoredValue ReadStoredValue(HKEY key, const std::wstring& name)
{
    StoredValue value;
    DWORD size = 0;
    if (RegQueryValueExW(key, name.c_str(), nullptr, &value.type, nullptr, &size) != ERROR_SUCCESS)
        return value;
    value.exists = true;
    value.data.resize(size);
    RegQueryValueExW(key, name.c_str(), nullptr, nullptr, value.data.data(), &size);
    value.data.resize(size);
    return value;
}

}  // namespace testsupport
