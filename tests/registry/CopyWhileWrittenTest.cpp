// Moves, renames and pastes while another writer works on the source, and what a
// failed copy leaves: a move deletes only what is still as it was copied, a copy
// that fails part-way is removed again and says which key stopped it, a paste that
// cannot happen says why, and the recursion guard is told apart from keys that only
// share its name.
#include "registry/EzReg.h"

#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "registry/CopySeams.h"
#include "registry/RegistrySeams.h"
#include "res/resource.h"
#include "tests/TestSupport.h"
#include "tests/registry/RegistryDump.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::CapturedBoxes;
using testsupport::Dump;
using testsupport::ScratchKey;

const wchar_t kGuard[] = L"Tolvaren-CopyKey-Infinite-Recursion-Guard";

// Runs the action each time a copy has written one key, with the number of that
// step (from 1; the copy goes depth first, a key after the keys below it).
class AfterKeyCopied {
public:
    explicit AfterKeyCopied(std::function<void(int step)> action)
    {
        s_action = std::move(action);
        s_step = 0;
        seams::g_pfnAfterKeyCopied = [](HKEY) { s_action(++s_step); };
    }
    ~AfterKeyCopied()
    {
        seams::g_pfnAfterKeyCopied = nullptr;
        s_action = nullptr;
    }
    AfterKeyCopied(const AfterKeyCopied&) = delete;
    AfterKeyCopied& operator=(const AfterKeyCopied&) = delete;

private:
    static inline std::function<void(int)> s_action;
    static inline int s_step = 0;
};

// Another writer: a thread of its own, with handles of its own, done before the
// copy goes on.
void OnOtherThread(const std::function<void()>& work)
{
    std::thread writer(work);
    writer.join();
}

// Src: two values, Child with Grand below it, and Empty. The copy finishes Grand
// first (step 1), then Child (2), Empty (3) and Src (4).
void BuildSource(const ScratchKey& scratch)
{
    ASSERT_TRUE(scratch.SetString(L"Src", L"top", L"t"));
    ASSERT_TRUE(scratch.SetDword(L"Src", L"n", 1));
    ASSERT_TRUE(scratch.SetString(L"Src\\Child", L"c", L"child data"));
    ASSERT_TRUE(scratch.SetString(L"Src\\Child\\Grand", L"Path", L"old"));
    ASSERT_TRUE(scratch.CreateSubKey(L"Src\\Empty"));
    ASSERT_TRUE(scratch.CreateSubKey(L"Dest"));
}

// Moves Src into Dest (a paste after a cut), or renames it to Renamed.
BOOL MoveOrRename(const ScratchKey& scratch, bool rename)
{
    if (rename) {
        CEzReg parent(scratch.Path());
        return parent.RenameSubKey(L"Src", L"Renamed");
    }
    CEzReg destination(scratch.Path() + L"\\Dest");
    return destination.PasteKey((scratch.Path() + L"\\Src").c_str(), TRUE);
}

std::wstring StringValue(const ScratchKey& scratch, const std::wstring& relative, const wchar_t* name)
{
    wchar_t data[128] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    if (RegGetValueW(scratch.Key(), relative.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return data;
}

}  // namespace

TEST(CopyWhileWritten, AMoveOrRenameKeepsEverySourceKeyAnotherProgramChangedDuringTheCopy)
{
    struct Write {
        const char* what;
        const wchar_t* key;  // the key written, below the scratch key
        std::function<void(const ScratchKey&)> write;
        std::function<void(const ScratchKey&)> check;  // the write is still there
    };
    const Write writes[] = {
        {"a value added to a key already copied", L"Src\\Child\\Grand",
         [](const ScratchKey& s) { ASSERT_TRUE(s.SetString(L"Src\\Child\\Grand", L"late", L"new")); },
         [](const ScratchKey& s) { EXPECT_EQ(L"new", StringValue(s, L"Src\\Child\\Grand", L"late")); }},
        {"a value of a key already copied written again", L"Src\\Child\\Grand",
         [](const ScratchKey& s) { ASSERT_TRUE(s.SetString(L"Src\\Child\\Grand", L"Path", L"newer")); },
         [](const ScratchKey& s) { EXPECT_EQ(L"newer", StringValue(s, L"Src\\Child\\Grand", L"Path")); }},
        {"a subkey added where the copy had listed the subkeys", L"Src\\Child",
         [](const ScratchKey& s) { ASSERT_TRUE(s.SetString(L"Src\\Child\\Added", L"a", L"added")); },
         [](const ScratchKey& s) { EXPECT_EQ(L"added", StringValue(s, L"Src\\Child\\Added", L"a")); }},
    };
    for (const Write& w : writes) {
        for (bool rename : {false, true}) {
            SCOPED_TRACE(testing::Message() << w.what << (rename ? ", rename" : ", move"));
            ScratchKey scratch(L"MoveWritten");
            BuildSource(scratch);
            const Dump before = testsupport::DumpKey(scratch.Key(), L"Src");
            CapturedBoxes boxes(IDYES);
            BOOL result = FALSE;
            {
                AfterKeyCopied writer([&](int step) {
                    if (step == 1)
                        OnOtherThread([&] { w.write(scratch); });
                });
                result = MoveOrRename(scratch, rename);
            }
            // The copy is whole as it was read; what was written meanwhile is still
            // in the source, with the keys above it; the keys left as they were
            // copied are gone from there.
            EXPECT_TRUE(result);
            EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), rename ? L"Renamed" : L"Dest\\Src"));
            w.check(scratch);
            EXPECT_FALSE(scratch.HasSubKey(L"Src\\Empty"));
            EXPECT_TRUE(scratch.HasSubKey(L"Src\\Child\\Grand"));
            ASSERT_EQ(1u, boxes.Texts().size());
            EXPECT_EQ(Format(LoadStr(IDS_MOVED_KEY_CHANGED).c_str(), (scratch.Path() + L"\\" + w.key).c_str()),
                      boxes.Texts()[0]);
        }
    }
}

TEST(CopyWhileWritten, AMoveOfAnUnchangedKeyDeletesItWholeAndSaysNothing)
{
    ScratchKey scratch(L"MoveQuiet");
    BuildSource(scratch);
    const Dump before = testsupport::DumpKey(scratch.Key(), L"Src");
    CapturedBoxes boxes(IDYES);
    CEzReg destination(scratch.Path() + L"\\Dest");
    EXPECT_TRUE(destination.PasteKey((scratch.Path() + L"\\Src").c_str(), TRUE));
    EXPECT_FALSE(scratch.HasSubKey(L"Src"));
    EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), L"Dest\\Src"));
    EXPECT_TRUE(boxes.Texts().empty());
}

// A key deleted by another program after the copy listed it but before the copy
// reached it ends the copy: what the copy wrote goes again, the source stays (less
// what the other program deleted), and the failure names the key.
TEST(CopyWhileWritten, ACopyThatFailsPartWayLeavesNothingAndNamesTheKey)
{
    struct Road {
        const char* what;
        std::function<BOOL(const ScratchKey&, std::wstring& failure)> run;
        const wchar_t* leftOut;  // where the part copy would be
    };
    const Road roads[] = {
        {"rename",
         [](const ScratchKey& s, std::wstring& failure) {
             CEzReg parent(s.Path());
             const BOOL renamed = parent.RenameSubKey(L"Src", L"Renamed");
             failure = parent.m_strFailure;
             return renamed;
         },
         L"Renamed"},
        {"case-only rename",
         [](const ScratchKey& s, std::wstring& failure) {
             CEzReg parent(s.Path());
             const BOOL renamed = parent.RenameSubKey(L"Src", L"SRC");
             failure = parent.m_strFailure;
             return renamed;
         },
         L"x"},
        {"paste of a copy",
         [](const ScratchKey& s, std::wstring& failure) {
             CEzReg destination(s.Path() + L"\\Dest");
             const BOOL pasted = destination.PasteKey((s.Path() + L"\\Src").c_str(), FALSE);
             failure = destination.m_strFailure;
             return pasted;
         },
         L"Dest\\Src"},
        {"paste of a move",
         [](const ScratchKey& s, std::wstring& failure) {
             CEzReg destination(s.Path() + L"\\Dest");
             const BOOL pasted = destination.PasteKey((s.Path() + L"\\Src").c_str(), TRUE);
             failure = destination.m_strFailure;
             return pasted;
         },
         L"Dest\\Src"},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        ScratchKey scratch(L"CopyFails");
        BuildSource(scratch);
        CapturedBoxes boxes(IDYES);
        std::wstring failure;
        BOOL result = TRUE;
        {
            AfterKeyCopied deleter([&](int step) {
                if (step == 1)
                    OnOtherThread([&] { RegDeleteTreeW(scratch.Key(), L"Src\\Empty"); });
            });
            result = road.run(scratch, failure);
        }
        EXPECT_FALSE(result);
        EXPECT_FALSE(scratch.HasSubKey(road.leftOut));
        EXPECT_EQ(L"child data", StringValue(scratch, L"Src\\Child", L"c"));
        EXPECT_EQ(L"old", StringValue(scratch, L"Src\\Child\\Grand", L"Path"));
        EXPECT_EQ(L"t", StringValue(scratch, L"Src", L"top"));
        EXPECT_EQ(Format(LoadStr(IDS_KEY_NOT_COPIED).c_str(), (scratch.Path() + L"\\Src\\Empty").c_str(),
                         SystemErrorText(ERROR_FILE_NOT_FOUND).c_str()),
                  failure);
        EXPECT_TRUE(boxes.Texts().empty());  // the callers show the failure
    }
}

TEST(CopyWhileWritten, APasteThatCannotHappenSaysWhatReallyHappened)
{
    ScratchKey scratch(L"PasteWhy");
    const std::wstring longName(CEzReg::kMaxValueNameLength, L'v');
    ASSERT_TRUE(scratch.SetString(L"From", longName.c_str(), L"long"));
    ASSERT_TRUE(scratch.SetString(L"From", L"here", L"h"));
    // Keys pasted into their own parent get ".2" (and on) added: from 254 characters
    // no such name fits, from 253 none past ".9".
    const std::wstring longestKey(CEzReg::kMaxKeyNameLength, L'k');
    const std::wstring longKey(CEzReg::kMaxKeyNameLength - 2, L'm');
    ASSERT_TRUE(scratch.SetString(L"From\\" + longestKey, L"in", L"k"));
    ASSERT_TRUE(scratch.SetString(L"From\\" + longKey, L"in", L"m"));
    for (int n = 2; n <= 9; ++n)
        ASSERT_TRUE(scratch.CreateSubKey(Format(L"From\\%s.%d", longKey.c_str(), n)));
    const std::wstring from = scratch.Path() + L"\\From";
    struct Case {
        const char* what;
        std::function<BOOL(CEzReg&)> paste;
        std::wstring failure;
    };
    const Case cases[] = {
        {"a value that no longer exists",
         [&](CEzReg& target) { return target.PasteValue(from.c_str(), L"gone", FALSE); },
         Format(LoadStr(IDS_PASTED_VALUE_GONE).c_str(), L"gone", from.c_str())},
        {"a default value that no longer exists",
         [&](CEzReg& target) { return target.PasteValue(from.c_str(), L"", TRUE); },
         Format(LoadStr(IDS_PASTED_DEFAULT_GONE).c_str(), from.c_str())},
        {"a value of a key that no longer exists",
         [&](CEzReg& target) { return target.PasteValue((from + L"\\Gone").c_str(), L"here", FALSE); },
         Format(LoadStr(IDS_PASTED_VALUE_GONE).c_str(), L"here", (from + L"\\Gone").c_str())},
        {"a key that no longer exists",
         [&](CEzReg& target) { return target.PasteKey((from + L"\\Gone").c_str(), TRUE); },
         Format(LoadStr(IDS_PASTED_KEY_GONE).c_str(), (from + L"\\Gone").c_str())},
        // Into its own key the longest name would get ".copy" added.
        {"a value whose name would grow too long",
         [&](CEzReg& target) { return target.PasteValue(from.c_str(), longName.c_str(), FALSE); },
         Format(LoadStr(IDS_PASTED_NAME_REFUSED).c_str(), from.c_str(),
                CEzReg::CheckValueName((longName + L".copy").c_str()).c_str())},
        {"a key whose name would grow too long",
         [&](CEzReg& target) { return target.PasteKey((from + L"\\" + longestKey).c_str(), FALSE); },
         Format(LoadStr(IDS_PASTED_KEY_NAME_REFUSED).c_str(), from.c_str(),
                CEzReg::CheckKeyName((longestKey + L".2").c_str()).c_str())},
        {"a key whose free names have grown too long",
         [&](CEzReg& target) { return target.PasteKey((from + L"\\" + longKey).c_str(), TRUE); },
         Format(LoadStr(IDS_PASTED_KEY_NAME_REFUSED).c_str(), from.c_str(),
                CEzReg::CheckKeyName((longKey + L".10").c_str()).c_str())},
    };
    const Dump before = testsupport::DumpKey(scratch.Key(), L"");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedBoxes boxes(IDYES);
        CEzReg target(from);
        EXPECT_FALSE(c.paste(target));
        EXPECT_EQ(c.failure, target.m_strFailure);
        EXPECT_TRUE(boxes.Texts().empty());
        EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), L""));
    }
}

// A key that only has the guard's name (left by a paste that was killed, or made by
// the user) is copied like any other; the guard of a paste is the one it made.
TEST(CopyWhileWritten, AKeyNamedLikeTheGuardIsNoGuard)
{
    for (BOOL move : {FALSE, TRUE}) {
        ScratchKey scratch(L"GuardName");
        ASSERT_TRUE(scratch.SetString(std::wstring(L"Src\\") + kGuard, L"mine", L"kept"));
        ASSERT_TRUE(scratch.CreateSubKey(L"Dest"));
        const Dump before = testsupport::DumpKey(scratch.Key(), L"Src");
        CEzReg check(scratch.Path() + L"\\Dest");
        std::wstring error = L"unchanged";
        EXPECT_TRUE(check.CheckCopyTarget((scratch.Path() + L"\\Src").c_str(), error)) << error;
        // While the copy runs, the paste's own guard is in Dest: volatile, so that a
        // process killed now leaves it no longer than the registry is loaded.
        LONG childOfGuard = ERROR_SUCCESS;
        CapturedBoxes boxes(IDYES);
        CEzReg destination(scratch.Path() + L"\\Dest");
        {
            AfterKeyCopied probe([&](int step) {
                if (step != 1)
                    return;
                HKEY key = nullptr;
                childOfGuard = RegCreateKeyExW(scratch.Key(), (std::wstring(L"Dest\\") + kGuard + L"\\Plain").c_str(),
                                               0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ, nullptr, &key, nullptr);
                if (key != nullptr)
                    RegCloseKey(key);
            });
            EXPECT_TRUE(destination.PasteKey((scratch.Path() + L"\\Src").c_str(), move));
        }
        EXPECT_EQ(ERROR_CHILD_MUST_BE_VOLATILE, childOfGuard);
        EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), L"Dest\\Src"));
        // Nothing else is left in Dest: the guard went with the paste.
        EXPECT_FALSE(scratch.HasSubKey(std::wstring(L"Dest\\") + kGuard));
        EXPECT_FALSE(scratch.HasSubKey(std::wstring(L"Dest\\") + kGuard + L" 01"));
        EXPECT_EQ(move == FALSE, scratch.HasSubKey(L"Src"));
        EXPECT_TRUE(boxes.Texts().empty());
    }
}

namespace {

// Answers every box with Yes and keeps its text; while the first one is open the
// action runs, as another program would act while the user reads the question.
class AnswerYesWhileAsked {
public:
    explicit AnswerYesWhileAsked(std::function<void()> whileAsked) : m_whileAsked(std::move(whileAsked))
    {
        m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            m_texts.push_back(request.text);
            if (m_texts.size() == 1 && m_whileAsked)
                m_whileAsked();
            return IDYES;
        });
    }
    ~AnswerYesWhileAsked() { SetMessageBoxHandler(m_previous); }
    AnswerYesWhileAsked(const AnswerYesWhileAsked&) = delete;
    AnswerYesWhileAsked& operator=(const AnswerYesWhileAsked&) = delete;
    const std::vector<std::wstring>& Texts() const { return m_texts; }

private:
    std::function<void()> m_whileAsked;
    std::vector<std::wstring> m_texts;
    MessageBoxHandler m_previous;
};

// Runs the action (with the key's name) the first time a paste or a rename is about
// to make the key it copies into.
class BeforeTargetMade {
public:
    explicit BeforeTargetMade(std::function<void(const std::wstring& name)> action)
    {
        s_action = std::move(action);
        seams::g_pfnBeforeCopyTargetMade = [](HKEY, const wchar_t* name) {
            auto action = std::move(s_action);
            s_action = nullptr;
            if (action)
                action(name);
        };
    }
    ~BeforeTargetMade()
    {
        seams::g_pfnBeforeCopyTargetMade = nullptr;
        s_action = nullptr;
    }
    BeforeTargetMade(const BeforeTargetMade&) = delete;
    BeforeTargetMade& operator=(const BeforeTargetMade&) = delete;

private:
    static inline std::function<void(const std::wstring&)> s_action;
};

// Another program (reg.exe) adds a value to a key below the scratch key, creating
// the key when it is missing.
void OtherProgramAdds(const ScratchKey& scratch, const std::wstring& relative, const wchar_t* value,
                      const wchar_t* data)
{
    ASSERT_EQ(0u, testsupport::RunRegExe(Format(L"add \"HKCU\\%s\\%s\" /v %s /d %s /f", scratch.SubPath().c_str(),
                                                relative.c_str(), value, data)));
}

std::wstring NameQuestion(const wchar_t* leaf, const wchar_t* newName)
{
    return Format(L"The destination key already has a subkey named %s. The copy key name will be: %s. \n\nDo you "
                  L"want to continue?",
                  leaf, newName);
}

}  // namespace

// The name a paste asked about is taken by another program while the question is
// open: that program's key is never merged into nor removed with a failed copy;
// the paste asks about the next free name and copies there.
TEST(CopyWhileWritten, APasteNeverWritesIntoAKeyAnotherProgramMadeWhileItAsked)
{
    struct Case {
        const char* what;
        BOOL move;
        bool copyFails;  // another writer deletes a source key the copy has listed
    };
    const Case cases[] = {{"copy", FALSE, false}, {"move", TRUE, false}, {"copy that fails", FALSE, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchKey scratch(L"PasteWhileAsked");
        BuildSource(scratch);
        ASSERT_TRUE(scratch.SetString(L"Dest\\Src", L"mine", L"here before"));
        const Dump source = testsupport::DumpKey(scratch.Key(), L"Src");
        const Dump taken = testsupport::DumpKey(scratch.Key(), L"Dest\\Src");
        Dump theirs;
        AnswerYesWhileAsked boxes([&] {
            OtherProgramAdds(scratch, L"Dest\\Src.2", L"theirs", L"other");
            theirs = testsupport::DumpKey(scratch.Key(), L"Dest\\Src.2");
        });
        AfterKeyCopied deleter([&](int step) {
            if (c.copyFails && step == 1)
                OnOtherThread([&] { RegDeleteTreeW(scratch.Key(), L"Src\\Empty"); });
        });
        CEzReg destination(scratch.Path() + L"\\Dest");
        std::wstring written;
        EXPECT_EQ(!c.copyFails, destination.PasteKey((scratch.Path() + L"\\Src").c_str(), c.move, &written));
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(theirs, testsupport::DumpKey(scratch.Key(), L"Dest\\Src.2"));
        EXPECT_EQ(taken, testsupport::DumpKey(scratch.Key(), L"Dest\\Src"));
        EXPECT_EQ((std::vector<std::wstring>{NameQuestion(L"Src", L"Src.2"), NameQuestion(L"Src", L"Src.3")}),
                  boxes.Texts());
        if (c.copyFails) {
            EXPECT_FALSE(scratch.HasSubKey(L"Dest\\Src.3"));
            EXPECT_TRUE(written.empty());
        } else {
            EXPECT_EQ(L"Src.3", written);
            EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), L"Dest\\Src.3"));
            EXPECT_EQ(c.move == FALSE, scratch.HasSubKey(L"Src"));
        }
    }
}

// The same when the name is taken just before the key is made, where nothing was
// asked: a paste asks about the next free name, a rename is refused as one to a
// taken name, the temporary key of a case-only rename gets a longer name.
TEST(CopyWhileWritten, ACopyNeverWritesIntoAKeyAnotherProgramMadeJustBeforeIt)
{
    struct Case {
        const char* what;
        std::function<BOOL(const ScratchKey&, LONG& error)> run;
        const wchar_t* takenName;  // below the scratch key
        BOOL result;
        LONG error;  // for a rename
        const wchar_t* copyAt;  // where the whole copy ends up, "" nowhere
        bool sourceStays;
        std::vector<std::wstring> boxes;
    };
    const Case cases[] = {
        {"move paste",
         [](const ScratchKey& s, LONG&) {
             CEzReg destination(s.Path() + L"\\Dest");
             return destination.PasteKey((s.Path() + L"\\Src").c_str(), TRUE);
         },
         L"Dest\\Src", TRUE, ERROR_SUCCESS, L"Dest\\Src.2", false, {NameQuestion(L"Src", L"Src.2")}},
        {"rename",
         [](const ScratchKey& s, LONG& error) {
             CEzReg parent(s.Path());
             const BOOL renamed = parent.RenameSubKey(L"Src", L"Renamed");
             error = parent.m_lError;
             return renamed;
         },
         L"Renamed", FALSE, ERROR_ALREADY_EXISTS, L"", true, {}},
        {"case-only rename",
         [](const ScratchKey& s, LONG& error) {
             CEzReg parent(s.Path());
             const BOOL renamed = parent.RenameSubKey(L"Src", L"SRC");
             error = parent.m_lError;
             return renamed;
         },
         L"x", TRUE, ERROR_SUCCESS, L"SRC", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchKey scratch(L"TakenBeforeMade");
        BuildSource(scratch);
        const Dump source = testsupport::DumpKey(scratch.Key(), L"Src");
        Dump theirs;
        CapturedBoxes boxes(IDYES);
        LONG error = ERROR_SUCCESS;
        BOOL result = FALSE;
        {
            BeforeTargetMade writer([&](const std::wstring& name) {
                const std::wstring taken = c.takenName;
                EXPECT_EQ(taken.substr(taken.rfind(L'\\') + 1), name);
                OnOtherThread([&] { ASSERT_TRUE(scratch.SetString(c.takenName, L"theirs", L"other")); });
                theirs = testsupport::DumpKey(scratch.Key(), c.takenName);
            });
            result = c.run(scratch, error);
        }
        EXPECT_EQ(c.result, result);
        if (c.error != ERROR_SUCCESS) {
            EXPECT_EQ(c.error, error);
        }
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(theirs, testsupport::DumpKey(scratch.Key(), c.takenName));
        if (*c.copyAt != L'\0') {
            EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), c.copyAt));
        }
        if (c.sourceStays) {
            EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), L"Src"));
        }
        EXPECT_EQ(c.boxes, boxes.Texts());
    }
}

namespace {

// Runs the action once, right after the key of that name (its last path
// component) was deleted by the program.
class AfterKeyDeleted {
public:
    AfterKeyDeleted(std::wstring leaf, std::function<void()> action)
    {
        s_leaf = std::move(leaf);
        s_action = std::move(action);
        seams::g_pfnRegDeleteKeyEx = [](HKEY parent, LPCWSTR name, REGSAM access, DWORD reserved) -> LONG {
            const LONG result = seams::DeleteKeyNotFollowingLink(parent, name, access, reserved);
            const std::wstring text = name;
            if (result == ERROR_SUCCESS && s_action && text.substr(text.rfind(L'\\') + 1) == s_leaf) {
                auto action = std::move(s_action);
                s_action = nullptr;
                action();
            }
            return result;
        };
    }
    ~AfterKeyDeleted()
    {
        seams::g_pfnRegDeleteKeyEx = seams::DeleteKeyNotFollowingLink;
        s_action = nullptr;
    }
    AfterKeyDeleted(const AfterKeyDeleted&) = delete;
    AfterKeyDeleted& operator=(const AfterKeyDeleted&) = delete;

private:
    static inline std::wstring s_leaf;
    static inline std::function<void()> s_action;
};

}  // namespace

// The source of a move or rename goes leaves first, the last listed subkey first:
// Empty, then Grand, then Child, then Src itself. Another program writes into a key
// whose subkeys are going: the key keeps what was written (and the keys above it
// stay), the user is told which key was kept, and no key's owner or permissions
// change: a key that gained a subkey is changed, not denied.
TEST(CopyWhileWritten, AMoveKeepsWhatAnotherProgramWritesWhileTheSourceIsDeleted)
{
    struct Write {
        const char* what;
        const wchar_t* after;  // written once this key is deleted
        const wchar_t* kept;   // the key named as kept, below the scratch key
        std::function<void(const ScratchKey&)> write;
        std::function<void(const ScratchKey&)> check;  // the write is still there
    };
    const Write writes[] = {
        {"a value added to the top", L"Empty", L"Src",
         [](const ScratchKey& s) { ASSERT_TRUE(s.SetString(L"Src", L"late", L"new")); },
         [](const ScratchKey& s) { EXPECT_EQ(L"new", StringValue(s, L"Src", L"late")); }},
        {"a value of the top written again", L"Empty", L"Src",
         [](const ScratchKey& s) { ASSERT_TRUE(s.SetString(L"Src", L"top", L"newer")); },
         [](const ScratchKey& s) { EXPECT_EQ(L"newer", StringValue(s, L"Src", L"top")); }},
        {"a value added to a key below the top", L"Grand", L"Src\\Child",
         [](const ScratchKey& s) { ASSERT_TRUE(s.SetString(L"Src\\Child", L"late", L"new")); },
         [](const ScratchKey& s) { EXPECT_EQ(L"new", StringValue(s, L"Src\\Child", L"late")); }},
        {"a subkey added to the top by another process", L"Empty", L"Src",
         [](const ScratchKey& s) { OtherProgramAdds(s, L"Src\\Added", L"a", L"added"); },
         [](const ScratchKey& s) {
             EXPECT_EQ(L"added", StringValue(s, L"Src\\Added", L"a"));
             // Both keys are still the user's to write.
             EXPECT_EQ(0u, testsupport::RunRegExe(Format(L"add \"HKCU\\%s\\Src\\Added\" /v b /d more /f",
                                                         s.SubPath().c_str())));
             EXPECT_EQ(0u, testsupport::RunRegExe(Format(L"add \"HKCU\\%s\\Src\" /v b /d more /f",
                                                         s.SubPath().c_str())));
         }},
    };
    for (const Write& w : writes) {
        for (bool rename : {false, true}) {
            SCOPED_TRACE(testing::Message() << w.what << (rename ? ", rename" : ", move"));
            ScratchKey scratch(L"DeleteWritten");
            BuildSource(scratch);
            const Dump before = testsupport::DumpKey(scratch.Key(), L"Src");
            CapturedBoxes boxes(IDYES);
            BOOL result = FALSE;
            {
                AfterKeyDeleted writer(w.after, [&] { OnOtherThread([&] { w.write(scratch); }); });
                result = MoveOrRename(scratch, rename);
            }
            EXPECT_TRUE(result);
            EXPECT_EQ(before, testsupport::DumpKey(scratch.Key(), rename ? L"Renamed" : L"Dest\\Src"));
            w.check(scratch);
            EXPECT_FALSE(scratch.HasSubKey(L"Src\\Empty"));
            EXPECT_EQ(Format(LoadStr(IDS_MOVED_KEY_CHANGED).c_str(), (scratch.Path() + L"\\" + w.kept).c_str()),
                      boxes.Texts().empty() ? std::wstring() : boxes.Texts()[0]);
            EXPECT_EQ(1u, boxes.Texts().size());
        }
    }
}

namespace {

// Another program, on a thread of its own, deletes the key (below the scratch key)
// that a copy writes into and makes a key of that name with a value of its own;
// returns what that key holds.
Dump OtherProgramRemakes(const ScratchKey& scratch, const wchar_t* key)
{
    OnOtherThread([&] {
        ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(scratch.Key(), key));
        ASSERT_TRUE(scratch.SetString(key, L"theirs", L"other"));
    });
    return testsupport::DumpKey(scratch.Key(), key);
}

}  // namespace

// While a copy is being made, another program deletes the key the copy is writing
// into and makes a key of the same name with its own value. The copy fails; its
// cleanup removes only the key it made (gone already), never the other program's,
// and the failure says what happened. Src's copy finishes Grand at step 1; a
// case-only rename copies Src to x (steps 1 to 4), deletes Src, then copies x to
// SRC (from step 5).
TEST(CopyWhileWritten, AFailedCopyLeavesAKeyAnotherProgramMadeUnderItsName)
{
    struct Road {
        const char* what;
        std::function<BOOL(const ScratchKey&, std::wstring& failure)> run;
        int step;                  // the other program acts once the copy has written this key
        const wchar_t* copyKey;    // the key the copy was writing into, below the scratch key
        const wchar_t* sourceKey;  // where Src is whole afterwards
        bool failureTold;          // m_strFailure says the copy was deleted (else a box says where the content is)
    };
    auto rename = [](const wchar_t* newName) {
        return [newName](const ScratchKey& s, std::wstring& failure) {
            CEzReg parent(s.Path());
            const BOOL renamed = parent.RenameSubKey(L"Src", newName);
            failure = parent.m_strFailure;
            return renamed;
        };
    };
    auto paste = [](BOOL move) {
        return [move](const ScratchKey& s, std::wstring& failure) {
            CEzReg destination(s.Path() + L"\\Dest");
            const BOOL pasted = destination.PasteKey((s.Path() + L"\\Src").c_str(), move);
            failure = destination.m_strFailure;
            return pasted;
        };
    };
    const Road roads[] = {
        {"paste of a copy", paste(FALSE), 1, L"Dest\\Src", L"Src", true},
        {"paste of a move", paste(TRUE), 1, L"Dest\\Src", L"Src", true},
        {"rename", rename(L"Renamed"), 1, L"Renamed", L"Src", true},
        {"case-only rename, its temporary key", rename(L"SRC"), 1, L"x", L"Src", true},
        {"case-only rename, the key under the new spelling", rename(L"SRC"), 5, L"SRC", L"x", false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.what);
        ScratchKey scratch(L"CopyKeyTaken");
        BuildSource(scratch);
        const Dump source = testsupport::DumpKey(scratch.Key(), L"Src");
        Dump theirs;
        CapturedBoxes boxes(IDYES);
        std::wstring failure;
        BOOL result = TRUE;
        {
            AfterKeyCopied other([&](int step) {
                if (step == road.step)
                    theirs = OtherProgramRemakes(scratch, road.copyKey);
            });
            result = road.run(scratch, failure);
        }
        EXPECT_FALSE(result);
        ASSERT_FALSE(theirs.empty());
        EXPECT_EQ(theirs, testsupport::DumpKey(scratch.Key(), road.copyKey));
        EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), road.sourceKey));
        if (road.failureTold) {
            EXPECT_EQ(Format(LoadStr(IDS_COPY_DELETED_MEANWHILE).c_str(), (scratch.Path() + L"\\Src").c_str(),
                             (scratch.Path() + L"\\" + road.copyKey).c_str()),
                      failure);
            EXPECT_TRUE(boxes.Texts().empty());  // the callers show the failure
        } else {
            EXPECT_TRUE(failure.empty());
            EXPECT_EQ((std::vector<std::wstring>{Format(L"Unable to rename this key. Its content is kept in the key %s.",
                                                        (scratch.Path() + L"\\" + road.sourceKey).c_str())}),
                      boxes.Texts());
        }
    }
}

// The temporary key of a case-only rename goes once the key has its new spelling:
// the one the rename made, not a key another program made under its name after
// deleting it (step 8: the copy to SRC is whole).
TEST(CopyWhileWritten, ACaseOnlyRenameLeavesAKeyAnotherProgramMadeUnderItsTemporaryName)
{
    ScratchKey scratch(L"TemporaryTaken");
    BuildSource(scratch);
    const Dump source = testsupport::DumpKey(scratch.Key(), L"Src");
    Dump theirs;
    CapturedBoxes boxes(IDYES);
    CEzReg parent(scratch.Path());
    {
        AfterKeyCopied other([&](int step) {
            if (step == 8)
                theirs = OtherProgramRemakes(scratch, L"x");
        });
        EXPECT_TRUE(parent.RenameSubKey(L"Src", L"SRC"));
    }
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(theirs, testsupport::DumpKey(scratch.Key(), L"x"));
    EXPECT_EQ(source, testsupport::DumpKey(scratch.Key(), L"SRC"));
    EXPECT_TRUE(boxes.Texts().empty());
}
