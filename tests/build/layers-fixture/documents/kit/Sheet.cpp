#include "core/util/Money.h"
#include "devices/biometrics/Terminal.h"
