#pragma once
// The engine's material system, "VMaterialSystem076", as the client library
// calls it: materials found by name and kept alive by reference counts, bound
// for drawing, and the dynamic mesh the client fills with what it draws.
#include <cstdint>

class ITexture;

#define QV_VERSION_MATERIAL_SYSTEM "VMaterialSystem076"
#define QV_VERSION_RENDER_HARDWARE_CAPS "MaterialSystemHardwareConfig012"
#define QV_VERSION_MATERIAL_SYSTEM_STUB "VMaterialSystemStub001"

#define TEXTURE_GROUP_CLIENT_EFFECTS "ClientEffect textures"
#define TEXTURE_GROUP_PARTICLE "Particle textures"
#define TEXTURE_GROUP_OTHER "Other textures"
#define TEXTURE_GROUP_PRECACHED "Precached"

enum MaterialVarKind
{
	MATERIAL_VAR_TYPE_FLOAT = 0,
	MATERIAL_VAR_TYPE_VECTOR = 2,
	MATERIAL_VAR_TYPE_TEXTURE = 3,
	MATERIAL_VAR_TYPE_INT = 4,
	MATERIAL_VAR_TYPE_UNDEFINED = 6,
	MATERIAL_VAR_TYPE_MATRIX = 7,
};

class ITexture;

// One named value of a material ("$spritesize", "$basetexture" ...).
class IMaterialVar
{
public:
	virtual MaterialVarKind GetType() const = 0;
	virtual float GetFloat() const = 0;
	virtual void SetFloat(float value) = 0;
	virtual int GetInt() const = 0;
	virtual void SetInt(int value) = 0;
	// The text is read as the variable's value: a number, "[x y z]" or a name.
	virtual void SetString(const char* text) = 0;
	virtual const char* GetStringValue() const = 0;
	// Up to four components; the count says how many are written.
	virtual void GetVector(float* values, int count) const = 0;
	virtual void SetVector(const float* values, int count) = 0;
	// A three-component vector.
	void SetVector(float x, float y, float z)
	{
		const float values[3] = {x, y, z};
		SetVector(values, 3);
	}
	virtual int ComponentCount() const = 0;
	// Sixteen floats, row after row.
	virtual void SetMatrix(const float* matrix) = 0;
	virtual void GetMatrixValue(float* matrix) const = 0;
	// The texture a texture-typed variable holds (null when none).
	virtual void SetTexture(ITexture*) {}
	virtual ITexture* GetTexture() const { return nullptr; }

protected:
	~IMaterialVar() = default;
};

class IMaterial
{
public:
	virtual const char* GetName() const = 0;
	// The material a failed lookup answers; drawing with it shows the fault.
	virtual bool IsMissingMaterial() const = 0;
	virtual void AddReference() = 0;
	virtual void ReleaseReference() = 0;
	// The size of its base texture in texels.
	virtual int GetMappingWidth() const = 0;
	virtual int GetMappingHeight() const = 0;
	virtual int GetNumAnimationFrames() const = 0;
	// Materials packed into one page share its texture; offset and scale are
	// fractions of the page (two floats each).
	virtual bool InMaterialPage() const = 0;
	virtual IMaterial* GetMaterialPage() = 0;
	virtual void GetMaterialOffset(float* offset) const = 0;
	virtual void GetMaterialScale(float* scale) const = 0;
	// Whether it samples the power-of-two copy of the frame buffer.
	virtual bool NeedsFrameBufferTexture() const = 0;
	// Whether it samples the full-frame copy of it.
	virtual bool NeedsFullFrameBufferTexture() const { return false; }
	// Drawn blended over what is behind it.
	virtual bool IsTranslucent() const = 0;
	// Null when the material has no such variable, and then found is false.
	virtual IMaterialVar* FindMaterialVariable(const char* name, bool* found, bool complain = true) = 0;
	// Makes the render state again after a variable that shapes it changed; a material that
	// keeps no state of its own has nothing to make.
	virtual void RebuildStateSnapshots() {}
	// The tint (0..1 each) the material is drawn with.
	virtual void ColorModulate(float, float, float) {}
	virtual void GetColorModulation(float* rgb) const { rgb[0] = rgb[1] = rgb[2] = 1.0f; }

protected:
	~IMaterial() = default;
};

enum PrimitiveKind
{
	MATERIAL_POINTS = 0,
	MATERIAL_LINES = 1,
	MATERIAL_TRIANGLES = 2,
	MATERIAL_TRIANGLE_STRIP = 3,
	MATERIAL_LINE_STRIP = 4,
	MATERIAL_LINE_LOOP = 5,
	MATERIAL_POLYGON = 6,
	MATERIAL_QUADS = 7,
};

enum MatrixStackMode
{
	MATERIAL_VIEW = 0,
	MATERIAL_PROJECTION = 1,
	MATERIAL_MODEL = 10,
};

// Where a locked mesh takes its vertices and indices: one pointer per vertex
// element with its stride in bytes (a null pointer: the mesh keeps no such
// element). Colours are four bytes in memory order blue, green, red, alpha.
struct MeshWriteDesc
{
	float* position = nullptr;
	int positionStride = 0;
	float* normal = nullptr;
	int normalStride = 0;
	unsigned char* color = nullptr;
	int colorStride = 0;
	float* texCoord[4] = {nullptr, nullptr, nullptr, nullptr};
	int texCoordStride[4] = {0, 0, 0, 0};
	float* tangentS = nullptr;
	int tangentSStride = 0;
	float* tangentT = nullptr;
	int tangentTStride = 0;
	uint16_t* indices = nullptr;
	// The index the first vertex of this lock has in the mesh's vertex buffer.
	int firstVertex = 0;
	// What the lock holds room for.
	int maxVertices = 0;
	int maxIndices = 0;
};

class IMesh
{
public:
	virtual void SetPrimitiveType(PrimitiveKind type) = 0;
	// Room for the counts; the mesh may give less (maxVertices, maxIndices say how much).
	virtual void LockMesh(int vertexCount, int indexCount, MeshWriteDesc& desc) = 0;
	// What was written of the lock.
	virtual void UnlockMesh(int vertexCount, int indexCount, MeshWriteDesc& desc) = 0;
	// Draws the vertices and indices of the last unlock with the bound material.
	virtual void Draw() = 0;

protected:
	~IMesh() = default;
};

// What the graphics hardware can do. The client binds it at start-up; ropes ask
// it whether their smoothing pass costs too much fill rate, the view whether
// render targets and bloom are there.
class IRenderHardwareCaps
{
public:
	// True on hardware that should skip extra translucent passes.
	virtual bool LimitsFillRate() const = 0;
	// What the hardware supports, as a level: 90 and above the newest, below 80 the oldest.
	virtual int GetSupportLevel() const = 0;
	// How many user clip planes the hardware clips by (0: height clipping is done in the shaders).
	virtual int MaxUserClipPlanes() const = 0;

protected:
	~IRenderHardwareCaps() = default;
};

// A texture the engine made: render targets are found by name.
class ITexture
{
public:
	virtual const char* GetName() const = 0;
	virtual int GetActualWidth() const = 0;
	virtual int GetActualHeight() const = 0;
	virtual bool IsMissingTexture() const = 0;
	virtual void AddReference() = 0;
	virtual void ReleaseReference() = 0;
	// Its animation frames: at least 1 for a real texture.
	virtual int AnimationFrameCount() const = 0;

protected:
	~ITexture() = default;
};

#define TEXTURE_GROUP_RENDER_TARGET "RenderTargets"

class IMaterialSystem
{
public:
	// A texture by name; the engine's placeholder (IsMissingTexture) or null when it has none.
	virtual ITexture* LookupTexture(const char* name, const char* textureGroup, bool complain = true) = 0;
	// Where draws land: the viewport in pixels and the render target (null: the screen).
	virtual void Viewport(int x, int y, int width, int height) = 0;
	virtual void GetViewport(int& x, int& y, int& width, int& height) = 0;
	virtual ITexture* GetRenderTarget() = 0;
	virtual void SetRenderTarget(ITexture* texture) = 0;
	// Copies of the frame buffer, and the textures materials sample them from.
	virtual void CopyRenderTargetToTexture(ITexture* texture) = 0;
	virtual void SetFrameBufferCopyTexture(ITexture* texture, int index) = 0;
	virtual void ClearBuffers(bool color, bool depth) = 0;
	// Pixels of the render target, three bytes each (red, green, blue), rows top down.
	virtual void ReadPixels(int x, int y, int width, int height, uint8_t* rgb) = 0;
	// 0 off, 1 keep below the plane, 2 keep above it.
	virtual void SetHeightClipMode(int mode) = 0;
	virtual void SetHeightClipZ(float z) = 0;
	// 0 no fog, 1 linear.
	virtual void FogMode(int mode) = 0;
	virtual int GetFogMode() const { return 0; }
	// The colour the next colour clear fills with.
	virtual void ClearColor4ub(uint8_t, uint8_t, uint8_t, uint8_t) {}
	// A render target of its own (size mode, image format and depth mode as the engine numbers them);
	// null when none can be made.
	virtual ITexture* CreateRenderTargetTexture(int, int, int, int, int) { return nullptr; }
	virtual void ReleaseRenderTargetTexture(ITexture*) {}
	// Told after the device's textures were lost and made again.
	virtual void AddRestoreFunc(void (*)()) {}
	virtual void RemoveRestoreFunc(void (*)()) {}
	// Fog colour (0..1 each), distances, and the height of the water's fog plane.
	virtual void FogColor3f(float r, float g, float b) = 0;
	virtual void GetFogColor(uint8_t* rgb) = 0;
	virtual void FogStart(float start) = 0;
	virtual void FogEnd(float end) = 0;
	virtual void SetFogZ(float z) = 0;
	// Draws everything queued so far.
	virtual void Flush() = 0;
	// The material over the whole viewport.
	virtual void DrawScreenSpaceQuad(IMaterial* material) = 0;

	// A further interface of the material system by version, or null.
	virtual void* QueryInterface(const char* version) = 0;
	// Never null: a material that cannot be found is the error material
	// (reported when complain is set).
	virtual IMaterial* LookupMaterial(const char* name, const char* textureGroup, bool complain = true) = 0;
	// Loads every material in use now, so that none loads in the middle of play.
	virtual void CacheUsedMaterials() = 0;

	// The material the next draws use; proxy data reaches its proxies.
	virtual void Bind(IMaterial* material, void* proxyData = nullptr) = 0;
	// The mesh for one draw at a time, drawn with the material given (null: the bound one).
	virtual IMesh* DynamicMeshFor(bool buffered, IMesh* vertexOverride = nullptr, IMesh* indexOverride = nullptr,
								  IMaterial* material = nullptr) = 0;
	// Proxy data handed to Bind is no longer valid (null: any).
	virtual void ReleaseProxyData(void* proxyData) = 0;

	// The matrix stack; matrices are sixteen floats row after row.
	virtual void MatrixMode(MatrixStackMode mode) = 0;
	virtual void PushMatrix() = 0;
	virtual void PopMatrix() = 0;
	virtual void LoadIdentity() = 0;
	virtual void LoadMatrix(const float* matrix) = 0;
	virtual void GetMatrix(MatrixStackMode mode, float* matrix) = 0;
	virtual void Ortho(double left, double top, double right, double bottom, double zNear, double zFar) = 0;
	// While on, geometry drawn in view space is placed by this view matrix
	// rather than by the view matrix of the stack.
	virtual void EnableViewOverride(bool enable) = 0;
	virtual void SetViewOverrideMatrix(const float* matrix) = 0;
	virtual void SetDepthRange(float zNear, float zFar) = 0;

	// The width in pixels a sphere covers on the screen.
	virtual float SphereScreenWidth(const float* centre, float radius) = 0;
	// Pixel counting: a handle (0xFFFF when there is none), counts of the pixels
	// drawn between start and stop, negative while the answer is unknown.
	virtual uint16_t NewOcclusionQuery() = 0;
	virtual void FreeOcclusionQuery(uint16_t query) = 0;
	virtual void StartCountingPixels(uint16_t query) = 0;
	virtual void StopCountingPixels(uint16_t query) = 0;
	virtual int CountedPixels(uint16_t query) = 0;

	// Stubbed, the material system takes draws and does nothing with them: what is left of a
	// frame's cost is the game's and the engine's above it.
	virtual void SetInStubMode(bool stubbed) = 0;
	// Applies its settings again; the three switches are the engine's own.
	virtual void Refresh(bool first, bool second, bool third) = 0;

protected:
	~IMaterialSystem() = default;
};

// A material system that takes every draw and does nothing with it, standing in for the real one
// while "mat_stub" measures what a frame costs above the material system. What it is asked about
// (materials, textures, viewports, matrices) the real one answers.
class IMaterialSystemStub : public IMaterialSystem
{
public:
	virtual void SetRealMaterialSystem(IMaterialSystem* real) = 0;

protected:
	~IMaterialSystemStub() = default;
};
