// Resource ids of the document's commands.
#pragma once

// "Search for %s": offered when a GUID is defined under none of its definition keys.
#define IDS_SEARCH_FOR 108
