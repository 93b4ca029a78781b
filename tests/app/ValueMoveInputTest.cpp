// A value moved by the user's own keys (F2 in the value list, cut and paste) while
// another program writes the value the moment its copy exists: what it wrote stays,
// and the user is told; a source that cannot be removed is said to be in both places.
#include "tests/app/ValueListFixture.h"

#include <string>
#include <vector>

#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "registry/RegistrySeams.h"
#include "tests/app/PaneIdle.h"
#include "tests/app/RealInput.h"
#include "tests/registry/ValueWriterSeam.h"

using namespace valuelisttest;
using testsupport::CapturedBoxes;
using testsupport::kCtrl;
using testsupport::OwnKey;
using testsupport::WriterAtValueCopy;

namespace {

std::wstring ReadString(HKEY key, const wchar_t* name)
{
    wchar_t data[64] = {};
    DWORD size = sizeof(data) - sizeof(wchar_t);
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, data, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return data;
}

class ValueMoveInputTest : public ValueListTest {
protected:
    // F2 on the row, the new name typed, Enter.
    bool RenameWithKeys(const wchar_t* row, const wchar_t* newName)
    {
        Select({row});
        SetFocus(List());
        testsupport::RealInput keys;
        keys.Key(VK_F2)
            .WaitFor([&] { return m_list->GetCellEdit() != nullptr; }, L"the name's editor")
            .Type(newName)
            .Key(VK_RETURN)
            .WaitFor([&] { return !m_list->IsCellEditOpen(); }, L"the editor closed");
        const bool played = keys.Play();
        EXPECT_TRUE(played) << testing::PrintToString(keys.Failure());
        return played;
    }
};

}  // namespace

TEST_F(ValueMoveInputTest, AnF2RenameKeepsWhatAnotherProgramWroteToTheOldName)
{
    ASSERT_TRUE(m_key.SetString(L"", L"rn", L"mine"));
    OpenShown();
    CapturedBoxes boxes;
    {
        WriterAtValueCopy writer([&] { OwnKey(m_key.SubPath()).Set(L"rn", REG_SZ, L"theirs", 14); });
        RenameWithKeys(L"rn", L"rn2");
        EXPECT_TRUE(WriterAtValueCopy::Ran());
    }
    EXPECT_EQ(L"theirs", ReadString(m_key.Key(), L"rn"));
    EXPECT_EQ(L"mine", ReadString(m_key.Key(), L"rn2"));
    EXPECT_EQ(std::vector<std::wstring>{Format(LoadStr(IDS_MOVED_VALUE_CHANGED).c_str(),
                                               CEzReg::DescribeValue(L"rn").c_str(), m_key.Path().c_str())},
              boxes.Texts());
}

// The registry refuses to remove the old name: the rename says so, not that it worked.
TEST_F(ValueMoveInputTest, AnF2RenameWhoseOldNameCannotGoSaysItIsStillThere)
{
    ASSERT_TRUE(m_key.SetString(L"", L"rn", L"mine"));
    OpenShown();
    CapturedBoxes boxes;
    const auto original = seams::g_pfnRegDeleteValue;
    seams::g_pfnRegDeleteValue = [](HKEY, LPCWSTR) -> LONG { return ERROR_ACCESS_DENIED; };
    RenameWithKeys(L"rn", L"rn2");
    seams::g_pfnRegDeleteValue = original;
    EXPECT_EQ(L"mine", ReadString(m_key.Key(), L"rn"));
    EXPECT_EQ(L"mine", ReadString(m_key.Key(), L"rn2"));
    EXPECT_EQ(std::vector<std::wstring>{Format(LoadStr(IDS_OLD_VALUE_NOT_REMOVED).c_str(),
                                               CEzReg::DescribeValue(L"rn").c_str(), m_key.Path().c_str(),
                                               SystemErrorText(ERROR_ACCESS_DENIED).c_str())},
              boxes.Texts());
}

// Ctrl+X on the value, Ctrl+V in the other key, Yes to the move: the source value
// that another program wrote once the copy existed stays, with what it wrote.
TEST_F(ValueMoveInputTest, ACutAndPasteKeepsWhatAnotherProgramWroteToTheSource)
{
    ASSERT_TRUE(m_key.SetString(L"Mix", L"mv", L"mine"));
    ASSERT_TRUE(m_key.CreateSubKey(L"PDst"));
    OpenShown(m_key.Path() + L"\\Mix");
    Select({L"mv"});
    SetFocus(List());
    testsupport::RealInput cut;
    cut.Key('X', kCtrl);
    ASSERT_TRUE(cut.Play()) << testing::PrintToString(cut.Failure());

    Navigate(m_key.Path() + L"\\PDst");
    ASSERT_TRUE(testsupport::WaitForPanesIdle(m_frame));
    SetFocus(List());
    CapturedBoxes boxes(IDYES);
    {
        WriterAtValueCopy writer([&] { OwnKey(m_key.SubPath() + L"\\Mix").Set(L"mv", REG_SZ, L"theirs", 14); });
        testsupport::RealInput paste;
        // The paste runs within the key's own handling: once the copy was written, it
        // is over by the script's next step.
        paste.Key('V', kCtrl).WaitFor([] { return WriterAtValueCopy::Ran(); }, L"the value's copy written");
        ASSERT_TRUE(paste.Play()) << testing::PrintToString(paste.Failure());
    }
    HKEY mix = nullptr;
    HKEY dest = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key.Key(), L"Mix", 0, KEY_QUERY_VALUE, &mix));
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(m_key.Key(), L"PDst", 0, KEY_QUERY_VALUE, &dest));
    EXPECT_EQ(L"theirs", ReadString(mix, L"mv"));
    EXPECT_EQ(L"mine", ReadString(dest, L"mv"));
    RegCloseKey(mix);
    RegCloseKey(dest);
    ASSERT_EQ(2u, boxes.Texts().size());  // the question, then what was kept
    EXPECT_EQ(Format(LoadStr(IDS_MOVED_VALUE_CHANGED).c_str(), CEzReg::DescribeValue(L"mv").c_str(),
                     (m_key.Path() + L"\\Mix").c_str()),
              boxes.Texts()[1]);
}
