// The document's reader of layered structure files (.lay) on arbitrary bytes: a record and a
// layer table the layered simulation can use, or one message and a refusal; never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzSupport.h"
#include "specimen/TQuorvalisDataRec.h"
#include "document/StructureFile.h"
#include "multislice/TLayerList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SilenceMessages();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TQuorvalisDataRec record(true);
  TLayerList layers;
  if (ReadLayeredStructureFileText(text, record, layers)) {
    FUZZ_CHECK(layers.NumberOfLayers() <= TLayerList::kMaxLayers);
    FUZZ_CHECK(layers.SequenceLength() <= TLayerList::kMaxSequence);
    for (const std::int16_t entry : layers.mSequence) FUZZ_CHECK(entry >= 1 && entry <= layers.NumberOfLayers());
    for (const TLayer& layer : layers.mLayers) FUZZ_CHECK(layer.name.size() <= 31 && layer.sliceThickness > 0);
    FUZZ_CHECK(record.mStructure.a > 0 && record.mStructure.b > 0 && record.mGMax > 0);
    FUZZ_CHECK(record.mLensIntensity >= kMinLensIntensity && record.mLensIntensity <= kMaxLensIntensity);
  }
  return 0;
}
