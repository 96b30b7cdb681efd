#pragma once
// The view renderer as the client entry drives it. Another renderer may be
// installed before start-up; otherwise the library's own is.
struct vrect_t;
class CViewSetup;

class IViewRender
{
public:
	virtual void Init() = 0;
	virtual void LevelInit() = 0;
	virtual void LevelShutdown() = 0;
	virtual void Shutdown() = 0;
	// The view's share of the frame's render start.
	virtual void OnRenderStart() = 0;
	// Draws the frame into the rectangle of the screen.
	virtual void Render(vrect_t* rect) = 0;
	virtual void RenderView(const CViewSetup& view, int clearFlags, bool drawViewModel) = 0;
	virtual void WriteSaveGameScreenshot(const char* fileName) = 0;

protected:
	~IViewRender() = default;
};

extern IViewRender* view;

// The library's own renderer.
IViewRender* GetViewRenderInstance();

// The view's effects: screen shakes and fades.
struct ScreenFade_t;
struct Vector;
struct QAngle;
class ISaveRestoreBlockHandler;

class IViewEffects
{
public:
	virtual void Init() = 0;
	virtual void LevelInit() = 0;
	virtual void Fade(const ScreenFade_t& fade) = 0;
	// Recombines this frame's shakes into one offset and one roll.
	virtual void CalcShake() = 0;
	// origin += factor × the combined offset; roll += factor × the combined roll.
	virtual void ApplyShake(Vector& origin, QAngle& angles, float factor) = 0;
	virtual int GetShakeCount() = 0;

protected:
	~IViewEffects() = default;
};

extern IViewEffects* vieweffects;
// The view effects' save block, "ViewEffects".
ISaveRestoreBlockHandler* GetViewEffectsRestoreBlockHandler();
