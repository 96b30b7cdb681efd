#pragma once
// The flex cycler: a flex actor that drives its own face (see flex_cycler.cpp).
#include "server/animation/baseflex.h"

class ConVar;
// What faces on a bench show: "flex_expression" and "flex_talk".
extern ConVar flex_expression;
extern ConVar flex_talk;

// The expression presets "+0" to "+6": a controller's name and its target in each.
struct FlexPreset
{
	const char* controller;
	float row[7];
};
const FlexPreset* FlexPresets(int* count);

class CFlexCycler : public CBaseFlex
{
public:
	QV_CLASS(CFlexCycler, CBaseFlex);
	DATA_DECLARE();

	void Spawn() override;
	int ObjectCaps() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	// No scene plays on it: no events and no decay.
	void ProcessSceneEvents() override {}
	void Think() override;

	// Whether scenes may drive this face; the cyclers drive their own.
	virtual bool TakesSceneEvents() const { return false; }

	float m_flextime = 0.0f;
	int m_flexnum = 0;
	float m_flextarget[STUDIO_MAX_FLEX_CTRLS] = {};
	float m_blinktime = 0.0f;
	float m_looktime = 0.0f;
	Vector m_lookTarget;
	float m_speaktime = 0.0f;
	int m_istalking = 0;
	int m_phoneme = 0;
	string_t m_iszSentence;
	int m_sentence = 0;

private:
	// The controllers it drives: the model's, at most the 64 the weights hold.
	int ControllerCount();
	void ReadExpression();
	void Twitch();
	void SetFlexTarget(int controller);
	void Speak();
	void Look();
	void ToggleBlink();
};

class CGenericFlexCycler : public CFlexCycler
{
public:
	QV_CLASS(CGenericFlexCycler, CFlexCycler);
	DATA_DECLARE();
};
