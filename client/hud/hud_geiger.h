#pragma once
// Two elements fed by one-byte messages: the train control position (shown,
// not drawn, while not 0) and the geiger counter's random clicking.
#include "client/hud/hud.h"
#include "client/panex/panel.h"

class CHudTrain : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudTrain, panex::Panel);

public:
	explicit CHudTrain(const char* elementName);
	void Init() override;
	bool ShouldDraw() override { return CHudElement::ShouldDraw() && m_iPos != 0; }
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;

	int m_iPos = 0;
};

class CHudGeiger : public CHudElement, public panex::Panel
{
	PANEX_DECLARE_CLASS(CHudGeiger, panex::Panel);

public:
	explicit CHudGeiger(const char* elementName);
	void Init() override;
	bool ShouldDraw() override { return CHudElement::ShouldDraw() && m_iGeigerRange > 0 && m_iGeigerRange < 1000; }
	void ApplySchemeSettings(panex::ISchemeData* scheme) override;
	void Paint() override;

	// One sound test at that time: the sound to play and its volume, or null
	// (too soon after the last test, out of range, or the draw missed).
	const char* BeepStep(float now, float& volume);

	int m_iGeigerRange = 0;
	float m_flLastSoundTestTime = -9999.0f;
};
