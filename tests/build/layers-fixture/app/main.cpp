#include "ui/shell/MainWindow.h"
#include "core/util/Money.h"
#include <QApplication>
