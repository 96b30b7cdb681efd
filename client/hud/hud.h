#pragma once
// The HUD manager. No element exists: every lookup by name answers none (with
// a developer warning), and the operations that would reach an element do nothing.
// Stand-in: waits for CHudTextMessage, CHudHistoryResource.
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
