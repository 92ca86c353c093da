#include "gui/SetupWindowBase.h"
