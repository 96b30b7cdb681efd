#pragma once
// The view renderer as the client entry drives it. Another renderer may be
// installed before start-up; otherwise the library's own is.
#include <cstdint>

struct vrect_t;
struct viewsetup_t;
struct Vector;
class IMaterial;

class IViewRender
{
public:
	virtual void Init() = 0;
	virtual void LevelInit() = 0;
	// The fade materials go, the beams and temporary entities shut down (at the library's end).
	virtual void LevelShutdown() = 0;
	// The view's share of the frame's render start: where the camera is this frame.
	virtual void OnRenderStart() = 0;
	// Draws the frame into the rectangle of the screen.
	virtual void Render(vrect_t* rect) = 0;
	// One complete view.
	virtual void RenderView(const viewsetup_t& view, bool drawViewModel) = 0;
	virtual int GetDrawFlags() = 0;
	virtual void StartPitchDrift() = 0;
	virtual void StopPitchDrift() = 0;
	// Six planes of four floats (normal, distance) of the view being rendered.
	virtual const float* GetFrustum() = 0;
	virtual bool ShouldDrawBrushModels() = 0;
	// The main view of this frame.
	virtual const viewsetup_t* GetViewSetup() const = 0;
	// An extra origin visibility is computed from this frame.
	virtual void AddVisOrigin(const Vector& origin) = 0;
	virtual void DisableVis() = 0;
	virtual int GetViewsRendered() const = 0;
	virtual int GetWorldListsBuilt() const = 0;
	// Where the level's water turns cheap, and where it is cheap altogether.
	virtual void SetCheapWaterStartDistance(float distance) = 0;
	virtual void SetCheapWaterEndDistance(float distance) = 0;
	virtual void GetWaterLODParams(float& cheapStartDistance, float& cheapEndDistance) = 0;
	virtual void DriftPitch() = 0;
	virtual void SetScreenOverlayMaterial(IMaterial* material) = 0;
	virtual IMaterial* GetScreenOverlayMaterial() = 0;
	// The small picture a saved game keeps, through the file system under "//MOD/".
	virtual void WriteSaveGameScreenshot(const char* fileName) = 0;
	virtual ~IViewRender() = default;
	virtual void DrawVoiceHeadLabels() = 0;
};

extern IViewRender* view;

// The library's own renderer.
IViewRender* GetViewRenderInstance();

// The view's effects: screen shakes and fades.
// A screen fade: times in seconds with 9 fraction bits, the colour faded to or from.
struct ScreenFade_t
{
	uint16_t duration = 0;
	uint16_t holdTime = 0;
	int16_t fadeFlags = 0;
	uint8_t r = 0, g = 0, b = 0, a = 0;
};
// Fade flags: in (from the colour), out, modulate, stay out, drop the fades running.
enum : int16_t
{
	FFADE_IN = 0x1,
	FFADE_OUT = 0x2,
	FFADE_MODULATE = 0x4,
	FFADE_STAYOUT = 0x8,
	FFADE_PURGE = 0x10,
};
struct Vector;
struct QAngle;
class ISaveRestoreBlockHandler;
class CSave;
class CRestore;

// A screen shake order: start one, stop all, or change the longest one's amplitude or frequency.
enum ShakeCommand_t
{
	SHAKE_START = 0,
	SHAKE_STOP,
	SHAKE_AMPLITUDE,
	SHAKE_FREQUENCY,
};
struct ScreenShake_t
{
	int command = SHAKE_START;
	float amplitude = 0.0f;
	float frequency = 0.0f;
	float duration = 0.0f;
};

class IViewEffects
{
public:
	// Hooks the "Shake" and "Fade" messages.
	virtual void Init() = 0;
	// Every shake and fade goes.
	virtual void LevelInit() = 0;
	// The colour and alpha drawn over the view, and whether it multiplies.
	virtual void GetFadeParams(int /*context*/, uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a, bool* modulate)
	{
		*r = *g = *b = *a = 0;
		*modulate = false;
	}
	virtual void Shake(const ScreenShake_t& /*shake*/) {}
	virtual void Fade(const ScreenFade_t& fade) = 0;
	// Removes the fades that stay out.
	virtual void ClearPermanentFades() {}
	virtual void ClearAllFades() {}
	// Recombines this frame's shakes into one offset and one roll.
	virtual void CalcShake() = 0;
	// origin += factor × the combined offset; roll += factor × the combined roll.
	virtual void ApplyShake(Vector& origin, QAngle& angles, float factor) = 0;
	virtual void Save(CSave* /*save*/) {}
	virtual void Restore(CRestore* /*restore*/) {}
	virtual int GetShakeCount() = 0;
	// Recombines the fades into one colour, alpha and modulate flag.
	virtual void FadeCalculate() {}

protected:
	~IViewEffects() = default;
};

extern IViewEffects* vieweffects;
// The view effects' save block, "ViewEffects".
ISaveRestoreBlockHandler* GetViewEffectsRestoreBlockHandler();
