#include "core/util/Money.h"
#include "../../ui/widgets/StyleKit.h"
#include "devices/biometrics/Terminal.h"
