// A store/ file as unit/layers/qt_includes_probe sees it: a bare widget header, found by name
// in Qt's module folders.
#pragma once

#include <QWidget>
