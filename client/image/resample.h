#pragma once
// Gamma-correct reduction of RGBA8888 images and mipmap chains. Uses static
// lookup tables and kernel caches: main thread only.
#include <cstdint>

#include "client/image/imageformat.h"

enum
{
	RSF_NORMAL_VECTORS = 0x1,
	RSF_ALPHA_COVERAGE = 0x2,
	RSF_LANCZOS = 0x4,
	RSF_CLAMP_X = 0x8,
	RSF_CLAMP_Y = 0x10,
};

struct ResampleInfo
{
	const uint8_t* source = nullptr;
	uint8_t* destination = nullptr;
	int32_t sourceWidth = 0;
	int32_t sourceHeight = 0;
	int32_t destinationWidth = 0;
	int32_t destinationHeight = 0;
	float sourceGamma = 2.2f;
	float destinationGamma = 2.2f;
	// InitResampleRequest gives these their defaults.
	float colorScale = 0.0f;
	float alphaThreshold = 0.0f;      // coverage to keep a cut-out pixel; negative: 102/255
	float alphaErrorThreshold = 0.0f; // mean alpha error that forces opaque; negative: 102/255
	uint32_t flags = 0;
};

// Colour scale 1, both alpha thresholds 0.4, no flags; the images, their sizes
// and the two gammas are the caller's to fill.
void InitResampleRequest(ResampleInfo* request);

// Reduces by power-of-two ratios (or remaps gamma at equal sizes); false,
// writing nothing, for other sizes and for enlargement.
bool ResampleImage(const ResampleInfo* info);

// Same-size gamma change of RGBA8888 pixels; source and destination may be one buffer.
void ApplyGammaRemap(const uint8_t* src, uint8_t* dst, int width, int height, float sourceGamma,
					 float destinationGamma);

// Radial Lanczos-3 weights for the given reduction ratios, (diameter x ratioX)
// x (diameter x ratioY) taps; alpha weights are the colour weights x ratioX x ratioY.
void BuildLanczosKernel(float ratioX, float ratioY, float diameter, float* weights, float* alphaWeights);

// Writes the levels of a mipmap chain in `format` one after the other
// (ImageByteSize bytes each), filtering each level from the full-size source.
// A level count of 0 means down to 1x1, one below 0 the first level alone; the chain
// never goes on past 1x1. Sizes that are not powers of two are
// filtered by area. False when a level cannot be produced in that format.
bool BuildMipChain(const uint8_t* src, uint8_t* dst, int width, int height, ImageFormat format, float sourceGamma,
				   float destinationGamma, int levelCount);
