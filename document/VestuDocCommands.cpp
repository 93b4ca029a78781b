// CVestuDoc: the commands that act on the current key whatever pane has the focus,
// and the functions the panes' own commands call.
#include "document/VestuDoc.h"

#include "core/Utility.h"
#include "document/RegistrySearch.h"
#include "document/ValueLinks.h"
#include "framework/App.h"
#include "framework/Format.h"
#include "framework/StrUtil.h"
#include "registry/RegKeyPath.h"
#include "res/resource.h"

namespace {

// Where the search for an unregistered GUID looks.
constexpr wchar_t kGuidSearchLocation[] = L"LOCAL_MACHINE";

}  // namespace

void CVestuDoc::GoToDefinition(const wchar_t* text)
{
    if (!IsBracedGuid(text))
        return;
    // The GUID itself, whatever follows it in the text.
    const std::wstring guid(text, 38);
    std::wstring subkey;
    std::wstring path;
    if (FindGuidDefinition(guid.c_str(), subkey, path)) {
        // An exact path: no key below the current one may capture it.
        NavigateToKeyPath(nullptr, path.c_str(), TRUE);
        return;
    }
    if (!AskYesNo(Format(LoadStr(IDS_SEARCH_FOR).c_str(), guid.c_str())))
        return;
    if (IRegistrySearch* search = dynamic_cast<IRegistrySearch*>(AfxGetMainWnd()))
        search->StartRegistrySearch(guid.c_str(), kGuidSearchLocation);
}
