#include "platform/host/host_materials.h"
#include "platform/host/host_frame_records.h"

#include <algorithm>
#include <set>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "brodel1/keyvalues/keyvalues.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/material_proxy.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/host_lowercase.h"

namespace
{
// The key a material is filed under: its name in lower case, with forward slashes.
std::string MaterialKey(const char* name)
{
	std::string key = HostLowerCase(name);
	for (char& c : key)
		if (c == '\\')
			c = '/';
	return key;
}

std::array<float, 16> Identity()
{
	std::array<float, 16> m{};
	m[0] = m[5] = m[10] = m[15] = 1.0f;
	return m;
}

std::array<float, 16> Multiply(const std::array<float, 16>& a, const std::array<float, 16>& b)
{
	std::array<float, 16> out{};
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			for (int k = 0; k < 4; ++k)
				out[r * 4 + c] += a[r * 4 + k] * b[k * 4 + c];
	return out;
}

// A view matrix is a rotation and a translation: its inverse is the transposed
// rotation and the translation turned back through it.
std::array<float, 16> InvertRigid(const std::array<float, 16>& m)
{
	std::array<float, 16> out = Identity();
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			out[r * 4 + c] = m[c * 4 + r];
	for (int r = 0; r < 3; ++r)
		out[r * 4 + 3] = -(out[r * 4 + 0] * m[3] + out[r * 4 + 1] * m[7] + out[r * 4 + 2] * m[11]);
	return out;
}

Vector Transform(const std::array<float, 16>& m, const float* p)
{
	return Vector(m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3], m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
				  m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11]);
}
} // namespace

// --- variables and materials --------------------------------------------------------

class CHostMaterialSystem::CMaterialVar final : public IMaterialVar
{
public:
	CMaterialVar(CHostMaterialSystem& owner, const std::string& text, int textureFrames)
		: m_owner(owner), m_textureFrames(textureFrames)
	{
		SetString(text.c_str());
	}
	MaterialVarKind GetType() const override { return m_type; }
	float GetFloat() const override { return m_values[0]; }
	void SetFloat(float value) override
	{
		m_type = MATERIAL_VAR_TYPE_FLOAT;
		m_values[0] = value;
		m_count = 1;
	}
	int GetInt() const override { return static_cast<int>(m_values[0]); }
	void SetInt(int value) override
	{
		m_type = MATERIAL_VAR_TYPE_INT;
		m_values[0] = static_cast<float>(value);
		m_count = 1;
	}
	void SetString(const char* text) override
	{
		m_text = text ? text : "";
		int number = 0;
		float values[4];
		if (m_text.empty())
			m_type = MATERIAL_VAR_TYPE_UNDEFINED;
		else if (HostMaterial_ParseInt(m_text, number))
			SetInt(number);
		else if (m_text.find('[') == std::string::npos && HostMaterial_ParseFloats(m_text, values, 1))
			SetFloat(values[0]);
		else if (m_text.find('[') != std::string::npos)
		{
			m_type = MATERIAL_VAR_TYPE_VECTOR;
			m_count = 0;
			while (m_count < 4 && HostMaterial_ParseFloats(m_text, values, m_count + 1))
				++m_count;
			for (int i = 0; i < m_count; ++i)
				m_values[i] = values[i];
		}
		else
			m_type = MATERIAL_VAR_TYPE_TEXTURE;
	}
	const char* GetStringValue() const override { return m_text.c_str(); }
	void GetVector(float* values, int count) const override
	{
		for (int i = 0; i < count && i < 4; ++i)
			values[i] = i < m_count ? m_values[i] : 0.0f;
	}
	void SetVector(const float* values, int count) override
	{
		m_type = MATERIAL_VAR_TYPE_VECTOR;
		m_count = count < 0 ? 0 : (count > 4 ? 4 : count);
		for (int i = 0; i < m_count; ++i)
			m_values[i] = values[i];
	}
	int ComponentCount() const override { return m_count; }
	void SetMatrix(const float* matrix) override
	{
		m_type = MATERIAL_VAR_TYPE_MATRIX;
		for (int i = 0; i < 16; ++i)
			m_matrix[i] = matrix[i];
	}
	void GetMatrixValue(float* matrix) const override
	{
		for (int i = 0; i < 16; ++i)
			matrix[i] = m_matrix[i];
	}
	// A texture variable holds its texture: the one it was given, else the host's one of its name.
	void SetTexture(ITexture* texture) override
	{
		m_type = MATERIAL_VAR_TYPE_TEXTURE;
		m_texture = texture;
		m_text = texture ? texture->GetName() : "";
	}
	ITexture* GetTexture() const override
	{
		if (m_type != MATERIAL_VAR_TYPE_TEXTURE)
			return nullptr;
		if (m_texture)
			return m_texture;
		// A texture's frames are the "$frames" of the material that names it.
		return m_text.empty() ? nullptr : m_owner.TextureNamed(m_text, m_textureFrames);
	}

private:
	ITexture* m_texture = nullptr;
	CHostMaterialSystem& m_owner;
	int m_textureFrames;
	MaterialVarKind m_type = MATERIAL_VAR_TYPE_UNDEFINED;
	float m_values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	int m_count = 0;
	float m_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	std::string m_text;
};

class CHostMaterialSystem::CMaterial final : public IMaterial
{
public:
	CMaterial(CHostMaterialSystem& owner, std::string name, bool error, const HostMaterialRecord& record,
			  IMaterial* page)
		: m_name(std::move(name)), m_error(error), m_record(record), m_page(page)
	{
		for (const auto& variable : record.variables)
			m_vars[variable.first].reset(new CMaterialVar(owner, variable.second, record.frames));
	}
	~CMaterial() { ReleaseProxies(); }
	const char* GetName() const override { return m_name.c_str(); }
	bool IsMissingMaterial() const override { return m_error; }
	void AddReference() override { ++m_references; }
	void ReleaseReference() override { --m_references; }
	int GetMappingWidth() const override { return m_record.width; }
	int GetMappingHeight() const override { return m_record.height; }
	int GetNumAnimationFrames() const override { return m_record.frames; }
	bool InMaterialPage() const override { return m_page != nullptr; }
	IMaterial* GetMaterialPage() override { return m_page; }
	void GetMaterialOffset(float* offset) const override
	{
		offset[0] = m_record.pageOffset[0];
		offset[1] = m_record.pageOffset[1];
	}
	void GetMaterialScale(float* scale) const override
	{
		scale[0] = m_record.pageScale[0];
		scale[1] = m_record.pageScale[1];
	}
	bool NeedsFrameBufferTexture() const override { return m_record.needsFrameBuffer; }
	// "$translucent" non-zero, or "$alpha" below 1.
	bool IsTranslucent() const override
	{
		for (const auto& variable : m_record.variables)
		{
			if (variable.first == "$translucent" && std::atof(variable.second.c_str()) != 0.0)
				return true;
			if (variable.first == "$alpha" && std::atof(variable.second.c_str()) < 1.0)
				return true;
		}
		return false;
	}
	IMaterialVar* FindMaterialVariable(const char* name, bool* found, bool) override
	{
		auto it = m_vars.find(MaterialKey(name));
		if (found)
			*found = it != m_vars.end();
		return it == m_vars.end() ? nullptr : it->second.get();
	}
	int References() const { return m_references; }
	const HostMaterialRecord& Record() const { return m_record; }
	void ColorModulate(float r, float g, float b) override
	{
		m_tint[0] = r;
		m_tint[1] = g;
		m_tint[2] = b;
	}
	void GetColorModulation(float* rgb) const override
	{
		for (int i = 0; i < 3; ++i)
			rgb[i] = m_tint[i];
	}
	float m_tint[3] = {1.0f, 1.0f, 1.0f};

	// Made from the "Proxies" block on the first bind; a proxy whose Init fails
	// is released at once and never bound.
	void MakeProxies(InterfaceFactoryFn factory)
	{
		m_proxiesMade = true;
		for (const HostProxyRecord& record : m_record.proxies)
		{
			const std::string interfaceName = record.name + QV_VERSION_MATERIAL_PROXY_SUFFIX;
			auto* proxy = factory ? static_cast<IMaterialProxy*>(factory(interfaceName.c_str(), nullptr)) : nullptr;
			if (!proxy)
			{
				Warning("qvhost: materials/%s.vmt: no material proxy \"%s\"; skipped\n", m_name.c_str(),
						record.name.c_str());
				continue;
			}
			KeyValues* keys = new KeyValues(record.name.c_str());
			for (const auto& key : record.keys)
				keys->SetString(key.first.c_str(), key.second.c_str());
			const bool ok = proxy->Init(this, keys);
			keys->deleteThis();
			if (!ok)
			{
				DevWarning("qvhost: materials/%s.vmt: material proxy \"%s\" failed to start; released\n",
						   m_name.c_str(), record.name.c_str());
				proxy->Release();
				continue;
			}
			m_proxies.push_back(proxy);
		}
	}
	void BindProxies(InterfaceFactoryFn factory, void* proxyData)
	{
		if (!m_proxiesMade && !m_record.proxies.empty())
			MakeProxies(factory);
		for (IMaterialProxy* proxy : m_proxies)
			proxy->OnBind(proxyData);
	}
	void ReleaseProxies()
	{
		for (IMaterialProxy* proxy : m_proxies)
			proxy->Release();
		m_proxies.clear();
		m_proxiesMade = false;
	}
	int ProxyCount() const { return static_cast<int>(m_proxies.size()); }

private:
	std::vector<IMaterialProxy*> m_proxies;
	bool m_proxiesMade = false;
	std::string m_name;
	bool m_error;
	HostMaterialRecord m_record;
	IMaterial* m_page;
	std::map<std::string, std::unique_ptr<CMaterialVar>> m_vars;
	int m_references = 0;
};

// One lock at a time, kept until the next; Draw records what the last unlock held. Each
// attribute has an array of its own: a writer of a few of them (a batch of streaks writes
// position, colour and one texture coordinate) streams through only those, and the draw's
// record reads back only what it keeps.
class CHostMaterialSystem::CDynamicMesh final : public IMesh
{
public:
	struct Float2
	{
		float v[2];
	};
	struct Float3
	{
		float v[3];
	};
	struct Colour
	{
		unsigned char bgra[4]; // blue, green, red, alpha
	};
	static constexpr int kMaxVertices = 32768;
	static constexpr int kMaxIndices = 32768 * 3;

	explicit CDynamicMesh(CHostMaterialSystem& owner) : m_owner(owner) {}
	void SetPrimitiveType(PrimitiveKind type) override { m_primitive = type; }
	void LockMesh(int vertexCount, int indexCount, MeshWriteDesc& desc) override
	{
		vertexCount = vertexCount < 0 ? 0 : (vertexCount > kMaxVertices ? kMaxVertices : vertexCount);
		indexCount = indexCount < 0 ? 0 : (indexCount > kMaxIndices ? kMaxIndices : indexCount);
		// The buffers only grow: a lock rewrites what it uses.
		if (m_positions.size() < static_cast<size_t>(vertexCount) || m_positions.empty())
		{
			const size_t size = static_cast<size_t>(vertexCount > 0 ? vertexCount : 1);
			m_positions.resize(size);
			m_normals.resize(size);
			m_colours.resize(size);
			for (std::vector<Float2>& stage : m_texCoords)
				stage.resize(size);
			m_tangentsS.resize(size);
			m_tangentsT.resize(size);
		}
		if (m_indices.size() < static_cast<size_t>(indexCount) || m_indices.empty())
			m_indices.resize(static_cast<size_t>(indexCount > 0 ? indexCount : 1));
		m_vertexCount = m_indexCount = 0;
		m_lockedVertices = vertexCount;
		m_lockedIndices = indexCount;
		desc = MeshWriteDesc();
		desc.position = m_positions.data()->v;
		desc.positionStride = sizeof(Float3);
		desc.normal = m_normals.data()->v;
		desc.normalStride = sizeof(Float3);
		desc.color = m_colours.data()->bgra;
		desc.colorStride = sizeof(Colour);
		for (int stage = 0; stage < 4; ++stage)
		{
			desc.texCoord[stage] = m_texCoords[stage].data()->v;
			desc.texCoordStride[stage] = sizeof(Float2);
		}
		desc.tangentS = m_tangentsS.data()->v;
		desc.tangentSStride = sizeof(Float3);
		desc.tangentT = m_tangentsT.data()->v;
		desc.tangentTStride = sizeof(Float3);
		desc.indices = m_indices.data();
		desc.firstVertex = 0;
		desc.maxVertices = vertexCount;
		desc.maxIndices = indexCount;
	}
	void UnlockMesh(int vertexCount, int indexCount, MeshWriteDesc&) override
	{
		m_vertexCount = vertexCount < 0 || vertexCount > m_lockedVertices ? 0 : vertexCount;
		m_indexCount = indexCount < 0 || indexCount > m_lockedIndices ? 0 : indexCount;
	}
	void Draw() override { m_owner.RecordDraw(*this, m_material); }

	CHostMaterialSystem& m_owner;
	IMaterial* m_material = nullptr;
	PrimitiveKind m_primitive = MATERIAL_TRIANGLES;
	std::vector<Float3> m_positions;
	std::vector<Float3> m_normals;
	std::vector<Colour> m_colours;
	std::vector<Float2> m_texCoords[4];
	std::vector<Float3> m_tangentsS;
	std::vector<Float3> m_tangentsT;
	std::vector<uint16_t> m_indices;
	int m_vertexCount = 0;
	int m_indexCount = 0;
	int m_lockedVertices = 0;
	int m_lockedIndices = 0;
};

class CHostMaterialSystem::CTexture final : public ITexture
{
public:
	CTexture(std::string name, int width, int height) : m_name(std::move(name)), m_width(width), m_height(height) {}
	const char* GetName() const override { return m_name.c_str(); }
	int GetActualWidth() const override { return m_width; }
	int GetActualHeight() const override { return m_height; }
	bool IsMissingTexture() const override { return false; }
	void AddReference() override { ++m_references; }
	void ReleaseReference() override { --m_references; }
	int AnimationFrameCount() const override { return m_frames; }
	int m_references = 0;
	int m_frames = 1;

private:
	std::string m_name;
	int m_width, m_height;
};

ITexture* CHostMaterialSystem::LookupTexture(const char* name, const char* textureGroup, bool)
{
	if (m_keepLog)
		m_textureLookups.push_back(std::string(textureGroup ? textureGroup : "") + ":" + (name ? name : ""));
	if (!name)
		return nullptr;
	auto found = m_textures.find(name);
	if (found != m_textures.end())
		return found->second.get();
	static const struct
	{
		const char* name;
		int width, height;
	} targets[] = {{"_rt_PowerOfTwoFB", 1024, 512},	{"_rt_Camera", 256, 256},			 {"_rt_FullFrameFB", 640, 480},
				   {"_rt_FullFrameFB1", 640, 480},	{"_rt_WaterReflection", 512, 512}, {"_rt_WaterRefraction", 512, 512},
				   {"_rt_SmallHDR0", 160, 120},		{"_rt_SmallHDR1", 160, 120}};
	for (const auto& target : targets)
		if (std::strcmp(target.name, name) == 0)
			return (m_textures[name] = std::make_unique<CTexture>(name, target.width, target.height)).get();
	// A texture file of the game (or of the write path, where downloads are copied) by its name.
	const std::string path = std::string("materials/") + name + ".vtf";
	if (!HostMaterial_IsUnsafeName(MaterialKey(name)) && HostFileSystem().FileExists(path.c_str(), "MOD"))
		return (m_textures[name] = std::make_unique<CTexture>(name, 1, 1)).get();
	// Any other texture is there when the game folder has a material of its name.
	const std::string key = MaterialKey(name);
	if (!HostMaterial_IsUnsafeName(key) && HostFileSystem().FileExists(("materials/" + key + ".vmt").c_str(), "GAME"))
		return TextureNamed(key);
	return nullptr;
}

ITexture* CHostMaterialSystem::TextureNamed(const std::string& name, int frames)
{
	std::unique_ptr<CTexture>& slot = m_textures[name];
	if (!slot)
		slot = std::make_unique<CTexture>(name, 64, 64);
	if (frames > 0)
		slot->m_frames = frames;
	return slot.get();
}

int CHostMaterialSystem::TextureReferences(const char* name) const
{
	auto found = m_textures.find(name);
	return found == m_textures.end() ? -1 : found->second->m_references;
}

void CHostMaterialSystem::Viewport(int x, int y, int width, int height)
{
	m_viewport[0] = x;
	m_viewport[1] = y;
	m_viewport[2] = width;
	m_viewport[3] = height;
	if (m_keepLog)
		m_targetLog.push_back("viewport " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
							  " " + std::to_string(height));
}

void CHostMaterialSystem::GetViewport(int& x, int& y, int& width, int& height)
{
	x = m_viewport[0];
	y = m_viewport[1];
	width = m_viewport[2];
	height = m_viewport[3];
}

void CHostMaterialSystem::SetRenderTarget(ITexture* texture)
{
	m_renderTarget = texture;
	if (m_keepLog)
		m_targetLog.push_back(std::string("target ") + (texture ? texture->GetName() : "screen"));
}

void CHostMaterialSystem::CopyRenderTargetToTexture(ITexture* texture)
{
	if (m_keepLog)
		m_targetLog.push_back(std::string("copy ") + (texture ? texture->GetName() : "none"));
}

void CHostMaterialSystem::SetFrameBufferCopyTexture(ITexture* texture, int index)
{
	if (m_keepLog)
		m_targetLog.push_back("fb-copy " + std::to_string(index) + " " + (texture ? texture->GetName() : "none"));
}

void CHostMaterialSystem::ClearBuffers(bool color, bool depth)
{
	if (m_keepLog)
		m_targetLog.push_back(std::string("clear ") + (color ? "1" : "0") + " " + (depth ? "1" : "0"));
}

void CHostMaterialSystem::ReadPixels(int, int, int width, int height, uint8_t* rgb)
{
	if (width > 0 && height > 0)
		std::memset(rgb, 64, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
	if (m_keepLog)
		m_targetLog.push_back("read " + std::to_string(width) + " " + std::to_string(height));
}

void CHostMaterialSystem::SetHeightClipMode(int mode)
{
	m_heightClipMode = mode;
	if (mode)
		if (m_keepLog)
			m_targetLog.push_back("clip " + std::to_string(mode));
}

void CHostMaterialSystem::FogMode(int mode) { m_fogMode = mode; }

void CHostMaterialSystem::ClearColor4ub(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
	m_clearColor[0] = r;
	m_clearColor[1] = g;
	m_clearColor[2] = b;
	m_clearColor[3] = a;
	if (m_keepLog)
		m_targetLog.push_back("clear-colour " + std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) +
							  " " + std::to_string(a));
}

ITexture* CHostMaterialSystem::CreateRenderTargetTexture(int width, int height, int sizeMode, int format, int depth)
{
	const std::string name = "_rt_Shadows" + std::to_string(m_madeTargets++);
	if (m_keepLog)
		m_targetLog.push_back("make " + name + " " + std::to_string(width) + "x" + std::to_string(height) + " " +
							  std::to_string(sizeMode) + " " + std::to_string(format) + " " + std::to_string(depth));
	std::unique_ptr<CTexture>& texture = m_textures[name];
	texture.reset(new CTexture(name, width, height));
	return texture.get();
}

void CHostMaterialSystem::ReleaseRenderTargetTexture(ITexture* texture)
{
	if (!texture)
		return;
	if (m_keepLog)
		m_targetLog.push_back(std::string("release ") + texture->GetName());
	if (m_renderTarget == texture)
		m_renderTarget = nullptr;
	m_textures.erase(texture->GetName());
}

void CHostMaterialSystem::AddRestoreFunc(void (*func)())
{
	if (func)
		m_restoreFuncs.push_back(func);
}

void CHostMaterialSystem::RemoveRestoreFunc(void (*func)())
{
	m_restoreFuncs.erase(std::remove(m_restoreFuncs.begin(), m_restoreFuncs.end(), func), m_restoreFuncs.end());
}

void CHostMaterialSystem::RestoreDevice()
{
	for (void (*func)() : std::vector<void (*)()>(m_restoreFuncs))
		func();
}

void CHostMaterialSystem::FogColor3f(float r, float g, float b)
{
	const float rgb[3] = {r, g, b};
	for (int i = 0; i < 3; ++i)
	{
		const float value = rgb[i] * 255.0f + 0.5f;
		m_fogColor[i] = static_cast<uint8_t>(value <= 0.0f ? 0.0f : (value >= 255.0f ? 255.0f : value));
	}
}

void CHostMaterialSystem::DrawScreenSpaceQuad(IMaterial* material)
{
	if (m_keepLog)
		m_targetLog.push_back(std::string("quad ") + (material ? material->GetName() : "none"));
}

CHostMaterialSystem::CHostMaterialSystem()
	: m_error(new CMaterial(*this, "__error", true, HostMaterialRecord(), nullptr)), m_mesh(new CDynamicMesh(*this))
{
	for (auto& stack : m_stacks)
		stack.push_back(Identity());
	m_overrideView = Identity();
}

CHostMaterialSystem::~CHostMaterialSystem() = default;

void* CHostMaterialSystem::QueryInterface(const char* version)
{
	if (m_offerHardwareConfig && version && std::string(version) == QV_VERSION_RENDER_HARDWARE_CAPS)
		return static_cast<IRenderHardwareCaps*>(this);
	return nullptr;
}

IMaterial* CHostMaterialSystem::LookupMaterial(const char* name, const char* textureGroup, bool complain)
{
	if (name)
	{
		auto known = m_foundByName.find(std::string_view(name));
		if (known != m_foundByName.end())
			return known->second;
	}
	std::string key = MaterialKey(name);
	if (HostMaterial_IsUnsafeName(key) || m_missing.count(key))
	{
		if (complain)
			DevWarning("qvhost: material \"%s\" not found\n", name ? name : "");
		return m_error.get();
	}
	auto found = m_materials.find(key);
	if (found != m_materials.end())
	{
		// A slot being made (a page that names a material whose file is still being read) is not kept.
		if (name && found->second)
		{
			m_foundNames.emplace_back(name);
			m_foundByName.emplace(m_foundNames.back(), found->second.get());
		}
		return found->second.get();
	}
	// The slot is taken while the file is read: pages that name each other in a
	// ring find the material being made (none yet) rather than recursing.
	m_materials[key];
	HostMaterialRecord record;
	const std::string path = "materials/" + key + ".vmt";
	CHostFileSystem& fs = HostFileSystem();
	if (FileRef file = fs.Open(path.c_str(), "rb", "GAME"))
	{
		std::string text(fs.Size(file), '\0');
		const int got = fs.Read(text.data(), static_cast<int>(text.size()), file);
		fs.Close(file);
		text.resize(got > 0 ? static_cast<size_t>(got) : 0);
		if (!HostMaterial_Parse(text.c_str(), path.c_str(), record))
		{
			m_materials.erase(key);
			return m_error.get();
		}
	}
	IMaterial* page = nullptr;
	if (!record.page.empty() && record.page != key)
	{
		page = LookupMaterial(record.page.c_str(), textureGroup, complain);
		if (page == m_error.get() || !page)
			page = nullptr;
	}
	std::unique_ptr<CMaterial>& slot = m_materials[key];
	slot.reset(new CMaterial(*this, key, false, record, page));
	if (!record.proxies.empty())
		m_proxied.insert(slot.get());
	return slot.get();
}

IMaterial* CHostMaterialSystem::Peek(const char* name) const
{
	auto it = m_materials.find(MaterialKey(name));
	return it == m_materials.end() ? nullptr : it->second.get();
}

void CHostMaterialSystem::SetMissing(const char* name)
{
	m_missing.insert(MaterialKey(name));
	m_foundByName.clear();
	m_foundNames.clear();
}

int CHostMaterialSystem::ReferenceCount(const char* name) const
{
	auto it = m_materials.find(MaterialKey(name));
	return it == m_materials.end() ? -1 : it->second->References();
}

void CHostMaterialSystem::Bind(IMaterial* material, void* proxyData)
{
	m_bound = material;
	m_boundProxy = proxyData;
	++m_binds;
	if (!material || !m_proxyFactory || material == m_error.get())
		return;
	// Only the materials of this system carry proxies.
	if (m_proxied.count(material))
		static_cast<CMaterial*>(material)->BindProxies(m_proxyFactory, proxyData);
}

void CHostMaterialSystem::SetProxyFactory(InterfaceFactoryFn factory)
{
	ReleaseProxies();
	m_proxyFactory = factory;
}

void CHostMaterialSystem::ReleaseProxies()
{
	for (auto& material : m_materials)
		if (material.second)
			material.second->ReleaseProxies();
}

int CHostMaterialSystem::ProxyCount(const char* name) const
{
	auto it = m_materials.find(MaterialKey(name));
	return it == m_materials.end() || !it->second ? 0 : it->second->ProxyCount();
}

IMesh* CHostMaterialSystem::DynamicMeshFor(bool, IMesh*, IMesh*, IMaterial* material)
{
	m_mesh->m_material = material ? material : m_bound;
	return m_mesh.get();
}

void CHostMaterialSystem::ReleaseProxyData(void* proxyData)
{
	m_releasedProxyData.push_back(proxyData);
	if (!proxyData || proxyData == m_boundProxy)
		m_boundProxy = nullptr;
}

void CHostMaterialSystem::MatrixMode(MatrixStackMode mode)
{
	m_mode = mode == MATERIAL_VIEW ? 0 : (mode == MATERIAL_PROJECTION ? 1 : 2);
}

void CHostMaterialSystem::PushMatrix() { m_stacks[m_mode].push_back(Top()); }

void CHostMaterialSystem::PopMatrix()
{
	if (m_stacks[m_mode].size() > 1)
		m_stacks[m_mode].pop_back();
}

void CHostMaterialSystem::LoadIdentity() { Top() = Identity(); }

void CHostMaterialSystem::LoadMatrix(const float* matrix)
{
	for (int i = 0; i < 16; ++i)
		Top()[i] = matrix[i];
}

void CHostMaterialSystem::GetMatrix(MatrixStackMode mode, float* matrix)
{
	const int index = mode == MATERIAL_VIEW ? 0 : (mode == MATERIAL_PROJECTION ? 1 : 2);
	const std::array<float, 16>& m = m_stacks[index].back();
	for (int i = 0; i < 16; ++i)
		matrix[i] = m[i];
}

void CHostMaterialSystem::Ortho(double left, double top, double right, double bottom, double zNear, double zFar)
{
	std::array<float, 16> m = Identity();
	if (right != left && top != bottom && zFar != zNear)
	{
		m[0] = static_cast<float>(2.0 / (right - left));
		m[3] = static_cast<float>(-(right + left) / (right - left));
		m[5] = static_cast<float>(2.0 / (top - bottom));
		m[7] = static_cast<float>(-(top + bottom) / (top - bottom));
		m[10] = static_cast<float>(-2.0 / (zFar - zNear));
		m[11] = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
	}
	Top() = Multiply(Top(), m);
}

void CHostMaterialSystem::SetViewOverrideMatrix(const float* matrix)
{
	for (int i = 0; i < 16; ++i)
		m_overrideView[i] = matrix[i];
}

// As a view of 90 degrees across the screen sees it.
float CHostMaterialSystem::SphereScreenWidth(const float* centre, float radius)
{
	const Vector inView = Transform(m_stacks[0].back(), centre);
	const float depth = -inView.z;
	if (depth <= radius)
		return static_cast<float>(m_screenWide);
	return radius / depth * static_cast<float>(m_screenWide);
}

uint16_t CHostMaterialSystem::NewOcclusionQuery()
{
	if (m_noOcclusionQueries || m_liveQueries >= 0xFFFE)
		return 0xFFFF;
	uint16_t id;
	if (!m_freeQueries.empty())
	{
		id = m_freeQueries.back();
		m_freeQueries.pop_back();
	}
	else
	{
		id = static_cast<uint16_t>(m_queries.size());
		m_queries.emplace_back();
	}
	m_queries[id] = Query();
	m_queries[id].live = true;
	++m_liveQueries;
	return id;
}

void CHostMaterialSystem::FreeOcclusionQuery(uint16_t query)
{
	if (!IsQuery(query))
		return;
	m_queries[query].live = false;
	m_freeQueries.push_back(query);
	--m_liveQueries;
}

void CHostMaterialSystem::StartCountingPixels(uint16_t query)
{
	m_counting = query;
	m_countedVertices.clear();
}

void CHostMaterialSystem::StopCountingPixels(uint16_t query)
{
	m_counting = 0xFFFF;
	if (!IsQuery(query))
		return;
	Query& counted = m_queries[query];
	counted.counted = true;
	counted.frame = m_frame;
	counted.pixels = 0;
	if (m_countedVertices.empty())
		return;
	Vector centre(0.0f, 0.0f, 0.0f);
	for (const Vector& v : m_countedVertices)
		centre += v;
	centre *= 1.0f / static_cast<float>(m_countedVertices.size());
	float radius = 0.0f;
	for (const Vector& v : m_countedVertices)
		radius = std::max(radius, (v - centre).Length());
	// The proxy is a square whose corners lie radius from its centre: half the square of its width. Like a
	// rasteriser, a proxy smaller than half a pixel covers none: the caller's minimum size is what keeps far
	// proxies countable.
	const float wide = SphereScreenWidth(&centre.x, radius);
	const int covered = static_cast<int>(wide * wide * 0.5f + 0.5f);
	const bool countAll = m_depthRange[1] <= 0.01f;
	if (countAll || !m_lineClear)
	{
		counted.pixels = countAll ? covered : static_cast<int>(static_cast<float>(covered) * m_visibleShare);
		return;
	}
	// The eye: the view matrix's translation brought back to the world.
	const std::array<float, 16>& view = m_stacks[0].back();
	const Vector eye(-(view[0] * view[3] + view[4] * view[7] + view[8] * view[11]),
					 -(view[1] * view[3] + view[5] * view[7] + view[9] * view[11]),
					 -(view[2] * view[3] + view[6] * view[7] + view[10] * view[11]));
	counted.pixels = m_lineClear(eye, centre) ? static_cast<int>(static_cast<float>(covered) * m_visibleShare) : 0;
}

int CHostMaterialSystem::CountedPixels(uint16_t query)
{
	if (!IsQuery(query))
		return -1;
	if (m_countedPixels >= 0)
		return m_countedPixels;
	const Query& counted = m_queries[query];
	if (!counted.counted || counted.frame >= m_frame)
		return -1;
	return counted.pixels;
}

void CHostMaterialSystem::BeginFrame(int frame)
{
	m_frame = frame;
	// The records go back for the next frame's draws to fill, their buffers kept.
	SpareFrameRecords(m_draws, m_spareDraws);
	m_targetLog.clear();
}

void CHostMaterialSystem::RecordDraw(const CDynamicMesh& mesh, IMaterial* material)
{
	if (mesh.m_vertexCount <= 0)
		return;
	if (m_counting != 0xFFFF)
	{
		const std::array<float, 16>& toWorld = m_stacks[2].back();
		for (int i = 0; i < mesh.m_vertexCount; ++i)
			m_countedVertices.push_back(Transform(toWorld, mesh.m_positions[static_cast<size_t>(i)].v));
		return;
	}
	// Geometry in view space goes back to the world through the view it was made for.
	const std::array<float, 16> toWorld =
		m_viewOverride ? Multiply(InvertRigid(m_overrideView), m_stacks[2].back()) : m_stacks[2].back();
	// The record is made in its place in the frame's list; every value is this draw's own.
	HostMeshDraw& draw = TakeFrameRecord(m_draws, m_spareDraws);
	draw.material = material ? material->GetName() : "";
	draw.primitive = mesh.m_primitive;
	draw.screen = m_panelSpace;
	draw.outline = m_brushSurfaceDraws;
	// Written in place: a vertex built aside and copied in stalls on every copy, and a batch of
	// streaks records tens of thousands of them a frame.
	draw.vertices.resize(static_cast<size_t>(mesh.m_vertexCount));
	// The arrays are held aside too: the colour's bytes could be any memory, the mesh's included.
	// The position goes coordinate by coordinate (Transform's sums): a vector made aside and
	// copied whole is read back wider than it was written, which stalls.
	HostDrawVertex* out = draw.vertices.data();
	const CDynamicMesh::Float3* positions = mesh.m_positions.data();
	const CDynamicMesh::Colour* colours = mesh.m_colours.data();
	const CDynamicMesh::Float2* texCoords = mesh.m_texCoords[0].data();
	const float* m = toWorld.data();
	float sumX = 0.0f, sumY = 0.0f, sumZ = 0.0f;
	for (int i = 0; i < mesh.m_vertexCount; ++i, ++out)
	{
		const float* p = positions[i].v;
		const float x = m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3];
		const float y = m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7];
		const float z = m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11];
		out->position.x = x;
		out->position.y = y;
		out->position.z = z;
		sumX += x;
		sumY += y;
		sumZ += z;
		const unsigned char* bgra = colours[i].bgra;
		out->color[0] = bgra[2];
		out->color[1] = bgra[1];
		out->color[2] = bgra[0];
		out->color[3] = bgra[3];
		out->u = texCoords[i].v[0];
		out->v = texCoords[i].v[1];
	}
	const Vector sum(sumX, sumY, sumZ);
	draw.indices.assign(mesh.m_indices.begin(), mesh.m_indices.begin() + mesh.m_indexCount);
	for (const std::string& name : m_shownVariables)
	{
		bool found = false;
		IMaterialVar* var = material ? material->FindMaterialVariable(name.c_str(), &found, false) : nullptr;
		if (var)
			draw.shownVariables += " " + name + "=" + HostMaterialVarText(*var);
	}
	const float count = static_cast<float>(mesh.m_vertexCount);
	draw.centre = Vector(sum.x / count, sum.y / count, sum.z / count);
}

std::string HostMaterialVarText(IMaterialVar& var)
{
	char text[256];
	switch (var.GetType())
	{
	case MATERIAL_VAR_TYPE_FLOAT:
		std::snprintf(text, sizeof(text), "%.3f", var.GetFloat());
		return text;
	case MATERIAL_VAR_TYPE_INT:
		return std::to_string(var.GetInt());
	case MATERIAL_VAR_TYPE_VECTOR:
	{
		float v[4] = {0, 0, 0, 0};
		const int n = var.ComponentCount();
		var.GetVector(v, n);
		std::string out = "[";
		for (int i = 0; i < n; ++i)
		{
			std::snprintf(text, sizeof(text), i ? " %.3f" : "%.3f", v[i]);
			out += text;
		}
		return out + "]";
	}
	case MATERIAL_VAR_TYPE_MATRIX:
	{
		// A texture transform shows as its translation.
		float m[16];
		var.GetMatrixValue(m);
		std::snprintf(text, sizeof(text), "translate(%.3f %.3f)", m[3], m[7]);
		return text;
	}
	case MATERIAL_VAR_TYPE_TEXTURE:
		return var.GetStringValue()[0] ? var.GetStringValue() : "none";
	default:
		return "undefined";
	}
}

std::vector<std::string> CHostMaterialSystem::DrawLines() const
{
	static const char* const kPrimitives[] = {"points",	   "lines",		"triangles", "strip",
											  "linestrip", "lineloop", "polygon",	  "quads"};
	std::vector<std::string> lines;
	for (const HostMeshDraw& draw : m_draws)
	{
		const int primitive = static_cast<int>(draw.primitive);
		char line[512];
		std::snprintf(line, sizeof(line), "draw: frame %d mesh %s %s count=%d centre %.1f %.1f %.1f", m_frame,
					  draw.material.empty() ? "none" : draw.material.c_str(),
					  primitive >= 0 && primitive < 8 ? kPrimitives[primitive] : "unknown",
					  static_cast<int>(draw.vertices.size()), draw.centre.x, draw.centre.y, draw.centre.z);
		lines.push_back(line + draw.shownVariables);
	}
	return lines;
}

// --- the picture ------------------------------------------------------------------------

HostScreenPoint HostProjectPoint(const std::array<float, 16>& view, const Vector& world, int wide, int tall)
{
	const float p[3] = {world.x, world.y, world.z};
	const Vector v = Transform(view, p);
	HostScreenPoint out;
	out.depth = -v.z;
	if (out.depth < 1.0f)
		return out;
	const float half = wide * 0.5f;
	out.x = static_cast<int>(std::lround(half + v.x / out.depth * half));
	out.y = static_cast<int>(std::lround(tall * 0.5f - v.y / out.depth * half));
	out.visible = true;
	return out;
}

namespace
{

Color VertexColor(const HostDrawVertex& v) { return Color(v.color[0], v.color[1], v.color[2], 255); }

void PaintScreenTriangles(CGuiRaster& raster, const HostMeshDraw& draw)
{
	const std::vector<HostDrawVertex>& v = draw.vertices;
	// Corners by index when the mesh has indices; otherwise by vertex, quads as two triangles.
	std::vector<size_t> corners;
	if (!draw.indices.empty())
		corners.assign(draw.indices.begin(), draw.indices.end());
	else if (draw.primitive == MATERIAL_QUADS)
		for (size_t i = 0; i + 4 <= v.size(); i += 4)
			corners.insert(corners.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
	else if (draw.primitive == MATERIAL_TRIANGLE_STRIP)
		for (size_t i = 0; i + 3 <= v.size(); ++i)
			corners.insert(corners.end(), {i, i + 1, i + 2});
	else
		for (size_t i = 0; i < v.size(); ++i)
			corners.push_back(i);
	for (size_t i = 0; i + 2 < corners.size(); i += 3)
	{
		if (corners[i] >= v.size() || corners[i + 1] >= v.size() || corners[i + 2] >= v.size())
			continue;
		const HostDrawVertex& first = v[corners[i]];
		int x[3], y[3];
		bool finite = true;
		for (int k = 0; k < 3; ++k)
		{
			const Vector& at = v[corners[i + k]].position;
			finite = finite && std::isfinite(at.x) && std::isfinite(at.y);
			// Far off the picture is as good as the picture's edge ten times over.
			x[k] = static_cast<int>(std::lround(std::clamp(finite ? at.x : 0.0f, -1e5f, 1e5f)));
			y[k] = static_cast<int>(std::lround(std::clamp(finite ? at.y : 0.0f, -1e5f, 1e5f)));
		}
		// Corners may fade differently (a gradient); the triangle takes their mean.
		const int alpha =
			(v[corners[i]].color[3] + v[corners[i + 1]].color[3] + v[corners[i + 2]].color[3] + 1) / 3;
		if (finite)
			raster.FillTriangle(x, y, VertexColor(first), alpha);
	}
}
} // namespace

void HostPaintDraws(CGuiRaster& raster, const CHostMaterialSystem& materials)
{
	const std::array<float, 16> view = materials.ViewMatrix();
	const int wide = raster.Wide(), tall = raster.Tall();
	for (const HostMeshDraw& draw : materials.Draws())
	{
		const std::vector<HostDrawVertex>& v = draw.vertices;
		const size_t n = v.size();
		if (draw.screen)
		{
			// What the panels drew, in screen pixels: lines as lines, anything else (a
			// coloured overlay over the screen) as the triangles it is made of.
			const bool lines = draw.primitive == MATERIAL_LINES || draw.primitive == MATERIAL_LINE_STRIP ||
							   draw.primitive == MATERIAL_LINE_LOOP;
			if (!lines)
			{
				PaintScreenTriangles(raster, draw);
				continue;
			}
			for (size_t i = 0; i + 1 < draw.indices.size(); i += 2)
			{
				if (draw.indices[i] >= n || draw.indices[i + 1] >= n)
					continue;
				const HostDrawVertex& a = v[draw.indices[i]];
				const HostDrawVertex& b = v[draw.indices[i + 1]];
				raster.DrawLine(static_cast<int>(a.position.x), static_cast<int>(a.position.y),
								static_cast<int>(b.position.x), static_cast<int>(b.position.y), VertexColor(a),
								a.color[3]);
			}
			continue;
		}
		auto line = [&](const Vector& a, const Vector& b, const HostDrawVertex& colour)
		{
			const HostScreenPoint pa = HostProjectPoint(view, a, wide, tall), pb = HostProjectPoint(view, b, wide, tall);
			if (pa.visible && pb.visible)
				raster.DrawLine(pa.x, pa.y, pb.x, pb.y, VertexColor(colour), std::max<int>(colour.color[3], 64));
		};
		if (draw.outline)
		{
			// A brush surface drawn in the engine's place (a broken window's panes and edge
			// pieces): each quad's four sides.
			for (size_t i = 0; i + 4 <= n; i += 4)
				for (size_t k = 0; k < 4; ++k)
					line(v[i + k].position, v[i + (k + 1) % 4].position, v[i]);
			continue;
		}
		switch (draw.primitive)
		{
		case MATERIAL_TRIANGLE_STRIP:
			// The strip's middle line: from one vertex pair's centre to the next.
			for (size_t i = 2; i + 1 < n; i += 2)
				line((v[i - 2].position + v[i - 1].position) * 0.5f, (v[i].position + v[i + 1].position) * 0.5f, v[i]);
			break;
		case MATERIAL_LINES:
		case MATERIAL_LINE_STRIP:
		case MATERIAL_LINE_LOOP:
			for (size_t i = 0; i + 1 < draw.indices.size(); i += 2)
				if (draw.indices[i] < n && draw.indices[i + 1] < n)
					line(v[draw.indices[i]].position, v[draw.indices[i + 1]].position, v[draw.indices[i]]);
			break;
		default:
		{
			// A strip of vertex pairs drawn as indexed triangles (a beam or a rope sharing one
			// mesh) as the line through its pairs' middles: triangles that join pair k to pair k + 1,
			// where at least two such joins follow each other (a lone quad's join is no strip).
			std::set<size_t> joins;
			for (size_t i = 0; i + 2 < draw.indices.size(); i += 3)
				for (int a = 0; a < 3; ++a)
					for (int b = 0; b < 3; ++b)
						if (draw.indices[i + b] == draw.indices[i + a] + 2 && static_cast<size_t>(draw.indices[i + b]) + 1 < n)
							joins.insert(draw.indices[i + a] / 2);
			for (size_t pair : joins)
				if (joins.count(pair + 1) || (pair > 0 && joins.count(pair - 1)))
					line((v[2 * pair].position + v[2 * pair + 1].position) * 0.5f,
						 (v[2 * pair + 2].position + v[2 * pair + 3].position) * 0.5f, v[2 * pair]);
			// Quads (four vertices each) and other shapes as dots at their centres; a quad
			// more than twice as long as it is wide (a streak) as the line down its middle.
			const size_t step = draw.primitive == MATERIAL_TRIANGLES && n % 4 == 0 ? 4 : (n >= 3 ? 3 : 1);
			for (size_t i = 0; i + step <= n; i += step)
			{
				if (step == 4 && v[i].color[3] != 0 &&
					(v[i + 2].position - v[i + 1].position).Length() > 2.0f * (v[i + 1].position - v[i].position).Length())
				{
					line((v[i].position + v[i + 1].position) * 0.5f, (v[i + 2].position + v[i + 3].position) * 0.5f, v[i]);
					continue;
				}
				Vector centre(0.0f, 0.0f, 0.0f);
				for (size_t k = 0; k < step; ++k)
					centre += v[i + k].position;
				centre *= 1.0f / static_cast<float>(step);
				const HostScreenPoint p = HostProjectPoint(view, centre, wide, tall);
				if (!p.visible || v[i].color[3] == 0)
					continue;
				const float size = (v[i].position - centre).Length();
				const int radius = std::max(1, std::min(4, static_cast<int>(size / p.depth * wide * 0.5f * 0.5f)));
				raster.Dot(p.x, p.y, radius, VertexColor(v[i]), v[i].color[3]);
			}
			break;
		}
		}
	}
}

void CHostMaterialSystem::SetInStubMode(bool stubbed)
{
	m_stubbed = stubbed;
	m_stubSwitches.push_back(stubbed ? "stub on" : "stub off");
}

void CHostMaterialSystem::Refresh(bool first, bool second, bool third)
{
	m_stubSwitches.push_back(std::string("refresh ") + (first ? "1" : "0") + (second ? " 1" : " 0") +
							 (third ? " 1" : " 0"));
}
