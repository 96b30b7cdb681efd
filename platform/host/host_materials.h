#pragma once
// The host's material system. A material is read from the game folder's
// "materials/NAME.vmt", a key-value text:
//   "Sprite"                         // the shader: any one word
//   {
//       "$basetexture"  "particle/smoke"
//       "$width" "64"  "$height" "64" // mapping size in texels (32 each without them)
//       "$frames" "4"                 // animation frames (1 without)
//       "$page" "particle/page1"      // the material page it lives in, with
//       "$pageoffset" "[0 0.5]"       //   its offset and scale in the page
//       "$pagescale" "[0.5 0.5]"
//       "$needsframebuffer" "1"
//   }
// Every other "$" key is a material variable whose type its value gives: an
// integer, a float, "[x y z]" a vector, "" not yet given, any other word a
// texture name (with the material's "$frames"). A "Proxies" block holds one
// sub-block per material proxy, its name and keys:
//   "Proxies" { "Sine" { "resultVar" "$alpha" "sinePeriod" "2" } }
// The proxies are made through the client's factory on the material's first
// bind and driven by every bind; an unknown name warns and is skipped. A name
// without a file is a material with those defaults; a malformed file gets a
// warning with its line and answers the placeholder, as does a name that is
// absolute or has a ".." part (names come from maps and the network).
//
// Drawing is recorded: each draw of the dynamic mesh keeps its material,
// primitive and vertices placed in the world, for the host to print
// (--draws) and paint under the panels (--shot). Nothing reaches a screen.
#include <array>
#include <functional>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "brodel1/interface/interface.h"
#include "brodel1/math/vector.h"
#include "platform/engine/material_system.h"
#include "platform/host/host_materialfile.h"

struct HostDrawVertex
{
	Vector position; // in the world
	unsigned char color[4] = {0, 0, 0, 0}; // red, green, blue, alpha
	float u = 0.0f, v = 0.0f;
};

struct HostMeshDraw
{
	std::string material; // the bound material's name, "" when none
	PrimitiveKind primitive = MATERIAL_TRIANGLES;
	std::vector<HostDrawVertex> vertices;
	std::vector<uint16_t> indices;
	Vector centre;
	// Drawn while the GUI painted: positions are screen pixels, not the world.
	bool screen = false;
	// " NAME=VALUE" of each shown variable the material had when drawn.
	std::string shownVariables;
	// Drawn for a brush surface in the engine's place: the picture outlines its quads.
	bool outline = false;

	// Back to a new record's values, the buffers' storage kept for the next draw: every field
	// above is reset here.
	void ResetKeepingBuffers()
	{
		material.clear();
		primitive = MATERIAL_TRIANGLES;
		vertices.clear();
		indices.clear();
		centre = Vector();
		screen = false;
		shownVariables.clear();
		outline = false;
	}
};

// A variable's value as the draw lines show it: a number, "[x y z]", "translate(s t)" for a
// matrix, a texture's name ("none" for none) or "undefined".
std::string HostMaterialVarText(IMaterialVar& var);

class CHostMaterialSystem final : public IMaterialSystem, public IRenderHardwareCaps
{
public:
	CHostMaterialSystem();
	~CHostMaterialSystem();
	CHostMaterialSystem(const CHostMaterialSystem&) = delete;
	CHostMaterialSystem& operator=(const CHostMaterialSystem&) = delete;

	// The engine's render targets, each of a fixed size: "_rt_PowerOfTwoFB" 1024x512,
	// "_rt_Camera" 256x256, "_rt_FullFrameFB" and "_rt_FullFrameFB1" the screen's size (640x480),
	// "_rt_WaterReflection" and "_rt_WaterRefraction" 512x512, "_rt_SmallHDR0" and
	// "_rt_SmallHDR1" 160x120. Any other name is a texture when the game folder has
	// "materials/NAME.vmt", else null. Each lookup is kept in m_textureLookups.
	ITexture* LookupTexture(const char* name, const char* textureGroup, bool complain = true) override;
	// References a render target holds now; -1 for a name that is none.
	int TextureReferences(const char* name) const;
	// The texture of that name a material variable holds, made when first asked for.
	// The texture of that name, made when missing; frames above 0 become its frame count.
	ITexture* TextureNamed(const std::string& name, int frames = 0);
	// Recorded in m_targetLog: "viewport X Y W H", "target NAME" (screen for none),
	// "copy NAME", "fb-copy I NAME", "clear C D", "read W H", "clip M", "fog M", "quad MATERIAL".
	void Viewport(int x, int y, int width, int height) override;
	void GetViewport(int& x, int& y, int& width, int& height) override;
	ITexture* GetRenderTarget() override { return m_renderTarget; }
	void SetRenderTarget(ITexture* texture) override;
	void CopyRenderTargetToTexture(ITexture* texture) override;
	void SetFrameBufferCopyTexture(ITexture* texture, int index) override;
	void ClearBuffers(bool color, bool depth) override;
	// Every pixel the grey of an empty host screen (64 64 64).
	void ReadPixels(int x, int y, int width, int height, uint8_t* rgb) override;
	void SetHeightClipMode(int mode) override;
	void SetHeightClipZ(float z) override { m_heightClipZ = z; }
	void FogMode(int mode) override;
	int GetFogMode() const override { return m_fogMode; }
	// Kept in m_clearColor and logged as "clear-colour R G B A".
	void ClearColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a) override;
	// Named "_rt_ShadowsN", logged as "make NAME WxH SIZEMODE FORMAT DEPTH" and "release NAME".
	ITexture* CreateRenderTargetTexture(int width, int height, int sizeMode, int format, int depth) override;
	void ReleaseRenderTargetTexture(ITexture* texture) override;
	void AddRestoreFunc(void (*func)()) override;
	void RemoveRestoreFunc(void (*func)()) override;
	// Calls every restore function, as after a lost device.
	void RestoreDevice();
	std::vector<void (*)()> m_restoreFuncs;
	int m_madeTargets = 0;
	// Kept as the fog the next draws get: mode, colour (0..255), start, end and the fog plane.
	void FogColor3f(float r, float g, float b) override;
	void GetFogColor(uint8_t* rgb) override
	{
		for (int i = 0; i < 3; ++i)
			rgb[i] = m_fogColor[i];
	}
	void FogStart(float start) override { m_fogStart = start; }
	void FogEnd(float end) override { m_fogEnd = end; }
	void SetFogZ(float z) override { m_fogZ = z; }
	void Flush() override { ++m_flushes; }
	uint8_t m_fogColor[3] = {0, 0, 0};
	float m_fogStart = 0.0f, m_fogEnd = 0.0f, m_fogZ = 0.0f;
	uint8_t m_clearColor[4] = {0, 0, 0, 255};
	int m_flushes = 0;
	// The hardware clips by user planes unless a test says otherwise.
	int MaxUserClipPlanes() const override { return m_userClipPlanes; }
	int m_userClipPlanes = 6;
	void DrawScreenSpaceQuad(IMaterial* material) override;
	std::vector<std::string> m_targetLog;
	std::vector<std::string> m_textureLookups;
	// Only a test reads the two logs (HostOptions::keepRecords): without it neither is written.
	bool m_keepLog = true;
	int m_viewport[4] = {0, 0, 640, 480};
	int m_heightClipMode = 0;
	float m_heightClipZ = 0.0f;
	int m_fogMode = 0;
	void* QueryInterface(const char* version) override;
	IMaterial* LookupMaterial(const char* name, const char* textureGroup, bool complain = true) override;
	void CacheUsedMaterials() override { ++m_cacheCalls; }
	void Bind(IMaterial* material, void* proxyData) override;
	IMesh* DynamicMeshFor(bool buffered, IMesh* vertexOverride, IMesh* indexOverride, IMaterial* material) override;
	void ReleaseProxyData(void* proxyData) override;
	void MatrixMode(MatrixStackMode mode) override;
	void PushMatrix() override;
	void PopMatrix() override;
	void LoadIdentity() override;
	void LoadMatrix(const float* matrix) override;
	void GetMatrix(MatrixStackMode mode, float* matrix) override;
	void Ortho(double left, double top, double right, double bottom, double zNear, double zFar) override;
	void EnableViewOverride(bool enable) override { m_viewOverride = enable; }
	void SetViewOverrideMatrix(const float* matrix) override;
	void SetDepthRange(float zNear, float zFar) override
	{
		m_depthRange[0] = zNear;
		m_depthRange[1] = zFar;
	}
	float SphereScreenWidth(const float* centre, float radius) override;
	uint16_t NewOcclusionQuery() override;
	void FreeOcclusionQuery(uint16_t query) override;
	void StartCountingPixels(uint16_t query) override;
	void StopCountingPixels(uint16_t query) override;
	int CountedPixels(uint16_t query) override;
	// Each is kept in m_stubSwitches: "stub on", "stub off", "refresh 1 1 0".
	void SetInStubMode(bool stubbed) override;
	void Refresh(bool first, bool second, bool third) override;

	// Proxies named by materials come from this factory (the client's
	// CreateInterface); setting it releases the proxies made so far.
	void SetProxyFactory(InterfaceFactoryFn factory);
	// Level end: every proxy gets Release; the next bind makes them anew.
	void ReleaseProxies();
	// The proxies a material's binds drive now.
	int ProxyCount(const char* name) const;

	// References a material holds now; -1 for one never found.
	int ReferenceCount(const char* name) const;
	// Lookups of the name answer the error material from now on.
	void SetMissing(const char* name);
	// A new frame's record of draws.
	void BeginFrame(int frame);
	int Frame() const { return m_frame; }
	const std::vector<HostMeshDraw>& Draws() const { return m_draws; }
	// "draw: frame F mesh MATERIAL PRIMITIVE count=N centre X Y Z", one per draw, followed by
	// " NAME=VALUE" for each variable of m_shownVariables the material has.
	std::vector<std::string> DrawLines() const;
	std::vector<std::string> m_shownVariables; // lower-case names, "$" included
	// The view matrix of the stack (world to view space: x right, y up, z back).
	std::array<float, 16> ViewMatrix() const { return m_stacks[0].back(); }
	IMaterial* BoundMaterial() const { return m_bound; }
	void* BoundProxyData() const { return m_boundProxy; }
	// The material of a name as found last, or null.
	IMaterial* Peek(const char* name) const;

	bool LimitsFillRate() const override { return m_limitsFillRate; }
	int GetSupportLevel() const override { return m_supportLevel; }
	// The host sets it while the GUI paints: what is drawn then is in screen pixels.
	bool m_panelSpace = false;
	// Set while a brush-surface renderer draws: its draws are outlined in the picture.
	bool m_brushSurfaceDraws = false;
	int m_supportLevel = 90;

	bool m_offerHardwareConfig = true;
	bool m_limitsFillRate = false;
	int m_cacheCalls = 0;
	int m_binds = 0;
	int m_screenWide = 640;
	float m_depthRange[2] = {0.0f, 1.0f};
	bool m_viewOverride = false;
	std::vector<void*> m_releasedProxyData;
	// Occlusion queries: a proxy drawn between StartCountingPixels and StopCountingPixels counts
	// the pixels it covers when the line from the view's eye to its centre is clear (every pixel
	// while the depth range is the near 0..0.01 slice), else 0; the answer is ready from the next
	// frame on. Proxies are not kept among the frame's draws. A fixed count of 0 or more answers
	// every query at once instead; with m_noOcclusionQueries no query can be made.
	int m_countedPixels = -1;
	bool m_noOcclusionQueries = false;
	// The share of a proxy's pixels a clear line counts: a spot partly hidden.
	float m_visibleShare = 1.0f;
	std::function<bool(const Vector& from, const Vector& to)> m_lineClear;
	std::vector<std::string> m_stubSwitches;
	bool m_stubbed = false;

private:
	class CMaterial;
	class CMaterialVar;
	class CTexture;
	std::map<std::string, std::unique_ptr<CTexture>> m_textures;
	ITexture* m_renderTarget = nullptr;
	class CDynamicMesh;
	void RecordDraw(const CDynamicMesh& mesh, IMaterial* material);
	std::array<float, 16>& Top() { return m_stacks[m_mode].back(); }
	std::map<std::string, std::unique_ptr<CMaterial>> m_materials; // lower-case name
	std::unique_ptr<CMaterial> m_error;
	std::set<std::string> m_missing;
	// The materials found by the names they were asked for as given: a view asks for the same few
	// by name every frame. A found material stays for good; a name set missing empties the list.
	std::unordered_map<std::string_view, IMaterial*> m_foundByName;
	std::deque<std::string> m_foundNames;
	std::unique_ptr<CDynamicMesh> m_mesh;
	InterfaceFactoryFn m_proxyFactory = nullptr;
	std::unordered_set<const IMaterial*> m_proxied; // the materials with a "Proxies" block
	IMaterial* m_bound = nullptr;
	void* m_boundProxy = nullptr;
	int m_mode = 0; // stack index: 0 view, 1 projection, 2 model
	std::vector<std::array<float, 16>> m_stacks[3];
	std::array<float, 16> m_overrideView{};
	int m_frame = 0;
	std::vector<HostMeshDraw> m_draws;
	// Earlier frames' records, lent to new draws for their buffers.
	std::vector<HostMeshDraw> m_spareDraws;
	// Occlusion queries by id, their ids handed out again once freed.
	struct Query
	{
		bool live = false;
		bool counted = false;
		int pixels = 0;
		int frame = 0;
	};
	std::vector<Query> m_queries;
	std::vector<uint16_t> m_freeQueries;
	int m_liveQueries = 0;
	bool IsQuery(uint16_t query) const { return query < m_queries.size() && m_queries[query].live; }
	uint16_t m_counting = 0xFFFF;
	std::vector<Vector> m_countedVertices;
};

class CGuiRaster;
// Paints the last frame's draws as the view of the stack sees them (90 degrees
// across): quads as dots in their colour, strips and lines as lines.
void HostPaintDraws(CGuiRaster& raster, const CHostMaterialSystem& materials);

// Where a world point lands on a picture of that size through a view matrix; not visible
// behind or too near the view.
struct HostScreenPoint
{
	bool visible = false;
	int x = 0, y = 0;
	float depth = 0.0f;
};
HostScreenPoint HostProjectPoint(const std::array<float, 16>& view, const Vector& world, int wide, int tall);
