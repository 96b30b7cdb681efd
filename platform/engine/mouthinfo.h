#pragma once
// What moves an animated model's mouth: the voices speaking through it and the
// envelope of their loudness that mouth control reads each time bones are made.
// The engine's sound system fills it: each voice source is the audio playing on
// the entity's voice channel and the seconds it has played.
#include <cstdint>

class CMouthInfo
{
public:
	virtual ~CMouthInfo() = default;

	struct VoiceSource
	{
		const void* source = nullptr;
		float value = 0.0f;
	};
	// The model has a pose parameter "mouth" for the envelope to open.
	void ActivateEnvelope()
	{
		m_bEnvelopeActive = true;
		m_bNeedsEnvelope = false;
	}
	bool IsEnvelopeActive() const { return m_bEnvelopeActive; }
	void Clear() { *this = CMouthInfo(); }

	VoiceSource m_VoiceSources[4];
	int m_nVoiceSources = 0;
	// 0 closed .. 255; 64 opens the mouth fully.
	uint8_t mouthopen = 0;

private:
	bool m_bEnvelopeActive = false;
	bool m_bNeedsEnvelope = false;
};
