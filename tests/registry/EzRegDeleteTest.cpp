/*
 * Tests the deletion calls of CEzReg (DeleteKeyPath, DeleteKeyTree and DeleteValue) against real
 * keys made under ScratchKey. RecordingDelete is put in place of seams::g_pfnRegDeleteKeyEx, so
 * that each delete the code under test makes is logged by leaf name, in call order. It can also
 * fail chosen names, which lets tests check the deletion order and partial failure. DeleteSeam
 * sets the shared globals, installs the recorder, and puts DeleteKeyNotFollowingLink back when it
 * is destroyed. Every test that reads g_deleted must therefore create a DeleteSeam before the call
 * it checks.
 */
#include "registry/EzReg.h"

#include "framework/StrUtil.h"
#include "registry/RegKeyPath.h"
#include "registry/RegistrySeams.h"
#include "tests/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::ScratchKey;

// Records each key deletion's name and lets it through, or refuses the names
// listed in g_refused with g_refusal. Wine grants every right, so a denied delete
// can only be made here.
std::vector<std::wstring> g_deleted;
std::vector<std::wstring> g_refused;
LONG g_refusal = ERROR_ACCESS_DENIED;
int g_refusalsLeft = 0;  // how many refusals are still to come; -1 = always

LONG WINAPI RecordingDelete(HKEY parent, LPCWSTR name, REGSAM sam, DWORD reserved)
{
    // Takes the text after the last backslash. If there is none, rfind gives npos, and npos + 1
    // wraps to 0, so the whole name is kept. For example, "A\\B1" gives "B1" and "B2" stays "B2".
    const std::wstring leaf = std::wstring(name).substr(std::wstring(name).rfind(L'\\') + 1);
    for (const std::wstring& refused : g_refused) {
        // A match refuses only while refusals remain. With -1 the count never reaches zero,
        // because it only goes down while it is positive. With times = 2, the first two matching
        // calls fail and the third goes through.
        if (EqualsNoCase(leaf, refused) && g_refusalsLeft != 0) {
            if (g_refusalsLeft > 0)
                --g_refusalsLeft;
            return g_refusal;
        }
    }
    // The name is logged before the real delete runs. So a refused name is never listed, but a
    // name whose real delete then fails still is.
    g_deleted.push_back(leaf);
    return seams::DeleteKeyNotFollowingLink(parent, name, sam, reserved);
}

class DeleteSeam {
public:
    // By default nothing is refused; if names are given, a times of -1 refuses every matching
    // call.
    DeleteSeam(std::vector<std::wstring> refused = {}, LONG refusal = ERROR_ACCESS_DENIED, int times = -1)
    {
        g_deleted.clear();
        g_refused = std::move(refused);
        g_refusal = refusal;
        g_refusalsLeft = times;
        // The recorder is installed only after the globals it reads have been reset.
        seams::g_pfnRegDeleteKeyEx = RecordingDelete;
    }
    ~DeleteSeam() { seams::g_pfnRegDeleteKeyEx = seams::DeleteKeyNotFollowingLink; }
    DeleteSeam(const DeleteSeam&) = delete;
    DeleteSeam& operator=(const DeleteSeam&) = delete;
};

}  // namespace

TEST(DeleteKeyPath, RefusesProtectedPathsWithoutTouchingThem)
{
    DeleteSeam seam;
    // The list holds case variants and a trailing backslash, so protection cannot depend on how
    // the path was spelled. Each path must give exactly one box naming it.
    for (const wchar_t* path : {L"", L"CURRENT_USER", L"LOCAL_MACHINE\\SOFTWARE", L"local_machine\\software",
                                L"Local_Machine\\SYSTEM", L"LOCAL_MACHINE\\SOFTWARE\\"}) {
        testsupport::CapturedBoxes boxes;
        EXPECT_FALSE(CEzReg::DeleteKeyPath(path)) << path;
        EXPECT_EQ(std::vector<std::wstring>{std::wstring(path) + L" should not be deleted."}, boxes.Texts());
    }
    // The recorder saw no delete call, so the refusal happened before anything was deleted.
    EXPECT_TRUE(g_deleted.empty());
}

TEST(DeleteKeyPath, DeletesLeavesFirstAndLastEnumeratedFirst)
{
    ScratchKey scratch(L"DeleteTree");
    ASSERT_TRUE(scratch.CreateSubKey(L"A\\B1\\C\\D"));
    ASSERT_TRUE(scratch.CreateSubKey(L"A\\B2"));
    ASSERT_TRUE(scratch.SetString(L"A\\B1\\C", L"v", L"data"));
    ASSERT_TRUE(scratch.CreateSubKey(L"Sibling"));
    DeleteSeam seam;
    testsupport::CapturedBoxes boxes;
    // The root as the user typed it: any case.
    std::wstring path = scratch.Path() + L"\\A";
    // Lowercasing checks that a path typed in a different case still resolves, and that the root's
    // name is recorded as typed ("a").
    MakeLower(path);
    EXPECT_TRUE(CEzReg::DeleteKeyPath(path.c_str()));
    // Children go before their parents (D, C, B1), and B2 before B1 shows that the last enumerated
    // subkey goes first. The value on C does not stop its removal.
    EXPECT_EQ((std::vector<std::wstring>{L"B2", L"D", L"C", L"B1", L"a"}), g_deleted);
    EXPECT_FALSE(scratch.HasSubKey(L"A"));
    EXPECT_TRUE(scratch.HasSubKey(L"Sibling"));
    EXPECT_TRUE(boxes.Texts().empty());
}

TEST(DeleteKeyTree, RefusesRootsAndTheComputerLevel)
{
    DeleteSeam seam;
    // A bare root, the computer level and an unknown root must each fail with an error code set.
    for (const wchar_t* path : {L"CURRENT_USER", L"", L"NoSuchRoot"}) {
        CEzReg key(path);
        EXPECT_FALSE(key.DeleteKeyTree()) << path;
        EXPECT_NE(ERROR_SUCCESS, key.m_lError) << path;
    }
    // An object made from a handle with an empty subkey names the root itself, so it is refused
    // too.
    CEzReg byHandle(HKEY_CURRENT_USER, L"");
    EXPECT_FALSE(byHandle.DeleteKeyTree());
    EXPECT_TRUE(g_deleted.empty());
}

TEST(DeleteKeyTree, AFailedSubKeyKeepsItsParentAndReportsItsOwnCode)
{
    ScratchKey scratch(L"DeletePartial");
    ASSERT_TRUE(scratch.CreateSubKey(L"A\\Keep\\Leaf"));
    ASSERT_TRUE(scratch.CreateSubKey(L"A\\Gone"));
    // Keep is refused with ERROR_SHARING_VIOLATION on every attempt, while Gone and Keep's own
    // child Leaf get through.
    DeleteSeam seam({L"Keep"}, ERROR_SHARING_VIOLATION);
    CEzReg key(scratch.Path() + L"\\A");
    EXPECT_FALSE(key.DeleteKeyTree());
    // The other subkey went all the same; the failed one and the key itself stay.
    EXPECT_EQ(ERROR_SHARING_VIOLATION, key.m_lError);
    EXPECT_FALSE(scratch.HasSubKey(L"A\\Gone"));
    EXPECT_FALSE(scratch.HasSubKey(L"A\\Keep\\Leaf"));
    EXPECT_TRUE(scratch.HasSubKey(L"A\\Keep"));
}

TEST(DeleteKeyPath, AMissingKeyIsReportedWithTheSystemText)
{
    ScratchKey scratch(L"DeleteMissing");
    // No seam is installed here, so the real delete reports that the key is missing.
    testsupport::CapturedBoxes boxes;
    EXPECT_FALSE(CEzReg::DeleteKeyPath((scratch.Path() + L"\\Nothing").c_str()));
    EXPECT_EQ(std::vector<std::wstring>{L"Delete failed. Try run as Administrator option.\n" +
                                        SystemErrorText(ERROR_FILE_NOT_FOUND)},
              [&] {
                  std::vector<std::wstring> texts = boxes.Texts();
                  for (std::wstring& text : texts)
                      TrimRight(text);
                  return texts;
              }());
}

TEST(DeleteValue, DeletesOneNamedValueOrTheDefault)
{
    ScratchKey scratch(L"DeleteValue");
    ASSERT_TRUE(scratch.SetString(L"", L"one", L"1"));
    ASSERT_TRUE(scratch.SetString(L"", L"two", L"2"));
    ASSERT_TRUE(scratch.SetString(L"", L"", L"default"));
    CEzReg key(scratch.Path());
    // Value names match regardless of case. An empty name removes the default value, and a second
    // delete of the same name fails.
    EXPECT_TRUE(key.DeleteValue(L"ONE"));
    EXPECT_TRUE(key.DeleteValue(L""));
    EXPECT_FALSE(key.DeleteValue(L"one"));
    EXPECT_FALSE(key.QueryValue(L"one"));
    EXPECT_FALSE(key.QueryValue(L""));
    EXPECT_TRUE(key.QueryValue(L"two"));
    CEzReg missing(scratch.Path() + L"\\Missing");
    // DeleteValue on a key that does not exist fails.
    EXPECT_FALSE(missing.DeleteValue(L"two"));
}
