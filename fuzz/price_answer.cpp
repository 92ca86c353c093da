// The price service answer: ParsePriceAnswer.
#include "FuzzSupport.h"
#include "core/online/PriceThread.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace zentyr;
    std::int64_t price = ParsePriceAnswer(fuzz::textOf(data, size));
    // For any text, ParsePriceAnswer must return at least kNoPrice; a lower value traps.
    if (price < kNoPrice) __builtin_trap();
    return 0;
}
