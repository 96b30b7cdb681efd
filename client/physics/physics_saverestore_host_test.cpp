// The client's physics block under the host: headers go out objects first and
// by entity, only client ragdolls save their objects, a box object comes back
// with a box collide of its own, and a ragdoll whose saved indices do not fit
// is dropped rather than trusted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "client/animation/c_clientragdoll.h"
#include "client/entry/c_descfield.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/saverestoredata.h"
#include "client/physics/ragdoll_test_util.h"
#include "platform/host/host_client_services.h"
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
	int GetClassFlags() const override { return ENTCLASS_SAVED_CLIENT_ONLY; }
	bool IsClientRagdoll() const override { return m_bSavesPhysics; }
	datadesc_t* GetDataDescMap() override
	{
		_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static fielddesc_t
			fields[] = {
				DESC_FIELD(CPhysicsFieldsProbe, FIELD_BOOLEAN, m_bSavesPhysics, FDESC_SAVE),
				DESC_FIELD(CPhysicsFieldsProbe, FIELD_CUSTOM, m_pObjectField, FDESC_SAVE),
				DESC_FIELD(CPhysicsFieldsProbe, FIELD_CUSTOM, m_pJointField, FDESC_SAVE),
			};
		_Pragma("GCC diagnostic pop") fields[1].pSaveRestoreOps = GetPhysObjSaveRestoreOps(PIID_IPHYSICSOBJECT);
		fields[2].pSaveRestoreOps = GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT);
		static datadesc_t map = {fields, 3, "CPhysicsFieldsProbe", C_BaseEntity::GetDataDescMap(), 0, 0, 0};
		return &map;
	}
	datadesc_t* GetPredictionDescMap() override
	{
		static datadesc_t map = {nullptr, 0, "CPhysicsFieldsProbe", C_BaseEntity::GetPredictionDescMap(), 0, 0, 0};
		return &map;
	}
	void UpdateOnRemove() override
	{
		// The probe owns its object and joint through its fields, not as the entity's own.
		if (m_pJointField && g_PhysicsEnvironment)
			g_PhysicsEnvironment->DestroyConstraint(m_pJointField);
		m_pJointField = nullptr;
		if (m_pObjectField && g_PhysicsEnvironment)
		{
			PhysForgetModel(m_pObjectField);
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
	static void SetUpTestSuite()
	{
		ClientTestHost();
		AddRagdollTestGame();
	}
	void TearDown() override
	{
		for (CPhysicsFieldsProbe* probe : Probes())
			probe->Release();
	}
	CPhysicsFieldsProbe* Probe(bool savesPhysics, const Vector& origin, bool withJoint = false)
	{
		auto* probe = static_cast<CPhysicsFieldsProbe*>(C_BaseEntity::CreateEntityByName("test_physics_fields"));
		EXPECT_NE(probe, nullptr);
		EXPECT_TRUE(probe->InitializeAsClientEntity(nullptr));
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
		CQvHost& host = ClientTestHost();
		{
			qv::LogCapture log;
			EXPECT_TRUE(host.SaveGame(name)) << host.LastError();
		}
		qv::LogCapture log;
		EXPECT_TRUE(host.LoadGame(name)) << host.LastError();
		std::remove(host.SavePath(name).c_str());
		return Probes();
	}

	ClientLevel m_level{"ragdoll_room"};
};

TEST_F(ClientPhysicsSave, HeadersGoObjectsFirstAndByEntity)
{
	Probe(true, Vector(0, 0, 100), true);
	Probe(false, Vector(50, 0, 100), true);
	IBaseClientDLL* client = ClientTestHost().Client();
	qv::LogCapture log;
	CSaveRestoreData* data = client->SaveInit(0);
	ASSERT_NE(data, nullptr);
	client->PreSave(data);
	const int32_t bodiesAt = data->m_nUsed;
	client->Save(data);
	const std::string bytes(data->m_pBase + bodiesAt, data->m_pBase + data->m_nUsed);
	client->WriteSaveHeaders(data);
	IEngineClient& engineClient = ClientTestHost().EngineClient();
	engineClient.SaveFreeMemory(data->table);
	engineClient.SaveFreeMemory(data->m_pSymbols);
	engineClient.SaveFreeMemory(data);
	ClientTestHost().ClientGlobalsRecord().pSaveData = nullptr;
	// Field names travel as text only in the block's headers (the entities' own fields go by symbol).
	std::vector<std::pair<size_t, std::string>> found;
	for (const char* field : {"m_pObjectField", "m_pJointField"})
		for (size_t p = bytes.find(field); p != std::string::npos; p = bytes.find(field, p + 1))
			found.emplace_back(p, field[3] == 'O' ? "object" : "joint");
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
			EXPECT_NEAR(maxs.x - mins.x, 8.0f, 1e-3f) << round;
			EXPECT_NEAR(position.z, 100.0f, 1.0f) << round;
			EXPECT_EQ(probe->m_pObjectField->GetGameData(), probe) << round;
		}
		// The new box collide was noted again: a second save finds the box once more.
		if (round == 0)
			back = SaveAndLoad("client_physics_fields_again");
		ASSERT_EQ(back.size(), 2u);
	}
}
} // namespace
