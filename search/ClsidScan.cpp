// The invalid-CLSID scan: the pane's start of it, its worker, the server-file test
// and the reference rows.
#include "search/ClsidScan.h"

#include "core/Log.h"
#include "document/ValueLinks.h"
#include "framework/StrUtil.h"
#include "registry/EzReg.h"
#include "search/RegFindView.h"
#include "search/SearchWalk.h"
#include "valuelist/ListRows.h"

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

// The whole text is one braced GUID: '{', 8-4-4-4-12 hexadecimal digits, '}'.
bool IsWholeBracedGuid(const std::wstring& text)
{
    return text.size() == 38 && IsBracedGuid(text.c_str());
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
    // The links' file tests: as given, expanded, the quoted part, then the search path.
    return FileExists(text, TRUE) || FindOnPath(text);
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
            if (!IsWorkerRunning(pane.m_hSearchEvents)) {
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
