#include "core/engine/CalcContext.h"

namespace zentyr {

void Recalculate(TCalcContext& context) { context.messages.clear(); }
bool ModuleLimitAllows(const TCalcContext& context, int slot) { return true; }
void ComputeOffenseFigures(TCalcContext& context) {}
void ComputeRepairFigures(TCalcContext& context) {}
void SimulateHeat(TCalcContext& context) {}

}  // namespace zentyr
