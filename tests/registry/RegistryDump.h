// A full dump of a key's subtree, for tests that must show that nothing was lost.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testsupport {

// One line per key ("K \<relative path>", the key itself being "K \") and per value
// ("V \<relative path>\t<name>\t<type>\t<data bytes in hex>"), sorted, with names
// as the registry spells them. A key that cannot be read gives
// "K \<relative path>\t<error code>" and nothing below it. Read through the plain
// registry functions with buffers for the longest names the registry allows.
using Dump = std::vector<std::wstring>;
Dump DumpKey(HKEY parent, const std::wstring& subKey);

}  // namespace testsupport
