// Compiled with nothing but lumbo_media's usage requirements, and expected not to compile: the
// media header proves the module's include paths are there, the widget header must then be
// missing. Never part of a normal build (see tests/CMakeLists.txt, unit/layers/*).
#include "media/media_item.h"

#include <QWidget>
