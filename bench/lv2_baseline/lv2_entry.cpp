// The baselines' library: lv2_descriptor() lists the two plug-ins of the bundle.

#include "last_note_legato.h"
#include "pass_through.h"

#include <iterator>

namespace {

using namespace zor::bench::lv2_baseline;

const LV2_Descriptor descriptors[] = {
    baseline<pass_through>::descriptor(pass_through_uri),
    baseline<last_note_legato>::descriptor(last_note_legato_uri),
};

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(std::uint32_t index) {
    return index < std::size(descriptors) ? &descriptors[index] : nullptr;
}
