#include "core/util/Money.h"
#include "../../ui/widgets/StyleKit.h"
#include "documents/receipts/FeeReceipt.h"
