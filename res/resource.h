// Resource identifiers, grouped by kind.
#pragma once

// ---- Strings -------------------------------------------------------------
#define IDS_CONTACT_AUTHOR_UNSUPPORTED_TYPE 61205
