// The client's physics block under the host: headers go out objects first and
// by entity, only client ragdolls save their objects, a box object comes back
// with a box collide of its own, and a ragdoll whose saved indices do not fit
// is dropped rather than trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/animation/c_clientragdoll.h"
#include "client/entry/c_descfield.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/saverestoredata.h"
#include "client/physics/ragdoll_test_util.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_savefile.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "shared/physics/physics_saverestore.h"
#include "shared/physics/physics_setup.h"

namespace
{
// A client-only entity with a field of one object and one of one joint; whether it saves its
// physics is the test's choice.
class CPhysicsFieldsProbe : public C_BaseEntity
{
public:
	// This flag marks the probe as a client-only entity that belongs in the save, so the tests can
	// count probes again after a load.
	int GetClassFlags() const override { return ENTCLASS_SAVED_CLIENT_ONLY; }
	// The physics block's choice hangs on this answer: a probe with the flag false comes back with
	// a null object field, as the second test checks.
	bool IsClientRagdoll() const override { return m_bSavesPhysics; }
	// The saved flag is the first field, so a restored probe still knows which kind it was and a
	// test can tell the two apart after a load.
	datadesc_t* GetDataDescMap() override
	{
		_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static fielddesc_t
			fields[] = {
				DESC_FIELD(CPhysicsFieldsProbe, FIELD_BOOLEAN, m_bSavesPhysics, FDESC_SAVE),
				DESC_FIELD(CPhysicsFieldsProbe, FIELD_CUSTOM, m_pObjectField, FDESC_SAVE),
				DESC_FIELD(CPhysicsFieldsProbe, FIELD_CUSTOM, m_pJointField, FDESC_SAVE),
			};
		// Indices 1 and 2 follow the order of the table above. A field inserted ahead of them
		// would shift these ops onto the wrong entry.
		_Pragma("GCC diagnostic pop") fields[1].pSaveRestoreOps = GetPhysObjSaveRestoreOps(PIID_IPHYSICSOBJECT);
		fields[2].pSaveRestoreOps = GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT);
		// The count must match the three entries in the table, and the base map is chained so that
		// the fields of C_BaseEntity are described too.
		static datadesc_t map = {fields, 3, "CPhysicsFieldsProbe", C_BaseEntity::GetDataDescMap(), 0, 0, 0};
		return &map;
	}
	datadesc_t* GetPredictionDescMap() override
	{
		static datadesc_t map = {nullptr, 0, "CPhysicsFieldsProbe", C_BaseEntity::GetPredictionDescMap(), 0, 0, 0};
		return &map;
	}
	// Order matters here: the joint goes before the object it holds, and the model note is dropped
	// while the object pointer is still valid. Both pointers end up null, so a second call finds
	// nothing to destroy.
	void UpdateOnRemove() override
	{
		// The probe owns its object and joint through its fields, not as the entity's own.
		if (m_pJointField && g_PhysicsEnvironment)
			g_PhysicsEnvironment->DestroyConstraint(m_pJointField);
		m_pJointField = nullptr;
		if (m_pObjectField && g_PhysicsEnvironment)
		{
			g_pPhysSaveRestoreManager->ForgetModel(m_pObjectField);
			g_PhysicsEnvironment->DestroyObject(m_pObjectField);
		}
		m_pObjectField = nullptr;
		C_BaseEntity::UpdateOnRemove();
	}

	bool m_bSavesPhysics = false;
	IPhysicsObject* m_pObjectField = nullptr;
	IPhysicsConstraint* m_pJointField = nullptr;
};
QV_ENTITY_FACTORY(test_physics_fields, CPhysicsFieldsProbe);

std::vector<CPhysicsFieldsProbe*> Probes() { return ClientEntitiesOf<CPhysicsFieldsProbe>(); }

class ClientPhysicsSave : public ::testing::Test
{
protected:
	// gtest runs this once, ahead of the suite's first test, so the tests share one host and one
	// added test game.
	static void SetUpTestSuite()
	{
		ClientTestHost();
		AddRagdollTestGame();
	}
	void TearDown() override
	{
		// Probes() returns a vector of its own, so releasing entities inside the loop cannot
		// disturb the walk.
		for (CPhysicsFieldsProbe* probe : Probes())
			probe->Release();
	}
	// Makes one client entity with a box of 8 units a side around the origin given, from -4 to 4
	// on each axis. With withJoint set, the box is also tied to the world object by a ragdoll
	// joint with default parameters.
	CPhysicsFieldsProbe* Probe(bool savesPhysics, const Vector& origin, bool withJoint = false)
	{
		auto* probe = static_cast<CPhysicsFieldsProbe*>(C_BaseEntity::CreateEntityByName("test_physics_fields"));
		EXPECT_NE(probe, nullptr);
		EXPECT_TRUE(probe->InitializeAsClientEntity(nullptr, 0));
		probe->m_bSavesPhysics = savesPhysics;
		probe->m_pObjectField = PhysModelCreateBox(probe, Vector(-4, -4, -4), Vector(4, 4, 4), origin, false);
		EXPECT_NE(probe->m_pObjectField, nullptr);
		if (withJoint)
		{
			constraint_ragdollparams_t joint;
			probe->m_pJointField =
				g_PhysicsEnvironment->CreateRagdollConstraint(g_PhysicsWorldObject, probe->m_pObjectField, nullptr, joint);
		}
		return probe;
	}
	// The probes after a save and a load, in the order the entity list holds them.
	std::vector<CPhysicsFieldsProbe*> SaveAndLoad(const char* name)
	{
		// Pointers to probes taken before this call must not be used after it; callers go on with
		// the returned ones.
		CQvHost& host = ClientTestHost();
		{
			// The inner scope ends this capture before the one for the load begins, so the two do
			// not overlap.
			qv::LogCapture log;
			EXPECT_TRUE(host.SaveGame(name)) << host.LastError();
		}
		qv::LogCapture log;
		EXPECT_TRUE(host.LoadGame(name)) << host.LastError();
		std::remove(host.SavePath(name).c_str());
		return Probes();
	}

	// A fixture is constructed anew for each test and TearDown runs before its members are
	// destroyed, so the probes are released while this level object still exists.
	ClientLevel m_level{"ragdoll_room"};
};

// Drives the client's save calls directly instead of through SaveGame, because the test needs to
// look at the buffer between the steps.
TEST_F(ClientPhysicsSave, HeadersGoObjectsFirstAndByEntity)
{
	Probe(true, Vector(0, 0, 100), true);
	// This probe saves no objects, yet its fields are still expected in the headers, hence two
	// objects and two joints in the result below.
	Probe(false, Vector(50, 0, 100), true);
	IBaseClientDLL* client = ClientTestHost().Client();
	qv::LogCapture log;
	CSaveRestoreData* data = client->SaveInit(0);
	ASSERT_NE(data, nullptr);
	client->PreSave(data);
	// The fill mark before Save; the text between it and the mark after Save is what gets
	// searched.
	const int32_t bodiesAt = data->m_nUsed;
	client->Save(data);
	// The bytes are copied out here because the buffer is freed a few lines further down.
	const std::string bytes(data->m_pBase + bodiesAt, data->m_pBase + data->m_nUsed);
	client->WriteSaveHeaders(data);
	IEngineClient& engineClient = ClientTestHost().EngineClient();
	// The table and the symbols are freed first, since their pointers are read out of the record
	// that the last call frees.
	engineClient.SaveFreeMemory(data->table);
	engineClient.SaveFreeMemory(data->m_pSymbols);
	engineClient.SaveFreeMemory(data);
	// The globals would otherwise go on pointing at the freed record.
	ClientTestHost().ClientGlobalsRecord().pSaveData = nullptr;
	// Field names travel as text only in the block's headers (the entities' own fields go by symbol).
	std::vector<std::pair<size_t, std::string>> found;
	// The character at index 3 tells the names apart: 'O' in m_pObjectField, 'J' in m_pJointField.
	for (const char* field : {"m_pObjectField", "m_pJointField"})
		for (size_t p = bytes.find(field); p != std::string::npos; p = bytes.find(field, p + 1))
			found.emplace_back(p, field[3] == 'O' ? "object" : "joint");
	// The search collects both object names before it looks for a joint, so the list starts out
	// grouped whatever the buffer holds. Sorting by position brings back the real order: objects
	// at 40 and 90 with a joint at 60 would give object, joint, object.
	std::sort(found.begin(), found.end());
	std::vector<std::string> order;
	for (const auto& entry : found)
		order.push_back(entry.second);
	EXPECT_EQ(order, (std::vector<std::string>{"object", "object", "joint", "joint"}));
}

TEST_F(ClientPhysicsSave, OnlyRagdollsSaveTheirObjectsAndABoxComesBackAsABox)
{
	Probe(true, Vector(0, 0, 100));
	Probe(false, Vector(60, 0, 100));
	std::vector<CPhysicsFieldsProbe*> back = SaveAndLoad("client_physics_fields");
	ASSERT_EQ(back.size(), 2u);
	// Round 0 checks the first load and round 1 a save made from those restored probes, which
	// shows that a restored box can itself be saved.
	for (int round = 0; round < 2; ++round)
	{
		for (CPhysicsFieldsProbe* probe : back)
		{
			if (!probe->m_bSavesPhysics)
			{
				EXPECT_EQ(probe->m_pObjectField, nullptr) << "saved with no objects, round " << round;
				continue;
			}
			ASSERT_NE(probe->m_pObjectField, nullptr) << round;
			Vector position, mins, maxs;
			QAngle angles;
			probe->m_pObjectField->GetPosition(&position, &angles);
			g_PhysicsCollision->CollideGetAABB(&mins, &maxs, probe->m_pObjectField->GetCollide(), position, angles);
			// The box was made from -4 to 4, so its width must come back as 8.
			EXPECT_NEAR(maxs.x - mins.x, 8.0f, 1e-3f) << round;
			EXPECT_NEAR(position.z, 100.0f, 1.0f) << round;
			// The game data must point to the restored probe, not to the entity that existed
			// before the load.
			EXPECT_EQ(probe->m_pObjectField->GetGameData(), probe) << round;
		}
		// The new box collide was noted again: a second save finds the box once more.
		if (round == 0)
			back = SaveAndLoad("client_physics_fields_again");
		ASSERT_EQ(back.size(), 2u);
	}
}
} // namespace

namespace
{
TEST_F(ClientPhysicsSave, ABlockOfAnotherVersionRestoresNoObject)
{
	Probe(true, Vector(0, 0, 100));
	CQvHost& host = ClientTestHost();
	{
		qv::LogCapture log;
		ASSERT_TRUE(host.SaveGame("client_physics_version")) << host.LastError();
	}
	// The save is held in memory from here on, so the file can go at once and the altered copies
	// are loaded from bytes.
	std::vector<uint8_t> bytes = SaveFileBytes(host.SavePath("client_physics_version"));
	std::remove(host.SavePath("client_physics_version").c_str());
	HostSaveFile save;
	std::string what;
	size_t at = 0;
	ASSERT_TRUE(ReadHostSaveFile(bytes, save, what, at)) << what;
	ASSERT_TRUE(save.client.present);
	// The block's headers: the version (a bare 16-bit 5), then the whole block header record, whose
	// field count leads as a 4-byte record named by the record's description.
	uint16_t nSaved = 0xFFFF;
	// Collected along the way to confirm that the item headers are written as records under their
	// own description.
	bool itemRecords = false;
	for (const auto& symbol : save.client.symbols)
	{
		if (symbol.second == "PhysBlockHeader_t")
			nSaved = symbol.first;
		// Each item's header is a whole record of its own description too.
		itemRecords = itemRecords || symbol.second == "PhysObjectHeader_t";
	}
	// 0xFFFF is the starting value, so meeting it here means the symbol was not found.
	ASSERT_NE(nSaved, 0xFFFF);
	EXPECT_TRUE(itemRecords);
	std::vector<char>& buffer = save.client.buffer;
	size_t versionAt = 0;
	// Each step reads the two bytes before i as the version, then a size and a symbol at i. A
	// match at i = 102 gives versionAt = 100. Zero means not found yet, and the first match ends
	// the loop.
	for (size_t i = static_cast<size_t>(save.client.headersAt) + 2; !versionAt && i + 4 <= buffer.size(); ++i)
	{
		uint16_t size, slot, version;
		std::memcpy(&size, buffer.data() + i, 2);
		std::memcpy(&slot, buffer.data() + i + 2, 2);
		std::memcpy(&version, buffer.data() + i - 2, 2);
		if (size == 4 && slot == nSaved && version == 5)
			versionAt = i - 2;
	}
	ASSERT_NE(versionAt, 0u);
	// Version 5 writes back the value already there and must restore the object, which proves that
	// the patching itself does no harm. Version 4 must leave the field null while the entity still
	// comes back.
	for (uint16_t version : {uint16_t{5}, uint16_t{4}})
	{
		HostSaveFile changed = save;
		std::memcpy(changed.client.buffer.data() + versionAt, &version, 2);
		qv::LogCapture log;
		ASSERT_TRUE(host.LoadGameFrom(WriteHostSaveFile(changed), "client_physics_version")) << host.LastError();
		std::vector<CPhysicsFieldsProbe*> back = Probes();
		ASSERT_EQ(back.size(), 1u) << version;
		EXPECT_EQ(back[0]->m_pObjectField != nullptr, version == 5) << version;
	}
}
} // namespace

namespace
{
TEST_F(ClientPhysicsSave, ACollideIndexOutsideTheModelRestoresNoObject)
{
	CQvHost& host = ClientTestHost();
	const char* model = "models/tests/ragdoll3.mdl";
	host.Engine().PrecacheModel(model, true);
	auto* body = new C_BaseAnimating;
	ASSERT_TRUE(body->InitializeAsClientEntity(nullptr, 0));
	ASSERT_TRUE(body->SetModel(model));
	body->SetAbsOrigin(Vector(0, 0, 100));
	ASSERT_NE(body->BecomeRagdollOnClient(true), nullptr);
	// The animating entity has done its part once the ragdoll exists, so it is released before the
	// save.
	body->Release();
	{
		qv::LogCapture log;
		ASSERT_TRUE(host.SaveGame("client_physics_collide")) << host.LastError();
	}
	std::vector<uint8_t> bytes = SaveFileBytes(host.SavePath("client_physics_collide"));
	std::remove(host.SavePath("client_physics_collide").c_str());
	// The live ragdolls are released, so the one counted after a load comes from that load.
	for (C_ClientRagdoll* ragdoll : ClientEntitiesOf<C_ClientRagdoll>())
		ragdoll->Release();
	HostSaveFile save;
	std::string what;
	size_t at = 0;
	ASSERT_TRUE(ReadHostSaveFile(bytes, save, what, at)) << what;
	uint16_t iCollide = 0xFFFF;
	for (const auto& symbol : save.client.symbols)
		if (symbol.second == "iCollide")
			iCollide = symbol.first;
	ASSERT_NE(iCollide, 0xFFFF);
	// The model has three pieces, so 0 to 2 are valid indices. 3 lies just past the end, -1 just
	// before the start, and INT32_MIN is the far extreme.
	for (int32_t index : {0, -1, 3, INT32_MIN})
	{
		HostSaveFile changed = save;
		std::vector<char>& buffer = changed.client.buffer;
		int records = 0;
		// A record is two bytes of size, two of symbol and four of value, which makes the 8 in the
		// bound. The scan moves one byte at a time because records may start at any offset.
		for (size_t i = 0; i + 8 <= buffer.size(); ++i)
		{
			uint16_t size, slot;
			std::memcpy(&size, buffer.data() + i, 2);
			std::memcpy(&slot, buffer.data() + i + 2, 2);
			if (size == 4 && slot == iCollide)
			{
				// 0 leaves the save as it was; any other index goes to every header.
				if (index != 0)
					std::memcpy(buffer.data() + i + 4, &index, 4);
				++records;
			}
		}
		// A field at zero is not written: the first piece's object carries no index.
		ASSERT_EQ(records, 2) << "the objects of the second and third pieces";
		qv::LogCapture log;
		cvar->FindVar("developer")->SetValueInt(1);
		ASSERT_TRUE(host.LoadGameFrom(WriteHostSaveFile(changed), "client_physics_collide")) << host.LastError();
		cvar->FindVar("developer")->SetValueInt(0);
		std::vector<C_ClientRagdoll*> back = ClientEntitiesOf<C_ClientRagdoll>();
		ASSERT_EQ(back.size(), 1u) << index;
		if (index == 0)
		{
			ASSERT_NE(back[0]->GetRagdoll(), nullptr);
			EXPECT_EQ(back[0]->GetRagdoll()->GetElementCount(), 3);
		}
		else
		{
			EXPECT_EQ(back[0]->GetRagdoll(), nullptr) << index << ": dropped";
			// The entity itself survives a failed restore, but it is flagged for release and has
			// no ragdoll.
			EXPECT_TRUE(back[0]->m_bReleaseRagdoll) << index;
			EXPECT_NE(log.Text().find("Failed to reestablish collision model for object"), std::string::npos)
				<< index;
		}
		// Releasing it here keeps the count of one true for the next index.
		back[0]->Release();
	}
}
} // namespace
