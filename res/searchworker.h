// The background search's status texts.
#pragma once

#define IDS_SEARCH_ABORTED 103
