// A media/ file as unit/layers/qt_includes_probe sees it: the spelled-out widget header compiles
// (Qt's include root is on media's path), so only the include check can stop it.
#pragma once

#include <QtWidgets/QWidget>
