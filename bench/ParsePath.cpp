// Parses and navigates to long path texts, as the address bar, a start argument or
// a shortcut file hand them to the document, in two kinds:
// - missing levels: an existing key a few levels deep, then many levels that do not
//   exist, a forward slash in every fourth name (each such slash is judged against
//   the registry); the document climbs back to the existing key;
// - existing levels: a chain of existing keys as deep as the registry nests them
//   (512 names of 190 characters), a slash in every fourth name that separates
//   two existing keys; the text is cut at its length, so the last name is missing.
// The time should grow with the length of the text, not with its square: the ratio
// of the longest to the shortest is the figure to watch.
#include "bench/BenchSupport.h"

#include "document/VestuDoc.h"
#include "framework/Format.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr size_t kLengths[] = {1000, 10000, 100000};
constexpr int kRounds = 3;
constexpr double kGoalRatio = 150;

// The text: HKEY_CURRENT_USER\<existing>, then missing levels up to length characters.
std::wstring MissingLevels(const std::wstring& existing, size_t length)
{
    std::wstring text = L"HKEY_CURRENT_USER\\" + existing;
    for (int level = 0; text.size() < length; ++level)
        text += Format(level % 4 == 3 ? L"\\Mime%05d/type" : L"\\Missing%05d", level);
    text.resize(length);
    return text;
}

constexpr int kDeepLevels = 512 - 8;  // the run's key is a few levels down already
constexpr size_t kDeepNameLength = 190;

// The name of level i of the deep chain; every fourth one is written with a slash
// in place of the backslash before it.
std::wstring DeepName(int level)
{
    std::wstring name = Format(L"D%03d", level);
    name.resize(kDeepNameLength, L'x');
    return name;
}

// Created one level at a time: the system takes no longer text in one call.
BOOL CreateDeepChain(const std::wstring& base)
{
    CRegKey key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, base.c_str(), 0, nullptr, 0, KEY_CREATE_SUB_KEY, nullptr, key.Put(),
                        nullptr) != ERROR_SUCCESS)
        return FALSE;
    for (int level = 0; level < kDeepLevels; ++level) {
        CRegKey child;
        if (RegCreateKeyExW(key.Get(), DeepName(level).c_str(), 0, nullptr, 0, KEY_CREATE_SUB_KEY, nullptr,
                            child.Put(), nullptr) != ERROR_SUCCESS)
            return FALSE;
        key = std::move(child);
    }
    return TRUE;
}

// HKEY_CURRENT_USER\<base>, then the chain up to length characters; the key it
// leads to (the text without its cut last name).
std::wstring ExistingLevels(const std::wstring& base, size_t length, std::wstring& expected)
{
    std::wstring text = L"HKEY_CURRENT_USER\\" + base;
    expected = L"CURRENT_USER\\" + base;
    for (int level = 0; level < kDeepLevels && text.size() < length; ++level) {
        const std::wstring name = DeepName(level);
        if (text.size() + 1 + name.size() <= length)
            expected += L'\\' + name;
        text += level % 4 == 3 ? L'/' : L'\\';
        text += name;
    }
    text.resize(length);
    return text;
}

struct Series {
    const wchar_t* name;
    std::function<std::wstring(size_t, std::wstring&)> text;
};

}  // namespace

int wmain()
{
    CBenchApp app;
    const std::wstring base = BenchKeyPath() + L"\\ParsePath";
    const std::wstring existing = base + L"\\Level1\\Level2\\Level3";
    CRegKey created;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, existing.c_str(), 0, nullptr, 0, KEY_READ, nullptr, created.Put(),
                        nullptr) != ERROR_SUCCESS ||
        !CreateDeepChain(base + L"\\Deep")) {
        Print(L"Could not create the keys below CURRENT_USER\\%s\n", base.c_str());
        DeleteFixtureTree(HKEY_CURRENT_USER, base);
        return 1;
    }

    const Series series[] = {
        {L"missing levels", [&](size_t length, std::wstring& expected) {
             expected = L"CURRENT_USER\\" + existing;
             return MissingLevels(existing, length);
         }},
        {L"existing levels", [&](size_t length, std::wstring& expected) {
             return ExistingLevels(base + L"\\Deep", length, expected);
         }},
    };
    bool landed = true;
    bool met = true;
    for (const Series& one : series) {
        Print(L"Parse and navigate, %s:\n", one.name);
        std::vector<double> medians;
        for (const size_t length : kLengths) {
            std::wstring expected;
            const std::wstring text = one.text(length, expected);
            std::vector<double> times;
            for (int round = 0; round < kRounds; ++round) {
                CVestuDoc document(L"");
                Stopwatch watch;
                document.NavigateTo(nullptr, text.c_str(), TRUE);
                times.push_back(watch.Seconds());
                if (expected != document.GetPath()) {
                    if (landed)
                        Print(L"  %u characters landed at %u characters, not %u\n", static_cast<unsigned>(length),
                              static_cast<unsigned>(wcslen(document.GetPath())),
                              static_cast<unsigned>(expected.size()));
                    landed = false;
                }
            }
            medians.push_back(Median(times));
            Print(L"  %7u characters: median %.4f s, least %.4f s\n", static_cast<unsigned>(length),
                  medians.back(), *std::min_element(times.begin(), times.end()));
        }
        const double ratio = medians.back() / medians.front();
        met = met && ratio <= kGoalRatio;
        Print(L"  Ratio %u / %u characters: %.1f (goal <= %.0f: %s)\n", static_cast<unsigned>(kLengths[2]),
              static_cast<unsigned>(kLengths[0]), ratio, kGoalRatio, ratio <= kGoalRatio ? L"met" : L"missed");
    }
    created.Reset();
    DeleteFixtureTree(HKEY_CURRENT_USER, base);
    if (!landed) {
        Print(L"A navigation did not land on the deepest existing key.\n");
        return 1;
    }
    return met ? 0 : 2;
}
