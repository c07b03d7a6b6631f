// Linked into every test and bench program: from its start, a value taken from a read that
// failed ends the run with the read's reason, so a broken reader never passes a check of an
// empty list or a zero. Before main, so no test function or seeder runs without it.
#include "core/database/Fetched.h"

namespace {

const bool failedReadsEndRun = [] {
    quellora::failedReadValuesEndRun();
    return true;
}();

} // namespace
