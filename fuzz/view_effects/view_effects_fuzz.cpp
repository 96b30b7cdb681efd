// The view effects' outside input: the first byte picks a "Shake" message, a
// "Fade" message, a "PANEXMenu" message (no viewport: its name and flag only) or
// the body of a saved "ViewEffects" block; the second byte moves the clock. Then
// the effects combine for three frames: a message's shake stays a finite number,
// nothing is read outside the input, and the list never passes 32 shakes.
#include <cmath>
#include <cstdint>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/clientmode.h"
#include "client/view/view_effects.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/saverestoredata.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"

namespace
{
ClientGlobals g_clock;

// A record whose writer made the field names a saved block refers to.
CTestSaveRecord& Symbols()
{
	static CTestSaveRecord* record = []
	{
		auto* made = new CTestSaveRecord;
		CViewEffects effects;
		ScreenShake_t shake;
		shake.amplitude = shake.frequency = shake.duration = 1.0f;
		effects.Shake(shake);
		ScreenFade_t fade;
		fade.duration = 512;
		fade.fadeFlags = FFADE_OUT;
		effects.Fade(fade);
		CSave save(made->Get());
		effects.Save(&save);
		return made;
	}();
	return *record;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	g_engineGlobals = &g_clock;
	g_clock.curtime = 10.0f;
	g_clock.frametime = 0.015f;
	CViewEffects& effects = ViewEffects();
	effects.LevelInit();
	const int kind = size ? data[0] % 4 : 0;
	g_clock.curtime += size > 1 ? data[1] * 0.05f : 0.0f;
	const std::vector<uint8_t> payload(size > 2 ? data + 2 : data + size, data + size);
	if (kind < 3)
	{
		CBitBufferReader reader("fuzz", payload.data(), static_cast<int32_t>(payload.size()));
		if (kind == 0)
			MsgFunc_Shake(reader);
		else if (kind == 1)
			MsgFunc_Fade(reader);
		else
			ClientModeShared::MsgFunc_PANEXMenu(reader);
		QV_FUZZ_CHECK(reader.GetNumBitsRead() <= reader.GetMaxNumBits() || reader.IsOverflowed());
	}
	else
	{
		ScreenFade_t kept;
		kept.duration = 512;
		kept.fadeFlags = FFADE_OUT;
		effects.Fade(kept);
		CTestSaveRecord record(static_cast<int>(payload.size()) + 16);
		record.CopySymbolsFrom(Symbols());
		record.Load(payload);
		CRestore restore(record.Get());
		effects.Restore(&restore);
		QV_FUZZ_CHECK(effects.GetShakeCount() <= CViewEffects::kMaxShakes);
	}
	for (int frame = 0; frame < 3; ++frame)
	{
		effects.CalcShake();
		Vector origin;
		QAngle angles;
		effects.ApplyShake(origin, angles, 1.0f);
		// A message can order no shake that is not a number (a saved block may hold any finite values).
		if (kind < 3)
			QV_FUZZ_CHECK(std::isfinite(origin.x) && std::isfinite(origin.y) && std::isfinite(origin.z) &&
						  std::isfinite(angles.z));
		uint8_t r, g, b, a;
		bool modulate;
		effects.GetFadeParams(0, &r, &g, &b, &a, &modulate);
		g_clock.curtime += 0.25f;
	}
	effects.LevelInit();
	g_engineGlobals = nullptr;
	return 0;
}
