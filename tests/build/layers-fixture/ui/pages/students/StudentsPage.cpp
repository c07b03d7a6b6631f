#include "ui/widgets/StyleKit.h"
#include "services/messaging/Gateway.h"
#  include "ui/shell/MainWindow.h"
#include "ui/previews/FeeReceiptPreview.h"
