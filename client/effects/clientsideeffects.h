#pragma once
// Short-lived effects that draw themselves (tracers, lines, quads): one list
// the view asks to draw once per view; an effect that says it is done after
// drawing goes the same frame. And the near-miss whiz of a passing bullet.
#include "brodel1/math/vector.h"

class CClientSideEffect
{
public:
	explicit CClientSideEffect(const char* name) : m_pszName(name) {}
	virtual ~CClientSideEffect() = default;
	CClientSideEffect(const CClientSideEffect&) = delete;
	CClientSideEffect& operator=(const CClientSideEffect&) = delete;

	virtual void Draw(double frameTime) = 0;
	virtual const char* GetName() { return m_pszName; }
	virtual bool IsActive() { return m_bActive; }
	virtual void Destroy() { m_bActive = false; }

private:
	const char* m_pszName;
	bool m_bActive = true;
};

class IEffectsList
{
public:
	virtual ~IEffectsList() = default;
	// Takes the effect and answers true; a null one or one a full list has no room for is
	// dropped (false), and stays its creator's to delete.
	virtual bool AddEffect(CClientSideEffect* effect) = 0;
	virtual void DrawEffects(double frameTime) = 0;
	// Removes every effect without drawing it.
	virtual void Flush() = 0;
};

class CEffectsList : public IEffectsList
{
public:
	static constexpr int kMaxEffects = 256;
	CEffectsList() = default;
	~CEffectsList() override;

	bool AddEffect(CClientSideEffect* effect) override;
	void DrawEffects(double frameTime) override;
	void Flush() override;
	int Count() const { return m_nEffects; }
	// The live effects in the order they were added; null past the end.
	CClientSideEffect* EffectAt(int index) const { return index >= 0 && index < m_nEffects ? m_Effects[index] : nullptr; }

private:
	void RemoveEffect(int index);

	CClientSideEffect* m_Effects[kMaxEffects] = {};
	int m_nEffects = 0;
};

extern IEffectsList* g_pEffectsList;

// Tracer kinds of the near-miss sound.
enum
{
	TRACER_TYPE_DEFAULT = 0x001,
	TRACER_TYPE_GUNSHIP = 0x002,
	TRACER_TYPE_STRIDER = 0x004,
	TRACER_TYPE_WATERBULLET = 0x010,
};

// The whiz of a bullet passing the view, at most one within the kind's delay.
void FX_TracerSound(const Vector& start, const Vector& end, int tracerType);
// The earliest time of the next whiz; a level's start clears it.
float& BulletWhizNextTime();
