#pragma once
// The HUD manager. Only the caption element's least form exists: every other
// lookup by name answers none (with a developer warning), and the operations
// that would reach an element do nothing.
// Stand-in: waits for CHudTextMessage, CHudHistoryResource.
#include <string>
#include <vector>

struct QAngle;

// An icon of the HUD's texture lists, named by its short name.
struct CHudTexture
{
	char szShortName[64];
};

class CHudElement
{
public:
	virtual ~CHudElement() = default;
	virtual const char* GetName() const = 0;
};

// The elements the client entry reaches by name.
class CHudMessage : public CHudElement
{
public:
	virtual void MessageStart(const char* messageName) = 0;
	virtual void Reset() = 0;
};

class CHudCrosshair : public CHudElement
{
public:
	virtual void SetCrosshairAngle(const QAngle& angle) = 0;
};

class CHudCloseCaption : public CHudElement
{
public:
	virtual void ProcessSentenceCaptionStream(const char* tokenStream) = 0;
	virtual void ProcessCaption(const char* token, float duration, bool fromPlayer) = 0;
};

// The caption element until the HUD creates its elements: keeps each caption
// it is handed, and shows it at developer level 2.
// Stand-in: waits for CHud::AddHudElement.
class CHudCloseCaptionStandIn final : public CHudCloseCaption
{
public:
	struct Caption
	{
		std::string token;
		float duration;
		bool fromPlayer;
	};
	const char* GetName() const override { return "CHudCloseCaption"; }
	void ProcessSentenceCaptionStream(const char* tokenStream) override;
	void ProcessCaption(const char* token, float duration, bool fromPlayer) override;
	std::vector<Caption> m_captions; // at most the last 256
};
CHudCloseCaptionStandIn& CloseCaptionStandIn();

class CHud
{
public:
	void Init() {}
	void VidInit() {}
	void LevelInit() {}
	void LevelShutdown() {}
	void Shutdown() {}
	// After a saved game is loaded.
	void OnRestore() {}
	// Clears the per-frame flag bits, then the client mode updates its viewport.
	void UpdateHud(bool active);
	void ProcessInput(bool active) {}

	// Names compare without case; null (and a developer warning) when missing.
	CHudElement* FindElement(const char* name);
	// The icon of that name, null when the texture lists lack it.
	CHudTexture* GetIcon(const char* name) { return nullptr; }

	// Set by the client mode from the input system before input runs.
	int m_iKeyBits = 0;
	// The mouse sensitivity a HUD element asks for; 0 leaves the console's.
	float m_flMouseSensitivity = 0.0f;
	// A scale of "sensitivity" that, when not 0, stands for the zoom's own scaling.
	float m_flMouseSensitivityFactor = 0.0f;
	int m_iFlags = 0;
};

extern CHud gHUD;

// The console variable "closecaption".
bool IsCloseCaptionEnabled();
