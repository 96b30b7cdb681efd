#pragma once
// The client's record of a sprite model: the engine allocates it at the size
// the client reports and the client fills it from the sprite's material (size,
// frames, the quad's extents around the sprite's origin). It also draws the
// sprite flat on the screen, clipped to a scissor rectangle.
#include <cstdint>

class IMaterial;
struct model_t;

struct SpriteRect
{
	int left = 0, top = 0, right = 0, bottom = 0;
};

class CClientSpriteModel
{
public:
	// The engine's calls: Init loads the material of that name (an extension is dropped).
	bool Init(const char* name) { return LoadMaterial(name); }
	void Shutdown() { Release(); }

	bool LoadMaterial(const char* name);
	// The material stays with the engine's model for the library's life.
	void Release() {}
	void ReleaseMaterial();
	// "$frame", when the material has it.
	void SetMaterialFrame(float frame);
	// "$spriteRenderMode", when the material has it and it differs; the material then makes its state again.
	void SetMaterialRenderMode(int mode);
	// "$spriteorientation", 0 without it.
	int ReadOrientation() const;
	// Render mode 5 (additive) or 2 (texture-blended).
	void SetAdditiveBlend(bool additive);
	void SetTint(float r, float g, float b);
	void GetTint(float* rgb) const;
	// The frame flat on the screen at its own size, or w x h; sub is a part of the frame in texels.
	void DrawFrame2D(int frame, int x, int y, const SpriteRect* sub) const;
	void DrawFrame2DSized2D(int frame, int x, int y, int w, int h, const SpriteRect* sub) const;

	IMaterial* GetMaterial() const { return m_material; }
	int GetWidth() const { return m_width; }
	int GetHeight() const { return m_height; }
	int GetNumFrames() const { return m_numFrames; }
	int GetOriginCode() const { return m_originCode; }
	float GetUp() const { return m_up; }
	float GetDown() const { return m_down; }
	float GetLeft() const { return m_left; }
	float GetRight() const { return m_right; }

private:
	int32_t m_width = 0;
	int32_t m_height = 0;
	int32_t m_numFrames = 0;
	IMaterial* m_material = nullptr;
	int32_t m_originCode = 0;
	int32_t m_colour[3] = {255, 255, 255};
	float m_up = 0.0f, m_down = 0.0f, m_left = 0.0f, m_right = 0.0f;
};

// The record the model information keeps for a sprite model (model type 2); null for other models.
CClientSpriteModel* SpriteRecordOf(const model_t* model);

// The 2D path's scissor: a rectangle kept inside the screen.
void EnableSpriteScissor(int x, int y, int w, int h);
void DisableSpriteScissor();
bool RectHasArea(const SpriteRect& rect);
// False when they do not meet; out is their common part.
bool IntersectRects(const SpriteRect& a, const SpriteRect& b, SpriteRect& out);
// Clips a screen quad and its texture coordinates to the scissor; false when nothing is left.
bool ClipQuadToScissor(float& x0, float& y0, float& x1, float& y1, float& s0, float& t0, float& s1, float& t1);
// Texture coordinates of a sub-rectangle of a width x height frame.
void SubRectTexCoords(const SpriteRect& sub, int width, int height, float& s0, float& t0, float& s1, float& t1);
