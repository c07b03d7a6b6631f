#include "documents/receipts/FeeReceipt.h"
#include "ui/pages/Page.h"
