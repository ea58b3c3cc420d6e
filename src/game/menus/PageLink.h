// A menu page named by its path ("root->settings->video") and its key, the page's position in the
// menu manager's page table.
#pragma once

#include "platform/String.h"

struct PageLink
{
    String path;
    int key = -1;
};
