#pragma once
#include "Clock.h"
#include "core/database/SqlQuery.h"
#include "ui/widgets/StyleKit.h"
