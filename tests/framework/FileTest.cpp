/*
 * Tests the framework's file wrapper against real files in the temp folder. Creating a file
 * empties one that already exists, and the bytes are written exactly as given. A failed open fills
 * a file exception with the operation, the system error and a message that names the file. Write
 * failures reported through a replaceable write handler turn into thrown exceptions. Each test
 * names its file after the process id, and a cleanup object deletes the file when the test ends.
 */
#include "framework/File.h"

#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::wstring TempPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // The process id in the name keeps runs that overlap from sharing a file.
    return Format(L"%stolvaren-%lu-%s", folder, GetCurrentProcessId(), name);
}

// Removes the file when the test ends.
struct FileCleanup {
    std::wstring path;
    // A destructor runs even when a failed ASSERT leaves the test early, so the file goes in every
    // case.
    ~FileCleanup() { DeleteFileW(path.c_str()); }
};

TEST(CFile, CreateEmptiesAnExistingFileAndWritesBytesUnchanged)
{
    FileCleanup cleanup{TempPath(L"file.bin")};
    const std::string first = "a longer first content\r\n";
    // The explicit count of 7 keeps the embedded null and the byte after it; building from the
    // bare literal would stop at the null and give 5 bytes.
    const std::string second("\xff\xfe\r\n\n\0z", 7);
    // The first content is 24 bytes, the second only 7, so a create that did not empty the file
    // would leave 17 old bytes behind and the length check fails.
    for (const std::string* content : {&first, &second}) {
        CFile file(cleanup.path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::typeBinary);
        file.Write(content->data(), static_cast<DWORD>(content->size()));
        file.Close();
    }
    CFile file(cleanup.path.c_str(), CFile::modeRead | CFile::typeBinary);
    EXPECT_EQ(file.GetLength(), second.size());
    // The 64-byte buffer is larger than the file, so one read returns all 7 bytes and the next
    // read at the end returns 0.
    std::vector<char> buffer(64);
    const DWORD read = file.Read(buffer.data(), static_cast<DWORD>(buffer.size()));
    EXPECT_EQ(std::string(buffer.data(), read), second);
    EXPECT_EQ(file.Read(buffer.data(), static_cast<DWORD>(buffer.size())), 0u);
}

TEST(CFile, OpenFailureNamesTheFileAndTheCause)
{
    // The folder is missing, so the error is path-not-found rather than file-not-found.
    const std::wstring path = TempPath(L"missing-folder\\file.bin");
    CFile file;
    // It starts as a write error with code 0, so the checks below show that Open overwrote both
    // fields.
    CFileException error(CFileException::opWrite, 0, L"");
    EXPECT_FALSE(file.Open(path.c_str(), CFile::modeRead, &error));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(error.m_operation, CFileException::opOpen);
    EXPECT_EQ(error.m_lOsError, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(error.GetErrorMessage(),
              L"The file \"" + path + L"\" could not be opened.\n" + SystemErrorText(ERROR_PATH_NOT_FOUND));

    // The constructor throws the same report, and ReportError shows it once.
    std::vector<std::wstring> boxes;
    {
        testsupport::CapturedBoxes captured;
        try {
            // Creating in a missing folder fails in the same way as reading does, so the thrown
            // report carries the same message.
            CFile thrown(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            ADD_FAILURE() << "no exception";
        } catch (const CFileException& e) {
            EXPECT_EQ(e.ReportError(), IDOK);
        }
        boxes = captured.Texts();
    }
    // Exactly one box, with the same text as the report from Open.
    EXPECT_EQ(boxes, std::vector<std::wstring>{error.GetErrorMessage()});
}

TEST(CFile, WriteFailuresThrow)
{
    FileCleanup cleanup{TempPath(L"short.bin")};
    // Each case sets what the fake write call returns, how many bytes it claims, the last error it
    // leaves, and the system error the exception must carry.
    const struct {
        const char* label;
        BOOL result;
        DWORD written;
        DWORD lastError;
        DWORD reported;
    } cases[] = {
        {"failed call", FALSE, 0, ERROR_HANDLE_DISK_FULL, ERROR_HANDLE_DISK_FULL},
        {"short write", TRUE, 3, 0, ERROR_DISK_FULL},
    };
    // The short write succeeds but writes 3 of 10 bytes and sets no error, so the wrapper reports
    // ERROR_DISK_FULL itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CFile file(cleanup.path.c_str(), CFile::modeCreate | CFile::modeWrite);
        // The handler takes the place of the real write for every file until it is restored, which
        // is why the previous handler is kept and put back before the checks.
        FileWriteHandler previous = SetFileWriteHandler([&c](HANDLE, const void*, DWORD, DWORD* written) {
            *written = c.written;
            SetLastError(c.lastError);
            return c.result;
        });
        // It stays 0 when nothing is thrown, so the final check fails for that case.
        DWORD reported = 0;
        try {
            file.Write("0123456789", 10);
        } catch (const CFileException& e) {
            EXPECT_EQ(e.m_operation, CFileException::opWrite);
            EXPECT_EQ(e.m_strFileName, cleanup.path);
            reported = e.m_lOsError;
        }
        SetFileWriteHandler(previous);
        EXPECT_EQ(reported, c.reported);
    }

    // A default-constructed file was never opened, and writing to it throws as well.
    CFile closed;
    EXPECT_THROW(closed.Write("x", 1), CFileException);
}

}  // namespace
