// The view's per-frame bookkeeping: 32 screen shakes recombined and 16 fades
// combined into one colour, and one view's water decision with its pass flags.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_target.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/fake_material_test_util.h"
#include "client/view/view_effects.h"
#include "client/view/viewrender.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/material_system.h"

namespace
{
// Answers 1 to both numeric reads and ignores the setters, so the decision meets the same input on
// each iteration; only the kind differs between instances. GetVector and GetMatrixValue leave the
// caller's buffer untouched.
class BenchVar final : public IMaterialVar
{
public:
	explicit BenchVar(MaterialVarKind type) : m_type(type) {}
	MaterialVarKind GetType() const override { return m_type; }
	float GetFloat() const override { return 1.0f; }
	void SetFloat(float) override {}
	int GetInt() const override { return 1; }
	void SetInt(int) override {}
	void SetString(const char*) override {}
	const char* GetStringValue() const override { return ""; }
	void GetVector(float*, int) const override {}
	void SetVector(const float*, int) override {}
	int ComponentCount() const override { return 1; }
	void SetMatrix(const float*) override {}
	void GetMatrixValue(float*) const override {}

private:
	MaterialVarKind m_type;
};

// A water surface that reflects and refracts at any distance; its variables found by a plain
// comparison, so the figure is the decision's, not a lookup's.
class BenchWater final : public CFakeMaterial
{
public:
	BenchWater() : CFakeMaterial("water/bench") {}
	bool IsTranslucent() const override { return true; }
	// The result points into this object's own members, so it lasts as long as the material does.
	// Names other than these three give null with *found false; found is written unconditionally
	// and must not be null.
	IMaterialVar* FindMaterialVariable(const char* name, bool* found, bool) override
	{
		IMaterialVar* var = nullptr;
		if (!std::strcmp(name, "$forceexpensive"))
			var = &m_flag;
		else if (!std::strcmp(name, "$reflecttexture") || !std::strcmp(name, "$refracttexture"))
			var = &m_texture;
		*found = var != nullptr;
		return var;
	}

private:
	BenchVar m_flag{MATERIAL_VAR_TYPE_INT};
	BenchVar m_texture{MATERIAL_VAR_TYPE_TEXTURE};
};

void BM_ShakesAndFades(benchmark::State& state)
{
	ClientGlobals clock;
	clock.curtime = 1.0f;
	clock.frametime = 0.001f;
	ClientGlobals* saved = g_engineGlobals;
	// The global now points at a local, so it must be put back before this function returns or it
	// would dangle.
	g_engineGlobals = &clock;
	CViewEffects effects;
	for (int i = 0; i < CViewEffects::kMaxShakes; ++i)
	{
		ScreenShake_t shake;
		shake.amplitude = 4.0f + i;
		shake.frequency = 20.0f;
		// At 0.001 a step the clock needs about a million iterations to cover this duration, so
		// the shakes stay live through a long run.
		shake.duration = 1000.0f;
		effects.Shake(shake);
	}
	for (int i = 0; i < 16; ++i)
	{
		ScreenFade_t fade;
		fade.duration = 512 * 1000;
		fade.holdTime = 512;
		// Even fades go in and odd ones out, eight of each, so both directions are combined.
		fade.fadeFlags = (i & 1) ? FFADE_OUT : FFADE_IN;
		fade.r = static_cast<uint8_t>(i * 10);
		fade.a = 200;
		effects.Fade(fade);
	}
	Vector origin;
	QAngle angles;
	for (auto _ : state)
	{
		clock.curtime += 0.001f;
		effects.CalcShake();
		effects.ApplyShake(origin, angles, 1.0f);
		effects.FadeCalculate();
		benchmark::DoNotOptimize(origin);
	}
	g_engineGlobals = saved;
	BenchTarget(state, "time < 5 us", {}, "32 shakes and 16 fades");
}
BENCHMARK(BM_ShakesAndFades);

void BM_WaterDecision(benchmark::State& state)
{
	BenchWater water;
	FogVolumeInView fog;
	fog.m_nVisibleFogVolume = 0;
	fog.m_flDistanceToWater = 300.0f;
	fog.m_flWaterHeight = -32.0f;
	fog.m_pFogVolumeMaterial = &water;
	for (auto _ : state)
	{
		// A fresh plan each time keeps one iteration's answer out of the next.
		WaterDrawPlan info;
		DetermineWaterRenderInfo(fog, 0.1f, 90, info);
		float offset = 0.0f;
		// The first argument, -30, lies 2 above the water height of -32, closer than the 7 passed
		// with it.
		const float waterZ = WaterHeightForEye(-30.0f, fog.m_flWaterHeight, true, 7.0f, offset);
		int flags = info.m_bReflectEntities ? 0x2D2E : 0xD2E;
		// XOR flips bits rather than setting them: 0x2D2E with 0xA120 gives 0x8C0E. Both masks
		// hold 0x2000, so that bit ends up clear when entities are reflected and set when they are
		// not.
		flags ^= info.m_bRefract ? 0xA120 : 0xE520;
		benchmark::DoNotOptimize(flags);
		benchmark::DoNotOptimize(waterZ);
	}
	BenchTarget(state, "time < 2 us", {}, "one view's water decision and flags");
}
BENCHMARK(BM_WaterDecision);
} // namespace
