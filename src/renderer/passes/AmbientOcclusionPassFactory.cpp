/*
 * Supplies the function that builds a pass for a given AO kind, leaving initialisation to the
 * caller.
 */
#include "renderer/passes/AmbientOcclusionPassFactory.h"

#include "renderer/passes/AmbientOcclusionPass.h"
#include "renderer/passes/GtaoPassV1.h"
#include "renderer/passes/GtaoPassV2.h"
#include "renderer/passes/NnaoPass.h"

namespace pryden {

AoPassCreator makeAmbientOcclusionPassCreator(IRenderResultProducer& gbuffer, const IRenderResourceView* previousDepth) {
  // Captures a reference and a raw pointer, so both must outlive the creator as well.
  return [&gbuffer, previousDepth](AoPassKind kind) -> std::unique_ptr<IAmbientOcclusionPass> {
    switch (kind) {
      case AoPassKind::Hemisphere:
        return std::make_unique<AmbientOcclusionPass>(gbuffer);
      case AoPassKind::GroundTruthV1:
        return std::make_unique<GTAO_PassV1>(gbuffer);
      case AoPassKind::GroundTruthV2:
        return std::make_unique<GTAO_PassV2>(gbuffer, previousDepth);
      case AoPassKind::NeuralNetwork:
        return std::make_unique<NNAO_Pass>(gbuffer);
    }
    // Reached for a value outside the enumerators; the selector then tries the hemisphere pass.
    return nullptr;
  };
}

}  // namespace pryden
