#include "document/RecentStrings.h"

#include "framework/App.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Only the first 31 entries are searched for an equal text: an equal text further
// down sits in the last place, which a new text overwrites anyway.
constexpr int LAST_SEARCHED_INDEX = 30;

}  // namespace

CRecentStrings::CRecentStrings(const wchar_t* name, BOOL caseSensitive, BOOL trim)
    : m_bCaseSensitive(caseSensitive ? 1 : 0),
      m_bTrim(trim ? 1 : 0),
      m_strEntryFormat(L"%d"),
      m_strSection(Format(L"Recent%s", name != nullptr ? name : L"")),
      m_pApp(AfxGetApp())
{
}

CRecentStrings::~CRecentStrings() = default;

void CRecentStrings::Normalize(std::wstring& text) const
{
    if (m_bTrim)
        Trim(text);
    for (auto c = m_strTrimRight.rbegin(); c != m_strTrimRight.rend(); ++c)
        TrimRightChar(text, *c);
}

bool CRecentStrings::IsSameText(const std::wstring& entry, const std::wstring& normalized) const
{
    std::wstring other = entry;
    Normalize(other);
    return m_bCaseSensitive ? other == normalized : CompareNoCase(other, normalized) == 0;
}

void CRecentStrings::Add(const std::wstring& text)
{
    std::wstring normalized = text;
    Normalize(normalized);
    if (normalized.empty() || normalized.size() > m_nMaxLength)
        return;

    const int count = GetSize();
    int p = 0;
    while (p < count && p <= LAST_SEARCHED_INDEX && !IsSameText(GetAt(p), normalized))
        ++p;
    // p is now the equal entry, the count, or 31 (the place a new text frees up).
    if (p == count)
        push_back(std::wstring());
    for (int i = p; i > 0; --i)
        (*this)[static_cast<size_t>(i)] = std::move((*this)[static_cast<size_t>(i - 1)]);
    (*this)[0] = std::move(normalized);
}

void CRecentStrings::Load()
{
    std::vector<std::wstring> stored;
    if (m_pApp != nullptr) {
        // The section is read in one pass: most of the numbered names are usually missing.
        std::unordered_map<std::wstring, std::wstring> entries;  // by name in upper case
        for (auto& [name, text] : m_pApp->GetProfileStrings(m_strSection.c_str())) {
            MakeUpper(name);
            entries.emplace(std::move(name), std::move(text));
        }
        for (int n = 0; n < MAX_ENTRIES; ++n) {
            std::wstring name = Format(m_strEntryFormat.c_str(), n);
            MakeUpper(name);
            const auto found = entries.find(name);
            if (found != entries.end() && !found->second.empty() && found->second.size() <= m_nMaxLength)
                stored.push_back(std::move(found->second));
        }
    }
    assign(std::make_move_iterator(stored.begin()), std::make_move_iterator(stored.end()));
}

void CRecentStrings::Save()
{
    if (m_pApp == nullptr)
        return;
    // Settings that cannot be written are ignored: the list is a convenience.
    int n = 0;
    for (const std::wstring& entry : *this) {
        if (n == MAX_ENTRIES)
            break;
        if (entry.empty())
            continue;
        std::wstring name = Format(m_strEntryFormat.c_str(), n++);
        m_pApp->WriteProfileString(m_strSection.c_str(), name.c_str(), entry.c_str());
    }
    for (; n < MAX_ENTRIES; ++n) {
        std::wstring name = Format(m_strEntryFormat.c_str(), n);
        m_pApp->WriteProfileString(m_strSection.c_str(), name.c_str(), nullptr);
    }
}

CRecentLocations::CRecentLocations(const wchar_t* name) : CRecentStrings(name, FALSE, TRUE)
{
    m_strTrimRight += L'\\';
}
