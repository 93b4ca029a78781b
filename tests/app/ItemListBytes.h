// Item lists as another program may offer them: raw bytes under the private list
// format, for tests of drops that must refuse malformed lists.
#pragma once

#include <windows.h>

#include <cstring>

#include "document/RegItemList.h"
#include "framework/OleDataSource.h"
#include "tests/TestSupport.h"

namespace testsupport {

// A data source that offers exactly the bytes given under the private list format.
inline COleDataSource* ListBytesSource(const Bytes& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
    memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    auto* source = new COleDataSource;
    source->CacheGlobalData(g_cfRegItemList, block);
    return source;
}

}  // namespace testsupport
