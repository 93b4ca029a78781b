/*
 * Opens the properties of the key that the tree's commands act on.
 */
#include "tree/LeftView.h"

#include "document/KeyProperties.h"

void CLeftView::OnProperties()
{
    std::wstring path;
    // A selected key that cannot be addressed is refused here instead.
    if (GetCommandKey(path, TRUE))
        ShowKeyProperties(this, path);
}
