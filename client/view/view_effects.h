#pragma once
// The view effects' own class: the shakes and fades it keeps.
#include <cstdint>
#include <memory>
#include <vector>

#include "brodel1/math/vector.h"
#include "client/view/iviewrender.h"
#include "shared/entity/datadesc.h"

struct screenshake_t
{
	DATA_DECLARE_PLAIN();
	float endtime = 0.0f; // 0: inactive
	float duration = 0.0f;
	float amplitude = 0.0f; // decays while the shake runs
	float frequency = 0.0f; // new offsets a second
	float nextShake = 0.0f;
	Vector offset;
	float angle = 0.0f;
};

struct screenfade_t
{
	DATA_DECLARE_PLAIN();
	float Speed = 0.0f; // alpha a second, below 0 for a fade out
	float End = 0.0f;
	float Reset = 0.0f;
	uint8_t r = 0, g = 0, b = 0, alpha = 0;
	int32_t Flags = 0;
};

class CViewEffects final : public IViewEffects
{
public:
	static constexpr int kMaxShakes = 32;

	CViewEffects();
	~CViewEffects();
	CViewEffects(const CViewEffects&) = delete;
	CViewEffects& operator=(const CViewEffects&) = delete;

	void Init() override;
	void LevelInit() override;
	void GetFadeParams(int context, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, bool* modulate) override;
	void Shake(const ScreenShake_t& shake) override;
	void Fade(const ScreenFade_t& fade) override;
	void ClearPermanentFades() override;
	void ClearAllFades() override;
	void CalcShake() override;
	void ApplyShake(Vector& origin, QAngle& angles, float factor) override;
	void Save(CSave* save) override;
	void Restore(CRestore* restore) override;
	int GetShakeCount() override { return static_cast<int>(m_Shakes.size()); }
	void FadeCalculate() override;

	void ClearShakes();
	int GetFadeCount() const { return static_cast<int>(m_Fades.size()); }
	const screenshake_t& ShakeAt(int index) const { return *m_Shakes[index]; }
	const screenfade_t& FadeAt(int index) const { return *m_Fades[index]; }

private:
	screenshake_t* FindLongestShake();

	std::vector<std::unique_ptr<screenshake_t>> m_Shakes;
	std::vector<std::unique_ptr<screenfade_t>> m_Fades;
	Vector m_vecShakeAppliedOffset;
	float m_flShakeAppliedAngle = 0.0f;
	int m_FadeColor[3] = {0, 0, 0};
	int m_FadeAlpha = 0;
	bool m_bModulate = false;
};

// The library's one instance (the one `vieweffects` points at).
CViewEffects& ViewEffects();

// The "Shake" and "Fade" messages, read and handed to that instance.
class CBitBufferReader;
void MsgFunc_Shake(CBitBufferReader& message);
void MsgFunc_Fade(CBitBufferReader& message);
