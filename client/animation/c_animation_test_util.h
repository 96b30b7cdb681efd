#pragma once
// For the client animation tests: models the host's model builder lays out,
// handed to entities through a model-info service that knows only them, and a
// clock the test moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "brodel1/math/mathlib.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/ifilesystem.h"
#include "platform/host/host_studiomodel.h"

struct StudioHdr;
struct model_t;
class IModelInfo;
class C_BaseAnimating;

// The matrix's translation.
inline Vector Origin(const Matrix3x4& m) { return Vector(m[0][3], m[1][3], m[2][3]); }
// Within a small distance of each other.
::testing::AssertionResult Near(const Vector& a, const Vector& b, float tolerance = 0.01f);

class ClientModelTest : public ::testing::Test
{
public:
	// Model numbers the entities may use, from 1.
	static constexpr int kModels = 4;

protected:
	void SetUp() override;
	void TearDown() override;
	// Parses the description (a refusal fails the test) and builds the model.
	void UseModel(const char* description);
	// Another model, under the given number.
	void UseModel(int index, const char* description);
	// Builds again after the test changed the builder's records (model 1).
	void Rebuild();
	const StudioHdr* Header();
	// Gives the entity the test's model (or another by number), placed at the origin.
	void PlaceModel(C_BaseAnimating* entity, const Vector& origin, int model = 1);
	// One rendered frame later: bone caches stale, the clock at the time.
	void NextFrame(float time);

	CHostStudioModelBuilder builder{"models/tests/anim.mdl"};
	ClientGlobals m_globals;

private:
	std::vector<unsigned char> m_images[kModels];
	IModelInfo* m_savedModelInfo = nullptr;
	ClientGlobals* m_savedGlobals = nullptr;
};

// Serves files from memory and counts the opens asked for.
class CMemoryFiles final : public IFileSystem
{
public:
	FileRef Open(const char* fileName, const char*, const char*) override
	{
		++opens[fileName];
		auto found = files.find(fileName);
		if (found == files.end())
			return FILESYSTEM_INVALID_HANDLE;
		reading = &found->second;
		return reinterpret_cast<FileRef>(1);
	}
	void Close(FileRef) override {}
	int Read(void* output, int size, FileRef) override
	{
		const int n = std::min(size, static_cast<int>(reading->size()));
		memcpy(output, reading->data(), static_cast<size_t>(n));
		return n;
	}
	int Write(const void*, int, FileRef) override { return 0; }
	unsigned int Size(FileRef) override { return static_cast<unsigned int>(reading->size()); }
	bool FileExists(const char* fileName, const char*) override { return files.count(fileName) != 0; }

	std::map<std::string, std::vector<uint8_t>> files;
	std::map<std::string, int> opens;
	const std::vector<uint8_t>* reading = nullptr;
};
