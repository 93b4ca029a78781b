// Parses and navigates to long path texts, as the address bar, a start argument or
// a shortcut file hand them to the document: an existing key a few levels deep,
// then many levels that do not exist, some of whose names hold a forward slash
// (each such slash is judged against the registry). The document lands on the
// deepest existing key. The time should grow with the length of the text, not
// with its square: the ratio of the longest to the shortest is the figure to watch.
#include "bench/BenchSupport.h"

#include "document/VestuDoc.h"
#include "framework/Format.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kLengths[] = {1000, 10000, 100000};
constexpr int kRounds = 3;
constexpr double kGoalRatio = 150;

// The text: HKEY_CURRENT_USER\<existing>, then missing levels up to length characters.
std::wstring PathText(const std::wstring& existing, size_t length)
{
    std::wstring text = L"HKEY_CURRENT_USER\\" + existing;
    for (int level = 0; text.size() < length; ++level)
        text += Format(level % 4 == 3 ? L"\\Mime%05d/type" : L"\\Missing%05d", level);
    text.resize(length);
    return text;
}

}  // namespace

int wmain()
{
    CBenchApp app;
    const std::wstring base = BenchKeyPath() + L"\\ParsePath";
    const std::wstring existing = base + L"\\Level1\\Level2\\Level3";
    CRegKey created;
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, existing.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr) !=
        ERROR_SUCCESS) {
        Print(L"Could not create CURRENT_USER\\%s\n", existing.c_str());
        return 1;
    }
    created.Reset(key);
    const std::wstring expected = L"CURRENT_USER\\" + existing;

    Print(L"Parse and navigate: an existing key, then missing levels up to the length\n");
    std::vector<double> medians;
    bool landed = true;
    for (const size_t length : kLengths) {
        const std::wstring text = PathText(existing, length);
        std::vector<double> times;
        for (int round = 0; round < kRounds; ++round) {
            CVestuDoc document(L"");
            Stopwatch watch;
            document.NavigateTo(nullptr, text.c_str(), TRUE);
            times.push_back(watch.Seconds());
            landed = landed && expected == document.GetPath();
        }
        medians.push_back(Median(times));
        Print(L"  %7u characters: median %.4f s, least %.4f s\n", static_cast<unsigned>(length), medians.back(),
              *std::min_element(times.begin(), times.end()));
    }
    DeleteFixtureTree(HKEY_CURRENT_USER, base);
    if (!landed) {
        Print(L"A navigation did not land on the deepest existing key.\n");
        return 1;
    }
    const double ratio = medians.back() / medians.front();
    Print(L"Ratio %u / %u characters: %.1f (goal <= %.0f: %s)\n", static_cast<unsigned>(kLengths[2]),
          static_cast<unsigned>(kLengths[0]), ratio, kGoalRatio, ratio <= kGoalRatio ? L"met" : L"missed");
    return 0;
}
