// The data source of a drag of an item list: the formats it offers and in what
// order, the private format and the script text it renders, and the registry
// shortcut file of the first item that serves the shell's two formats. A real
// mouse drag is not made here; the source is asked as a drop target would ask it.
#include "document/DataOnDemand.h"

#include "document/RegItemList.h"
#include "framework/Archive.h"
#include "framework/OleDataObject.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One drag source over the list, released at the end, and the files it made removed.
class DragSource {
public:
    // The wrapper owns the one reference that CreateDragSource returns and releases it in its
    // destructor.
    explicit DragSource(CRegItemList& list) : m_source(list.CreateDragSource()) {}
    ~DragSource()
    {
        m_source->Release();
        for (const std::wstring& file : m_files)
            DeleteFileW(file.c_str());
    }
    IDataObject* Data() { return m_source; }
    CDataOnDemand& Source() { return *m_source; }
    // The file the shell formats will be served by; removed at the end.
    std::wstring ExpectFile()
    {
        // Only the path is computed here; it is recorded so the destructor removes whatever file
        // is made at it.
        m_files.push_back(m_source->MakeShortcutPath());
        return m_files.back();
    }
    bool Get(CLIPFORMAT format, STGMEDIUM& medium)
    {
        // Asks for content in global memory at any index, as a drop target would.
        FORMATETC request = {format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        // Zeroed so that a failed call leaves a medium with null fields.
        std::memset(&medium, 0, sizeof(medium));
        return SUCCEEDED(m_source->GetData(&request, &medium));
    }

private:
    CDataOnDemand* m_source;
    std::vector<std::wstring> m_files;
};

testsupport::Bytes FileBytes(const std::wstring& path)
{
    // Reads at most 4096 bytes; a file that is missing or unreadable gives an empty result.
    testsupport::Bytes bytes(4096);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD read = 0;
    if (file == INVALID_HANDLE_VALUE || !ReadFile(file, bytes.data(), 4096, &read, nullptr))
        read = 0;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

// The file's content as the shortcut file stores one string.
testsupport::Bytes ArchivedString(const std::wstring& text)
{
    // The archive writes into the vector, giving the bytes that one archived string takes, which
    // is what the shortcut file holds.
    std::vector<BYTE> out;
    CArchive archive(out);
    archive << text;
    return out;
}

std::wstring FileName(const std::wstring& path)
{
    // When there is no backslash, rfind gives npos and npos + 1 wraps to 0, so the whole string is
    // the name.
    return path.substr(path.rfind(L'\\') + 1);
}

}  // namespace

TEST(DragRender, OffersTheShellFormatsFirstAndRendersTheListAndItsText)
{
    testsupport::ScratchKey scratch(L"DragFormats");
    scratch.SetString(L"", L"v", L"x");
    CRegItemList list;
    list.AddItem(scratch.Path(), L"v", 1);
    list.AddKey(L"USERS", L".DEFAULT");
    DragSource drag(list);

    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(drag.Data()->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    std::vector<CLIPFORMAT> offered;
    FORMATETC format;
    while (formats->Next(1, &format, nullptr) == S_OK)
        offered.push_back(format.cfFormat);
    formats->Release();
    // The shell's two formats come first, then the private list, then the text.
    EXPECT_EQ(offered, (std::vector<CLIPFORMAT>{g_cfShellIDList, CF_HDROP, g_cfRegItemList, CF_UNICODETEXT}));

    STGMEDIUM medium;
    ASSERT_TRUE(drag.Get(g_cfRegItemList, medium));
    COleDataObject reader;
    reader.Attach(drag.Data());
    // The list is rebuilt from the data object through the reader, as a drop target would do.
    CRegItemList read(&reader);
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetItemPath(0), list.GetItemPath(0));
    // A key item's path joins its parent and name with a backslash.
    EXPECT_EQ(read.GetItemPath(1), L"USERS\\.DEFAULT");
    ReleaseStgMedium(&medium);

    ASSERT_TRUE(drag.Get(CF_UNICODETEXT, medium));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(GlobalLock(medium.hGlobal))), list.GetText());
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
}

TEST(DragRender, TheShellGetsAShortcutFileOfTheFirstItemOnlyAfterItsIdListRequest)
{
    testsupport::ScratchKey scratch(L"DragFile");
    scratch.SetString(L"", L"Path", L"x");
    CRegItemList list;
    list.AddItem(scratch.Path(), L"Path", 1);
    list.AddKey(scratch.Path().c_str(), L"Other");
    list.AddKey(scratch.Path().c_str(), L"Third");
    DragSource drag(list);
    // The name comes from the first item only: value "Path" gives "Path.s2r"; the two keys after
    // it play no part.
    const std::wstring file = drag.ExpectFile();
    EXPECT_EQ(FileName(file), L"Path.s2r");
    // Removed, so the file can only exist later if a request produced it.
    DeleteFileW(file.c_str());

    STGMEDIUM medium;
    // A file drop asked for before the id list fails and leaves no file behind.
    EXPECT_FALSE(drag.Get(CF_HDROP, medium)) << "CF_HDROP before the shell's id list";
    EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);

    ASSERT_TRUE(drag.Get(g_cfShellIDList, medium));
    EXPECT_NE(medium.hGlobal, nullptr);
    ReleaseStgMedium(&medium);
    // The id list request writes the file: one archived string, the first item's key path TAB
    // value name.
    EXPECT_EQ(FileBytes(file), ArchivedString(scratch.Path() + L"\tPath"));

    ASSERT_TRUE(drag.Get(CF_HDROP, medium));
    wchar_t dropped[MAX_PATH] = {};
    // Index 0xFFFFFFFF asks DragQueryFileW for the file count: exactly one.
    EXPECT_EQ(DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 0xFFFFFFFF, nullptr, 0), 1u);
    DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 0, dropped, MAX_PATH);
    ReleaseStgMedium(&medium);
    // Compared without case, since the returned path may differ in case from the one requested.
    EXPECT_EQ(_wcsicmp(FileName(dropped).c_str(), L"Path.s2r"), 0) << dropped;
}

TEST(DragRender, ShortcutFileNames)
{
    testsupport::ScratchKey scratch(L"DragNames");
    scratch.SetString(L"WithText", L"", L"Some <text>");
    scratch.SetString(L"Empty", L"", L"");
    scratch.CreateSubKey(L"NoDefault");
    struct Case {
        std::wstring keyPath, name;
        DWORD kind;
        const wchar_t* file;
    };
    // Value names are made into file names as MakeFileName does. The default value ("") uses the
    // key's default string when it is non-empty, and otherwise the key's own name. CON, NUL even
    // with an extension, and COM7 in any case get "_" after the base name; LPT0, COM10 and console
    // are left as they are.
    const Case cases[] = {
        {scratch.Path(), L"Run", 0, L"Run.s2r"},
        {scratch.Path(), L"a:b", 1, L"a;b.s2r"},
        {scratch.Path() + L"\\WithText", L"", 1, L"Some [text].s2r"},
        {scratch.Path() + L"\\Empty", L"", 1, L"Empty.s2r"},
        {scratch.Path() + L"\\NoDefault", L"", 1, L"NoDefault.s2r"},
        {scratch.Path(), L"CON", 0, L"CON_.s2r"},
        {scratch.Path(), L"nul.txt", 1, L"nul_.txt.s2r"},
        {scratch.Path(), L"Com7", 1, L"Com7_.s2r"},
        {scratch.Path(), L"LPT0", 1, L"LPT0.s2r"},
        {scratch.Path(), L"COM10", 1, L"COM10.s2r"},
        {scratch.Path(), L"console", 1, L"console.s2r"},
    };
    for (const Case& c : cases) {
        CRegItemList list;
        list.AddItem(c.keyPath, c.name, c.kind);
        DragSource drag(list);
        EXPECT_EQ(FileName(drag.Source().MakeShortcutPath()), c.file);
    }
}

TEST(DragRender, ATemporaryFolderPathTooLongForItsBufferFailsTheShellRequest)
{
    // The current TMP is saved so it can be restored; had stays 0 when the variable is unset.
    wchar_t tmp[1024] = {};
    const DWORD had = GetEnvironmentVariableW(L"TMP", tmp, 1024);
    // 303 characters, more than MAX_PATH, so the folder cannot fit the path buffer.
    const std::wstring longFolder = L"C:\\" + std::wstring(300, L'd');
    SetEnvironmentVariableW(L"TMP", longFolder.c_str());
    CRegItemList list;
    list.AddKey(L"USERS", L".DEFAULT");
    {
        DragSource drag(list);
        // A folder that does not fit gives an empty path rather than a cut-short one.
        EXPECT_EQ(drag.Source().MakeShortcutPath(), L"");
        STGMEDIUM medium;
        // The shell request then fails, and no shell data is kept for later requests.
        EXPECT_FALSE(drag.Get(g_cfShellIDList, medium));
        EXPECT_EQ(drag.Source().m_pShellData, nullptr);
    }
    // TMP is put back, or deleted again if it was unset before.
    SetEnvironmentVariableW(L"TMP", had != 0 ? tmp : nullptr);
}
