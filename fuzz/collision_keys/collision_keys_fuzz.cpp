// Collision key text as the physics engine's parser walks it for the game:
// every block is parsed as the kind the game would ask for, or skipped, and the
// walk always ends, one block at a time; texts copied into records stay
// terminated within their fields and world material numbers stay in the table.
// Then the same text is a four-piece model's ragdoll description, built by the
// server in a running level: at most 24 pieces, every piece with a bone of the
// model and an object, every joint between pieces of the list.
#include <cstring>
#include <string>

#include "brodel1/math/mathlib.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_physics.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/physics/physics_hook.h"
#include "shared/animation/bone_setup.h"
#include "shared/physics/ragdoll_shared.h"

namespace
{
class CountingKeys final : public IVPhysicsKeyHandler
{
public:
	void ParseKeyValue(void*, const char* key, const char* value) override
	{
		QV_FUZZ_CHECK(key && value);
		++keys;
	}
	void SetDefaults(void*) override { ++defaults; }
	int keys = 0;
	int defaults = 0;
};

// The text as the ragdoll description of the sample game's four-piece mannequin.
void BuildRagdoll(const std::string& text)
{
	static bool started = false;
	CQvHost& host = qvfuzz::Host();
	if (!started)
	{
		QV_FUZZ_CHECK(host.StartLevel("office1"));
		started = true;
	}
	const int modelIndex = CBaseEntity::PrecacheModel("models/characters/mannequin.mdl");
	PhysModelCollide_t* model = modelinfo->GetVCollide(modelIndex);
	QV_FUZZ_CHECK(model && model->solidCount == 4);
	PhysModelCollide_t collide = *model;
	collide.pKeyValues = text.c_str();
	static Matrix3x4 bones[STUDIO_MAX_BONES];
	for (Matrix3x4& bone : bones)
		MatrixSetIdentity(bone);
	ragdollbuildparams_t params;
	params.pCollide = &collide;
	params.pStudioHdr = modelinfo->GetStudiomodel(modelinfo->GetModel(modelIndex));
	params.modelIndex = modelIndex;
	params.pPrevBones = bones;
	params.pCurrentBones = bones;
	params.forceBoneIndex = 1;
	params.forceVector = Vector(0, 0, 100);
	ragdollbody_t ragdoll;
	Ragdoll_Build(ragdoll, params, physenv);
	QV_FUZZ_CHECK(ragdoll.listCount >= 0 && ragdoll.listCount <= RAGDOLL_ELEMENT_LIMIT);
	for (int i = 0; i < ragdoll.listCount; ++i)
	{
		QV_FUZZ_CHECK(ragdoll.list[i].pObject && ragdoll.boneIndex[i] >= 0 && ragdoll.boneIndex[i] < 4);
		QV_FUZZ_CHECK(ragdoll.list[i].parentIndex >= -1 && ragdoll.list[i].parentIndex < ragdoll.listCount);
		Ragdoll_PieceBoneMatrix(ragdoll, bones, i);
	}
	// The rules are decided once per model: drop them so each input decides anew.
	physics->DestroyAllCollisionSets();
	Ragdoll_Enable(ragdoll, &collide, modelIndex, true);
	Ragdoll_Release(ragdoll);
	QV_FUZZ_CHECK(ragdoll.listCount == 0);
	physics->DestroyAllCollisionSets();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	static CHostPhysics parserPhysics;
	CHostPhysics& physics = parserPhysics;
	CountingKeys handler;
	IPhysicsKeyParser* parser = physics.VPhysicsKeyParserCreate(text.c_str());
	size_t blocks = 0;
	while (!parser->Finished())
	{
		// Each pass takes at least a name and a brace: the walk cannot outrun the text.
		QV_FUZZ_CHECK(++blocks <= text.size());
		const char* name = parser->GetCurrentBlockName();
		if (!strcmp(name, "solid"))
		{
			solid_t solid;
			parser->ParseSolid(&solid, &handler);
			QV_FUZZ_CHECK(memchr(solid.name, 0, sizeof(solid.name)) && memchr(solid.surfaceprop, 0, sizeof(solid.surfaceprop)));
		}
		else if (!strcmp(name, "fluid"))
		{
			PhysFluid_t fluid;
			parser->ParseFluid(&fluid, &handler);
			QV_FUZZ_CHECK(memchr(fluid.surfaceprop, 0, sizeof(fluid.surfaceprop)));
		}
		else if (!strcmp(name, "materialtable"))
		{
			int table[CHostPhysics::kMaxWorldMaterials + 1] = {};
			table[CHostPhysics::kMaxWorldMaterials] = 0x5EED;
			parser->ParseSurfaceTable(table, &handler);
			QV_FUZZ_CHECK(table[CHostPhysics::kMaxWorldMaterials] == 0x5EED);
		}
		else if (!strcmp(name, "break") || !strcmp(name, "collisionrules") || !strcmp(name, "animatedfriction"))
		{
			parser->ParseCustom(nullptr, &handler);
		}
		else if (!strcmp(name, "ragdollconstraint"))
		{
			constraint_ragdollparams_t constraint;
			parser->ParseRagdollConstraint(&constraint, &handler);
		}
		else
		{
			parser->SkipBlock();
		}
	}
	physics.VPhysicsKeyParserDestroy(parser);
	BuildRagdoll(text);
	return 0;
}
