#include "tree/LeftView.h"

#include "document/KeyProperties.h"
#include "document/VestuDoc.h"

void CLeftView::OnProperties()
{
    ShowKeyProperties(this, GetDocument()->GetPath());
}
