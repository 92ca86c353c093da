#pragma once

// The attribute keywords live with the name tables they are resolved from.
#include "core/itemdb/Keywords.h"
