#pragma once
// The face of a client character: the flex-controller weights, the blink
// toggle and the point the eyes look at, as the server sends them, each
// interpolated. Every frame the model is drawn they become the values of the
// model's flex descriptors: controllers mapped to the library's registry, a
// blink, the visemes of what the character is saying, the model's own flex
// rules and the eyes' direction. Every character class of the client stands on it.
#include <vector>

#include "client/animation/c_baseanimatingoverlay.h"

class CFlexSettingsImage;
class CSentenceData;

class C_BaseFlex : public C_BaseAnimatingOverlay
{
public:
	QV_CLIENT_CLASS();
	const char* GetNetworkClassName() const override { return "C_BaseFlex"; }
	QV_RECV_TABLE_ACCESS(DT_BaseFlex);

	static constexpr int kMaxFlexWeights = 64;
	// Descriptors beyond these are neither computed nor handed to the renderer.
	static constexpr int kMaxFlexDescriptors = 128;

	// The speech classes a phoneme's expression is looked up in.
	enum
	{
		PHONEME_CLASS_WEAK = 0,
		PHONEME_CLASS_NORMAL,
		PHONEME_CLASS_STRONG,
		NUM_PHONEME_CLASSES
	};
	struct EmphasisClass
	{
		char classname[64] = {};
		bool required = false;
		bool basechecked = false;
		CFlexSettingsImage* base = nullptr;
		bool overridechecked = false;
		CFlexSettingsImage* exp = nullptr; // the model's own file of the class
		int setting = -1;				   // the base file's setting for the current phoneme
		bool valid = false;
		float amount = 0.0f;
	};

	C_BaseFlex();

	// The model's controller i, 0 to 1; 0 outside the networked weights.
	float GetFlexWeight(int i) const { return i >= 0 && i < kMaxFlexWeights ? m_flexWeight[i] : 0.0f; }
	const Vector& GetViewTarget() const { return m_viewtarget; }
	int GetBlinkToggle() const { return m_blinktoggle; }

	void OnNewModel() override;
	void ComputeFlexWeights() override;
	// The model's descriptor values from its rules, into values (kMaxFlexDescriptors);
	// nothing is written while "flex_rules" is 0.
	virtual void EvaluateFlexRules(float* values);
	// Turns the view target into where the eyes look, within 30 degrees of the eye
	// attachment's axis, and tells the renderer.
	virtual void AimEyes();

	void ApplySpeechVisemes(EmphasisClass* classes);
	void AddSentenceVisemes(EmphasisClass* classes, float emphasis, const CSentenceData* sentence, float t,
							float width, bool newExpression);
	void AddPhonemeViseme(EmphasisClass* classes, float emphasis, int phoneme, float weight, bool newExpression);
	void SplitEmphasis(EmphasisClass* classes, float emphasis);
	// False when the required class has no file or no setting for the phoneme.
	bool PreparePhonemeClasses(EmphasisClass* classes, int phoneme);

	// 1-based; 0 when the model has no "mouth" attachment.
	int GetMouthAttachment() const { return m_iMouthAttachment; }
	// A voice comes from the mouth attachment when the model has one.
	bool GetSoundSpatialization(SoundSpatialization& info) override;
	// The smoothed descriptor values the renderer was last given; empty for a model without descriptors.
	const std::vector<float>& SmoothedFlexValues() const { return m_flexDelayedWeight; }
	const std::vector<float>& FlexValues() const { return m_flexValues; }
	EmphasisClass* PhonemeClasses() { return m_PhonemeClasses; }

protected:
	Vector m_viewtarget;
	CInterpolatedVar<Vector> m_iv_viewtarget{"C_BaseFlex::m_iv_viewtarget"};
	float m_flexWeight[kMaxFlexWeights] = {};
	CInterpolatedVarArray<float, kMaxFlexWeights> m_iv_flexWeight{"C_BaseFlex:m_iv_flexWeight"};
	int m_blinktoggle = 0;

private:
	float m_blinktime = 0.0f;
	int m_prevblinktoggle = 0;
	int m_iBlink = -1;
	int m_iEyeUpdown = -1;
	int m_iEyeRightleft = -1;
	int m_iMouthAttachment = 0;
	std::vector<float> m_flexDelayedWeight;
	std::vector<float> m_flexValues; // the descriptors' values; while the rules are off they keep the last ones
	EmphasisClass m_PhonemeClasses[NUM_PHONEME_CLASSES];
};
