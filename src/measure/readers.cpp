#include "measure/readers.h"

#include <array>

namespace platograph::measure {

std::span<const MeasureReader> MeasureReaders() {
    static const std::array<MeasureReader, 4> kReaders = {
        kUtracerReader,
        kPsuTracerReader,
        kCurveCsvReader,
        kPlainCsvReader,
    };
    return kReaders;
}

}  // namespace platograph::measure
