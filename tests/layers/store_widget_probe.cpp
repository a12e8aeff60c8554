// Compiled with nothing but lumbo_store's usage requirements, and expected not to compile: the
// store header proves the module's include paths are there, the widget header must then be
// missing. Never part of a normal build (see tests/CMakeLists.txt, unit/layers/*).
#include "store/database.h"

#include <QWidget>
