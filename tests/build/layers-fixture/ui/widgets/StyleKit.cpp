#include "core/util/Money.h"
#include "ui/pages/Page.h"
