// The key tree driven by the real keyboard and mouse through long random sequences
// of edits (new keys named or not, renames in place, deletions with their question,
// copy, cut and paste, F5, expansions) mixed with changes another process makes.
// After every step, once the program's workers are idle, every expanded branch below
// the test's key must show the registry as it is, and the registry must hold what
// the user's edits asked for.
//
// TOLVAREN_TREE_MODEL_SEED (first seed, default 1), TOLVAREN_TREE_MODEL_SEEDS (how
// many seeds in a row, default 1) and TOLVAREN_TREE_MODEL_STEPS (steps per seed,
// default 300) choose the sequences; a failure names the seed, the step and the
// steps that led there.
#include "tests/app/TreeInputFixture.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "framework/Format.h"
#include "framework/MsgBox.h"
#include "framework/StrUtil.h"
#include "tests/app/TreeModel.h"

namespace treecommandstest {
namespace {

using testsupport::RealInput;
using treemodel::IsSameOrBelow;
using treemodel::Join;
using treemodel::KeyModel;
using treemodel::LeafOf;
using treemodel::ParentOf;

unsigned EnvNumber(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    return static_cast<unsigned>(std::strtoul(text, nullptr, 10));
}

// The same numbers for a seed on every build (splitmix64).
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
    bool Chance(unsigned percent) { return Below(100) < percent; }
    DWORD Between(DWORD low, DWORD high) { return low + static_cast<DWORD>(Below(high - low + 1)); }
    template <typename T>
    const T& Pick(const std::vector<T>& items)
    {
        return items[Below(items.size())];
    }

private:
    uint64_t m_state;
};

// Names that meet each other: a case variant, the new key's own name, a blank.
const std::vector<std::wstring> kNames = {L"Alpha", L"Beta", L"Gamma", L"alpha", L"New Key", L"K1", L"K2", L"Zeta Key"};
// The keys each sequence starts from.
const std::vector<std::wstring> kStartKeys = {L"Alpha\\Inner", L"Beta", L"Gamma\\One\\Two", L"Delta"};
constexpr size_t kMostKeys = 24;  // a tree that still fits the pane
constexpr size_t kDeepest = 4;    // components of the deepest path made

size_t Depth(const std::wstring& path)
{
    return path.empty() ? 0 : 1 + static_cast<size_t>(std::count(path.begin(), path.end(), L'\\'));
}

// The report as gtest prints it: UTF-8.
std::string Utf8(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::wstring Quoted(const std::wstring& text)
{
    return L"\"" + text + L"\"";
}

// Shows the system's own message boxes while it lives (the fixture answers every box
// itself otherwise), so that the user's keys answer them.
class SystemBoxes {
public:
    SystemBoxes()
        : m_previous(SetMessageBoxHandler([](const MessageBoxRequest& request) {
              return ::MessageBoxW(request.owner, request.text.c_str(), request.caption.c_str(), request.type);
          }))
    {
    }
    ~SystemBoxes() { SetMessageBoxHandler(std::move(m_previous)); }
    SystemBoxes(const SystemBoxes&) = delete;
    SystemBoxes& operator=(const SystemBoxes&) = delete;

private:
    MessageBoxHandler m_previous;
};

class TreeModelTest : public TreeInputTest {
protected:
    // Runs one sequence; "" when every step left the tree right, else the report.
    std::wstring RunSeed(uint64_t seed, unsigned steps);

    testsupport::StrayBoxWatch* m_strayBoxes = nullptr;

private:
    enum Op {
        kNewKey, kRename, kDelete, kCopy, kCut, kPaste, kRefresh, kToggle, kSelect,
        kOutsideAdd, kOutsideDelete, kOutsideRename, kOpCount
    };
    struct Clip {
        std::wstring path;
        bool move = false;
        bool held = false;
    };

    HTREEITEM Base() const { return Item(L""); }
    // The item's path relative to the test's key; false for an item outside it.
    bool RelativeOf(HTREEITEM item, std::wstring& relative) const;
    // The items below (and with) the base that the user sees in the pane now.
    std::vector<HTREEITEM> VisibleItems(bool withBase) const;
    bool LabelPoint(HTREEITEM item, POINT& point) const;
    bool ButtonPoint(HTREEITEM item, POINT& point) const;
    // Clicks the item when it is not selected (or, before a command that starts an
    // edit, sometimes again when it is), then waits a user's moment; the note tells
    // how. FALSE when the item cannot be chosen so.
    bool Choose(RealInput& input, HTREEITEM item, bool startsEdit, std::wstring& note);
    // The first unique "New Key" name below parent, as the program makes it.
    std::wstring NewKeyName(const std::wstring& parent) const;
    // Whether a sibling other than the key itself holds the name (case ignored).
    bool NameTaken(const std::wstring& parent, const std::wstring& name, const std::wstring& self) const;
    // Types the name into the open label edit, ends the edit and expects its effect
    // on the key at path; the note tells what was done.
    void NameInEdit(RealInput& input, const std::wstring& path, std::wstring& note);
    bool Step(Op op, std::wstring& note);
    bool Outside(Op op, std::wstring& note);
    std::wstring RegPath(const std::wstring& relative) const
    {
        return Quoted(L"HKCU\\" + Join(m_key.SubPath(), relative));
    }
    // reg.exe with the arguments; a failure is a problem of the step.
    bool RunReg(const std::wstring& arguments);
    void WaitIdle();
    std::vector<std::wstring> Check();

    std::unique_ptr<Random> m_random;
    KeyModel m_expected;
    Clip m_clip;
    std::vector<std::wstring> m_problems;  // found while a step ran
};

bool TreeModelTest::RelativeOf(HTREEITEM item, std::wstring& relative) const
{
    const std::wstring path = m_tree->GetItemPath(item);
    const std::wstring base = m_key.Path();
    if (!EqualsNoCase(path.substr(0, base.size()), base) ||
        (path.size() > base.size() && path[base.size()] != L'\\'))
        return false;
    relative = path.size() > base.size() ? path.substr(base.size() + 1) : std::wstring();
    return true;
}

bool TreeModelTest::LabelPoint(HTREEITEM item, POINT& point) const
{
    RECT rect = {};
    memcpy(&rect, &item, sizeof(item));
    if (!m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)))
        return false;
    RECT client = {};
    GetClientRect(m_tree->m_hWnd, &client);
    const LONG x = std::min((rect.left + rect.right) / 2, std::max(rect.left + 2, client.right - 4));
    if (rect.top < client.top || rect.bottom > client.bottom || x >= client.right)
        return false;
    point = testsupport::ScreenPoint(m_tree->m_hWnd, POINT{x, (rect.top + rect.bottom) / 2});
    return true;
}

bool TreeModelTest::ButtonPoint(HTREEITEM item, POINT& point) const
{
    RECT rect = {};
    memcpy(&rect, &item, sizeof(item));
    if (!m_tree->SendMessage(TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect)))
        return false;
    const int y = (rect.top + rect.bottom) / 2;
    for (int x = rect.left - 1; x >= 0; --x) {
        TVHITTESTINFO hit = {{x, y}};
        m_tree->SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        if (hit.hItem == item && (hit.flags & TVHT_ONITEMBUTTON) != 0) {
            point = testsupport::ScreenPoint(m_tree->m_hWnd, POINT{x, y});
            return true;
        }
    }
    return false;
}

std::vector<HTREEITEM> TreeModelTest::VisibleItems(bool withBase) const
{
    std::vector<HTREEITEM> items;
    std::vector<HTREEITEM> pending = {Base()};
    while (!pending.empty()) {
        HTREEITEM item = pending.back();
        pending.pop_back();
        POINT point;
        if (item != nullptr && LabelPoint(item, point) && (withBase || item != Base()))
            items.push_back(item);
        if (item != nullptr && m_tree->IsExpanded(item))
            for (HTREEITEM child = m_tree->GetChild(item); child != nullptr; child = m_tree->GetNextSibling(child))
                pending.push_back(child);
    }
    return items;
}

bool TreeModelTest::Choose(RealInput& input, HTREEITEM item, bool startsEdit, std::wstring& note)
{
    const bool selected = m_tree->GetSelectedItem() == item;
    const bool focused = GetFocus() == m_tree->m_hWnd;
    // A click on the selected item arms the control's own delayed label edit, as it
    // does for a user: only a command that starts an edit itself comes after one, at
    // a user's pace, before that edit would start.
    if (selected && focused && !(startsEdit && m_random->Chance(30)))
        return true;
    if (selected && !startsEdit)
        return false;
    POINT point = {};
    LabelPoint(item, point);
    const DWORD pace = m_random->Between(100, 400);
    input.Click(point).Pause(pace);
    note += Format(L" (clicked%s, %u ms)", selected ? L" again" : L"", static_cast<unsigned>(pace));
    return true;
}

std::wstring TreeModelTest::NewKeyName(const std::wstring& parent) const
{
    for (int i = 0;; ++i) {
        const std::wstring name = i == 0 ? std::wstring(L"New Key") : Format(L"New Key %02d", i);
        if (!m_expected.Has(Join(parent, name)))
            return name;
    }
}

bool TreeModelTest::NameTaken(const std::wstring& parent, const std::wstring& name, const std::wstring& self) const
{
    return m_expected.Has(Join(parent, name)) && !EqualsNoCase(name, self);
}

void TreeModelTest::NameInEdit(RealInput& input, const std::wstring& path, std::wstring& note)
{
    const std::wstring old = LeafOf(path), parent = ParentOf(path);
    const size_t way = m_random->Below(10);
    if (way < 2) {
        input.Key(VK_ESCAPE);
        note += L", Escape";
        return;
    }
    if (way < 4) {
        input.Key(VK_RETURN);
        note += L", Enter";
        return;
    }
    const std::wstring name = m_random->Pick(kNames);
    input.Type(name);
    if (way == 4) {
        input.Key(VK_ESCAPE);
        note += L", typed " + Quoted(name) + L", Escape";
        return;
    }
    input.Key(VK_RETURN);
    note += L", typed " + Quoted(name) + L", Enter";
    if (name == old)
        return;
    if (NameTaken(parent, name, old)) {
        // The program says the name is taken; the user reads it and presses Enter.
        input.WaitFor([] { return testsupport::OpenBox() != nullptr; }, L"the name-taken box").Key(VK_RETURN);
        note += L" (name taken, box)";
        return;
    }
    m_expected.Rename(path, name);
}

bool TreeModelTest::Step(Op op, std::wstring& note)
{
    const std::vector<HTREEITEM> all = VisibleItems(true), keys = VisibleItems(false);
    RealInput input;
    std::wstring path;
    const auto pickKey = [&](const std::vector<HTREEITEM>& from, HTREEITEM& item) {
        if (from.empty())
            return false;
        item = m_random->Pick(from);
        return RelativeOf(item, path);
    };
    HTREEITEM item = nullptr;
    switch (op) {
    case kNewKey: {
        if (m_expected.Size() >= kMostKeys || !pickKey(all, item) || Depth(path) >= kDeepest)
            return false;
        const std::wstring name = NewKeyName(path);
        note = L"new key under " + Quoted(path);
        if (!Choose(input, item, true, note))
            return false;
        input.Key('Y', testsupport::kCtrl).WaitFor([this] { return LabelEdit() != nullptr; }, L"the new key's label edit");
        m_expected.Add(Join(path, name));
        NameInEdit(input, Join(path, name), note);
        break;
    }
    case kRename:
        if (!pickKey(keys, item))
            return false;
        note = L"F2 on " + Quoted(path);
        if (!Choose(input, item, true, note))
            return false;
        input.Key(VK_F2).WaitFor([this] { return LabelEdit() != nullptr; }, L"the label edit");
        NameInEdit(input, path, note);
        break;
    case kDelete: {
        if (m_expected.Size() < 4 || !pickKey(keys, item))
            return false;
        const bool yes = m_random->Chance(75);
        note = L"Delete on " + Quoted(path) + (yes ? L", Yes" : L", No");
        if (!Choose(input, item, false, note))
            return false;
        input.Key(VK_DELETE).WaitFor([] { return testsupport::OpenBox() != nullptr; }, L"the delete question");
        if (yes) {
            input.Key(VK_RETURN);
            m_expected.Remove(path);
        } else {
            input.Key(VK_TAB).Key(VK_SPACE);  // to the No button, and press it
        }
        break;
    }
    case kCopy:
    case kCut:
        if (!pickKey(keys, item))
            return false;
        note = (op == kCopy ? L"Ctrl+C on " : L"Ctrl+X on ") + Quoted(path);
        if (!Choose(input, item, false, note))
            return false;
        input.Key(op == kCopy ? 'C' : 'X', testsupport::kCtrl);
        m_clip = Clip{path, op == kCut, true};
        break;
    case kPaste: {
        if (!m_clip.held || !m_expected.Has(m_clip.path) || m_expected.Size() >= kMostKeys)
            return false;
        // The copy is named as the key was when it went onto the clipboard.
        const std::wstring source = m_expected.Spelled(m_clip.path), leaf = LeafOf(m_clip.path);
        size_t height = 0;
        for (const std::wstring& each : m_expected.Paths())
            if (IsSameOrBelow(each, source))
                height = std::max(height, Depth(each) - Depth(source) + 1);
        std::vector<HTREEITEM> targets;
        for (HTREEITEM each : all) {
            std::wstring target;
            // A target inside the source is refused; a name taken there is asked about.
            if (RelativeOf(each, target) && !IsSameOrBelow(target, source) && !m_expected.Has(Join(target, leaf)) &&
                Depth(target) + height <= kDeepest)
                targets.push_back(each);
        }
        if (!pickKey(targets, item))
            return false;
        note = L"Ctrl+V on " + Quoted(path) + (m_clip.move ? L" (moving " : L" (copying ") + Quoted(source) + L")";
        if (!Choose(input, item, false, note))
            return false;
        input.Key('V', testsupport::kCtrl);
        m_expected.Copy(source, path, leaf);
        if (m_clip.move) {
            m_expected.Remove(source);
            // The clipboard then names the moved key at its new place, to be copied.
            m_clip = Clip{Join(path, leaf), false, true};
        }
        break;
    }
    case kRefresh:
        note = L"F5";
        input.Key(VK_F5);
        break;
    case kToggle: {
        std::vector<HTREEITEM> withButton;
        POINT point;
        for (HTREEITEM each : all)
            if (ButtonPoint(each, point))
                withButton.push_back(each);
        if (!pickKey(withButton, item))
            return false;
        ButtonPoint(item, point);
        note = (m_tree->IsExpanded(item) ? L"collapse " : L"expand ") + Quoted(path);
        input.Click(point);
        break;
    }
    case kSelect:
        if (!pickKey(all, item) || item == m_tree->GetSelectedItem())
            return false;
        note = L"click " + Quoted(path);
        if (!Choose(input, item, false, note))
            return false;
        break;
    default:
        return Outside(op, note);
    }
    if (!input.Play(15000))
        m_problems.push_back(L"the input stopped: " + input.Failure());
    return true;
}

bool TreeModelTest::Outside(Op op, std::wstring& note)
{
    const std::vector<std::wstring> paths = m_expected.Paths();
    switch (op) {
    case kOutsideAdd: {
        std::vector<std::wstring> parents = {L""};
        for (const std::wstring& each : paths)
            if (Depth(each) < kDeepest)
                parents.push_back(each);
        const std::wstring parent = m_random->Pick(parents), name = m_random->Pick(kNames);
        if (m_expected.Size() >= kMostKeys || m_expected.Has(Join(parent, name)))
            return false;
        note = L"another program adds " + Quoted(Join(parent, name));
        RunReg(L"add " + RegPath(Join(parent, name)) + L" /f");
        m_expected.Add(Join(parent, name));
        return true;
    }
    case kOutsideDelete: {
        if (paths.empty() || m_expected.Size() < 4)
            return false;
        const std::wstring path = m_random->Pick(paths);
        note = L"another program deletes " + Quoted(path);
        RunReg(L"delete " + RegPath(path) + L" /f");
        m_expected.Remove(path);
        return true;
    }
    case kOutsideRename: {
        if (paths.empty())
            return false;
        const std::wstring path = m_random->Pick(paths), name = m_random->Pick(kNames);
        if (m_expected.Has(Join(ParentOf(path), name)))
            return false;
        const std::wstring target = Join(ParentOf(path), name);
        note = L"another program renames " + Quoted(path) + L" to " + Quoted(name) + L" (copy, delete)";
        if (RunReg(L"copy " + RegPath(path) + L" " + RegPath(target) + L" /s /f"))
            RunReg(L"delete " + RegPath(path) + L" /f");
        m_expected.Rename(path, name);
        return true;
    }
    default:
        return false;
    }
}

bool TreeModelTest::RunReg(const std::wstring& arguments)
{
    const DWORD code = testsupport::RunRegExe(arguments);
    if (code != 0)
        m_problems.push_back(Format(L"reg %s ended with %d", arguments.c_str(), static_cast<int>(code)));
    return code == 0;
}

void TreeModelTest::WaitIdle()
{
    if (!testsupport::WaitForPanesIdle(m_frame, 20000))
        m_problems.push_back(L"the panes did not become idle");
}

std::vector<std::wstring> TreeModelTest::Check()
{
    std::vector<std::wstring> lines = std::exchange(m_problems, {});
    for (const std::wstring& text : m_strayBoxes->Take())
        lines.push_back(L"a box nobody expected: " + Quoted(text));
    const KeyModel registry = KeyModel::Read(m_key.SubPath());
    for (std::wstring& line : m_expected.Differences(registry, L"the registry"))
        lines.push_back(std::move(line));
    for (std::wstring& line : treemodel::CompareTree(*m_tree, Base(), registry))
        lines.push_back(std::move(line));
    HTREEITEM selected = m_tree->GetSelectedItem();
    const std::wstring selectedPath = m_tree->GetItemPath(selected);
    const std::wstring documentPath = Document()->GetPath();
    if (selectedPath != documentPath)
        lines.push_back(L"the selected item is " + Quoted(selectedPath) + L", the document is at " + Quoted(documentPath));
    std::wstring relative;
    if (selected != nullptr && RelativeOf(selected, relative) && registry.Spelled(relative) != relative)
        lines.push_back(L"the selected item " + Quoted(relative) + L" names no key");
    if (HWND edit = LabelEdit())
        lines.push_back(L"a label edit is still open: " + Quoted(testsupport::WindowText(edit)));
    return lines;
}

std::wstring TreeModelTest::RunSeed(uint64_t seed, unsigned steps)
{
    m_random = std::make_unique<Random>(seed);
    m_expected = KeyModel();
    m_clip = Clip{};
    m_problems.clear();
    RegDeleteTreeW(m_key.Key(), nullptr);
    for (const std::wstring& path : kStartKeys) {
        m_key.CreateSubKey(path);
        for (std::wstring part = path; !part.empty(); part = ParentOf(part))
            m_expected.Add(part);
    }
    if (!OpenShown() || Base() == nullptr)
        return L"the window did not open";
    // Roughly: the user's own edits twice as often as another program's.
    const std::vector<Op> weighted = {kNewKey,  kNewKey,  kNewKey,  kRename,  kRename,   kRename,        kDelete,
                                      kDelete,  kCopy,    kCut,     kPaste,   kPaste,    kRefresh,       kToggle,
                                      kToggle,  kToggle,  kSelect,  kOutsideAdd, kOutsideAdd, kOutsideDelete,
                                      kOutsideRename, kOutsideRename};
    std::vector<std::wstring> done;
    std::wstring report;
    for (unsigned number = 1; number <= steps; ++number) {
        std::wstring note;
        for (int attempt = 0; attempt < 50 && note.empty(); ++attempt) {
            if (!Step(m_random->Pick(weighted), note))
                note.clear();
        }
        if (note.empty())
            note = L"(no step possible)";
        done.push_back(Format(L"%u: %s", number, note.c_str()));
        WaitIdle();
        const std::vector<std::wstring> lines = Check();
        if (lines.empty())
            continue;
        std::wostringstream text;
        text << L"seed " << seed << L", step " << number << L" of " << steps << L" went wrong:\n";
        for (const std::wstring& line : lines)
            text << L"  " << line << L"\n";
        text << L"steps:\n";
        for (const std::wstring& line : done)
            text << L"  " << line << L"\n";
        report = text.str();
        break;
    }
    // An edit or a box left open ends with the window.
    if (HWND box = testsupport::OpenBox())
        EndDialog(box, IDCANCEL);
    Discard();
    return report;
}

TEST_F(TreeModelTest, RandomEditsByKeyboardAndMouseAndByAnotherProgramKeepTheTreeInLineWithTheRegistry)
{
    const unsigned first = EnvNumber("TOLVAREN_TREE_MODEL_SEED", 1);
    const unsigned count = std::max(1u, EnvNumber("TOLVAREN_TREE_MODEL_SEEDS", 1));
    const unsigned steps = std::max(1u, EnvNumber("TOLVAREN_TREE_MODEL_STEPS", 300));
    SystemBoxes boxes;
    testsupport::StrayBoxWatch strayBoxes;
    m_strayBoxes = &strayBoxes;
    for (unsigned seed = first; seed < first + count; ++seed) {
        const std::wstring report = RunSeed(seed, steps);
        ASSERT_TRUE(report.empty()) << Utf8(report);
    }
}

}  // namespace
}  // namespace treecommandstest
