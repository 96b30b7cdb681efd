#include "client/image/dxtcompress.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "client/image/dxtblock.h"

namespace
{
int g_AlphaReference = 0;

const int kChannelBits[3] = {5, 6, 5};

enum
{
	RULE_ENDPOINT = 0,
	RULE_MIDPOINT,
	RULE_THIRD,
	NUM_RULES
};

// For one channel width (5 or 6 bits), each rule and each 8-bit value: the
// quantised pair (c, e) that reproduces the value exactly with the smallest
// |e - c|, or -1. Index 0 is the 5-bit table, 1 the 6-bit one.
struct SolidTable
{
	int8_t c[2][NUM_RULES][256];
	int8_t e[2][NUM_RULES][256];
	bool built = false;
} g_Solid;

inline int ExpandBits(int q, int bits) { return (q << (8 - bits)) | (q >> (2 * bits - 8)); }

void BuildSolidTable()
{
	memset(g_Solid.c, -1, sizeof(g_Solid.c));
	memset(g_Solid.e, -1, sizeof(g_Solid.e));
	for (int t = 0; t < 2; ++t)
	{
		const int bits = t == 0 ? 5 : 6;
		const int top = (1 << bits) - 1;
		for (int c = 0; c <= top; ++c)
		{
			for (int e = 0; e <= top; ++e)
			{
				const int xc = ExpandBits(c, bits), xe = ExpandBits(e, bits);
				// The midpoint rounds down, as the three-colour decoder does.
				const int values[NUM_RULES] = {c == e ? xc : -1, (xc + xe) / 2, (xc + 2 * xe + 1) / 3};
				for (int rule = 0; rule < NUM_RULES; ++rule)
				{
					const int v = values[rule];
					if (v < 0)
						continue;
					int8_t& bc = g_Solid.c[t][rule][v];
					int8_t& be = g_Solid.e[t][rule][v];
					if (bc < 0 || std::abs(e - c) < std::abs(be - bc))
					{
						bc = int8_t(c);
						be = int8_t(e);
					}
				}
			}
		}
	}
	g_Solid.built = true;
}

struct BlockSamples
{
	int count = 0;
	double rgb[16][3];    // unweighted, 0..1
	float alpha[16];      // 0..1
	int map[16];          // block position -> sample, or -1
	int alphaNibble[16];  // explicit alpha per position (0 outside the image)
	bool leftOut = false; // an existing pixel was not made a sample
};

// Distinct weighted colours of a block with their share of the samples; the fit works on them
// centred on the samples' mean, where an endpoint channel may lie from lo to hi.
struct ColorSet
{
	int count = 0;
	double col[16][3];
	double cen[16][3];
	double mean[3];
	double lo[3], hi[3];
	double wt[16];
	int ofSample[16];
};

struct EndpointFit
{
	double e0[3], e1[3];
	double error;
	int used;
	int order[16]; // the colour order the fit was made from
};

struct QuantResult
{
	int q0[3], q1[3]; // 8-bit grid values with low bits clear
	int paletteSize;
	double error;
	int index[16]; // per distinct colour
};

// ---- alpha ----

double RampFitError(const float* xs, const int* level, int n, int L, double lo, double hi)
{
	double err = 0;
	for (int i = 0; i < n; ++i)
	{
		const double t = double(level[i]) / (L - 1);
		const double d = lo * (1 - t) + hi * t - xs[i];
		err += d * d;
	}
	return err;
}

bool RampLeastSquares(const float* xs, const int* level, int n, int L, double& lo, double& hi)
{
	double s11 = 0, s12 = 0, s22 = 0, b1 = 0, b2 = 0;
	for (int i = 0; i < n; ++i)
	{
		const double t = double(level[i]) / (L - 1);
		s11 += (1 - t) * (1 - t);
		s12 += t * (1 - t);
		s22 += t * t;
		b1 += (1 - t) * xs[i];
		b2 += t * xs[i];
	}
	const double det = s11 * s22 - s12 * s12;
	if (std::fabs(det) < 1e-12)
		return false;
	lo = (b1 * s22 - b2 * s12) / det;
	hi = (b2 * s11 - b1 * s12) / det;
	lo = lo < 0 ? 0 : (lo > 1 ? 1 : lo);
	hi = hi < 0 ? 0 : (hi > 1 ? 1 : hi);
	return true;
}

// Palette of a ramp of L levels in the index order a decoder reads it.
void RampPalette(int a0, int a1, int L, int palette[8])
{
	palette[0] = a0;
	palette[1] = a1;
	for (int k = 2; k < L; ++k)
		palette[k] = ((L - 2) / 2 + (k - 1) * a1 + (L - k) * a0) / (L - 1);
}

// Fits L evenly spaced levels to the samples: the two end values on the
// 0..255 scale, each sample's entry of the ramp, and the squared error.
double FitAlphaRamp(const float* xs, int n, int L, int& a0, int& a1, int* index)
{
	a0 = a1 = 0;
	if (n == 0)
		return 0;
	double lo = xs[0], hi = xs[0];
	for (int i = 1; i < n; ++i)
	{
		lo = xs[i] < lo ? xs[i] : lo;
		hi = xs[i] > hi ? xs[i] : hi;
	}
	int level[16], prev[16];
	for (int i = 0; i < n; ++i)
		prev[i] = -1;
	for (int iter = 0; iter < 64; ++iter)
	{
		bool changed = false;
		int counts[8] = {0};
		for (int i = 0; i < n; ++i)
		{
			int f = 0;
			while (f < L - 1 && !(lo + (hi - lo) / (L - 1) * (f + 0.5) > xs[i]))
				++f;
			level[i] = f;
			changed |= f != prev[i];
			prev[i] = f;
			++counts[f];
		}
		int used = 0;
		for (int f = 0; f < L; ++f)
			used += counts[f] > 0;
		if (used == 1)
			break;
		if (!RampLeastSquares(xs, level, n, L, lo, hi))
			break;
		if (changed)
			continue;
		// No sample moved: try a boundary sample in the neighbouring level,
		// every level's highest upward first, then every level's lowest downward.
		const double err = RampFitError(xs, level, n, L, lo, hi);
		bool moved = false;
		for (int dir = 0; dir < 2 && !moved; ++dir)
		{
			for (int f = dir == 0 ? 0 : 1; f < (dir == 0 ? L - 1 : L) && !moved; ++f)
			{
				if (counts[f] == 0 || (counts[f] == 1 && used <= 2))
					continue;
				int pick = -1;
				for (int i = 0; i < n; ++i)
				{
					if (level[i] != f)
						continue;
					if (pick < 0 || (dir == 0 ? xs[i] > xs[pick] : xs[i] < xs[pick]))
						pick = i;
				}
				int trial[16];
				memcpy(trial, level, sizeof(int) * n);
				trial[pick] += dir == 0 ? 1 : -1;
				double tlo, thi;
				if (!RampLeastSquares(xs, trial, n, L, tlo, thi))
					continue;
				if (RampFitError(xs, trial, n, L, tlo, thi) < err)
				{
					lo = tlo, hi = thi, moved = true;
				}
			}
		}
		if (!moved)
			break;
	}
	a0 = int(std::floor(lo * 255 + 0.5));
	a1 = int(std::floor(hi * 255 + 0.5));
	a0 = a0 < 0 ? 0 : (a0 > 255 ? 255 : a0);
	a1 = a1 < 0 ? 0 : (a1 > 255 ? 255 : a1);
	int palette[8];
	RampPalette(a0, a1, L, palette);
	double error = 0;
	for (int i = 0; i < n; ++i)
	{
		const double target = 255.0 * xs[i];
		int best = 0;
		double bestD = 1e30;
		for (int k = 0; k < L; ++k)
		{
			const double d = (palette[k] - target) * (palette[k] - target);
			if (d < bestD)
			{
				bestD = d, best = k;
			}
		}
		index[i] = best;
		error += bestD;
	}
	return error;
}

// Five fits, the best kept (the lower-numbered on a tie): eight levels; six
// levels; six levels with the exact 0 samples on entry 6; with the exact 1
// samples on entry 7; with both.
void FitAlphaBlock(const BlockSamples& s, int& mode, int& a0, int& a1, int* bestIndex)
{
	bool hasZero = false, hasOne = false;
	for (int i = 0; i < s.count; ++i)
	{
		hasZero |= s.alpha[i] == 0.0f;
		hasOne |= s.alpha[i] == 1.0f;
	}
	mode = 6;
	a0 = a1 = 0;
	for (int i = 0; i < s.count; ++i)
		bestIndex[i] = 0;
	double bestErr = 1e30;
	for (int cand = 0; cand < 5 && s.count > 0; ++cand)
	{
		if ((cand == 2 && !hasZero) || (cand == 3 && !hasOne) || (cand == 4 && !(hasZero || hasOne)))
			continue;
		const bool fixZero = cand == 2 || cand == 4, fixOne = cand == 3 || cand == 4;
		const int L = cand == 0 ? 8 : 6;
		float fit[16];
		int of[16], m = 0;
		int index[16];
		for (int i = 0; i < s.count; ++i)
		{
			const float a = s.alpha[i];
			if (fixZero && a == 0.0f)
				index[i] = 6;
			else if (fixOne && a == 1.0f)
				index[i] = 7;
			else
			{
				of[m] = i;
				fit[m++] = a;
			}
		}
		int c0, c1, fitted[16];
		const double err = FitAlphaRamp(fit, m, L, c0, c1, fitted);
		if (err < bestErr)
		{
			bestErr = err, a0 = c0, a1 = c1, mode = L;
			for (int i = 0; i < m; ++i)
				index[of[i]] = fitted[i];
			memcpy(bestIndex, index, sizeof(int) * s.count);
		}
	}
}

void WriteAlphaBlock(const BlockSamples& s, uint8_t* out)
{
	int L, a0, a1, bestIndex[16];
	FitAlphaBlock(s, L, a0, a1, bestIndex);
	if (a0 == a1)
	{
		// Six-value mode, every index naming a0. At 255 the second end's byte wraps to 0, which
		// decodes in the eight-value mode, where index 0 is still a0.
		a1 = a0 + 1;
		L = 6;
		for (int i = 0; i < s.count; ++i)
			bestIndex[i] = 0;
	}
	else if ((L == 8 && a0 < a1) || (L == 6 && a0 > a1))
	{
		const int t = a0;
		a0 = a1, a1 = t;
		for (int i = 0; i < s.count; ++i)
		{
			int& k = bestIndex[i];
			if (k <= 1)
				k ^= 1;
			else if (L == 8)
				k = 9 - k;
			else if (k <= 5)
				k = 7 - k;
		}
	}
	out[0] = uint8_t(a0);
	out[1] = uint8_t(a1);
	for (int group = 0; group < 2; ++group)
	{
		uint32_t bits = 0;
		for (int i = 0; i < 8; ++i)
		{
			const int sample = s.map[group * 8 + i];
			const uint32_t k = sample >= 0 ? uint32_t(bestIndex[sample]) : 0;
			bits |= k << (3 * i);
		}
		out[2 + group * 3] = uint8_t(bits);
		out[3 + group * 3] = uint8_t(bits >> 8);
		out[4 + group * 3] = uint8_t(bits >> 16);
	}
}

void WriteExplicitAlpha(const BlockSamples& s, uint8_t* out)
{
	for (int row = 0; row < 4; ++row)
	{
		uint32_t word = 0;
		for (int k = 0; k < 4; ++k)
			word |= uint32_t(s.alphaNibble[row * 4 + k]) << (4 * k);
		out[row * 2] = uint8_t(word);
		out[row * 2 + 1] = uint8_t(word >> 8);
	}
}

// ---- colour ----

inline int Pack565(const int q[3]) { return ((q[0] >> 3) << 11) | ((q[1] >> 2) << 5) | (q[2] >> 3); }

struct ColorContext
{
	double w[3];
	bool alphaWritten;
};

void QuantizeAndAssign(const ColorContext& ctx, const ColorSet& set, const double e0[3], const double e1[3],
					   int paletteSize, QuantResult& out)
{
	int choice[2][3][2];
	const double* ends[2] = {e0, e1};
	for (int p = 0; p < 2; ++p)
	{
		for (int c = 0; c < 3; ++c)
		{
			const int bits = kChannelBits[c];
			const int step = 1 << (8 - bits);
			const double u = ctx.w[c] > 0 ? ends[p][c] / ctx.w[c] * 255.0 : 0.0;
			double fl = std::floor(u);
			int v = fl < 0 ? 0 : (fl > 255 ? 255 : int(fl));
			v &= ~(step - 1);
			if (v + (v >> bits) > u && v - step >= 0)
				v -= step;
			choice[p][c][0] = v;
			choice[p][c][1] = v + step < 256 ? v + step : v;
		}
	}
	out.error = 1e30;
	out.paletteSize = paletteSize;
	for (int combo = 0; combo < 64; ++combo)
	{
		int q[2][3];
		double pal[4][3];
		for (int p = 0; p < 2; ++p)
			for (int c = 0; c < 3; ++c)
				q[p][c] = choice[p][c][(combo >> (p * 3 + c)) & 1];
		for (int c = 0; c < 3; ++c)
		{
			const int bits = kChannelBits[c];
			const int x0 = q[0][c] + (q[0][c] >> bits), x1 = q[1][c] + (q[1][c] >> bits);
			int v[4] = {x0, x1, 0, 0};
			if (paletteSize == 4)
			{
				v[2] = (2 * x0 + x1 + 1) / 3;
				v[3] = (x0 + 2 * x1 + 1) / 3;
			}
			else
			{
				v[2] = (x0 + x1) / 2;
			}
			for (int k = 0; k < paletteSize; ++k)
				pal[k][c] = v[k] / 255.0 * ctx.w[c];
		}
		double err = 0;
		for (int i = 0; i < set.count && err < out.error; ++i)
		{
			double best = 1e30;
			for (int k = 0; k < paletteSize; ++k)
			{
				const double d0 = pal[k][0] - set.col[i][0], d1 = pal[k][1] - set.col[i][1],
							 d2 = pal[k][2] - set.col[i][2];
				const double d = d0 * d0 + d1 * d1 + d2 * d2;
				best = d < best ? d : best;
			}
			err += set.wt[i] * best;
		}
		if (err < out.error)
		{
			out.error = err;
			memcpy(out.q0, q[0], sizeof(out.q0));
			memcpy(out.q1, q[1], sizeof(out.q1));
		}
	}
	// Final indices on the winning palette.
	double pal[4][3];
	for (int c = 0; c < 3; ++c)
	{
		const int bits = kChannelBits[c];
		const int x0 = out.q0[c] + (out.q0[c] >> bits), x1 = out.q1[c] + (out.q1[c] >> bits);
		const int v[4] = {x0, x1, paletteSize == 4 ? (2 * x0 + x1 + 1) / 3 : (x0 + x1) / 2, (x0 + 2 * x1 + 1) / 3};
		for (int k = 0; k < 4; ++k)
			pal[k][c] = v[k] / 255.0 * ctx.w[c];
	}
	for (int i = 0; i < set.count; ++i)
	{
		double best = 1e30;
		for (int k = 0; k < paletteSize; ++k)
		{
			const double d0 = pal[k][0] - set.col[i][0], d1 = pal[k][1] - set.col[i][1], d2 = pal[k][2] - set.col[i][2];
			const double d = d0 * d0 + d1 * d1 + d2 * d2;
			if (d < best)
			{
				best = d;
				out.index[i] = k;
			}
		}
	}
}

// Least-squares endpoints for the centred colours in the given order, split into runs that sit at
// the palette positions; the split with the least residual wins. A split's residual is a fraction
// over the normal equations' determinant, so two are compared cross-multiplied and the endpoints
// are solved only for a split that wins. With `hold`, each split's endpoints are held inside the
// set's range and its residual is measured at the held endpoints.
void ClusterFit(const ColorSet& set, const int* order, int positions, bool hold, EndpointFit& fit)
{
	const int n = set.count;
	double W[17] = {0}, X[17][3] = {{0}};
	double constant = 0;
	for (int i = 0; i < n; ++i)
	{
		const int k = order[i];
		W[i + 1] = W[i] + set.wt[k];
		for (int c = 0; c < 3; ++c)
		{
			X[i + 1][c] = X[i][c] + set.wt[k] * set.cen[k][c];
			constant += set.wt[k] * set.cen[k][c] * set.cen[k][c];
		}
	}
	fit.error = 1e30;
	memcpy(fit.order, order, sizeof(int) * n);
	bool found = false;
	double bestNumerator = 0, bestDenominator = 1;
	// alpha2, beta2 and ab are the sums of w(1-t)^2, w t^2 and w t(1-t) over the
	// colours, ax the sum of (1-t) x; the sum of t x is the total less ax.
	auto consider = [&](double alpha2, double beta2, double ab, const double* ax, const int* bounds)
	{
		const double det = alpha2 * beta2 - ab * ab;
		if (std::fabs(det) < 1e-18)
			return;
		// At the least-squares optimum the residual is the constant less the fitted part:
		// (constant x det - sum of ax^2 beta2 - 2 ax bx ab + bx^2 alpha2) / det.
		double numerator = constant * det, denominator = det;
		double e0[3], e1[3];
		auto solve = [&]()
		{
			const double inv = 1.0 / det;
			for (int c = 0; c < 3; ++c)
			{
				const double bx = X[n][c] - ax[c];
				e0[c] = (ax[c] * beta2 - bx * ab) * inv;
				e1[c] = (bx * alpha2 - ax[c] * ab) * inv;
			}
		};
		if (hold)
		{
			solve();
			for (int c = 0; c < 3; ++c)
			{
				e0[c] = e0[c] < set.lo[c] ? set.lo[c] : (e0[c] > set.hi[c] ? set.hi[c] : e0[c]);
				e1[c] = e1[c] < set.lo[c] ? set.lo[c] : (e1[c] > set.hi[c] ? set.hi[c] : e1[c]);
			}
			numerator = 0;
			denominator = 1;
			for (int r = 0; r < positions; ++r)
			{
				const double t = double(r) / (positions - 1);
				for (int i = bounds[r]; i < bounds[r + 1]; ++i)
				{
					const int k = order[i];
					for (int c = 0; c < 3; ++c)
					{
						const double d = e0[c] * (1 - t) + e1[c] * t - set.cen[k][c];
						numerator += set.wt[k] * d * d;
					}
				}
			}
		}
		else
		{
			for (int c = 0; c < 3; ++c)
			{
				const double bx = X[n][c] - ax[c];
				numerator -= ax[c] * ax[c] * beta2 - 2 * ax[c] * bx * ab + bx * bx * alpha2;
			}
		}
		// Both denominators are positive.
		if (found && !(numerator * bestDenominator < bestNumerator * denominator))
			return;
		if (!hold)
			solve();
		found = true;
		bestNumerator = numerator;
		bestDenominator = denominator;
		int used = 0;
		for (int r = 0; r < positions; ++r)
			used += bounds[r + 1] != bounds[r];
		fit.used = used;
		memcpy(fit.e0, e0, sizeof(e0));
		memcpy(fit.e1, e1, sizeof(e1));
	};
	// Every split into consecutive runs, the first run never empty; the run
	// sums telescope, so each split costs a few operations.
	const double Wn = W[n];
	double ax[3];
	for (int i = 1; i <= n; ++i)
	{
		for (int j = i; j <= n; ++j)
		{
			if (positions == 3)
			{
				// Positions 0, 1/2, 1.
				const int bounds[4] = {0, i, j, n};
				for (int c = 0; c < 3; ++c)
					ax[c] = (X[i][c] + X[j][c]) * 0.5;
				consider(0.75 * W[i] + 0.25 * W[j], Wn - 0.25 * W[i] - 0.75 * W[j], 0.25 * (W[j] - W[i]), ax, bounds);
				continue;
			}
			for (int k = j; k <= n; ++k)
			{
				// Positions 0, 1/3, 2/3, 1.
				const int bounds[5] = {0, i, j, k, n};
				for (int c = 0; c < 3; ++c)
					ax[c] = (X[i][c] + X[j][c] + X[k][c]) * (1.0 / 3.0);
				consider((5 * W[i] + 3 * W[j] + W[k]) * (1.0 / 9.0), Wn - (W[i] + 3 * W[j] + 5 * W[k]) * (1.0 / 9.0),
						 (W[k] - W[i]) * (2.0 / 9.0), ax, bounds);
			}
		}
	}
	if (found)
		fit.error = bestNumerator / bestDenominator;
}

bool LeavesRange(const EndpointFit& fit, const ColorSet& set)
{
	for (int c = 0; c < 3; ++c)
		if (fit.e0[c] < set.lo[c] || fit.e1[c] < set.lo[c] || fit.e0[c] > set.hi[c] || fit.e1[c] > set.hi[c])
			return true;
	return false;
}

// Orders the colours by their projection on a direction; the second tie rule
// puts the later of equal projections first.
void OrderAlong(const ColorSet& set, const double dir[3], bool lastOnTie, int* order)
{
	double proj[16];
	for (int i = 0; i < set.count; ++i)
	{
		proj[i] = set.cen[i][0] * dir[0] + set.cen[i][1] * dir[1] + set.cen[i][2] * dir[2];
		order[i] = i;
	}
	for (int i = 1; i < set.count; ++i)
	{
		const int k = order[i];
		int j = i;
		while (j > 0 && (proj[order[j - 1]] > proj[k] || (lastOnTie && proj[order[j - 1]] == proj[k])))
		{
			order[j] = order[j - 1];
			--j;
		}
		order[j] = k;
	}
}

bool OrderSeen(int seen[16][16], int seenCount, const int* order, int n)
{
	for (int s = 0; s < seenCount; ++s)
	{
		bool same = true, reversed = true;
		for (int i = 0; i < n && (same || reversed); ++i)
		{
			same &= seen[s][i] == order[i];
			reversed &= seen[s][i] == order[n - 1 - i];
		}
		if (same || reversed)
			return true;
	}
	return false;
}

void RefinePass(const ColorSet& set, int positions, const int* start, bool hold, int steps, EndpointFit& best)
{
	int order[16], seen[16][16];
	int seenCount = 0, seenNext = 0;
	memcpy(order, start, sizeof(int) * set.count);
	best.error = 1e30;
	for (int iter = 0; iter < steps; ++iter)
	{
		EndpointFit fit;
		ClusterFit(set, order, positions, hold, fit);
		if (fit.error >= 1e30)
			break;
		if (fit.error < best.error)
			best = fit;
		memcpy(seen[seenNext], order, sizeof(int) * set.count);
		seenNext = (seenNext + 1) % 16;
		seenCount = seenCount < 16 ? seenCount + 1 : 16;
		const double dir[3] = {fit.e1[0] - fit.e0[0], fit.e1[1] - fit.e0[1], fit.e1[2] - fit.e0[2]};
		OrderAlong(set, dir, false, order);
		if (OrderSeen(seen, seenCount, order, set.count))
		{
			OrderAlong(set, dir, true, order);
			if (OrderSeen(seen, seenCount, order, set.count))
				break;
		}
	}
}

void PrincipalAxis(const ColorSet& set, double axis[3])
{
	double mean[3] = {0, 0, 0};
	for (int i = 0; i < set.count; ++i)
		for (int c = 0; c < 3; ++c)
			mean[c] += set.wt[i] * set.cen[i][c];
	double m[3][3] = {{0}};
	for (int i = 0; i < set.count; ++i)
	{
		double d[3];
		for (int c = 0; c < 3; ++c)
			d[c] = set.cen[i][c] - mean[c];
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 3; ++c)
				m[r][c] += set.wt[i] * d[r] * d[c];
	}
	for (int round = 0; round < 3; ++round)
	{
		const double trace = m[0][0] + m[1][1] + m[2][2];
		if (!(trace > 0))
			break;
		const double scale = 3.5 / trace;
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 3; ++c)
				m[r][c] *= scale;
		for (int sq = 0; sq < 4; ++sq)
		{
			double p[3][3];
			for (int r = 0; r < 3; ++r)
				for (int c = 0; c < 3; ++c)
					p[r][c] = m[r][0] * m[0][c] + m[r][1] * m[1][c] + m[r][2] * m[2][c];
			memcpy(m, p, sizeof(m));
		}
	}
	// Largest diagonal; on equal entries green before red, blue before both.
	int col = 1;
	if (m[0][0] > m[col][col])
		col = 0;
	if (m[2][2] >= m[col][col])
		col = 2;
	const double s = m[col][col] > 0 ? 1.0 / std::sqrt(m[col][col]) : 0.0;
	for (int c = 0; c < 3; ++c)
		axis[c] = m[c][col] * s;
	if (s == 0)
		axis[0] = axis[1] = axis[2] = 1.0;
}

void ClampEndpoints(const ColorContext& ctx, EndpointFit& fit)
{
	for (int c = 0; c < 3; ++c)
	{
		fit.e0[c] = fit.e0[c] < 0 ? 0 : (fit.e0[c] > ctx.w[c] ? ctx.w[c] : fit.e0[c]);
		fit.e1[c] = fit.e1[c] < 0 ? 0 : (fit.e1[c] > ctx.w[c] ? ctx.w[c] : fit.e1[c]);
	}
}

// Quantises the fitted endpoints and their variants; the best becomes `out`.
void TryEndpointVariants(const ColorContext& ctx, const ColorSet& set, const EndpointFit& fit, int mode,
						 QuantResult& out)
{
	const double* a = fit.e0;
	const double* b = fit.e1;
	const bool fourOnly = ctx.alphaWritten;
	const int first = (fit.used == 4 || fourOnly) && mode == 4 ? 4 : 3;
	QuantizeAndAssign(ctx, set, a, b, first, out);
	auto attempt = [&](double s0a, double s0b, double s1a, double s1b, int size)
	{
		if (size == 3 && fourOnly)
			return;
		if (size == 4 && mode != 4)
			return;
		double e0[3], e1[3];
		for (int c = 0; c < 3; ++c)
		{
			e0[c] = s0a * a[c] + s0b * b[c];
			e1[c] = s1a * a[c] + s1b * b[c];
		}
		QuantResult trial;
		QuantizeAndAssign(ctx, set, e0, e1, size, trial);
		if (trial.error < out.error)
			out = trial;
	};
	if (fit.used <= 2)
	{
		attempt(2, -1, 0, 1, 3);
		attempt(1, 0, -1, 2, 3);
		attempt(1, 0, 0, 1, 4);
		attempt(1, 0, -2, 3, 4);
		attempt(3, -2, 0, 1, 4);
		attempt(2, -1, -1, 2, 4);
		attempt(1.5, -0.5, 0, 1, 4);
		attempt(1, 0, -0.5, 1.5, 4);
	}
	else if (fit.used == 3)
	{
		attempt(1.5, -0.5, 0, 1, 4);
		attempt(1, 0, -0.5, 1.5, 4);
	}
}

// Solid-colour block: endpoints from the table, one index for every pixel.
void FitSolid(const ColorContext& ctx, const BlockSamples& s, int mode, int q0[3], int q1[3], int& index, int& outMode)
{
	if (!g_Solid.built)
		BuildSolidTable();
	double bestTotal = 1e300;
	int bestRule = RULE_ENDPOINT;
	int pick[NUM_RULES][3];
	for (int rule = 0; rule < NUM_RULES; ++rule)
	{
		if (mode == 3 && rule == RULE_THIRD)
			continue;
		if (ctx.alphaWritten && rule == RULE_MIDPOINT)
			continue;
		double total = 0;
		for (int c = 0; c < 3 && total < 1e300; ++c)
		{
			const int table = kChannelBits[c] == 5 ? 0 : 1;
			const int8_t* held = g_Solid.c[table][rule];
			double mean = 0;
			for (int k = 0; k < s.count; ++k)
				mean += s.rgb[k][c];
			const double target = 255.0 * mean / s.count;
			int t = int(std::floor(target + 0.5));
			t = t < 0 ? 0 : (t > 255 ? 255 : t);
			int up = -1, down = -1;
			if (held[t] >= 0 && target <= t)
				up = t;
			else
				for (int v = t + 1; v < 256 && up < 0; ++v)
					if (held[v] >= 0)
						up = v;
			if (held[t] >= 0 && target >= t)
				down = t;
			else
				for (int v = t - 1; v >= 0 && down < 0; --v)
					if (held[v] >= 0)
						down = v;
			auto cost = [&](int v)
			{
				double e = 0;
				for (int k = 0; k < s.count; ++k)
				{
					const double d = ctx.w[c] * (v - 255.0 * s.rgb[k][c]);
					e += d * d;
				}
				return e;
			};
			if (up < 0 && down < 0)
			{
				total = 1e300;
				break;
			}
			const double eu = up >= 0 ? cost(up) : 1e300, ed = down >= 0 ? cost(down) : 1e300;
			int chosen;
			if (eu < ed)
				chosen = up;
			else if (ed < eu)
				chosen = down;
			else
				chosen = (t & 1) ? up : down;
			pick[rule][c] = chosen;
			total += eu < ed ? eu : ed;
		}
		if (total < bestTotal)
		{
			bestTotal = total;
			bestRule = rule;
		}
	}
	for (int c = 0; c < 3; ++c)
	{
		const int table = kChannelBits[c] == 5 ? 0 : 1;
		const int shift = 8 - kChannelBits[c];
		q0[c] = g_Solid.c[table][bestRule][pick[bestRule][c]] << shift;
		q1[c] = g_Solid.e[table][bestRule][pick[bestRule][c]] << shift;
	}
	index = bestRule + 1;
	outMode = bestRule == RULE_MIDPOINT ? 3 : 4;
}

// The block's two quantised endpoints and each sample's index; answers the palette size used.
int FitColorBlock(const ColorContext& ctx, const BlockSamples& s, int mode, int (&q0)[3], int (&q1)[3],
				  int* sampleIndex)
{
	if (ctx.alphaWritten)
		mode = 4;
	if (s.count > 0)
	{
		bool solid = true;
		for (int k = 1; k < s.count && solid; ++k)
			for (int c = 0; c < 3; ++c)
				solid &= std::fabs(s.rgb[k][c] - s.rgb[0][c]) <= 0.00048828125;
		if (solid)
		{
			int index;
			FitSolid(ctx, s, mode, q0, q1, index, mode);
			for (int k = 0; k < s.count; ++k)
				sampleIndex[k] = index;
		}
		else
		{
			ColorSet set;
			for (int c = 0; c < 3; ++c)
			{
				double sum = 0;
				for (int k = 0; k < s.count; ++k)
					sum += s.rgb[k][c] * ctx.w[c];
				set.mean[c] = sum / s.count;
				set.lo[c] = -set.mean[c];
				set.hi[c] = ctx.w[c] - set.mean[c];
			}
			for (int k = 0; k < s.count; ++k)
			{
				double col[3], cen[3];
				for (int c = 0; c < 3; ++c)
				{
					col[c] = s.rgb[k][c] * ctx.w[c];
					cen[c] = col[c] - set.mean[c];
				}
				int found = -1;
				for (int i = 0; i < set.count && found < 0; ++i)
					if (set.cen[i][0] == cen[0] && set.cen[i][1] == cen[1] && set.cen[i][2] == cen[2])
						found = i;
				if (found < 0)
				{
					found = set.count++;
					memcpy(set.col[found], col, sizeof(col));
					memcpy(set.cen[found], cen, sizeof(cen));
					set.wt[found] = 0;
				}
				set.wt[found] += 1.0 / s.count;
				set.ofSample[k] = found;
			}
			EndpointFit fit;
			if (set.count == 2 && !ctx.alphaWritten)
			{
				memcpy(fit.e0, set.col[0], sizeof(fit.e0));
				memcpy(fit.e1, set.col[1], sizeof(fit.e1));
				fit.used = 2;
				fit.error = 0;
			}
			else
			{
				const int positions = mode == 4 ? 4 : 3;
				double axis[3];
				PrincipalAxis(set, axis);
				int order[16];
				OrderAlong(set, axis, false, order);
				EndpointFit first, second;
				RefinePass(set, positions, order, false, 16, first);
				// Second start: the direction between the two colours farthest apart.
				int fa = 0, fb = 1;
				double farthest = -1;
				for (int i = 0; i < set.count; ++i)
					for (int j = i + 1; j < set.count; ++j)
					{
						double d = 0;
						for (int c = 0; c < 3; ++c)
							d += (set.cen[i][c] - set.cen[j][c]) * (set.cen[i][c] - set.cen[j][c]);
						if (d > farthest)
						{
							farthest = d, fa = i, fb = j;
						}
					}
				const double dir[3] = {set.cen[fb][0] - set.cen[fa][0], set.cen[fb][1] - set.cen[fa][1],
									   set.cen[fb][2] - set.cen[fa][2]};
				OrderAlong(set, dir, false, order);
				RefinePass(set, positions, order, false, 16, second);
				fit = second.error <= first.error ? second : first;
				if (fit.error < 1e30 && LeavesRange(fit, set))
				{
					EndpointFit held;
					RefinePass(set, positions, fit.order, true, 8, held);
					if (held.error < 1e30)
						fit = held;
				}
				for (int c = 0; c < 3; ++c)
				{
					fit.e0[c] += set.mean[c];
					fit.e1[c] += set.mean[c];
				}
				ClampEndpoints(ctx, fit);
			}
			QuantResult q;
			TryEndpointVariants(ctx, set, fit, mode, q);
			memcpy(q0, q.q0, sizeof(q0));
			memcpy(q1, q.q1, sizeof(q1));
			mode = q.paletteSize;
			for (int k = 0; k < s.count; ++k)
				sampleIndex[k] = q.index[set.ofSample[k]];
		}
	}
	return mode;
}

void WriteColorBlock(const ColorContext& ctx, const BlockSamples& s, int mode, uint8_t* out)
{
	int q0[3] = {0, 0, 0}, q1[3] = {0, 0, 0};
	int sampleIndex[16] = {0};
	mode = FitColorBlock(ctx, s, mode, q0, q1, sampleIndex);
	int c0 = Pack565(q0), c1 = Pack565(q1);
	int index[16];
	for (int p = 0; p < 16; ++p)
		index[p] = s.map[p] >= 0 ? sampleIndex[s.map[p]] : 3;
	if (c0 == c1)
	{
		// Three-colour mode, every sample's index naming c0. At white the second end wraps to 0,
		// which decodes in the four-colour mode, where index 0 is still c0.
		c1 = c0 + 1;
		for (int p = 0; p < 16; ++p)
			if (s.map[p] >= 0)
				index[p] = 0;
	}
	else if (mode == 4 && c0 < c1)
	{
		// Positions without a sample keep index 3.
		std::swap(c0, c1);
		for (int p = 0; p < 16; ++p)
			if (s.map[p] >= 0)
				index[p] ^= 1;
	}
	else if (mode == 3 && c0 > c1)
	{
		std::swap(c0, c1);
		for (int p = 0; p < 16; ++p)
			if (s.map[p] >= 0 && index[p] <= 1)
				index[p] ^= 1;
	}
	out[0] = uint8_t(c0);
	out[1] = uint8_t(c0 >> 8);
	out[2] = uint8_t(c1);
	out[3] = uint8_t(c1 >> 8);
	for (int row = 0; row < 4; ++row)
	{
		uint32_t bits = 0;
		for (int k = 0; k < 4; ++k)
			bits |= uint32_t(index[row * 4 + k] & 3) << (2 * k);
		out[4 + row] = uint8_t(bits);
	}
}

struct Channel
{
	uint32_t mask, shift, max;
	void Set(uint32_t m)
	{
		mask = m;
		shift = 0;
		while (m && !(m & 1))
		{
			m >>= 1;
			++shift;
		}
		max = m;
	}
	uint32_t Of(uint32_t word) const { return (word & mask) >> shift; }
};
} // namespace

void SetAlphaReference(int value) { g_AlphaReference = value < 0 ? 0 : (value > 255 ? 255 : value); }

bool CompressBlocks(const DxtSurfaceDesc* input, const uint8_t* palette, DxtSurfaceDesc* output, void* destination,
					uint32_t flags, const float weights[3])
{
	if (!input || !output || !destination || !input->surface)
		return false;
	const uint32_t bitCount = input->pixelFormat.rgbBitCount;
	if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
		return false;
	if (bitCount == 8 && !palette)
		return false;
	const int width = int(input->width), height = int(input->height);
	if (width < 0 || height < 0)
		return false;
	const int bpp = int(bitCount / 8);
	const int64_t pitch = input->pitch ? input->pitch : int64_t(width) * bpp;
	const uint8_t* pixels = static_cast<const uint8_t*>(input->surface);

	ColorContext ctx;
	for (int c = 0; c < 3; ++c)
		ctx.w[c] = weights ? (weights[c] > 0 ? double(weights[c]) : 0.0) : 1.0;
	const uint32_t alphaMode = flags & 0x300;
	ctx.alphaWritten = alphaMode != 0;
	const int selection = int(flags & 0xFF);

	Channel ch[4];
	ch[0].Set(input->pixelFormat.redMask);
	ch[1].Set(input->pixelFormat.greenMask);
	ch[2].Set(input->pixelFormat.blueMask);
	const bool hasAlpha = !palette && (input->pixelFormat.flags & DXTPF_ALPHAPIXELS) && input->pixelFormat.alphaMask;
	ch[3].Set(hasAlpha ? input->pixelFormat.alphaMask : 0);
	const uint32_t alphaMax = hasAlpha ? ch[3].max : 255;
	const uint32_t alphaRef = uint32_t(uint64_t(alphaMax) * uint32_t(g_AlphaReference) / 255);

	const int blocksX = dxtblock::BlocksAcross(width), blocksY = dxtblock::BlocksAcross(height);
	const int blockBytes = dxtblock::BlockBytes(alphaMode);
	uint8_t* out = static_cast<uint8_t*>(destination);
	for (int by = 0; by < blocksY; ++by)
	{
		for (int bx = 0; bx < blocksX; ++bx, out += blockBytes)
		{
			BlockSamples s;
			for (int p = 0; p < 16; ++p)
			{
				s.map[p] = -1;
				s.alphaNibble[p] = 0;
				const int x = bx * 4 + (p & 3), y = by * 4 + (p >> 2);
				if (x >= width || y >= height)
					continue;
				const uint8_t* src = pixels + y * pitch + int64_t(x) * bpp;
				uint32_t word = 0;
				for (int i = 0; i < bpp; ++i)
					word |= uint32_t(src[i]) << (8 * i);
				double rgb[3];
				uint32_t colorBits;
				if (palette)
				{
					const uint8_t* entry = palette + (word & 0xFF) * 4;
					for (int c = 0; c < 3; ++c)
						rgb[c] = entry[c] / 255.0;
					colorBits = uint32_t(entry[0]) | (uint32_t(entry[1]) << 8) | (uint32_t(entry[2]) << 16);
				}
				else
				{
					for (int c = 0; c < 3; ++c)
						rgb[c] = ch[c].max ? double(ch[c].Of(word)) / ch[c].max : 0.0;
					colorBits = word;
				}
				const uint32_t a = hasAlpha ? ch[3].Of(word) : alphaMax;
				s.alphaNibble[p] = int(std::floor(double(a) / alphaMax * 15.0 + 0.5));
				bool keep = true;
				if (selection == DXT_ENCODE_COLORKEY)
					keep = !(colorBits >= input->colorKeyLow && colorBits <= input->colorKeyHigh);
				else if (selection == DXT_ENCODE_ALPHA_REFERENCE && !palette)
					keep = a > alphaRef;
				if (!keep)
				{
					s.leftOut = true;
					continue;
				}
				const int k = s.count++;
				s.map[p] = k;
				memcpy(s.rgb[k], rgb, sizeof(rgb));
				s.alpha[k] = a == alphaMax ? 1.0f : float(a) / float(alphaMax);
			}
			uint8_t* colorOut = out;
			if (alphaMode & 0x200)
			{
				WriteAlphaBlock(s, out);
				colorOut = out + 8;
			}
			else if (alphaMode & 0x100)
			{
				WriteExplicitAlpha(s, out);
				colorOut = out + 8;
			}
			WriteColorBlock(ctx, s, s.leftOut ? 3 : 4, colorOut);
		}
	}

	output->flags = DXTSD_HEIGHT | DXTSD_WIDTH | DXTSD_LPSURFACE | DXTSD_PIXELFORMAT;
	output->height = uint32_t(height);
	output->width = uint32_t(width);
	output->surface = destination;
	output->pixelFormat.size = sizeof(DxtPixelFormat);
	output->pixelFormat.flags = DXTPF_FOURCC;
	output->pixelFormat.fourCC = DXT_BLOCK_FOURCC;
	output->pixelFormat.rgbBitCount = flags;
	return true;
}

int CompressBlocks(const DxtSurfaceDesc* input, DxtSurfaceDesc* output, void* destination, uint32_t flags,
				   const float weights[3])
{
	CompressBlocks(input, nullptr, output, destination, flags, weights);
	return 0;
}

int64_t UncompressedImageSize(const DxtSurfaceDesc* desc) { return int64_t(desc->width) * desc->height * 4; }

bool DecompressBlocks(const DxtSurfaceDesc* input, DxtSurfaceDesc* output, void* destination)
{
	if (!input || !output || !destination || !input->surface)
		return false;
	const uint32_t flags = input->pixelFormat.rgbBitCount & 0x300;
	const int width = int(input->width), height = int(input->height);
	if (width < 0 || height < 0)
		return false;
	const int blocksX = dxtblock::BlocksAcross(width), blocksY = dxtblock::BlocksAcross(height);
	const int blockBytes = dxtblock::BlockBytes(flags);
	const uint8_t* block = static_cast<const uint8_t*>(input->surface);
	uint8_t* dst = static_cast<uint8_t*>(destination);
	static const uint8_t transparent[4] = {0, 0, 0, 0};
	uint8_t px[16][4];
	for (int by = 0; by < blocksY; ++by)
	{
		for (int bx = 0; bx < blocksX; ++bx, block += blockBytes)
		{
			dxtblock::DecodeBlock(block, flags, px, transparent);
			for (int p = 0; p < 16; ++p)
			{
				const int x = bx * 4 + (p & 3), y = by * 4 + (p >> 2);
				if (x >= width || y >= height)
					continue;
				uint8_t* o = dst + (int64_t(y) * width + x) * 4;
				o[0] = px[p][2], o[1] = px[p][1], o[2] = px[p][0];
				// A block without alpha leaves the destination's alpha as it was.
				if (flags)
					o[3] = px[p][3];
			}
		}
	}
	output->flags = DXTSD_HEIGHT | DXTSD_WIDTH | DXTSD_LPSURFACE | DXTSD_PIXELFORMAT | DXTSD_LINEARSIZE;
	output->height = uint32_t(height);
	output->width = uint32_t(width);
	output->pitch = width * 4;
	output->surface = destination;
	output->pixelFormat.size = sizeof(DxtPixelFormat);
	output->pixelFormat.flags = DXTPF_RGB | DXTPF_ALPHAPIXELS;
	output->pixelFormat.rgbBitCount = 32;
	output->pixelFormat.redMask = 0x00FF0000;
	output->pixelFormat.greenMask = 0x0000FF00;
	output->pixelFormat.blueMask = 0x000000FF;
	output->pixelFormat.alphaMask = 0xFF000000;
	return true;
}
