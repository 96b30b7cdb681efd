/*
 * Shrinks RGBA8888 images by averaging colours in linear light, remaps gamma when sizes match, and
 * builds mipmap chains from both. ResampleImage checks the sizes, fills the linear table, chooses
 * box or Lanczos weights and hands them to Filter, which reads that table directly and so depends
 * on this order. BuildMipChain asks ResampleImage for each level, falls back to ResampleArea when
 * it refuses, and then converts the scratch pixels to the wanted format. The gamma tables and
 * square Lanczos kernels are unlocked statics that persist between calls.
 */
#include "client/image/resample.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
const float kInv255 = 0.003921569f;

// Source value to linear light on the 0..255 scale.
float g_Linear[256];
// UsableGamma never yields a negative number, so -1 matches no request and the first call builds
// the table.
float g_LinearKey = -1.0f;

uint8_t g_Remap[256];
float g_RemapSourceKey = -1.0f;
float g_RemapDestKey = -1.0f;

// Square power-of-two reductions keep their Lanczos kernels.
enum
{
	NUM_KERNEL_SLOTS = 10
};
// Indexed by log2 of the ratio, then 0 for colour weights and 1 for alpha weights. An empty vector
// means not built yet.
std::vector<float> g_KernelCache[NUM_KERNEL_SLOTS][2];

// A gamma at most 0 (or not a number) counts as 1, so no exponent made of it is infinite.
inline float UsableGamma(float gamma) { return gamma > 0.0f ? gamma : 1.0f; }

const float* LinearTable(float sourceGamma)
{
	sourceGamma = UsableGamma(sourceGamma);
	if (sourceGamma != g_LinearKey)
	{
		for (int v = 0; v < 256; ++v)
			g_Linear[v] = float(std::pow(double(v * kInv255), double(sourceGamma)) * 255.0);
		g_LinearKey = sourceGamma;
	}
	return g_Linear;
}

inline bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

inline uint8_t ClampByte(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

inline int Log2(int v)
{
	int n = 0;
	while (v > 1)
	{
		v >>= 1;
		++n;
	}
	return n;
}

// Borrows its weights, so their storage must outlive the Filter call. For a box, weights holds a
// single value shared by every tap and alphaWeights is null.
struct Kernel
{
	const float* weights;
	const float* alphaWeights;
	int width, height;
	// Measured in destination pixels; width and height are the same span in source pixels.
	int diameter;
	bool box;
};

inline int Tap(int v, int size, bool clamp)
{
	if (clamp)
		return v < 0 ? 0 : (v >= size ? size - 1 : v);
	// Wrapping by mask needs a power-of-two size: with size 8, -1 becomes 7 and 8 becomes 0.
	return v & (size - 1);
}

inline uint8_t EncodeGamma(float sum, float colorScaleOver255, float invDestGamma)
{
	// Negative Lanczos lobes can push a sum below zero, where pow with a fractional exponent gives
	// NaN. The negated test also catches a NaN sum.
	if (!(sum > 0))
		return 0;
	const float encoded = std::pow(sum * colorScaleOver255, invDestGamma) * 255.0f + 0.5f;
	// The range is tested as a float first, because converting an oversized float to int is
	// undefined.
	return encoded < 255.0f ? ClampByte(int(encoded)) : 255;
}

enum Variant
{
	VARIANT_GAMMA,
	VARIANT_NORMAL,
	VARIANT_ALPHA_TEST,
};

// errorMap is used only by the alpha test variant, which needs one zeroed float per source pixel;
// the others pass null.
void Filter(const ResampleInfo& info, const Kernel& k, Variant variant, float* errorMap)
{
	const int sw = info.sourceWidth, sh = info.sourceHeight;
	const int rx = sw / info.destinationWidth, ry = sh / info.destinationHeight;
	const bool clampX = (info.flags & RSF_CLAMP_X) != 0, clampY = (info.flags & RSF_CLAMP_Y) != 0;
	const float* L = g_Linear;
	const float scale255 = info.colorScale / 255.0f;
	const float invGamma = 1.0f / UsableGamma(info.destinationGamma);
	const float t1 = info.alphaThreshold < 0 ? 102.0f : info.alphaThreshold * 255.0f;
	const float boxWeight = k.box ? k.weights[0] : 0.0f;
	for (int i = 0; i < info.destinationHeight; ++i)
	{
		// Centres the taps on the destination pixel's footprint. With ratio 2 and diameter 6, row
		// 0 starts at 0 + 1 - 6 = -5 and its 12 taps run to 6; a box simply starts at i * ry.
		const int y0 = i * ry + (ry >> 1) - ((ry * k.diameter) >> 1);
		for (int j = 0; j < info.destinationWidth; ++j)
		{
			const int x0 = j * rx + (rx >> 1) - ((rx * k.diameter) >> 1);
			float sum[4] = {0, 0, 0, 0};
			float coverage = 0;
			for (int ky = 0; ky < k.height; ++ky)
			{
				const int sy = Tap(y0 + ky, sh, clampY);
				const uint8_t* row = info.source + int64_t(sy) * sw * 4;
				const float* wrow = k.box ? nullptr : k.weights + ky * k.width;
				for (int kx = 0; kx < k.width; ++kx)
				{
					const float w = k.box ? boxWeight : wrow[kx];
					if (!k.box && w == 0.0f)
						continue;
					const uint8_t* p = row + Tap(x0 + kx, sw, clampX) * 4;
					if (variant == VARIANT_NORMAL)
					{
						sum[0] += w * p[0];
						sum[1] += w * p[1];
						sum[2] += w * p[2];
					}
					else
					{
						sum[0] += w * L[p[0]];
						sum[1] += w * L[p[1]];
						sum[2] += w * L[p[2]];
					}
					sum[3] += w * p[3];
					// Coverage counts the weight of nearly opaque taps, not their alpha. Two such
					// pixels in a 2x2 box give 127.5, which passes a threshold of 102; one gives
					// 63.75 and does not.
					if (p[3] > 192)
						coverage += w * 255.0f;
				}
			}
			uint8_t* out = info.destination + (int64_t(i) * info.destinationWidth + j) * 4;
			if (variant == VARIANT_NORMAL)
			{
				// Kept inside the byte range instead of wrapping.
				for (int c = 0; c < 3; ++c)
					out[c] = ClampByte(int((sum[c] - 127.0f) * info.colorScale + 127.0f));
			}
			else
			{
				for (int c = 0; c < 3; ++c)
					out[c] = EncodeGamma(sum[c], scale255, invGamma);
			}
			if (variant == VARIANT_ALPHA_TEST)
			{
				out[3] = coverage >= t1 ? 255 : 0;
				// Spreads the chosen alpha back over the source pixels it came from, so the map
				// accumulates the alpha that the reduced image stands for. Box taps add it at full
				// weight, since each source pixel belongs to one block.
				for (int ky = 0; ky < k.height; ++ky)
				{
					const int sy = (y0 + ky) & (sh - 1);
					for (int kx = 0; kx < k.width; ++kx)
					{
						const float aw = k.box ? 1.0f : k.alphaWeights[ky * k.width + kx];
						errorMap[int64_t(sy) * sw + ((x0 + kx) & (sw - 1))] += out[3] * aw;
					}
				}
			}
			else
			{
				out[3] = ClampByte(int(sum[3] + 0.5f));
			}
		}
	}
	// The error pass must wait until every destination pixel is done, because Lanczos footprints
	// overlap and neighbours add to the same map entries.
	if (variant != VARIANT_ALPHA_TEST)
		return;
	for (int64_t p = 0; p < int64_t(sw) * sh; ++p)
		errorMap[p] = std::fabs(errorMap[p] - info.source[p * 4 + 3]);
	const float t2 = info.alphaErrorThreshold < 0 ? 102.0f : info.alphaErrorThreshold * 255.0f;
	for (int i = 0; i < info.destinationHeight; ++i)
	{
		for (int j = 0; j < info.destinationWidth; ++j)
		{
			uint8_t* out = info.destination + (int64_t(i) * info.destinationWidth + j) * 4;
			if (out[3] == 255)
				continue;
			float total = 0;
			for (int y = 0; y < ry; ++y)
				for (int x = 0; x < rx; ++x)
					total += errorMap[int64_t((i * ry + y) & (sh - 1)) * sw + ((j * rx + x) & (sw - 1))];
			// Only turns transparent pixels opaque. A 2x2 box block with alpha 150 throughout has
			// no coverage and starts at 0, but its mean error of 150 exceeds 102, so it becomes
			// 255.
			if (total / float(rx * ry) > t2)
				out[3] = 255;
		}
	}
}

// Area filter for any reduction, used where sizes are not powers of two.
void ResampleArea(const uint8_t* src, int sw, int sh, uint8_t* dst, int dw, int dh, float sourceGamma,
				  float destinationGamma)
{
	const float* L = LinearTable(sourceGamma);
	const float scale255 = 1.0f / 255.0f;
	const float invGamma = 1.0f / UsableGamma(destinationGamma);
	for (int i = 0; i < dh; ++i)
	{
		// Integer bounds make neighbouring spans meet without gaps or overlap: 5 columns to 2
		// gives 0..2 and 2..5, ends excluded. The 64-bit product avoids overflow.
		const int ya = int(int64_t(i) * sh / dh);
		int yb = int(int64_t(i + 1) * sh / dh);
		// Keeps at least one row, so the division by the pixel count below cannot be by zero.
		yb = yb > ya ? yb : ya + 1;
		for (int j = 0; j < dw; ++j)
		{
			const int xa = int(int64_t(j) * sw / dw);
			int xb = int(int64_t(j + 1) * sw / dw);
			xb = xb > xa ? xb : xa + 1;
			float sum[4] = {0, 0, 0, 0};
			for (int y = ya; y < yb; ++y)
			{
				const uint8_t* p = src + (int64_t(y) * sw + xa) * 4;
				for (int x = xa; x < xb; ++x, p += 4)
				{
					sum[0] += L[p[0]];
					sum[1] += L[p[1]];
					sum[2] += L[p[2]];
					sum[3] += p[3];
				}
			}
			const float w = 1.0f / float((yb - ya) * (xb - xa));
			uint8_t* out = dst + (int64_t(i) * dw + j) * 4;
			for (int c = 0; c < 3; ++c)
				out[c] = EncodeGamma(sum[c] * w, scale255, invGamma);
			out[3] = ClampByte(int(sum[3] * w + 0.5f));
		}
	}
}
} // namespace

void BuildLanczosKernel(float ratioX, float ratioY, float diameter, float* weights, float* alphaWeights)
{
	const int cols = int(diameter * ratioX), rows = int(diameter * ratioY);
	const float sx = 1.0f / ratioX, sy = 1.0f / ratioY;
	const float radius = diameter / 2.0f;
	const float pi = 3.14159265358979f;
	float total = 0;
	// Starts at the centre of the first tap, in destination pixels, so the samples lie
	// symmetrically around 0: ratio 2 and diameter 6 run from -2.75 to 2.75 in steps of 0.5.
	float y = -(diameter - sy) / 2.0f;
	for (int r = 0; r < rows; ++r, y += sy)
	{
		float x = -(diameter - sx) / 2.0f;
		for (int c = 0; c < cols; ++c, x += sx)
		{
			const float dist = std::sqrt(x * x + y * y);
			float w = 0;
			if (dist <= radius)
			{
				const float t = dist * pi;
				// The product of sinc(t) and sinc(t / 3); the centre is set to 1 to avoid 0 / 0.
				w = t == 0.0f ? 1.0f : 3.0f * std::sin(t * 0.33333334f) / t * std::sin(t) / t;
				total += w;
			}
			weights[r * cols + c] = w;
		}
	}
	for (int i = 0; i < rows * cols; ++i)
	{
		// Weights must sum to 1 or flat areas would change brightness.
		weights[i] = total != 0 ? weights[i] / total : 0.0f;
		alphaWeights[i] = weights[i] * ratioX * ratioY;
	}
}

void ApplyGammaRemap(const uint8_t* src, uint8_t* dst, int width, int height, float sourceGamma, float destinationGamma)
{
	if (width <= 0 || height <= 0)
		return;
	const int64_t count = int64_t(width) * height;
	sourceGamma = UsableGamma(sourceGamma);
	destinationGamma = UsableGamma(destinationGamma);
	if (sourceGamma == destinationGamma)
	{
		if (src != dst)
			memmove(dst, src, size_t(count) * 4);
		return;
	}
	if (sourceGamma != g_RemapSourceKey || destinationGamma != g_RemapDestKey)
	{
		// One power does both decoding and encoding: from gamma 1 to 2.2, byte 64 becomes 136.
		const double exponent = double(sourceGamma / destinationGamma);
		for (int v = 0; v < 256; ++v)
			g_Remap[v] = ClampByte(int(std::pow(double(v * kInv255), exponent) * 255.0 + 0.5));
		g_RemapSourceKey = sourceGamma;
		g_RemapDestKey = destinationGamma;
	}
	for (int64_t i = 0; i < count; ++i, src += 4, dst += 4)
	{
		dst[0] = g_Remap[src[0]];
		dst[1] = g_Remap[src[1]];
		dst[2] = g_Remap[src[2]];
		dst[3] = src[3];
	}
}

void InitResampleRequest(ResampleInfo* request)
{
	request->colorScale = 1.0f;
	request->alphaThreshold = 0.4f;
	request->alphaErrorThreshold = 0.4f;
	request->flags = 0;
}

bool ResampleImage(const ResampleInfo* info)
{
	if (!info || !info->source || !info->destination)
		return false;
	const ResampleInfo& r = *info;
	// Equal sizes need not be powers of two, and flags and colour scale have no effect on this
	// path.
	if (r.sourceWidth == r.destinationWidth && r.sourceHeight == r.destinationHeight)
	{
		ApplyGammaRemap(r.source, r.destination, r.sourceWidth, r.sourceHeight, r.sourceGamma, r.destinationGamma);
		return true;
	}
	if (!IsPowerOfTwo(r.sourceWidth) || !IsPowerOfTwo(r.sourceHeight) || !IsPowerOfTwo(r.destinationWidth) ||
		!IsPowerOfTwo(r.destinationHeight) || r.destinationWidth > r.sourceWidth ||
		r.destinationHeight > r.sourceHeight)
		return false;
	// Called for its side effect: Filter reads g_Linear without checking which gamma it holds.
	LinearTable(r.sourceGamma);
	const int rx = r.sourceWidth / r.destinationWidth, ry = r.sourceHeight / r.destinationHeight;

	Kernel k;
	// Declared out here because the kernel keeps pointers into temp and boxWeight until Filter
	// returns.
	std::vector<float> temp[2];
	float boxWeight[1];
	if (r.flags & RSF_LANCZOS)
	{
		k.diameter = 6;
		k.width = 6 * rx;
		k.height = 6 * ry;
		k.box = false;
		// Ratio 4 uses slot 2. Unequal ratios, or 1024 and above, build a temporary kernel on each
		// call.
		const int slot = rx == ry ? Log2(rx) : NUM_KERNEL_SLOTS;
		std::vector<float>* store = slot < NUM_KERNEL_SLOTS ? g_KernelCache[slot] : temp;
		if (store[0].empty())
		{
			store[0].resize(size_t(k.width) * k.height);
			store[1].resize(size_t(k.width) * k.height);
			BuildLanczosKernel(float(rx), float(ry), 6.0f, store[0].data(), store[1].data());
		}
		k.weights = store[0].data();
		k.alphaWeights = store[1].data();
	}
	else
	{
		k.diameter = 1;
		k.width = rx;
		k.height = ry;
		k.box = true;
		boxWeight[0] = 1.0f / float(rx * ry);
		k.weights = boxWeight;
		k.alphaWeights = nullptr;
	}

	// Normal vectors take precedence when the alpha coverage flag is set too.
	if (r.flags & RSF_NORMAL_VECTORS)
	{
		Filter(r, k, VARIANT_NORMAL, nullptr);
	}
	else if (r.flags & RSF_ALPHA_COVERAGE)
	{
		std::vector<float> errorMap(size_t(r.sourceWidth) * r.sourceHeight, 0.0f);
		Filter(r, k, VARIANT_ALPHA_TEST, errorMap.data());
	}
	else
	{
		Filter(r, k, VARIANT_GAMMA, nullptr);
	}
	return true;
}

bool BuildMipChain(const uint8_t* src, uint8_t* dst, int width, int height, ImageFormat format, float sourceGamma,
				   float destinationGamma, int levelCount)
{
	// The answer tells the TGA reader whether anything was written, so that it reports no image it did not read.
	if (!src || !dst || width <= 0 || height <= 0)
		return false;
	std::vector<uint8_t> scratch(size_t(width) * height * 4);
	int w = width, h = height;
	for (int level = 0;; ++level)
	{
		ResampleInfo info;
		InitResampleRequest(&info);
		info.source = src;
		info.destination = scratch.data();
		info.sourceWidth = width;
		info.sourceHeight = height;
		info.destinationWidth = w;
		info.destinationHeight = h;
		info.sourceGamma = sourceGamma;
		info.destinationGamma = destinationGamma;
		if (!ResampleImage(&info))
			ResampleArea(src, width, height, scratch.data(), w, h, sourceGamma, destinationGamma);
		if (!ConvertPixelFormat(scratch.data(), IMAGE_FORMAT_RGBA8888, dst, format, w, h))
			return false;
		// A count of 1 or less, but not 0, is this level alone.
		if ((levelCount != 0 && levelCount <= 1) || (levelCount == 0 && w == 1 && h == 1))
			break;
		// Counts down to 1, where the test above ends the chain; it never reaches 0, which would
		// mean all levels.
		if (levelCount > 1)
			--levelCount;
		if (w == 1 && h == 1)
			break;
		// Must come before the shrink, as it needs the size of the level just written.
		dst += ImageByteSize(w, h, format);
		ShrinkToMipLevel(w, h, 1);
	}
	return true;
}
