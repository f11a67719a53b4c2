// FXAA 3.11, quality variant (Lottes, NVIDIA 2011): pixels whose local luma contrast is below the
// thresholds are left alone. Elsewhere the edge orientation comes from the 3 x 3 second
// differences, the pixel's steeper side picks the edge between two rows (or columns), and a search
// walks along that edge in both directions in growing steps until the luma leaves the edge's
// average by a quarter of its gradient. The nearer end tells how far the pixel lies from where the
// stair step starts; the pixel is re-sampled across the edge by that fraction (a pixel near the
// end of a step moves more), or by the sub-pixel blend of its 3 x 3 contrast when that is larger.
#include "data/Include/fxaa.glsl"

// Quality settings: sub-pixel amount, relative and absolute contrast thresholds, search steps.
const float kSubpixel = 0.75;
const float kEdgeThreshold = 0.166;
const float kEdgeThresholdMin = 0.0833;
const int kSearchSteps = 10;
const float kStepLengths[kSearchSteps] = float[](1.0, 1.5, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 4.0, 8.0);

void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec2 pixelSize = fxaaPixelSize();
  vec2 uv = (vec2(pixel) + 0.5) * pixelSize;

  vec4 centre = fxaaFetch(pixel);
  float lumaM = fxaaLuma(centre.rgb);
  float lumaN = fxaaLuma(fxaaFetch(pixel + ivec2(0, 1)).rgb);
  float lumaS = fxaaLuma(fxaaFetch(pixel + ivec2(0, -1)).rgb);
  float lumaE = fxaaLuma(fxaaFetch(pixel + ivec2(1, 0)).rgb);
  float lumaW = fxaaLuma(fxaaFetch(pixel + ivec2(-1, 0)).rgb);

  float rangeMax = max(lumaM, max(max(lumaN, lumaS), max(lumaE, lumaW)));
  float rangeMin = min(lumaM, min(min(lumaN, lumaS), min(lumaE, lumaW)));
  float range = rangeMax - rangeMin;
  if (range < max(kEdgeThresholdMin, rangeMax * kEdgeThreshold)) {
    outColor = centre;
    return;
  }

  float lumaNW = fxaaLuma(fxaaFetch(pixel + ivec2(-1, 1)).rgb);
  float lumaNE = fxaaLuma(fxaaFetch(pixel + ivec2(1, 1)).rgb);
  float lumaSW = fxaaLuma(fxaaFetch(pixel + ivec2(-1, -1)).rgb);
  float lumaSE = fxaaLuma(fxaaFetch(pixel + ivec2(1, -1)).rgb);

  // Sub-pixel aliasing: how far the pixel stands out of its low-passed 3 x 3 neighbourhood.
  float lowPass = (2.0 * (lumaN + lumaS + lumaE + lumaW) + (lumaNW + lumaNE + lumaSW + lumaSE)) / 12.0;
  float contrast = clamp(abs(lowPass - lumaM) / range, 0.0, 1.0);
  float smoothContrast = (-2.0 * contrast + 3.0) * contrast * contrast;
  float subpixelBlend = smoothContrast * smoothContrast * kSubpixel;

  // A horizontal edge changes luma along y.
  float edgeHorizontal = abs(lumaNW - 2.0 * lumaW + lumaSW) + 2.0 * abs(lumaN - 2.0 * lumaM + lumaS) +
                         abs(lumaNE - 2.0 * lumaE + lumaSE);
  float edgeVertical = abs(lumaNW - 2.0 * lumaN + lumaNE) + 2.0 * abs(lumaW - 2.0 * lumaM + lumaE) +
                       abs(lumaSW - 2.0 * lumaS + lumaSE);
  bool isHorizontal = edgeHorizontal >= edgeVertical;

  // The two neighbours across the edge: below and above, or left and right.
  float lumaNegative = isHorizontal ? lumaS : lumaW;
  float lumaPositive = isHorizontal ? lumaN : lumaE;
  float gradientNegative = abs(lumaNegative - lumaM);
  float gradientPositive = abs(lumaPositive - lumaM);
  bool isNegativeSteeper = gradientNegative >= gradientPositive;
  float gradientScaled = 0.25 * max(gradientNegative, gradientPositive);

  // Across the edge: one pixel towards the steeper side.
  float stepAcross = isHorizontal ? pixelSize.y : pixelSize.x;
  float lumaLocalAverage;
  if (isNegativeSteeper) {
    stepAcross = -stepAcross;
    lumaLocalAverage = 0.5 * (lumaNegative + lumaM);
  } else {
    lumaLocalAverage = 0.5 * (lumaPositive + lumaM);
  }

  // Start on the edge itself, half a pixel across, and walk along it both ways.
  vec2 edgeUv = uv;
  if (isHorizontal) {
    edgeUv.y += 0.5 * stepAcross;
  } else {
    edgeUv.x += 0.5 * stepAcross;
  }
  vec2 along = isHorizontal ? vec2(pixelSize.x, 0.0) : vec2(0.0, pixelSize.y);

  vec2 uvNegative = edgeUv - along * kStepLengths[0];
  vec2 uvPositive = edgeUv + along * kStepLengths[0];
  float endNegative = fxaaLuma(fxaaSample(uvNegative).rgb) - lumaLocalAverage;
  float endPositive = fxaaLuma(fxaaSample(uvPositive).rgb) - lumaLocalAverage;
  bool isNegativeDone = abs(endNegative) >= gradientScaled;
  bool isPositiveDone = abs(endPositive) >= gradientScaled;
  for (int i = 1; i < kSearchSteps && !(isNegativeDone && isPositiveDone); ++i) {
    if (!isNegativeDone) {
      uvNegative -= along * kStepLengths[i];
      endNegative = fxaaLuma(fxaaSample(uvNegative).rgb) - lumaLocalAverage;
      isNegativeDone = abs(endNegative) >= gradientScaled;
    }
    if (!isPositiveDone) {
      uvPositive += along * kStepLengths[i];
      endPositive = fxaaLuma(fxaaSample(uvPositive).rgb) - lumaLocalAverage;
      isPositiveDone = abs(endPositive) >= gradientScaled;
    }
  }

  float distanceNegative = isHorizontal ? (uv.x - uvNegative.x) : (uv.y - uvNegative.y);
  float distancePositive = isHorizontal ? (uvPositive.x - uv.x) : (uvPositive.y - uv.y);
  bool isNegativeNearer = distanceNegative < distancePositive;
  float distanceToEnd = min(distanceNegative, distancePositive);
  float edgeLength = distanceNegative + distancePositive;
  float pixelOffset = 0.5 - distanceToEnd / edgeLength;

  // Only the end where the luma variation has the sign opposite to the centre's ends a step this
  // pixel belongs to; otherwise the pixel lies on the far side of the step and stays.
  bool isCentreDarker = lumaM < lumaLocalAverage;
  bool isVariationCorrect = ((isNegativeNearer ? endNegative : endPositive) < 0.0) != isCentreDarker;
  float offset = max(isVariationCorrect ? pixelOffset : 0.0, subpixelBlend);

  vec2 finalUv = uv;
  if (isHorizontal) {
    finalUv.y += offset * stepAcross;
  } else {
    finalUv.x += offset * stepAcross;
  }
  outColor = vec4(fxaaSample(finalUv).rgb, centre.a);
}
