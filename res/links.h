// Resource ids of the links in value data.
#pragma once

// "Path was not found \n %s": Explore on data that names no existing path.
#define IDS_PATH_NOT_FOUND 104
