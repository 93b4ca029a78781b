// The invalid-CLSID scan: the pane's start of it, its worker, the server-file test
// and the reference rows.
#include "search/ClsidScan.h"

#include <shlwapi.h>

#include "core/Log.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "search/RegFindView.h"
#include "valuelist/ListRows.h"

#include <cwctype>
#include <memory>

namespace {

const wchar_t kClassesClsid[] = L"\\Software\\Classes\\CLSID";

// The keys below CLASSES_ROOT where GUIDs are defined: a ProgID of one of these names
// would list the whole definition key.
const wchar_t* const kDefinitionKeys[] = {L"CLSID", L"Interface", L"TypeLib", L"AppID", L"Component Categories"};

struct CClsidScanJob {
    CRegFindView* pPane;
    CClsidScanRoots roots;
};

UINT __cdecl InvalidClsidThreadProc(LPVOID param)
{
    std::unique_ptr<CClsidScanJob> job(static_cast<CClsidScanJob*>(param));
    // The done report comes before idle, so that a new run starts only after it.
    job->pPane->ScanInvalidClsids(job->roots);
    job->pPane->EndWorkerRun();
    return 0;
}

// Exactly the run of hexadecimal digits at the position has this length.
bool HexRun(const std::wstring& text, size_t& at, size_t length)
{
    const size_t start = at;
    while (at < text.size() && std::iswxdigit(static_cast<wint_t>(text[at])))
        ++at;
    return at - start == length;
}

// The whole text is one braced GUID: '{', 8-4-4-4-12 hexadecimal digits, '}'.
bool IsWholeBracedGuid(const std::wstring& text)
{
    if (text.size() != 38 || text[0] != L'{' || text[37] != L'}')
        return false;
    size_t at = 1;
    const size_t groups[] = {8, 4, 4, 4, 12};
    for (size_t g = 0; g < 5; ++g) {
        if (!HexRun(text, at, groups[g]))
            return false;
        if (g < 4 && (at >= text.size() || text[at++] != L'-'))
            return false;
    }
    return at == 37;
}

// The text with its environment variables expanded; FALSE when the expansion fails
// or needs 512 characters or more.
BOOL ExpandInto(const wchar_t* text, std::wstring& expanded)
{
    wchar_t buffer[512] = L"";
    const DWORD needed = ::ExpandEnvironmentStringsW(text, buffer, 512);
    if (needed == 0 || needed >= 512)
        return FALSE;
    expanded.assign(buffer);
    return TRUE;
}

// One reference row: the default value of "CLSID\<clsid><suffix>" below the classes
// root names a key below listRoot, which is listed when it exists and may be listed.
void AddClsidReference(CRegFindView& pane, const wchar_t* clsid, const std::wstring& classesRoot,
                       const wchar_t* suffix, bool typeLib)
{
    CEzReg reference(classesRoot + L"\\CLSID\\" + clsid + suffix);
    if (!reference.QueryValue(L""))
        return;
    const std::wstring name = reference.GetValueText();
    if (typeLib) {
        const std::wstring listRoot = classesRoot + L"\\TypeLib";
        if (IsListableTypeLibId(name) && CEzReg::KeyExists((listRoot + L"\\" + name).c_str()))
            pane.AddMatch(name.c_str(), listRoot.c_str(), clsid, ROW_KEY, REG_NONE);
        return;
    }
    // A ProgID key names its class in its own "CLSID" subkey: only a key that names
    // this class back is this class's ProgID (and it exists).
    if (!IsListableProgId(name))
        return;
    CEzReg back(classesRoot + L"\\" + name + L"\\CLSID");
    if (back.QueryValue(L"") && EqualsNoCase(back.GetValueText(), clsid))
        pane.AddMatch(name.c_str(), classesRoot.c_str(), clsid, ROW_KEY, REG_NONE);
}

}  // namespace

CClsidScanRoots CClsidScanRoots::System()
{
    CClsidScanRoots roots;
    roots.classKeys = {std::wstring(L"CURRENT_USER") + kClassesClsid, std::wstring(L"LOCAL_MACHINE") + kClassesClsid};
    roots.classesRoot = L"CLASSES_ROOT";
    return roots;
}

BOOL FileExistsOrOnPath(const wchar_t* text)
{
    if (text == nullptr || *text == L'\0')
        return FALSE;
    if (::PathFileExistsW(text))
        return TRUE;
    std::wstring expanded;
    const BOOL didExpand = ExpandInto(text, expanded);
    if (didExpand && ::PathFileExistsW(expanded.c_str()))
        return TRUE;
    if (text[0] == L'"' && didExpand && !expanded.empty() && expanded[0] == L'"') {
        // The quoted part: from the second character up to the next quote. A quote
        // that is never closed, or an expansion that did not fit, names no file here.
        const size_t close = expanded.find(L'"', 1);
        if (close != std::wstring::npos && ::PathFileExistsW(expanded.substr(1, close - 1).c_str()))
            return TRUE;
    }
    // The system's search path, on a copy that it may change; a text too long for
    // the copy is not cut to some other name.
    const size_t length = wcslen(text);
    if (length >= MAX_PATH)
        return FALSE;
    wchar_t copy[MAX_PATH] = L"";
    wcsncpy_s(copy, MAX_PATH, text, _TRUNCATE);
    return ::PathFindOnPathW(copy, nullptr);
}

BOOL IsClsidServerPresent(HKEY classKey, const wchar_t* clsid, const wchar_t* serverKeyName,
                          std::wstring* serverText)
{
    const std::wstring subKey = std::wstring(clsid) + L"\\" + serverKeyName;
    // One open for reading and one read: a key that does not open, or has no
    // default value, counts as a server that is there.
    CEzReg server(classKey, subKey.c_str());
    if (!server.QueryValue(L""))
        return TRUE;
    const std::wstring& text = server.GetValueText();
    if (FileExistsOrOnPath(text.c_str()))
        return TRUE;
    if (serverText != nullptr)
        *serverText = text;
    return FALSE;
}

BOOL IsInprocServerPresent(HKEY classKey, const wchar_t* clsid, std::wstring* serverText)
{
    return IsClsidServerPresent(classKey, clsid, L"InprocServer32", serverText);
}

BOOL IsListableProgId(const std::wstring& name)
{
    if (name.empty() || name.find(L'\\') != std::wstring::npos)
        return FALSE;
    for (const wchar_t* key : kDefinitionKeys) {
        if (EqualsNoCase(name, key))
            return FALSE;
    }
    return TRUE;
}

BOOL IsListableTypeLibId(const std::wstring& name)
{
    return IsWholeBracedGuid(name);
}

BOOL ScanClsidRoot(CRegFindView& pane, const std::wstring& classKeyPath, const std::wstring& classesRoot)
{
    CEzReg classes(classKeyPath);
    if (!classes.FirstSubKey())
        return TRUE;  // nothing to scan here
    std::wstring serverText;
    do {
        const wchar_t* clsid = classes.m_szSubKeyName;
        if (!IsInprocServerPresent(classes.m_hKey, clsid, &serverText)) {
            pane.AddMatch(clsid, classKeyPath.c_str(), serverText.c_str(), ROW_KEY, REG_NONE);
            pane.AddClsidReferences(clsid, classesRoot);
        }
        const LONG visited = g_nSearchedKeys;
        g_nSearchedKeys = visited + 1;
        if (visited % kClsidProgressInterval == 0) {
            if (!pane.IsSearchRunning()) {
                pane.ReportSearchAborted();
                return FALSE;
            }
            pane.ShowProgress(clsid);
            ::Sleep(1);
        }
    } while (classes.NextSubKey());
    return TRUE;
}

// ---- The pane's part ----------------------------------------------------------------

void CRegFindView::StartInvalidClsidScan()
{
    StartInvalidClsidScan(CClsidScanRoots::System());
}

void CRegFindView::StartInvalidClsidScan(const CClsidScanRoots& roots)
{
    if (IsSearchRunning())
        return;
    // A worker that was just stopped may still hand over its last rows: they must
    // land before the list is cleared.
    if (!StopAndWaitForWorker())
        return;
    ::SendMessageW(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
    auto job = std::make_unique<CClsidScanJob>();
    job->pPane = this;
    job->roots = roots;
    if (StartWorker(InvalidClsidThreadProc, job.get()))
        job.release();  // the worker's own from here on
}

void CRegFindView::ScanInvalidClsids(const CClsidScanRoots& roots)
{
    StartLog();
    WriteLog(L"Find Invalid CLSIDs...");
    g_nSearchedKeys = 0;
    g_nMatchCount = 0;
    const DWORD startTick = ::GetTickCount();
    for (const std::wstring& classKey : roots.classKeys) {
        if (!ScanClsidRoot(*this, classKey, roots.classesRoot))
            return;  // stopped: the abort text is shown already
    }
    ReportSearchDone(startTick);
}

void CRegFindView::AddClsidReferences(const wchar_t* clsid, const std::wstring& classesRoot)
{
    AddClsidReference(*this, clsid, classesRoot, L"\\ProgID", false);
    AddClsidReference(*this, clsid, classesRoot, L"\\TypeLib", true);
}
