#include "ui/pages/students/StudentsPage.h"
#include "ui/shell/LoginDialog.h"
#include "app/StartupSequence.h"
