// --help: the usage text on standard output.

#include <ostream>

#include "cli/Run.h"

namespace zentyr::cli {

int helpWhole(const CalcOptions&, ModeStreams& streams) {
    streams.out << calcUsage();
    return kExitOk;
}

}  // namespace zentyr::cli
